// WebKitGTK's MiniBrowser through WebKitWebDriver (Debian's
// webkit2gtk-driver) and selenium-webdriver, over classic WebDriver, in a
// virtual X server of its own. Each context is a browser session of its
// own (a fresh MiniBrowser, which keeps nothing after it). Classic
// WebDriver has no preload scripts and the GTK port no touch input, so:
//   - the script that must run before the page's own comes into the page
//     through a small server in front of the page's (browser.mjs), as the
//     first <script src> of its head;
//   - a phone's touches are pointer events of type "touch" dispatched in the
//     page at the touched point, its touch screen told by maxTouchPoints,
//     at one device pixel to a CSS pixel.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { onPath, setInjected, startInjectingServer, startServer } from "../browser.mjs";
import { firstScript, readProblems } from "./engine.mjs";

const { Builder, Capabilities, Key } = createRequire(import.meta.url)("selenium-webdriver");

export function findMiniBrowser() {
  if (process.env.MINIBROWSER) return process.env.MINIBROWSER;
  const arch = (() => { try { return execFileSync("dpkg-architecture", ["-qDEB_HOST_MULTIARCH"]).toString().trim(); } catch { return "x86_64-linux-gnu"; } })();
  for (const dir of [`/usr/lib/${arch}/webkit2gtk-4.1`, `/usr/lib/${arch}/webkit2gtk-4.0`, `/usr/lib/${arch}/webkitgtk-6.0`]) {
    if (existsSync(join(dir, "MiniBrowser"))) return join(dir, "MiniBrowser");
  }
  throw new Error("no MiniBrowser: install Debian's webkit2gtk-driver package (its library brings it)");
}

const freePort = () => new Promise((done) => {
  const s = createServer();
  s.listen(0, "127.0.0.1", () => { const { port } = s.address(); s.close(() => done(port)); });
});

async function startXvfb(work) {
  const displayFile = join(work, "display");
  // -noreset: the server stays as it is when the last browser of a
  // session goes, rather than starting afresh and refusing the next one's
  // connection meanwhile.
  const xvfb = spawn("sh", ["-c", `exec Xvfb -screen 0 2100x1400x24 -nolisten tcp -noreset -displayfd 3 3>"${displayFile}"`],
                     { stdio: "ignore" });
  for (let i = 0; i < 200; i++) {
    if (existsSync(displayFile) && /^\d+\s*$/.test(readFileSync(displayFile, "utf8"))) break;
    await new Promise((done) => setTimeout(done, 50));
  }
  const display = readFileSync(displayFile, "utf8").trim();
  if (!display) throw new Error("Xvfb did not start");
  return { xvfb, display: `:${display}` };
}

const keys = { ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT, ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN,
               Space: Key.SPACE, Enter: Key.ENTER, Escape: Key.ESCAPE, Backspace: Key.BACK_SPACE, Tab: Key.TAB,
               F2: Key.F2, F11: Key.F11, F12: Key.F12, Home: Key.HOME };
const keyOf = (key) => keys[key] ?? key;

export async function launch() {
  if (!onPath("WebKitWebDriver")) throw new Error("no WebKitWebDriver: install Debian's webkit2gtk-driver package");
  if (!onPath("Xvfb")) throw new Error("no Xvfb: install Debian's xvfb package");
  const binary = findMiniBrowser();
  const work = mkdtempSync(join(tmpdir(), "vk-webkit-"));
  const { xvfb, display } = await startXvfb(work);
  const port = await freePort();
  const env = { ...process.env, DISPLAY: display, GDK_BACKEND: "x11", NO_AT_BRIDGE: "1" };
  // WebKit and its audio say much on standard error that is no fault of the
  // page's (no D-Bus session, no sound card): it goes to a file.
  const driverLog = join(work, "driver.log");
  const driverProcess = spawn("sh", ["-c", `exec WebKitWebDriver --port=${port} >"${driverLog}" 2>&1`],
                              { stdio: "ignore", env });
  const server = `http://127.0.0.1:${port}`;
  const version = execFileSync("dpkg-query", ["-W", "-f=${Version}", "libwebkit2gtk-4.1-0"]).toString().trim();
  // A browser session within a minute, or the reason it did not come: the
  // driver takes a moment to listen, and a MiniBrowser that never answers
  // would otherwise leave the run waiting for good.
  const session = async (args) => {
    const caps = new Capabilities({ browserName: "MiniBrowser", "webkitgtk:browserOptions": { binary, args } });
    const until = Date.now() + 60000;
    for (;;) {
      let timer;
      const late = new Promise((done, failed) => {
        timer = setTimeout(() => failed(new Error(`WebKitWebDriver made no browser session within 60 s (${driverLog})`)),
                           Math.max(1000, until - Date.now()));
      });
      try {
        const driver = await Promise.race([new Builder().usingServer(server).withCapabilities(caps).build(), late]);
        // Every script and load the flows ask for ends too.
        await driver.manage().setTimeouts({ script: 60000, pageLoad: 60000 });
        return driver;
      } catch (e) {
        if (Date.now() > until || !/ECONNREFUSED/.test(String(e))) throw e;
        await new Promise((done) => setTimeout(done, 50));
      } finally {
        clearTimeout(timer);
      }
    }
  };
  return {
    name: "webkit",
    version: `WebKitGTK ${version} (MiniBrowser)`,
    asksBeforeUnload: false,
    display,
    devicePixels: false,
    // Every server the flows use puts the first script into the page.
    serve: async (dir, prefix) => startInjectingServer(await startServer(dir, prefix)),
    async newContext({ width = 1400, height = 1150, phone = false, init, scripts = true } = {}) {
      const driver = await session(["--automation", ...(scripts ? [] : ["--enable-javascript=false"])]);
      const touchScreen = () => Object.defineProperty(Navigator.prototype, "maxTouchPoints",
                                                      { configurable: true, get: () => 5 });
      setInjected(firstScript(phone ? `() => { (${touchScreen})(); ${init ? `(${init})();` : ""} }` : init));
      await innerSize(driver, width, height);
      let current = await driver.getWindowHandle();
      const pages = [];
      const newPage = (handle) => {
        const on = async () => {
          if (current !== handle) { await driver.switchTo().window(handle); current = handle; }
        };
        const page = wrap(driver, display, on, async () => {
          await on();
          await driver.close();
          pages.splice(pages.indexOf(page), 1);
          if (pages.length > 0) { current = null; }
        });
        pages.push(page);
        return page;
      };
      let first = true;
      return {
        newPage: async () => {
          if (first) { first = false; return newPage(current); }
          await driver.switchTo().newWindow("tab");
          current = await driver.getWindowHandle();
          return newPage(current);
        },
        close: () => driver.quit(),
      };
    },
    close: async () => {
      driverProcess.kill();
      xvfb.kill();
      rmSync(work, { recursive: true, force: true });
    },
  };
}

// The window's inner size, whatever MiniBrowser's own bar takes.
async function innerSize(driver, width, height) {
  await driver.manage().window().setRect({ width, height });
  const [w, h] = await driver.executeScript("return [innerWidth, innerHeight]");
  if (w !== width || h !== height) {
    await driver.manage().window().setRect({ width: 2 * width - w, height: 2 * height - h });
  }
}

const call = (fn) => `return (${fn}).call(null, arguments[0]);`;

function wrap(driver, display, on, close) {
  const held = new Set();
  const act = async (build) => { await on(); await build(driver.actions()).perform(); };
  // A touch at a point, as the page hears one from a finger: pointer events
  // of type "touch" on the element there, a click after a short one, and
  // the focus for a field.
  const finger = ({ x, y, phase }) => {
    const el = document.elementFromPoint(x, y);
    if (!el) return false;
    const base = { bubbles: true, cancelable: true, composed: true, clientX: x, clientY: y, pointerId: 7,
                   pointerType: "touch", isPrimary: true, width: 20, height: 20, pressure: 0.5 };
    if (phase !== "up") {
      const down = el.dispatchEvent(new PointerEvent("pointerdown", { ...base, buttons: 1 }));
      if (down && el.matches("input, textarea, button")) el.focus();
      window.vkTestFinger = el;
    }
    if (phase !== "down") {
      const at = window.vkTestFinger || el;
      at.dispatchEvent(new PointerEvent("pointerup", { ...base, pressure: 0 }));
      if (phase === "tap") at.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, clientX: x, clientY: y }));
    }
    return true;
  };
  const page = {
    goto: async (url) => { await on(); await driver.get(url); },
    reload: async () => { await on(); await driver.navigate().refresh(); },
    evaluate: async (fn, arg) => { await on(); return driver.executeScript(call(fn), arg); },
    until: async (fn, arg, seconds) => {
      const end = Date.now() + seconds * 1000;
      for (;;) {
        try { if (await page.evaluate(fn, arg)) return true; } catch {}
        if (Date.now() > end) return false;
        await new Promise((done) => setTimeout(done, 50));
      }
    },
    // A key held down again repeats, as a keyboard's does; WebKitWebDriver
    // sends nothing for a key already down, so the page gets the repeat's
    // keydown from a script of its own.
    keyDown: async (key) => {
      if (!held.has(key)) {
        held.add(key);
        return act((a) => a.keyDown(keyOf(key)));
      }
      return page.evaluate((k) => window.dispatchEvent(new KeyboardEvent("keydown", {
        key: k, code: k.length === 1 ? `Key${k.toUpperCase()}` : k, repeat: true, bubbles: true, cancelable: true })), key);
    },
    keyUp: (key) => { held.delete(key); return act((a) => a.keyUp(keyOf(key))); },
    press: (key) => act((a) => a.keyDown(keyOf(key)).keyUp(keyOf(key))),
    type: (text) => act((a) => a.sendKeys(text)),
    tap: (x, y) => page.evaluate(finger, { x, y, phase: "tap" }),
    touchHold: async (x, y, ms) => {
      await page.evaluate(finger, { x, y, phase: "down" });
      await new Promise((done) => setTimeout(done, ms));
      await page.evaluate(finger, { x, y, phase: "up" });
    },
    // The canvas as the X server shows it: WebKitGTK's own element
    // screenshot can give the canvas as it was some frames ago.
    shot: async () => {
      const r = await page.evaluate(() => {
        const b = document.getElementById("canvas").getBoundingClientRect();
        return { x: screenX + (outerWidth - innerWidth) / 2 + b.x, y: screenY + (outerHeight - innerHeight) + b.y,
                 w: b.width, h: b.height, ratio: devicePixelRatio };
      });
      const [x, y, w, h] = [r.x, r.y, r.w, r.h].map((v) => Math.round(v * r.ratio));
      return execFileSync("import", ["-display", display, "-window", "root", "-crop", `${w}x${h}+${x}+${y}`, "+repage",
                                     "png:-"], { maxBuffer: 64 << 20 });
    },
    windowShot: async () => {
      const r = await page.evaluate(() => ({ x: screenX + (outerWidth - innerWidth) / 2,
                                             y: screenY + (outerHeight - innerHeight), w: innerWidth, h: innerHeight }));
      return execFileSync("import", ["-display", display, "-window", "root", "-crop", `${r.w}x${r.h}+${r.x}+${r.y}`,
                                     "+repage", "png:-"], { maxBuffer: 64 << 20 });
    },
    resize: async (width, height) => { await on(); await innerSize(driver, width, height); },
    // WebKit's automation answers the page's question before a reload
    // itself, unseen: null, and the engine says asksBeforeUnload: false.
    reloadAsking: async () => { await page.reload(); return null; },
    problems: () => page.evaluate(readProblems).catch(() => []),
    close,
  };
  return page;
}
