// Debian's Firefox ESR, headless, through puppeteer-core over WebDriver BiDi
// (Firefox speaks it itself; no driver program between). Contexts are
// fresh profiles (BiDi user contexts) of one browser. Firefox takes touch
// and JavaScript only as preferences of a whole browser, so a phone's
// contexts come from a second browser started with touch on, and a page
// with scripts off from a third.
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";

import { startServer, onPath } from "../browser.mjs";
import { firstScript, readProblems, reloadAnswering } from "./engine.mjs";

const puppeteer = createRequire(import.meta.url)("puppeteer-core");

export function findFirefox() {
  const found = process.env.FIREFOX ?? onPath("firefox-esr") ?? onPath("firefox");
  if (!found) throw new Error("no firefox-esr on PATH: install Debian's firefox-esr package or set FIREFOX");
  return found;
}

const kinds = {
  plain: {},
  // A touch screen of five points, and a coarse pointer, as a phone reports.
  phone: { "dom.maxtouchpoints.testing.value": 5, "dom.w3c_touch_events.enabled": 1,
           "ui.primaryPointerCapabilities": 1, "ui.allPointerCapabilities": 1 },
  noScripts: { "javascript.enabled": false },
};

export async function launch() {
  const executablePath = findFirefox();
  const browsers = {};
  const browserFor = (kind) => (browsers[kind] ??= puppeteer.launch({
    browser: "firefox", executablePath, headless: true,
    extraPrefsFirefox: { ...kinds[kind], "app.update.enabled": false, "browser.shell.checkDefaultBrowser": false },
  }));
  const version = execFileSync(executablePath, ["--version"], { stdio: ["ignore", "pipe", "ignore"] })
    .toString().trim();
  await browserFor("plain");
  return {
    name: "firefox",
    version,
    asksBeforeUnload: true,
    devicePixels: true,
    serve: (dir, prefix) => startServer(dir, prefix),
    async newContext({ width = 1400, height = 1150, phone = false, init, scripts = true } = {}) {
      const browser = await browserFor(!scripts ? "noScripts" : phone ? "phone" : "plain");
      const context = await browser.createBrowserContext();
      return {
        newPage: async () => {
          const page = await context.newPage();
          await page.setViewport({ width, height, deviceScaleFactor: phone ? 3 : 1 });
          if (scripts) await page.evaluateOnNewDocument(firstScript(init));
          return wrap(page, phone ? 3 : 1);
        },
        close: () => context.close(),
      };
    },
    close: async () => { for (const b of Object.values(browsers)) await (await b).close(); },
  };
}

const keyName = (key) => (key === "Space" ? " " : key);

function wrap(page, deviceScaleFactor) {
  return {
    raw: page,
    goto: (url) => page.goto(url).then(() => {}),
    reload: () => page.reload().then(() => {}),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    until: (fn, arg, seconds) => page.waitForFunction(fn, { timeout: seconds * 1000, polling: 50 }, arg)
      .then(() => true, () => false),
    keyDown: (key) => page.keyboard.down(keyName(key)),
    keyUp: (key) => page.keyboard.up(keyName(key)),
    press: (key) => page.keyboard.press(keyName(key)),
    type: (text) => page.keyboard.type(text),
    tap: (x, y) => page.touchscreen.tap(x, y),
    touchHold: async (x, y, ms) => {
      await page.touchscreen.touchStart(x, y);
      await new Promise((done) => setTimeout(done, ms));
      await page.touchscreen.touchEnd();
    },
    // Firefox widens an element's screenshot to whole CSS pixels: the
    // canvas's own device pixels are cut out of it.
    shot: async () => {
      const png = Buffer.from(await (await page.$("#canvas")).screenshot());
      const r = await page.evaluate(() => {
        const b = document.getElementById("canvas").getBoundingClientRect();
        return { x: b.x, y: b.y, w: b.width, h: b.height, ratio: devicePixelRatio };
      });
      const [w, h] = [Math.round(r.w * r.ratio), Math.round(r.h * r.ratio)];
      const [x, y] = [Math.round(r.x * r.ratio) - Math.floor(r.x) * r.ratio, Math.round(r.y * r.ratio) - Math.floor(r.y) * r.ratio];
      return execFileSync("convert", ["png:-", "-crop", `${w}x${h}+${Math.round(x)}+${Math.round(y)}`, "+repage", "png:-"],
                          { input: png, maxBuffer: 64 << 20 });
    },
    windowShot: async () => Buffer.from(await page.screenshot()),
    resize: (width, height) => page.setViewport({ width, height, deviceScaleFactor }),
    reloadAsking: () => reloadAnswering(page),
    problems: () => page.evaluate(readProblems).catch(() => []),
    close: () => page.close(),
  };
}
