// Debian's Chromium, headless, through playwright-core over the DevTools
// protocol: contexts are fresh profiles of one browser; a phone is touch
// emulation at 3 device pixels to a CSS pixel; JavaScript can be turned
// off per context.
import { execFileSync } from "node:child_process";
import { chromium } from "playwright-core";

import { startServer, launchOptions } from "../browser.mjs";
import { firstScript, readProblems, reloadAnswering } from "./engine.mjs";

export async function launch() {
  const options = launchOptions();
  const browser = await chromium.launch(options);
  const version = execFileSync(options.executablePath, ["--version"], { stdio: ["ignore", "pipe", "ignore"] })
    .toString().trim();
  return {
    name: "chromium",
    version,
    asksBeforeUnload: true,
    devicePixels: true,
    serve: (dir, prefix) => startServer(dir, prefix),
    async newContext({ width = 1400, height = 1150, phone = false, init, scripts = true } = {}) {
      const context = await browser.newContext({
        viewport: { width, height }, deviceScaleFactor: phone ? 3 : 1, hasTouch: phone, isMobile: phone,
        javaScriptEnabled: scripts,
      });
      await context.addInitScript(firstScript(init));
      return {
        newPage: async () => wrap(context, await context.newPage()),
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

function wrap(context, page) {
  let cdp = null;
  const touch = async (type, x, y) => {
    cdp ??= await context.newCDPSession(page);
    await cdp.send("Input.dispatchTouchEvent", { type, touchPoints: type === "touchEnd" ? [] : [{ x, y }] });
  };
  return {
    raw: page,
    goto: (url) => page.goto(url).then(() => {}),
    reload: () => page.reload().then(() => {}),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    until: (fn, arg, seconds) => page.waitForFunction(fn, arg, { timeout: seconds * 1000, polling: 50 })
      .then(() => true, () => false),
    keyDown: (key) => page.keyboard.down(key),
    keyUp: (key) => page.keyboard.up(key),
    press: (key) => page.keyboard.press(key),
    // One keydown per character, with the character as its key, as a
    // keyboard whose layout has it gives (Playwright's type() would send
    // letters outside the US layout as text input alone).
    // A character outside the US layout goes through DevTools as such a key.
    type: async (text) => {
      for (const c of text) {
        if (/^[\x20-\x7e]$/.test(c)) {
          await page.keyboard.press(c === " " ? "Space" : c);
          continue;
        }
        cdp ??= await context.newCDPSession(page);
        await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", key: c, text: c, unmodifiedText: c });
        await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key: c });
      }
    },
    tap: (x, y) => page.touchscreen.tap(x, y),
    touchHold: async (x, y, ms) => {
      await touch("touchStart", x, y);
      await new Promise((done) => setTimeout(done, ms));
      await touch("touchEnd", x, y);
    },
    shot: () => page.locator("#canvas").screenshot(),
    windowShot: () => page.screenshot(),
    resize: (width, height) => page.setViewportSize({ width, height }),
    reloadAsking: () => reloadAnswering(page),
    problems: () => page.evaluate(readProblems).catch(() => []),
    close: () => page.close(),
  };
}
