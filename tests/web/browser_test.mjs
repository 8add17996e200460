// The game's page in headless Chromium, driven by Playwright: the title, the
// briefing, a game with the gun moved and a shot fired, each compared with
// the same moment of the same program on the headless platform; the hiscore
// file the browser keeps, read on the next visit; a second tab waiting for
// the first; in a fresh page of another size, the mission refused and
// "Traitor!" on the screen, and Enter playing again; an unreadable hiscore
// file ending in the error stop on the page.
//
//   node browser_test.mjs SITE-DIRECTORY PATH/TO/game_pictures
//
// Chromium is the one on PATH (or CHROMIUM names it), never a downloaded one.
import { chromium } from "playwright-core";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { launchOptions, startServer } from "./browser.mjs";
import { cells, decode, differ, parsePpm } from "./pictures.mjs";

const [site, gamePictures] = process.argv.slice(2);
if (!site || !gamePictures) {
  console.error("usage: node browser_test.mjs SITE-DIRECTORY PATH/TO/game_pictures");
  process.exit(64);
}
const work = mkdtempSync(join(tmpdir(), "vk-browser-"));
let failures = 0;
const started = Date.now();
const note = (text) => console.log(`[${((Date.now() - started) / 1000).toFixed(1).padStart(5)}s] ${text}`);
const fail = (text) => { console.error(`FAIL: ${text}`); failures++; };

// ---- Pictures -------------------------------------------------------------

const expected = (name) => parsePpm(readFileSync(join(work, "expected", `${name}.ppm`)));

// The picture a screenshot of the canvas shows, one pixel per picture pixel:
// each the screenshot's pixel at the centre of the picture pixel. The page
// shows a graphics screen at a whole multiple of its size; the text screen's
// 400 rows stretched to the same 4:3 area.
function unscale(shot, width, height) {
  const sx = shot.width / width, sy = shot.height / height;
  if (sx < 1 || sy < 1) {
    throw new Error(`the canvas is shown at ${shot.width}x${shot.height}, too small for ${width}x${height}`);
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    const from = Math.floor((y + 0.5) * sy) * shot.width;
    for (let x = 0; x < width; x++) {
      const i = (from + Math.floor((x + 0.5) * sx)) * 3;
      shot.rgb.copy(rgb, (y * width + x) * 3, i, i + 3);
    }
  }
  return { width, height, rgb };
}


// Text cells of the graphics screen (8 x 16 pixels, 1-based) as an area.
const whole = { x: 0, y: 0, w: 640, h: 480 };
// The panel, and what in it changes as the game runs: the clock, the count
// and the armour bar's fill (shorter and of another colour after a hit).
const panel = cells(22, 1, 55, 20);
const clock = cells(40, 2, 47, 2);
const count = cells(40, 4, 54, 4);
const fill = { x: 310, y: 144, w: 101, h: 17 };
// The gun, a 20 x 20 sprite at x = 8 * (column - 1), y = 312.
const gunAt = (column) => ({ x: 8 * (column - 1), y: 312, w: 20, h: 20 });

// ---- The browser ------------------------------------------------------------

// A page in a context of its own (so nothing is kept from another run). The
// first size shows the screen at twice 640 x 480; an odd one at a fraction
// of that, off the centre by half a pixel if the page did not round its
// place.
async function openPage(browser, address, viewport = { width: 1400, height: 1150 }, options = {}) {
  const { init, ...contextOptions } = options;
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1, ...contextOptions });
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  page.logs = [];
  page.on("console", (m) => page.logs.push(m.text()));
  page.on("pageerror", (e) => fail(`the page threw: ${e.message}`));
  await page.goto(address);
  await page.locator("#canvas").focus();
  return { context, page };
}

// The hiscore file as the browser keeps it (IndexedDB, where emscripten's
// file system stores it: one database named after the directory), or null.
const keptFile = (page) => page.evaluate(() => new Promise((done, failed) => {
  const open = indexedDB.open("/vindkampen");
  open.onerror = () => failed(open.error);
  open.onsuccess = () => {
    const db = open.result;
    if (!db.objectStoreNames.contains("FILE_DATA")) { db.close(); done(null); return; }
    const get = db.transaction("FILE_DATA", "readonly").objectStore("FILE_DATA").get("/vindkampen/vind.hi");
    get.onerror = () => failed(get.error);
    get.onsuccess = () => { db.close(); done(get.result ? String.fromCharCode(...get.result.contents) : null); };
  };
}));
// Puts a hiscore file in the browser's keeping, as an earlier visit would
// have left it.
const keepFile = (page, text) => page.evaluate((bytes) => new Promise((done, failed) => {
  const open = indexedDB.open("/vindkampen");
  open.onerror = () => failed(open.error);
  open.onsuccess = () => {
    const db = open.result;
    const tx = db.transaction("FILE_DATA", "readwrite");
    tx.objectStore("FILE_DATA").put({ timestamp: new Date(), mode: 0o100644, contents: Uint8Array.from(bytes) },
                                    "/vindkampen/vind.hi");
    tx.oncomplete = () => { db.close(); done(); };
    tx.onerror = () => failed(tx.error);
  };
}), [...Buffer.from(text, "latin1")]);

// The page fits its window: nothing to scroll the screen away with.
async function fitsTheWindow(page, when) {
  const [tall, room, wide, across] = await page.evaluate(() => [document.documentElement.scrollHeight,
    document.documentElement.clientHeight, document.documentElement.scrollWidth, document.documentElement.clientWidth]);
  if (tall > room || wide > across) fail(`${when}: the page is ${wide}x${tall} in a window of ${across}x${room}`);
}

const canvasShot = async (page) => decode(await page.locator("#canvas").screenshot());

// How the program reads the keyboard now, as the page learns it: "polling"
// in a game, "key" at the title's wait and the pause, "line" at a question.
const reading = (page) => page.evaluate(() => window.Module?.vk?.reading);
const untilReading = (page, how, seconds = 5) =>
  page.waitForFunction((h) => window.Module?.vk?.reading === h, how, { timeout: seconds * 1000 }).then(() => true, () => false);

// The cells of the picture in an area, as a buffer to compare with another
// moment's.
async function areaNow(page, area) {
  const shot = unscale(await canvasShot(page), 640, 480);
  const out = Buffer.alloc(area.w * area.h * 3);
  for (let y = 0; y < area.h; y++) shot.rgb.copy(out, y * area.w * 3, ((area.y + y) * 640 + area.x) * 3, ((area.y + y) * 640 + area.x + area.w) * 3);
  return out;
}

// The column (1-based) the gun stands at, by the game picture's gun (at
// column 10 there), or 0 when it is nowhere.
function gunColumn(shown, game) {
  for (let column = 1; column <= 20; column++) {
    let same = true;
    for (let y = 0; y < 20 && same; y++) {
      const a = ((312 + y) * 640 + 8 * (column - 1)) * 3, b = ((312 + y) * 640 + 72) * 3;
      same = shown.rgb.subarray(a, a + 60).equals(game.rgb.subarray(b, b + 60));
    }
    if (same) return column;
  }
  return 0;
}

// The page says the program is not running in another tab, and the game
// has not started here.
const waitsForAnotherTab = (page) => page.evaluate(() =>
  document.getElementById("status").textContent.includes("another tab") && typeof window.Module?.vk === "undefined");

// The page as if its tab were hidden or shown again: headless Chromium
// keeps every tab visible, so the page is told as a browser tells it.
const setHidden = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
  document.dispatchEvent(new Event("visibilitychange"));
}, hidden);

// The screen's size and place on the page, in CSS pixels.
const screenBox = (page) => page.evaluate(() => {
  const r = document.getElementById("canvas").getBoundingClientRect();
  return { x: r.x, y: r.y, w: r.width, h: r.height, W: innerWidth, H: innerHeight };
});

// Screenshots until the area shows the expected picture, at most `seconds`.
async function waitFor(page, name, picture, area, masks, seconds) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    const shot = unscale(await canvasShot(page), picture.width, picture.height);
    const diff = differ(shot, picture, area, masks);
    if (diff === 0) return true;
    if (Date.now() > until) {
      writeFileSync(join(work, `${name}-shown.ppm`), Buffer.concat([
        Buffer.from(`P6\n${shot.width} ${shot.height}\n255\n`), shot.rgb]));
      fail(`${name}: after ${seconds}s ${diff} pixels differ from the headless picture`);
      return false;
    }
    await page.waitForTimeout(150);
  }
}

// ---- The run -----------------------------------------------------------------

const { server, address } = await startServer(site);
const browser = await chromium.launch(launchOptions());
try {
  writeFileSync(join(work, "vind.hi"), " 0 \r\n\r\n");
  execFileSync("mkdir", ["-p", join(work, "expected")]);
  execFileSync(gamePictures, [join(work, "vind.hi"), join(work, "expected")], { stdio: "inherit" });
  // The same with a hiscore of 7, for a visit after one that saved it.
  const kept = " 7 \r\nEva\r\n";
  writeFileSync(join(work, "vind7.hi"), kept);
  execFileSync("mkdir", ["-p", join(work, "expected7")]);
  execFileSync(gamePictures, [join(work, "vind7.hi"), join(work, "expected7")], { stdio: "inherit" });

  // --- Into a game ---
  {
    const { context, page } = await openPage(browser, address);
    if (await waitFor(page, "title", expected("title"), whole, [], 20)) note("the title faded in");
    await fitsTheWindow(page, "at the title");
    // The screen for those who cannot see it: an image with a name, a ring
    // where the keyboard's focus is, and the title's text read out.
    const look = await page.evaluate(() => {
      const c = document.getElementById("canvas"), s = getComputedStyle(c);
      return { role: c.getAttribute("role"), label: c.getAttribute("aria-label"), focused: document.activeElement === c,
               ring: `${s.outlineStyle} ${s.outlineWidth} ${s.outlineColor}` };
    });
    if (look.role === "img" && look.label && look.focused && /^solid [2-9]px/.test(look.ring)) {
      note(`the canvas is an image named "${look.label}", its focus ring ${look.ring}`);
    } else fail(`the canvas is not an image with a name and a visible focus ring: ${JSON.stringify(look)}`);
    await page.keyboard.press("Space");
    if (await waitFor(page, "briefing", expected("briefing"), whole, [], 5)) note("the briefing is shown");
    // The story and the question, read out: the texts as the game has them.
    const story = await page.waitForFunction(() => {
      const t = document.getElementById("said").textContent;
      return t.includes("bomber över Sveriges huvudstad Strängnäs.") &&
             t.includes("Hela Sveriges öde ligger i dina händer, åtar du dig detta uppdrag?") && t;
    }, null, { timeout: 3000 }).then(() => true, () => false);
    const live = await page.evaluate(() => document.getElementById("said").getAttribute("aria-live"));
    if (story && live === "polite") note("the live region reads out the story and the question");
    else fail(`the polite live region does not hold the story: ${await page.locator("#said").textContent()}`);
    // A key the line editor has no use for is refused with a beep, and
    // leaves the answer alone.
    await page.keyboard.press("F2");
    await page.waitForFunction(() => Module.vk.stats.beeps === 1, null, { timeout: 3000 })
      .then(() => note("F2 at the question beeps"), () => fail("F2 at the question did not beep"));
    await page.keyboard.type("j");
    await page.keyboard.press("Enter");
    const game = expected("game");
    if (await waitFor(page, "panel", game, panel, [clock, count], 5)) note("the panel is shown");

    // Left, Left, Right: from column 10 to 9, the gun as the headless
    // picture has it at 10.
    for (const key of ["ArrowLeft", "ArrowLeft", "ArrowRight"]) {
      await page.keyboard.press(key);
      await page.waitForTimeout(40);
    }
    const gunPicture = { ...game, rgb: Buffer.alloc(game.rgb.length) };
    for (let y = 0; y < 20; y++) {
      game.rgb.copy(gunPicture.rgb, ((312 + y) * 640 + 64) * 3, ((312 + y) * 640 + 72) * 3, ((312 + y) * 640 + 92) * 3);
    }
    if (await waitFor(page, "gun", gunPicture, gunAt(9), [], 3)) note("the gun stepped to column 9");

    // Space: the shot (its own glyph and colour, which a bomb falling in the
    // same column does not have) rises in the gun's column, column 9.
    const shotCell = expected("shot");
    const atColumn9 = (row) => ({ ...shotCell, rgb: Buffer.from(shotCell.rgb) });
    await page.keyboard.press("Space");
    let rose = false;
    for (let i = 0; i < 40 && !rose; i++) {
      const shown = unscale(await canvasShot(page), 640, 480);
      for (let row = 2; row <= 18 && !rose; row++) {
        // The headless shot stands in row 17 of column 10: moved to this cell.
        const moved = atColumn9(row);
        for (let y = 0; y < 16; y++) {
          shotCell.rgb.copy(moved.rgb, (((row - 1) * 16 + y) * 640 + 64) * 3, ((256 + y) * 640 + 72) * 3,
                            ((256 + y) * 640 + 80) * 3);
        }
        rose = differ(shown, moved, cells(9, row, 9, row)) === 0;
      }
      if (!rose) await page.waitForTimeout(50);
    }
    if (rose) note("the shot rose in the gun's column");
    else fail("Space sent no shot up from the gun");
    // The panel is still the game's, the armour bar's fill left out.
    if (await waitFor(page, "panel-after", game, panel, [clock, count, fill], 3)) note("the panel is unchanged");

    if (await page.locator("#touch").isVisible()) fail("a page without a touch screen shows touch controls");

    // The tab hidden in a game: the game's own pause, "Press Space." in the
    // panel, and the clock stands still until Space.
    await setHidden(page, true);
    const pause = expected("pause");
    const pauseText = cells(27, 18, 38, 18);
    if (await untilReading(page, "key", 3) && await waitFor(page, "hidden-pause", pause, pauseText, [], 3)) {
      note("the hidden tab paused the game: \"Press Space.\"");
    } else fail("the tab hidden in a game did not pause it");
    const clockAtPause = await areaNow(page, clock);
    await page.waitForTimeout(3000);
    await setHidden(page, false);
    if (!(await areaNow(page, clock)).equals(clockAtPause)) fail("the game's clock ran on while the tab was hidden");
    await page.keyboard.press("Space");
    if (!(await untilReading(page, "polling", 3))) fail("Space did not end the pause after the hidden tab");
    await page.waitForTimeout(2500);
    if ((await areaNow(page, clock)).equals(clockAtPause)) fail("the clock did not go on after the pause");
    else note("after Space the clock goes on from where it stood");

    const stats = await page.evaluate(() => Module.vk.stats);
    note(`${stats.frames} frames drawn, ${(stats.drawMs / stats.frames).toFixed(2)} ms each to the canvas`);

    // A first visit starts from a count of 0, and the browser keeps that
    // file: the same bytes as on the desktop.
    const first = await keptFile(page);
    if (first === " 0 \r\n\r\n") note("the starting hiscore file is kept in IndexedDB");
    else fail(`the browser keeps ${JSON.stringify(first)} as the hiscore file, not " 0 \\r\\n\\r\\n"`);

    // The next visit reads what the browser kept: a hiscore of 7 in the panel.
    await keepFile(page, kept);
    // Reloading in a game asks first; here the player says yes.
    let asked = null;
    page.once("dialog", (d) => { asked = d.type(); d.accept(); });
    await page.reload();
    if (asked === "beforeunload") note("reloading in a game asked first");
    else fail(`reloading in a game did not ask first (${asked})`);
    await waitFor(page, "title-kept", expected("title"), whole, [], 20);
    await page.keyboard.press("Space");
    await waitFor(page, "briefing-kept", expected("briefing"), whole, [], 5);
    await page.keyboard.type("j");
    await page.keyboard.press("Enter");
    const game7 = parsePpm(readFileSync(join(work, "expected7", "game.ppm")));
    if (await waitFor(page, "panel-kept", game7, panel, [clock, count, fill], 5)) {
      note("the next visit shows the kept hiscore of 7");
    }
    if ((await keptFile(page)) !== kept) fail("reading the kept hiscore file changed it");

    // A second tab of the same browser waits for the first to close: two
    // games at once would each keep their own hiscore file.
    const second = await context.newPage();
    await second.goto(address);
    await second.waitForTimeout(1500);
    const waiting = await second.evaluate(() => [document.getElementById("status").textContent,
                                                 typeof Module.vk]);
    if (waiting[0].includes("another tab") && waiting[1] === "undefined") note("a second tab waits");
    else fail(`a second tab did not wait for the first: ${JSON.stringify(waiting)}`);
    await page.close();
    if (await waitFor(second, "title-second-tab", expected("title"), whole, [], 20)) {
      note("the second tab started once the first closed");
    }
    await context.close();
  }

  // --- The mission refused, in a fresh page of another size ---
  {
    const { context, page } = await openPage(browser, address, { width: 1111, height: 901 });
    await waitFor(page, "title-again", expected("title"), whole, [], 20);
    // Hidden at the title and at the question: nothing changes (a P typed
    // there would end the title's wait, or join the answer).
    await setHidden(page, true);
    await page.waitForTimeout(500);
    await setHidden(page, false);
    if (await waitFor(page, "title-after-hidden", expected("title"), whole, [], 1)) note("the title stays when the tab is hidden");
    await page.keyboard.press("Space");
    await waitFor(page, "briefing-again", expected("briefing"), whole, [], 5);
    await setHidden(page, true);
    await page.waitForTimeout(500);
    await setHidden(page, false);
    await waitFor(page, "briefing-after-hidden", expected("briefing"), whole, [], 1);
    await page.keyboard.type("n");
    // The Enter that ends the program is held on, and the player presses
    // Enter again at once: neither starts the program again.
    await page.keyboard.down("Enter");
    await page.waitForSelector("body[data-ended]", { timeout: 5000 }).catch(() => {});
    await page.keyboard.down("Enter");
    await page.keyboard.up("Enter");
    await page.keyboard.press("Enter");
    await page.waitForTimeout(800);
    if (await page.evaluate(() => document.body.dataset.ended) === undefined) {
      fail("an Enter held or pressed at once after the end started the program again");
    } else note("a held Enter, and one at once after the end, keep the last screen");
    const status = await page.evaluate(() => document.body.dataset.ended);
    if (status !== "0") fail(`the refused mission ended with ${status}, not status 0`);
    // The text screen, 640 x 400, as the canvas holds it.
    const url = await page.evaluate(() => document.getElementById("canvas").toDataURL("image/png"));
    const shown = decode(Buffer.from(url.split(",")[1], "base64"));
    const traitor = expected("traitor");
    const diff = shown.width === traitor.width && shown.height === traitor.height
      ? differ(shown, traitor, { x: 0, y: 0, w: traitor.width, h: traitor.height }) : -1;
    if (diff === 0) note("\"Traitor!\" is on the screen");
    else fail(`the screen after a refused mission is not the headless one (${diff} pixels differ)`);
    if (!page.logs.some((line) => line.includes("Traitor!"))) fail("\"Traitor!\" is not among the program's last words");
    const lastSaid = await page.evaluate(() => document.querySelector("#said p:last-child")?.textContent);
    if (lastSaid !== "Traitor!") fail(`the live region's last words are ${JSON.stringify(lastSaid)}, not "Traitor!"`);
    else note("the live region's last words are \"Traitor!\"");
    if (!(await page.locator("#ended").isVisible())) fail("the page offers no way to start again");
    await fitsTheWindow(page, "after the end, in the second size");
    // A fresh Enter starts the program again: the title once more.
    await Promise.all([page.waitForEvent("load", { timeout: 5000 }), page.keyboard.press("Enter")])
      .catch(() => fail("Enter after the end did not start the program again"));
    if (await waitFor(page, "title-after-end", expected("title"), whole, [], 20)) note("Enter played again");
    await context.close();
  }

  // --- A hiscore file the game cannot read: the error stop, in the page ---
  {
    const { context, page } = await openPage(browser, address);
    await page.waitForFunction(() => Module.vk && Module.vk.stats.frames > 0, null, { timeout: 10000 });
    await keepFile(page, " 40000 \r\nX\r\n");
    await page.reload();
    await waitFor(page, "title-overflow", expected("title"), whole, [], 20);
    await page.keyboard.press("Space");
    await waitFor(page, "briefing-overflow", expected("briefing"), whole, [], 5);
    await page.keyboard.type("j");
    await page.keyboard.press("Enter");
    // "Hit any key to return to system", after a moment that keeps a key
    // already on its way from sweeping the message away.
    await page.waitForTimeout(1000);
    await page.keyboard.press("x");
    await page.waitForSelector("body[data-ended]", { timeout: 5000 }).catch(() => {});
    const status = await page.evaluate(() => document.body.dataset.ended);
    const said = await page.locator("#ended-text").textContent();
    if (status === "1" && said.includes("Overflow")) note(`an unreadable hiscore file: "${said}"`);
    else fail(`an unreadable hiscore file ended with status ${status} and "${said}"`);
    await context.close();
  }

  // --- A phone: taps only, from the title into a game and a question ---
  {
    const { context, page } = await openPage(browser, address, { width: 390, height: 844 },
                                             { hasTouch: true, isMobile: true, deviceScaleFactor: 3 });
    await waitFor(page, "touch-title", expected("title"), whole, [], 20);
    if (!(await page.locator("#move").isVisible()) || !(await page.locator("#act").isVisible())) {
      fail("a touch screen shows no controls");
    }
    await fitsTheWindow(page, "on a phone");
    const box = await screenBox(page);
    if (box.x < 0 || box.y < 0 || box.x + box.w > box.W || box.y + box.h > box.H) {
      fail(`on a phone the screen is cut off: ${JSON.stringify(box)}`);
    }
    // A tap on the title is its key.
    await page.locator("#canvas").tap();
    if (await waitFor(page, "touch-briefing", expected("briefing"), whole, [], 5)) note("a tap on the title showed the briefing");
    // The question: the device's keyboard types into the answer field.
    if (!(await page.locator("#answer-text").isVisible())) fail("at the question a touch screen has no answer field");
    await page.locator("#answer-text").tap();
    await page.keyboard.insertText("j");
    await page.locator("#answer button").tap();
    const game = expected("game");
    if (await waitFor(page, "touch-panel", game, panel, [clock, count], 5)) note("the answer typed on the phone started a game");
    if (await page.locator("#answer-text").isVisible()) fail("the answer field stays in the game");
    // Taps on the arrows: from column 10 to 9.
    const left = page.locator('#move button[data-key="ArrowLeft"]');
    const right = page.locator('#move button[data-key="ArrowRight"]');
    for (const b of [left, left, right]) { await b.tap(); await page.waitForTimeout(60); }
    const column = gunColumn(unscale(await canvasShot(page), 640, 480), game);
    if (column === 9) note("taps on the arrows moved the gun to column 9");
    else fail(`after taps on left, left, right the gun stands at column ${column}, not 9`);
    // The right arrow held down repeats, as a held key does.
    const cdp = await context.newCDPSession(page);
    const r = await right.boundingBox();
    const point = { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [point] });
    await page.waitForTimeout(1200);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await page.waitForTimeout(200);
    const held = gunColumn(unscale(await canvasShot(page), 640, 480), game);
    if (held >= 14) note(`the held arrow moved the gun on to column ${held}`);
    else fail(`holding the right arrow for 1.2 s took the gun to column ${held}, not on past column 13`);
    // Fire.
    await page.locator("#fire").tap();
    let rose = false;
    for (let i = 0; i < 30 && !rose; i++) {
      const shown = unscale(await canvasShot(page), 640, 480);
      const shot = expected("shot");
      for (let row = 2; row <= 18 && !rose; row++) {
        const moved = { ...shot, rgb: Buffer.from(shot.rgb) };
        for (let y = 0; y < 16; y++) {
          shot.rgb.copy(moved.rgb, (((row - 1) * 16 + y) * 640 + 8 * (held - 1)) * 3, ((256 + y) * 640 + 72) * 3,
                        ((256 + y) * 640 + 80) * 3);
        }
        rose = differ(shown, moved, cells(held, row, held, row)) === 0;
      }
    }
    if (rose) note("Fire sent a shot up"); else fail("a tap on Fire sent no shot up");
    // Pause, and Fire (Space) to go on.
    await page.getByRole("button", { name: "Pause" }).tap();
    if (await waitFor(page, "touch-pause", expected("pause"), cells(27, 18, 38, 18), [], 3)) note("Pause paused the game");
    await page.locator("#fire").tap();
    if (!(await untilReading(page, "polling", 3))) fail("Fire did not end the pause");
    // Quit asks; typed "n" and Enter go on with the game.
    await page.getByRole("button", { name: "Quit" }).tap();
    if (await waitFor(page, "touch-quit", expected("quit"), cells(23, 18, 51, 18), [], 3)) note("Quit asked first");
    await page.locator("#answer-text").tap();
    await page.keyboard.insertText("n");
    await page.locator("#answer button").tap();
    if (await untilReading(page, "polling", 3)) note("\"n\" typed on the phone went on with the game");
    else fail("the answer typed at the quit question did not reach the game");
    await context.close();
  }

  // --- Without navigator.locks: still one game per browser ---
  {
    const init = () => {
      delete Navigator.prototype.locks;
      // The first visit finds the lease of a tab that crashed a moment ago.
      if (!sessionStorage.getItem("crashed")) {
        sessionStorage.setItem("crashed", "1");
        localStorage.setItem("vindkampen-lease", JSON.stringify({ id: "crashed", until: Date.now() + 2000 }));
      }
    };
    const { context, page } = await openPage(browser, address, undefined, { init });
    if (await page.evaluate(() => "locks" in navigator)) fail("navigator.locks is still there");
    await page.waitForTimeout(500);
    if (!(await waitsForAnotherTab(page))) fail("the lease of a crashed tab was not waited for");
    if (await waitFor(page, "title-after-crash", expected("title"), whole, [], 20)) note("a crashed tab's lease ran out within seconds");
    const second = await context.newPage();
    await second.goto(address);
    await second.waitForTimeout(2500);
    if (await waitsForAnotherTab(second)) note("without navigator.locks a second tab waits");
    else fail("without navigator.locks a second tab did not wait");
    await page.close();
    if (await waitFor(second, "title-second-lease", expected("title"), whole, [], 20)) {
      note("the second tab started once the first closed");
    }
    await context.close();
  }

  // --- Opened as a file: what to do instead ---
  {
    const { context, page } = await openPage(browser, `file://${resolve(site)}/index.html`);
    await page.waitForTimeout(1000);
    const said = await page.evaluate(() => [document.getElementById("failure").textContent,
                                            document.getElementById("status").textContent]);
    if (said[0].includes("./play-web") && !said[1].includes("Loading") && await page.locator("#failure").isVisible()) note("from a file: \"" + said[0] + "\"");
    else fail(`opened as a file the page says ${JSON.stringify(said)}`);
    await context.close();
  }

  // --- Scripts off: a line that says so, nothing loading ---
  {
    const { context, page } = await openPage(browser, address, undefined, { javaScriptEnabled: false });
    const said = await page.evaluate(() => document.getElementById("screen").innerText).catch(() => null);
    const shown = await page.locator("noscript").evaluate((n) => n.textContent).catch(() => "");
    const visible = await page.locator("noscript .over").isVisible().catch(() => false);
    if (visible && !(said ?? "").includes("Loading")) note("with scripts off the page says the game needs JavaScript");
    else fail(`with scripts off the page shows ${JSON.stringify(said)} (${JSON.stringify(shown)})`);
    await context.close();
  }

  // --- The program's files do not arrive: the reason on the screen ---
  {
    const context = await browser.newContext({ viewport: { width: 1400, height: 1150 } });
    const page = await context.newPage();
    await page.route("**/vindkampen.wasm", (route) => route.abort("connectionrefused"));
    await page.goto(address);
    await page.waitForFunction(() => !document.getElementById("failure").hidden, null, { timeout: 10000 }).catch(() => {});
    const said = await page.evaluate(() => [document.getElementById("failure").textContent,
                                            document.getElementById("status").textContent]);
    if (said[0].includes("could not be loaded") && !said[1].includes("Loading") &&
        await page.locator("#failure").isVisible()) note(`the program's files refused: "${said[0]}"`);
    else fail(`with the program's files refused the page says ${JSON.stringify(said)}`);
    await context.close();
  }

  // --- Installable, and offline after one visit: the server stopped ---
  {
    const own = await startServer(site);
    const context = await browser.newContext({ viewport: { width: 1400, height: 1150 }, deviceScaleFactor: 1 });
    const page = await context.newPage();
    page.on("pageerror", (e) => fail(`the page threw: ${e.message}`));
    await page.goto(own.address);
    await waitFor(page, "title-first-visit", expected("title"), whole, [], 20);
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      const m = await (await fetch(link.href)).json();
      const icon = await (await fetch(new URL(m.icons[0].src, link.href))).text();
      return { name: m.name, display: m.display, icon };
    });
    if (manifest.name === "VINDKAMPEN" && manifest.display === "standalone" && /^<svg[^]*<rect x=/.test(manifest.icon)) {
      note("the manifest names the game and its icon");
    } else fail(`the manifest is ${JSON.stringify(manifest).slice(0, 200)}`);
    let kept = 0;
    for (let i = 0; i < 60 && kept < 8; i++) {
      kept = await page.evaluate(async () => {
        if (!navigator.serviceWorker.controller) return 0;
        return (await (await caches.open("vindkampen-site")).keys()).length;
      });
      if (kept < 8) await page.waitForTimeout(250);
    }
    if (kept < 8) fail(`the service worker kept ${kept} files of the site, not all 8`);
    const stopped = new Promise((done) => own.server.once("exit", done));
    own.server.kill();
    await stopped;
    const reloaded = await page.reload().then(() => true, (e) => { fail(`with the server stopped: ${e.message.split("\n")[0]}`); });
    if (reloaded && await waitFor(page, "title-offline", expected("title"), whole, [], 20)) {
      note("with the server stopped the game starts from the kept copy");
    }
    await context.close();
  }

  // --- The scale at common sizes: whole multiples, nothing cut off ---
  for (const [width, height, scale] of [[1920, 1080, 2], [1366, 768, 1], [800, 600, 1]]) {
    const { context, page } = await openPage(browser, address, { width, height });
    await waitFor(page, `title-${width}`, expected("title"), whole, [], 20);
    const box = await screenBox(page);
    if (box.w === 640 * scale && box.h === 480 * scale && box.x >= 0 && box.y >= 0 &&
        box.x + box.w <= width && box.y + box.h <= height) {
      note(`at ${width}x${height} the screen is ${scale}x`);
    } else fail(`at ${width}x${height} the screen is ${JSON.stringify(box)}, not ${scale}x and whole`);
    await fitsTheWindow(page, `at ${width}x${height}`);
    if (width === 1366) {
      // "Fill the window", kept for the next visit.
      await page.locator("#fill").check();
      const filled = await screenBox(page);
      await page.reload();
      await page.waitForTimeout(300);
      const again = await screenBox(page);
      if (filled.w > 640 && again.w === filled.w && filled.y + filled.h <= height) {
        note(`"Fill the window" makes it ${filled.w}x${filled.h}, and is kept`);
      } else fail(`"Fill the window" gave ${JSON.stringify(filled)}, then ${JSON.stringify(again)} on the next visit`);
    }
    await context.close();
  }
} catch (e) {
  fail(e.stack || String(e));
} finally {
  await browser.close();
  server.kill();
  if (process.env.VK_KEEP_SHOTS) execFileSync("cp", ["-r", work, process.env.VK_KEEP_SHOTS]);
  rmSync(work, { recursive: true, force: true });
}

if (failures > 0) {
  console.error(`browser test: ${failures} failures`);
  process.exit(1);
}
note("browser test passed");
