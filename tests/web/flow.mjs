// What the browser flows share, in every engine: the command line, the
// headless pictures to compare with, notes and failures, reading the canvas
// as the player sees it, waiting for a picture over as many frames as it
// takes, and the hiscore file as the browser keeps it.
//
//   node TEST.mjs [--engine chromium|firefox|webkit] [--prefix /PATH/] SITE-DIRECTORY PATH/TO/game_pictures
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openEngine, skipped } from "./engines/engine.mjs";
import { cells, decode, differ, parsePpm } from "./pictures.mjs";

export { cells, decode, differ, parsePpm };

export function parseArguments(name) {
  const args = process.argv.slice(2);
  const option = (flag, fallback) => {
    const at = args.indexOf(flag);
    return at < 0 ? fallback : args.splice(at, 2)[1];
  };
  const engine = option("--engine", "chromium");
  const part = option("--part", "all");
  let prefix = option("--prefix", "/");
  if (!prefix.startsWith("/")) prefix = `/${prefix}`;
  if (!prefix.endsWith("/")) prefix += "/";
  const [site, gamePictures] = args;
  if (!site || !gamePictures) {
    console.error(`usage: node ${name}.mjs [--engine chromium|firefox|webkit] [--prefix /PATH/] [--part N] ` +
                  "SITE-DIRECTORY PATH/TO/game_pictures");
    process.exit(64);
  }
  return { engine, prefix, part, site, gamePictures };
}

// One run of a test in one engine: its notes, failures and skips.
export async function startRun(name) {
  const args = parseArguments(name);
  const work = mkdtempSync(join(tmpdir(), `vk-${name}-${args.engine}-`));
  const started = Date.now();
  const run = {
    ...args, work, failures: 0,
    note: (text) => console.log(`[${args.engine} ${((Date.now() - started) / 1000).toFixed(1).padStart(5)}s] ${text}`),
    fail: (text) => { console.error(`FAIL: ${args.engine}: ${text}`); run.failures++; },
  };
  run.engine = await openEngine(args.engine);
  run.note(`${name} in ${run.engine.version}`);
  return run;
}

// The headless program's pictures of the same moments, from a hiscore file
// with these bytes, in a directory of their own.
export function makePictures(run, name, hiscore) {
  const dir = join(run.work, name);
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, "vind.hi"), hiscore, "latin1");
  execFileSync(run.gamePictures, [join(dir, "vind.hi"), dir], { stdio: "inherit" });
  return (picture) => parsePpm(readFileSync(join(dir, `${picture}.ppm`)));
}

export async function endRun(run, name) {
  try { await run.engine.close(); } catch (e) { run.fail(`closing the browser: ${e.message}`); }
  if (process.env.VK_KEEP_SHOTS) execFileSync("cp", ["-r", run.work, process.env.VK_KEEP_SHOTS]);
  rmSync(run.work, { recursive: true, force: true });
  const skips = skipped();
  if (skips.length > 0) run.note(`${skips.length} steps skipped in ${run.engine.name}:\n  ${skips.join("\n  ")}`);
  if (run.failures > 0) {
    console.error(`${name} in ${run.engine.name}: ${run.failures} failures`);
    process.exit(1);
  }
  run.note(`${name} passed in ${run.engine.name}`);
}

// ---- Pictures --------------------------------------------------------------

export const whole = { x: 0, y: 0, w: 640, h: 480 };
// The panel, and what in it changes as the game runs: the clock, the count
// and the armour bar's fill (shorter and of another colour after a hit).
export const panel = cells(22, 1, 55, 20);
export const clock = cells(40, 2, 47, 2);
export const count = cells(40, 4, 54, 4);
export const fill = { x: 310, y: 144, w: 101, h: 17 };
// The row of the pause text and the quit question.
export const row18 = cells(23, 18, 54, 18);
// The count on the game-over screen: a plane shot down by chance changes it.
export const overCount = cells(14, 1, 20, 1);

// The picture a screenshot of the canvas shows, one pixel per picture pixel:
// each the screenshot's pixel at the centre of the picture pixel. The page
// shows a graphics screen at a whole multiple of its size or filling its
// room; the text screen's 400 rows stretched to the same 4:3 area.
export function unscale(shot, width, height) {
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

// What the window shows of the game's screen now, one pixel per picture
// pixel (640 x 480, or the text screen's 640 x 400). Where the window shows
// the screen smaller than its picture (a phone at one device pixel to a CSS
// pixel), what the canvas holds instead; the page is marked so.
export async function shown(page, width = 640, height = 480) {
  const shot = decode(await page.shot());
  if (shot.width >= width && shot.height >= height) return unscale(shot, width, height);
  page.smallScreen = true;
  return drawn(page);
}

// The canvas as the program drew it (the text screen's 640 x 400).
export const drawn = async (page) => decode(Buffer.from(
  (await page.evaluate(() => document.getElementById("canvas").toDataURL("image/png"))).split(",")[1], "base64"));

const savePpm = (path, picture) => writeFileSync(path, Buffer.concat([
  Buffer.from(`P6\n${picture.width} ${picture.height}\n255\n`), picture.rgb]));

// The window's picture, looked at frame after frame until the area shows the
// expected picture (masks left out) or the deadline passes. A late frame, or
// a moment hidden by an explosion, only makes it wait.
export async function waitFor(run, page, name, picture, area, masks, seconds,
                              read = (p) => shown(p, picture.width, picture.height)) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    // A page on its way to another load has no canvas for a moment.
    const now = await read(page).catch(() => ({ width: 0, height: 0, rgb: Buffer.alloc(0) }));
    const diff = differ(now, picture, area, masks);
    if (diff === 0) return true;
    if (Date.now() > until) {
      savePpm(join(run.work, `${name}-shown.ppm`), now);
      run.fail(diff < 0 ? `${name}: after ${seconds}s the canvas shows a ${now.width}x${now.height} screen, not the ` +
                          `${picture.width}x${picture.height} one of the headless picture`
                        : `${name}: after ${seconds}s ${diff} pixels differ from the headless picture`);
      return false;
    }
    await sleep(60);
  }
}

// The column (1-based) the gun stands at in a picture, by the play screen's
// gun (at column 10 there), or 0 when it is nowhere to be seen.
export function gunColumn(picture, game) {
  for (let column = 1; column <= 20; column++) {
    let same = true;
    for (let y = 0; y < 20 && same; y++) {
      const a = ((312 + y) * 640 + 8 * (column - 1)) * 3, b = ((312 + y) * 640 + 72) * 3;
      same = picture.rgb.subarray(a, a + 60).equals(game.rgb.subarray(b, b + 60));
    }
    if (same) return column;
  }
  return 0;
}

// The column the gun is seen at, frame after frame until it is seen where
// `wanted` says (a column, or a test of one) or the deadline passes; the
// last column seen (0: none). A bomb's explosion over the gun hides it for
// some frames, never moves it: waiting sees it again.
export async function gunSeen(page, game, wanted, seconds) {
  const ok = typeof wanted === "function" ? wanted : (c) => c === wanted;
  const until = Date.now() + seconds * 1000;
  let last = 0;
  for (;;) {
    const column = gunColumn(await shown(page), game);
    if (column !== 0) last = column;
    if (column !== 0 && ok(column)) return column;
    if (Date.now() > until) return last;
    await sleep(40);
  }
}

// A shot (its own glyph and colour, which a bomb falling in the same column
// does not have) anywhere in rows 2..18 of a column, from the headless
// picture's shot in row 17 of column 10. A shot crosses the playfield in
// under half a second, less than a few screenshots take on a busy machine:
// the page looks for it itself, at every animation frame until the
// deadline, in the canvas the window shows.
export async function shotSeen(page, shotPicture, column, seconds) {
  const cell = [];
  for (let y = 0; y < 16; y++) {
    for (let x = 0; x < 8; x++) {
      const i = ((256 + y) * 640 + 72 + x) * 3;
      cell.push(shotPicture.rgb[i], shotPicture.rgb[i + 1], shotPicture.rgb[i + 2]);
    }
  }
  return page.evaluate(({ cell, column, seconds }) => new Promise((done) => {
    const context = document.getElementById("canvas").getContext("2d");
    const until = performance.now() + seconds * 1000;
    const look = () => {
      const strip = context.getImageData(8 * (column - 1), 16, 8, 17 * 16).data;
      for (let row = 0; row < 17; row++) {
        let same = true;
        for (let p = 0; p < 128 && same; p++) {
          const i = (row * 128 + p) * 4;
          same = strip[i] === cell[p * 3] && strip[i + 1] === cell[p * 3 + 1] && strip[i + 2] === cell[p * 3 + 2];
        }
        if (same) { done(true); return; }
      }
      if (performance.now() > until) done(false);
      else requestAnimationFrame(look);
    };
    look();
  }), { cell, column, seconds });
}

// ---- The page ----------------------------------------------------------------

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// How the program reads the keyboard now, as the page learns it: "polling"
// in a game, "key" at the title's wait and the pause, "line" at a question.
export const untilReading = (page, how, seconds = 5) =>
  page.until((h) => window.Module?.vk?.reading === h, how, seconds);

// From the title into a game (Space, the mission taken with "j"), `steps`
// moves and shots a quarter of a second apart; `during` looks at the page
// while the game runs; then Esc and "y" quit it. Says what went wrong.
export async function playAShortGame(run, page, steps, during = async () => {}) {
  if (!(await untilReading(page, "key", 90))) run.fail("the title does not wait for a key");
  await page.press("Space");
  await untilReading(page, "line", 10);
  await page.type("j");
  await page.press("Enter");
  if (!(await untilReading(page, "polling", 10))) run.fail("the mission taken did not start a game");
  for (let i = 0; i < steps; i++) {
    await page.press(i % 2 ? "Space" : "ArrowRight");
    await sleep(250);
  }
  await during();
  await page.press("Escape");
  await untilReading(page, "line", 10);
  await page.type("y");
  await page.press("Enter");
}

// The page as if its tab were hidden or shown again: a headless browser
// keeps every tab visible, so the page is told as a browser tells it.
export const setHidden = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
  document.dispatchEvent(new Event("visibilitychange"));
}, hidden);

// The hiscore file as the browser keeps it (IndexedDB, where emscripten's
// file system stores it: one database named after the directory) as bytes
// in a latin1 string, or null. A store the program never made, or one the
// browser never answers for, fails within 10 s.
export const keptFile = (page) => page.evaluate(() => new Promise((done, failed) => {
  setTimeout(() => failed(new Error("the browser's IndexedDB gave no hiscore file within 10 s")), 10000);
  const open = indexedDB.open("/vindkampen");
  open.onerror = () => failed(open.error);
  open.onsuccess = () => {
    const db = open.result;
    if (!db.objectStoreNames.contains("FILE_DATA")) { db.close(); done(null); return; }
    const get = db.transaction("FILE_DATA", "readonly").objectStore("FILE_DATA").get("/vindkampen/vind.hi");
    get.onerror = () => failed(get.error);
    get.onsuccess = () => {
      db.close();
      done(get.result ? String.fromCharCode(...Array.from(get.result.contents, (b) => b & 255)) : null);
    };
  };
}));
// Puts a hiscore file in the browser's keeping, as an earlier visit would
// have left it.
export const keepFile = (page, text) => page.evaluate((bytes) => new Promise((done, failed) => {
  setTimeout(() => failed(new Error("the browser's IndexedDB did not keep the hiscore file within 10 s")), 10000);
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

// The time of day the program seeds its random numbers with, fixed, so that
// the plane flies the same way in every run: a bomb falls only when the
// plane is above the gun's column or the next, and a bomb's explosion over
// the gun hides it (five end the game). At 00:42:14.45 the plane keeps to
// columns 2 to 8 for its first 60 steps (22.5 s of play, the pauses not
// counted), as a headless run of the game with its bombs taken away shows,
// so a gun kept at column 9 or right of it (at 8 for a moment at most) is
// never bombed and its shots
// never hit the plane (which would draw it a new place at random). The
// page's own clock (Date.now) is left alone.
export const planeKeepsLeft = [0, 42, 14, 450];
export function fixedTimeOfDay([h, m, s, ms]) {
  return `() => {
    Date.prototype.getHours = () => ${h};
    Date.prototype.getMinutes = () => ${m};
    Date.prototype.getSeconds = () => ${s};
    Date.prototype.getMilliseconds = () => ${ms};
  }`;
}

// A fresh page of its own: the site opened, the game's canvas given the
// focus as a player's click would; the plane's flight that of `timeOfDay`.
// Unless told that it will not (options.starts: false), the program must
// start drawing within a minute; a page where it does not ends the run at
// once with what the page shows the player, rather than leaving every
// later wait to run out.
export async function openPage(run, address, options = {}, timeOfDay = planeKeepsLeft) {
  const { init, starts = true } = options;
  const context = await run.engine.newContext({
    ...options, init: `() => { (${fixedTimeOfDay(timeOfDay)})(); ${init ? `(${init})();` : ""} }`,
  });
  const page = await context.newPage();
  await page.goto(address);
  await page.evaluate(() => document.getElementById("canvas")?.focus());
  if (starts) await programStarts(page, 60);
  return { context, page };
}

// The program draws its first frame within the deadline, or the run ends
// with what the player sees instead.
export async function programStarts(page, seconds) {
  const drawing = () => window.Module?.vk?.stats?.frames > 0 || !document.getElementById("failure").hidden;
  if (await page.until(drawing, null, seconds) &&
      await page.evaluate(() => document.getElementById("failure").hidden)) return;
  const sees = await page.evaluate(() => ["status", "failure", "notice"].map((id) => document.getElementById(id))
    .filter((e) => e && !e.hidden && e.textContent).map((e) => e.textContent).join(" / ")).catch((e) => e.message);
  throw new Error(`the game's program did not start within ${seconds} s; the page shows ` +
                  `${JSON.stringify(sees || "nothing but a black screen")}`);
}

// Closes a context after asking its pages what went wrong in them: any
// error or Content Security Policy violation fails the run.
export async function closeContext(run, context, pages) {
  for (const page of pages) {
    for (const problem of await page.problems()) run.fail(problem);
  }
  await context.close();
}
