// The game's page played in one browser engine (flow.mjs, engines/), each
// moment compared with the same moment of the same program on the headless
// platform:
//   - the keyboard: the title's fades, the briefing and its live region,
//     the beep, the mission taken, moves, a shot, the hidden tab's pause,
//     the hiscore file kept and read on the next visit, the reload that
//     asks first, a second tab that waits for the first;
//   - a whole game to a beaten hiscore: the quit question refused, the tab
//     hidden at each question (nothing changes), the name typed in letters
//     of code page 437, every answer in the live region, the storage the
//     browser would not promise to keep, an Enter held and repeating
//     across the program's end;
//   - the mission refused in a page of another size, and Enter playing
//     again; an unreadable hiscore file's error stop;
//   - a phone: taps on the controls as they are labelled, a held arrow that
//     stops when let go, the answer field, the picture's size;
//   - one game per browser without navigator.locks; a page opened as a file;
//     scripts off; the program's file missing; installing, and the start
//     offline from the service worker; the scale at common sizes; the line
//     with the version and the licence.
// Any error in a page or Content Security Policy violation fails it.
//
//   node browser_test.mjs [--engine chromium|firefox|webkit] [--prefix /PATH/] [--part 1|2|3] SITE-DIRECTORY PATH/TO/game_pictures
import { cpSync, existsSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { gzipSync } from "node:zlib";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import {
  cells, clock, closeContext, count, differ, drawn, endRun, fill, gunSeen, keepFile, keptFile, makePictures,
  openPage, overCount, panel, programStarts, row18, setHidden, shotSeen, shown, sleep, startRun, untilReading, waitFor, whole,
} from "./flow.mjs";

const run = await startRun("browser test");
const { engine, note, fail } = run;
// The flows come in three parts of about the same length, which can run
// side by side (--part 1, 2 or 3); all of them without --part.
const inPart = (n) => run.part === "all" || run.part === String(n);
const top = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

// The program's clock (performance.now) put forward on asking, so that a
// one-minute game ends without the wait, as the desktop test does; and the
// answer the browser gives when the page asks it to keep its files.
function clockAndStorage(kept) {
  const realNow = performance.now.bind(performance);
  let skew = 0;
  performance.now = () => realNow() + skew;
  // Events are stamped on the same clock, as the page compares them with it.
  const stamp = Object.getOwnPropertyDescriptor(Event.prototype, "timeStamp").get;
  Object.defineProperty(Event.prototype, "timeStamp", { configurable: true, get() { return stamp.call(this) + skew; } });
  window.vkTestSkip = (seconds) => { skew += seconds * 1000; };
  window.vkTestAskedToKeep = false;
  if (kept !== undefined && navigator.storage) {
    navigator.storage.persist = () => { window.vkTestAskedToKeep = true; return Promise.resolve(kept); };
  }
}
const refusedStorage = `() => (${clockAndStorage})(false)`;
const grantedStorage = `() => (${clockAndStorage})(true)`;
// The browser's languages, as navigator.languages gives them.
const speaking = (languages) => `() => Object.defineProperty(Navigator.prototype, "languages",
  { configurable: true, get: () => ${JSON.stringify(languages)} })`;

// What is wrong with the page's layout now: each part a player must see
// (the screen, the touch controls, the end's way to play again, the notice,
// each key, the choices, the version line) must lie within the page's width
// and its height as far as it scrolls, show all its text, and overlap no
// other part; the screen and the touch controls lie in the window itself.
const layoutProblems = (page) => page.evaluate(() => {
  const problems = [];
  const doc = document.documentElement;
  const W = doc.clientWidth, H = doc.clientHeight, tall = Math.max(doc.scrollHeight, H);
  const seen = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility === "visible";
  const name = (e) => (e.id ? `#${e.id}` : `"${e.textContent.trim().replace(/\s+/g, " ").slice(0, 24)}"`);
  const at = (r) => `${Math.round(r.left + scrollX)},${Math.round(r.top + scrollY)} ${Math.round(r.width)}x${Math.round(r.height)}`;
  const parts = [...document.querySelectorAll("#screen, #move, #act, #answer.asking, #ended, #again, #notice, " +
                                               "#keys > div, #fill-choice, #about, #language")].filter(seen);
  const boxes = parts.map((e) => ({ e, r: e.getBoundingClientRect() }));
  for (const { e, r } of boxes) {
    const left = r.left + scrollX, top = r.top + scrollY;
    if (left < -0.5 || left + r.width > W + 0.5 || top < -0.5 || top + r.height > tall + 0.5) {
      problems.push(`${name(e)} at ${at(r)} is outside the page (${W} wide, ${tall} tall as it scrolls)`);
    }
    if (["screen", "move", "act"].includes(e.id) && (top < -0.5 || top + r.height > H + 0.5)) {
      problems.push(`${name(e)} at ${at(r)} is not wholly in the window of ${W}x${H}`);
    }
    if (e.id !== "screen" && (e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1)) {
      problems.push(`${name(e)} cuts off its own text (${e.scrollWidth}x${e.scrollHeight} in ${e.clientWidth}x${e.clientHeight})`);
    }
    // Every line of its text within the page, and within the part itself.
    const range = document.createRange();
    range.selectNodeContents(e);
    for (const line of range.getClientRects()) {
      if (line.width === 0) continue;
      if (line.left < r.left - 1 || line.right > r.right + 1 || line.top < r.top - 1 || line.bottom > r.bottom + 1 ||
          line.right > W + 0.5) {
        problems.push(`a line of ${name(e)} at ${at(line)} lies outside it (${at(r)}) or the page`);
        break;
      }
    }
  }
  for (let i = 0; i < boxes.length; i++) {
    for (let j = i + 1; j < boxes.length; j++) {
      const [a, b] = [boxes[i], boxes[j]];
      if (a.e.contains(b.e) || b.e.contains(a.e)) continue;
      const x = Math.min(a.r.right, b.r.right) - Math.max(a.r.left, b.r.left);
      const y = Math.min(a.r.bottom, b.r.bottom) - Math.max(a.r.top, b.r.top);
      if (x > 0.5 && y > 0.5) problems.push(`${name(a.e)} at ${at(a.r)} and ${name(b.e)} at ${at(b.r)} overlap`);
    }
  }
  return problems;
});

// The screen's size and place on the page, in CSS pixels.
const screenBox = (page) => page.evaluate(() => {
  const r = document.getElementById("canvas").getBoundingClientRect();
  return { x: r.x, y: r.y, w: r.width, h: r.height, W: innerWidth, H: innerHeight, ratio: devicePixelRatio };
});

// The page fits its window: nothing to scroll the screen away with.
async function fitsTheWindow(page, when) {
  const [tall, room, wide, across] = await page.evaluate(() => [document.documentElement.scrollHeight,
    document.documentElement.clientHeight, document.documentElement.scrollWidth, document.documentElement.clientWidth]);
  if (tall > room || wide > across) fail(`${when}: the page is ${wide}x${tall} in a window of ${across}x${room}`);
}

// The live region's paragraphs, as a screen reader has them.
const saidLines = (page) => page.evaluate(() => [...document.querySelectorAll("#said p")].map((p) => p.textContent));
const untilSaid = (page, pattern, seconds) =>
  page.until((source) => [...document.querySelectorAll("#said p")].some((p) => new RegExp(source, "m").test(p.textContent)),
             pattern.source, seconds);

// The page says the program is not running in another tab, and the game
// has not started here.
const waitsForAnotherTab = (page) => page.evaluate(() =>
  document.getElementById("status").textContent.includes("another tab") && typeof window.Module?.vk === "undefined");

// Two tabs waiting for a third that has closed: one of them starts its game
// within a minute and a half, and the other goes on waiting (for a few
// seconds more, time enough for a second start to show). The one that
// started, or null.
async function oneStartsOfTwo(a, b, when) {
  const started = (page) => page.evaluate(() => typeof window.Module?.vk !== "undefined").catch(() => false);
  const until = Date.now() + 90000;
  let first = null;
  while (!first && Date.now() < until) {
    if (await started(a)) first = a;
    else if (await started(b)) first = b;
    else await sleep(200);
  }
  if (!first) {
    fail(`${when}, neither of the two waiting tabs started its game within 90 s`);
    return null;
  }
  const other = first === a ? b : a;
  await sleep(4000);
  if (await started(other)) {
    fail(`${when}, both waiting tabs started a game: two games at once in one browser`);
    return null;
  }
  if (!(await waitsForAnotherTab(other))) fail(`${when}, the tab that did not start no longer says it waits`);
  return first;
}

// The middle of the page's button a player sees with this label, or null.
const buttonAt = (page, label) => page.evaluate((l) => {
  const b = [...document.querySelectorAll("button")].find((e) => e.textContent.trim() === l &&
    e.getClientRects().length > 0 && getComputedStyle(e).visibility === "visible");
  if (!b) return null;
  const r = b.getBoundingClientRect();
  return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
}, label);
async function tapButton(page, label) {
  const at = await buttonAt(page, label);
  if (!at) throw new Error(`the page shows no button labelled "${label}"`);
  await page.tap(at.x, at.y);
}
const centreOf = (page, selector) => page.evaluate((s) => {
  const r = document.querySelector(s).getBoundingClientRect();
  return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
}, selector);
const isShown = (page, selector) => page.evaluate((s) => {
  const e = document.querySelector(s);
  return Boolean(e && e.getClientRects().length > 0 && getComputedStyle(e).visibility === "visible");
}, selector);

// Into a game from the title: Space, the mission taken with "j".
async function intoGame(page, expected, name) {
  await waitFor(run, page, `title-${name}`, expected("title"), whole, [], 90);
  await page.press("Space");
  await waitFor(run, page, `briefing-${name}`, expected("briefing"), whole, [], 10);
  await page.type("j");
  await page.press("Enter");
  return untilReading(page, "polling", 10);
}

const site = await engine.serve(run.site, run.prefix);
const address = site.address;
try {
  const expected = makePictures(run, "expected", " 0 \r\n\r\n");
  // A visit after one that saved a hiscore of 7.
  const kept7 = " 7 \r\nEva\r\n";
  const expected7 = makePictures(run, "expected7", kept7);
  const game = expected("game");

  // --- The keyboard, into a game ---
  if (inPart(1)) {
    const { context, page } = await openPage(run, address);
    if (await waitFor(run, page, "title", expected("title"), whole, [], 90)) note("the title faded in");
    await fitsTheWindow(page, "at the title");
    // The screen for those who cannot see it: an image with a name, a ring
    // where the keyboard's focus is, and the title's text read out.
    const look = await page.evaluate(() => {
      const c = document.getElementById("canvas"), s = getComputedStyle(c);
      return { role: c.getAttribute("role"), label: c.getAttribute("aria-label"), focused: document.activeElement === c,
               ring: `${s.outlineStyle} ${s.outlineWidth}` };
    });
    if (look.role === "img" && look.label && look.focused) {
      note(`the canvas is an image named "${look.label}" and has the focus`);
    } else fail(`the canvas is not an image with a name and the focus: ${JSON.stringify(look)}`);
    await page.press("Space");
    if (await waitFor(run, page, "briefing", expected("briefing"), whole, [], 10)) note("the briefing is shown");
    // The story and the question, read out: the texts as the game has them.
    const story = await page.until(() => {
      const t = document.getElementById("said").textContent;
      return t.includes("bomber över Sveriges huvudstad Strängnäs.") &&
             t.includes("Hela Sveriges öde ligger i dina händer, åtar du dig detta uppdrag?");
    }, null, 10);
    const live = await page.evaluate(() => document.getElementById("said").getAttribute("aria-live"));
    if (story && live === "polite") note("the live region reads out the story and the question");
    else fail(`the polite live region does not hold the story: ${JSON.stringify(await saidLines(page))}`);
    // A key the line editor has no use for is refused with a beep, and
    // leaves the answer alone; the sound starts, as the browser allows
    // after a key.
    await page.press("F2");
    if (await page.until(() => Module.vk.stats.beeps === 1, null, 10)) {
      const audio = await page.until(() => Module.vk.audio?.state === "running", null, 10);
      // Whether this machine lets the browser sound at all: a context of
      // the test's own, after the same keys.
      const machine = audio ? "running" : await page.evaluate(() => {
        const probe = new AudioContext();
        return Promise.race([probe.resume().then(() => probe.state), new Promise((done) => setTimeout(done, 1000))])
          .then(() => { const state = probe.state; probe.close(); return state; });
      });
      if (audio) note("F2 at the question beeps, the sound running");
      else if (machine !== "running") engine.skip("the beep's sound", `this machine gives the browser no sound (${machine})`);
      else fail(`the beep's sound did not start: ${await page.evaluate(() => Module.vk.audio?.state)}`);
    } else fail("F2 at the question did not beep");
    await page.type("j");
    await page.press("Enter");
    if (await waitFor(run, page, "panel", game, panel, [clock, count], 10)) note("the panel is shown");
    if (await untilSaid(page, /uppdrag\?j$/, 10)) note("the answer \"j\" is read out");
    else fail(`the live region lacks the answer "j": ${JSON.stringify((await saidLines(page)).slice(-3))}`);

    // Left, Left, Right: from column 10 to 9.
    for (const key of ["ArrowLeft", "ArrowLeft", "ArrowRight"]) {
      await page.press(key);
      await sleep(40);
    }
    const column = await gunSeen(page, game, 9, 10);
    if (column === 9) note("the gun stepped to column 9");
    else fail(`after left, left, right the gun stands at column ${column}, not 9`);
    // Space: the shot rises in the gun's column.
    await page.press("Space");
    if (await shotSeen(page, expected("shot"), 9, 10)) note("the shot rose in the gun's column");
    else fail("Space sent no shot up from the gun");
    // The panel is still the game's, the armour bar's fill left out.
    if (await waitFor(run, page, "panel-after", game, panel, [clock, count, fill], 10)) note("the panel is unchanged");
    if (await isShown(page, "#touch")) fail("a page without a touch screen shows touch controls");

    // The tab hidden in a game: the game's own pause, "Press Space." in the
    // panel, and the clock stands still until Space.
    await setHidden(page, true);
    if (await untilReading(page, "key", 10) && await waitFor(run, page, "hidden-pause", expected("pause"), row18, [], 10)) {
      note("the hidden tab paused the game: \"Press Space.\"");
    } else fail("the tab hidden in a game did not pause it");
    const areaNow = async (area) => {
      const p = await shown(page);
      return Buffer.concat(Array.from({ length: area.h }, (_, y) =>
        p.rgb.subarray(((area.y + y) * 640 + area.x) * 3, ((area.y + y) * 640 + area.x + area.w) * 3)));
    };
    const clockAtPause = await areaNow(clock);
    await sleep(2500);
    await setHidden(page, false);
    if (!(await areaNow(clock)).equals(clockAtPause)) fail("the game's clock ran on while the tab was hidden");
    await page.press("Space");
    if (!(await untilReading(page, "polling", 10))) fail("Space did not end the pause after the hidden tab");
    let ticked = false;
    for (const until = Date.now() + 4000; !ticked && Date.now() < until; await sleep(100)) {
      ticked = !(await areaNow(clock)).equals(clockAtPause);
    }
    if (ticked) note("after Space the clock goes on from where it stood");
    else fail("the clock did not go on after the pause");

    const stats = await page.evaluate(() => Module.vk.stats);
    note(`${stats.frames} frames drawn, ${(stats.drawMs / stats.frames).toFixed(2)} ms each to the canvas`);
    note(`asked to keep its files, ${engine.name} answers ` +
         `${await page.evaluate(() => navigator.storage?.persisted?.().then(String) ?? "nothing")}`);

    // A first visit starts from a count of 0, and the browser keeps that
    // file: the same bytes as on the desktop.
    const first = await keptFile(page);
    if (first === " 0 \r\n\r\n") note("the starting hiscore file is kept in IndexedDB");
    else fail(`the browser keeps ${JSON.stringify(first)} as the hiscore file, not " 0 \\r\\n\\r\\n"`);

    // The next visit reads what the browser kept: a hiscore of 7 in the panel.
    await keepFile(page, kept7);
    // Reloading in a game asks first; here the player says yes.
    const asksFirst = await page.evaluate(() => {
      const e = new Event("beforeunload", { cancelable: true });
      window.dispatchEvent(e);
      return e.defaultPrevented;
    });
    if (!asksFirst) fail("in a game the page does not ask before it is left");
    const asked = await page.reloadAsking();
    if (!engine.asksBeforeUnload) {
      engine.skip("the question before a reload", "its automation leaves the page without asking the player");
    } else if (asked === "beforeunload") note("reloading in a game asked first");
    else fail(`reloading in a game did not ask first (${asked})`);
    await waitFor(run, page, "title-kept", expected("title"), whole, [], 90);
    await page.press("Space");
    await waitFor(run, page, "briefing-kept", expected("briefing"), whole, [], 10);
    await page.type("j");
    await page.press("Enter");
    if (await waitFor(run, page, "panel-kept", expected7("game"), panel, [clock, count, fill], 10)) {
      note("the next visit shows the kept hiscore of 7");
    }
    if ((await keptFile(page)) !== kept7) fail("reading the kept hiscore file changed it");

    // A second and a third tab of the same browser wait for the first to
    // close: two games at once would each keep their own hiscore file.
    const second = await context.newPage();
    await second.goto(address);
    const third = await context.newPage();
    await third.goto(address);
    if (await second.until(() => document.getElementById("status").textContent.includes("another tab"), null, 5) &&
        await waitsForAnotherTab(second) &&
        await third.until(() => document.getElementById("status").textContent.includes("another tab"), null, 5) &&
        await waitsForAnotherTab(third)) note("a second and a third tab wait");
    else fail("a second and a third tab did not both wait for the first");
    const problems = await page.problems();
    for (const p of problems) fail(p);
    await page.close();
    const next = await oneStartsOfTwo(second, third, "when the first closed");
    // It draws (the tab may be behind the other one, where a browser gives
    // it few animation frames: the title's fade is not waited for).
    if (next && await next.until(() => window.Module?.vk?.stats.frames > 0, null, 90)) {
      note("one of the waiting tabs started once the first closed, the other still waits");
    } else if (next) fail("the waiting tab that started its program drew nothing within 90 s");
    await closeContext(run, context, [second, third]);
  }

  // --- A whole game to a beaten hiscore, with every question ---
  if (inPart(1)) {
    const beaten = makePictures(run, "beaten", "-1 \r\n\r\n");
    const { context, page } = await openPage(run, address, { init: refusedStorage });
    const asksToKeep = await page.evaluate(() => typeof navigator.storage?.persist === "function");
    await page.until(() => window.Module?.vk?.stats.frames > 0, null, 20);
    await keepFile(page, "-1 \r\n\r\n");
    await page.reload();
    if (!(await intoGame(page, beaten, "beaten"))) fail("the mission taken did not start a game");
    // The browser would not promise to keep the hiscore: said under the screen.
    if (!asksToKeep) {
      engine.skip("the browser's refusal to keep the files", "it has no navigator.storage.persist to ask");
    } else if (await page.until(() => /may clear it[^]*Installing the page/.test(document.getElementById("notice").textContent) &&
                                !document.getElementById("notice").hidden, null, 5)) {
      // In the page's own quiet tone: the colour of its other words, not a warning's.
      const [tone, page_] = await page.evaluate(() => [getComputedStyle(document.getElementById("notice")).color,
                                                       getComputedStyle(document.body).color]);
      if (tone !== page_) fail(`the storage notice is in ${tone}, not the page's own ${page_}`);
      else note("a browser that keeps the files only while it has room is said to be so, quietly, with what to do");
    } else fail("the browser's refusal to keep the files is not said under the screen, with what the player can do");
    // Esc: the quit question; the tab hidden there changes nothing (a P
    // would join the answer).
    await page.press("Escape");
    await waitFor(run, page, "quit", beaten("quit"), row18, [], 10);
    await setHidden(page, true);
    await sleep(400);
    await setHidden(page, false);
    if (await waitFor(run, page, "quit-after-hidden", beaten("quit"), row18, [], 1) &&
        await untilReading(page, "line", 1)) note("hidden at the quit question: nothing changes");
    await page.type("n");
    await page.press("Enter");
    if (await waitFor(run, page, "quit-refused", beaten("game"), row18, [], 10)) note("\"n\": the game goes on");
    if (!(await untilSaid(page, /quit\(Y\/N\)n$/, 10))) fail("the live region lacks the \"n\" typed at the quit question");
    // The minute over at once: a count of 0 beats the hiscore of -1.
    await page.evaluate(() => window.vkTestSkip(58));
    if (await waitFor(run, page, "name", beaten("name"), whole, [overCount], 8)) note("the game over asks for the name");
    await setHidden(page, true);
    await sleep(400);
    await setHidden(page, false);
    if (await waitFor(run, page, "name-after-hidden", beaten("name"), whole, [overCount], 1)) {
      note("hidden at the name: nothing changes");
    }
    await page.type("Rör Ek");
    await page.press("Enter");
    const question = cells(1, 1, 80, 30);
    if (!(await page.until(() => Module.vk.reading === "line", null, 10))) fail("no question after the name");
    if (await untilSaid(page, /Rör Ek$/, 10)) note("the name \"Rör Ek\" is read out");
    else fail(`the live region lacks the name typed: ${JSON.stringify((await saidLines(page)).slice(-4))}`);
    // The program asks to play again once the browser has kept the file
    // (the save waits for IndexedDB): read it then, not while it is written.
    const againLine = await page.until(() => [...document.querySelectorAll("#said p")].some((p) =>
      p.textContent.includes("Do you want to play again?")), null, 10);
    if (!againLine) fail("the live region lacks \"Do you want to play again?\"");
    const file = await keptFile(page);
    if (file === " 0 \r\nR\x94r Ek\r\n") note("the hiscore file keeps \"Rör Ek\" in code page 437");
    else fail(`after "Rör Ek" and the question to play again the kept hiscore file is ${JSON.stringify(file)}`);
    const beforeHidden = await shown(page);
    await setHidden(page, true);
    await sleep(400);
    await setHidden(page, false);
    await sleep(300);
    if (differ(await shown(page), beforeHidden, question) === 0 && await untilReading(page, "line", 1)) {
      note("hidden at the play-again question: nothing changes");
    } else fail("the tab hidden at the play-again question changed the screen");
    // "n", and its Enter held on past the program's end and repeating
    // after half a second: neither starts the program again; a fresh Enter
    // does.
    await page.type("n");
    await page.keyDown("Enter");
    if (!(await page.until(() => document.body.dataset.ended !== undefined, null, 5))) fail("\"n\" did not end the program");
    if (await untilSaid(page, /play again\?n$/, 10)) note("the \"n\" typed at the play-again question is read out");
    else fail(`the live region lacks the "n" at the play-again question: ${JSON.stringify((await saidLines(page)).slice(-3))}`);
    await page.evaluate(() => { window.vkTestSamePage = true; });
    await sleep(700);
    await page.keyDown("Enter");
    await sleep(500);
    if (!(await page.evaluate(() => window.vkTestSamePage === true && document.body.dataset.ended !== undefined))) {
      fail("an Enter held across the program's end, repeating after half a second, started it again");
    } else note("an Enter held across the end and repeating keeps the last screen");
    await page.keyUp("Enter");
    await page.press("Enter");
    const named = makePictures(run, "named", " 0 \r\nR\x94r Ek\r\n");
    if (await waitFor(run, page, "title-after-held", named("title"), whole, [], 90)) {
      note("a fresh Enter played again, the title with the new hiscore");
    }
    await closeContext(run, context, [page]);
  }

  // --- The mission refused, in a fresh page of another size ---
  if (inPart(2)) {
    const { context, page } = await openPage(run, address, { width: 1111, height: 901 });
    await waitFor(run, page, "title-again", expected("title"), whole, [], 90);
    // Hidden at the title and at the question: nothing changes (a P typed
    // there would end the title's wait, or join the answer).
    await setHidden(page, true);
    await sleep(500);
    await setHidden(page, false);
    if (await waitFor(run, page, "title-after-hidden", expected("title"), whole, [], 1)) note("the title stays when the tab is hidden");
    await page.press("Space");
    await waitFor(run, page, "briefing-again", expected("briefing"), whole, [], 10);
    await setHidden(page, true);
    await sleep(500);
    await setHidden(page, false);
    await waitFor(run, page, "briefing-after-hidden", expected("briefing"), whole, [], 1);
    await page.type("n");
    // The Enter that ends the program is held on, and the player presses
    // Enter again at once: neither starts the program again.
    await page.keyDown("Enter");
    await page.until(() => document.body.dataset.ended !== undefined, null, 5);
    await page.evaluate(() => { window.vkTestSamePage = true; });
    await page.keyUp("Enter");
    await page.press("Enter");
    await sleep(800);
    if (!(await page.evaluate(() => window.vkTestSamePage === true && document.body.dataset.ended !== undefined))) {
      fail("an Enter held or pressed at once after the end started the program again");
    } else note("a held Enter, and one at once after the end, keep the last screen");
    const status = await page.evaluate(() => document.body.dataset.ended);
    if (status !== "0") fail(`the refused mission ended with ${status}, not status 0`);
    const traitor = expected("traitor");
    const text = await drawn(page);
    const diff = differ(text, traitor, { x: 0, y: 0, w: traitor.width, h: traitor.height });
    if (diff === 0) note("\"Traitor!\" is on the screen");
    else fail(`the screen after a refused mission is not the headless one (${diff} pixels differ)`);
    const lastSaid = (await saidLines(page)).at(-1);
    if (lastSaid !== "Traitor!") fail(`the live region's last words are ${JSON.stringify(lastSaid)}, not "Traitor!"`);
    else note("the live region's last words are \"Traitor!\"");
    if (!(await isShown(page, "#ended"))) fail("the page offers no way to start again");
    await fitsTheWindow(page, "after the end, in the second size");
    // A fresh Enter starts the program again: the title once more.
    await page.press("Enter");
    if (await waitFor(run, page, "title-after-end", expected("title"), whole, [], 90)) note("Enter played again");
    await closeContext(run, context, [page]);
  }

  // --- A hiscore file the game cannot read: the error stop, in the page ---
  if (inPart(2)) {
    const { context, page } = await openPage(run, address);
    await page.until(() => window.Module?.vk?.stats.frames > 0, null, 20);
    await keepFile(page, " 40000 \r\nX\r\n");
    await page.reload();
    await intoGame(page, expected, "overflow");
    // "Hit any key to return to system", after a moment that keeps a key
    // already on its way from sweeping the message away.
    await sleep(1000);
    await page.press("x");
    await page.until(() => document.body.dataset.ended !== undefined, null, 5);
    const [status, said] = await page.evaluate(() => [document.body.dataset.ended,
                                                      document.getElementById("ended-text").textContent]);
    if (status === "1" && said.includes("Overflow")) note(`an unreadable hiscore file: "${said}"`);
    else fail(`an unreadable hiscore file ended with status ${status} and "${said}"`);
    await closeContext(run, context, [page]);
  }

  // --- A phone: taps only, from the title into a game and its questions ---
  if (inPart(2)) {
    const { context, page } = await openPage(run, address, { width: 390, height: 844, phone: true });
    if (!engine.devicePixels) engine.skip("a phone's 3 device pixels to a CSS pixel", "the driver shows pages at 1");
    await waitFor(run, page, "touch-title", expected("title"), whole, [], 90);
    if (process.env.VK_KEEP_SHOTS) writeFileSync(join(run.work, `${engine.name}-phone.png`), await page.windowShot());
    const box = await screenBox(page);
    if (box.W !== 390) engine.skip("a phone 390 pixels wide", `its window is at least ${box.W} pixels wide`);
    if (!(await isShown(page, "#move")) || !(await isShown(page, "#act"))) fail("a touch screen shows no controls");
    // What a screen reader names each button (its label, else its text):
    // what the button does, as the keys' list says it of the keys.
    const names = await page.evaluate(() => [...document.querySelectorAll("#touch button")].map((b) =>
      [b.textContent.trim(), (b.getAttribute("aria-label") || b.textContent).trim()]));
    const does = { "←": /move the gun left/i, "→": /move the gun right/i, Fire: /fire/i, Pause: /pause/i,
                   Quit: /quit/i, Enter: /answer/i };
    for (const [shows, named] of names) {
      if (!does[shows]) fail(`a touch button shows "${shows}", which no player was told of`);
      else if (!does[shows].test(named)) fail(`a screen reader names the button "${shows}" "${named}": not what it does`);
    }
    if (names.length === Object.keys(does).length) note(`the touch buttons are named ${names.map((n) => `"${n[1]}"`).join(", ")}`);
    else fail(`the touch screen has ${names.length} buttons, not the ${Object.keys(does).length} it should`);
    await fitsTheWindow(page, "on a phone");
    // The picture as large as the phone's width allows (less the page's
    // margins), in 4:3, whole on the screen.
    if (box.x < 0 || box.y < 0 || box.x + box.w > box.W || box.y + box.h > box.H || box.w < 0.95 * (box.W - 16) ||
        Math.abs(box.h * 4 - box.w * 3) > 4) {
      fail(`on a phone ${box.W}x${box.H} the screen is ${box.w.toFixed(1)}x${box.h.toFixed(1)} at ` +
           `${box.x.toFixed(1)},${box.y.toFixed(1)}, not the phone's width in 4:3`);
    } else note(`on a phone ${box.W}x${box.H} the screen is ${box.w.toFixed(1)}x${box.h.toFixed(1)}`);
    // A tap on the title is its key.
    const screenMiddle = await centreOf(page, "#canvas");
    await page.tap(screenMiddle.x, screenMiddle.y);
    if (await waitFor(run, page, "touch-briefing", expected("briefing"), whole, [], 10)) note("a tap on the title showed the briefing");
    // The question: the device's keyboard types into the answer field.
    if (!(await isShown(page, "#answer-text"))) fail("at the question a touch screen has no answer field");
    const field = await centreOf(page, "#answer-text");
    await page.tap(field.x, field.y);
    await page.type("j");
    await tapButton(page, "Enter");
    if (await waitFor(run, page, "touch-panel", game, panel, [clock, count], 10)) note("the answer typed on the phone started a game");
    if (await isShown(page, "#answer-text")) fail("the answer field stays in the game");
    // Taps on the buttons marked ← and →: from column 10 to 9.
    for (const label of ["←", "←", "→"]) { await tapButton(page, label); await sleep(60); }
    const column = await gunSeen(page, game, 9, 10);
    if (column === 9) note("taps on ←, ←, → moved the gun to column 9");
    else fail(`after taps on ←, ←, → the gun stands at column ${column}, not 9`);
    // The → button held down repeats, as a held key does, and stops as it
    // is let go: 0.7 s is the first step and about six repeats.
    const right = await buttonAt(page, "→");
    await page.touchHold(right.x, right.y, 700);
    const held = await gunSeen(page, game, (c) => c >= 12, 10);
    if (held >= 12 && held < 20) note(`the held → moved the gun on to column ${held}`);
    else fail(`holding → for 0.7 s took the gun to column ${held}, not on past column 11 and short of the edge`);
    await sleep(800);
    const after = await gunSeen(page, game, (c) => c !== 0, 10);
    if (after !== held) fail(`the gun went on from column ${held} to ${after} after → was let go`);
    else note("the gun stopped as → was let go");
    await tapButton(page, "Fire");
    if (await shotSeen(page, expected("shot"), after, 10)) note("Fire sent a shot up"); else fail("a tap on Fire sent no shot up");
    // Pause, and Fire (Space) to go on.
    await tapButton(page, "Pause");
    if (await waitFor(run, page, "touch-pause", expected("pause"), row18, [], 10)) note("Pause paused the game");
    await tapButton(page, "Fire");
    if (!(await untilReading(page, "polling", 10))) fail("Fire did not end the pause");
    // Quit asks; "n" and Enter go on with the game.
    await tapButton(page, "Quit");
    if (await waitFor(run, page, "touch-quit", expected("quit"), row18, [], 10)) note("Quit asked first");
    await page.tap(field.x, field.y);
    await page.type("n");
    await tapButton(page, "Enter");
    if (await untilReading(page, "polling", 10)) note("\"n\" typed on the phone went on with the game");
    else fail("the answer typed at the quit question did not reach the game");
    // Quit again, "y": the end, the answer read out.
    await tapButton(page, "Quit");
    await waitFor(run, page, "touch-quit-again", expected("quit"), row18, [], 10);
    await page.tap(field.x, field.y);
    await page.type("y");
    await tapButton(page, "Enter");
    if (await page.until(() => document.body.dataset.ended === "0", null, 5)) note("\"y\": the program ended");
    else fail("\"y\" at the quit question did not end the program");
    if (await untilSaid(page, /quit\(Y\/N\)y$/, 10)) note("the \"y\" typed at the quit question is read out");
    else fail(`the live region lacks the "y" at the quit question: ${JSON.stringify((await saidLines(page)).slice(-3))}`);
    if (page.smallScreen) {
      engine.skip("the phone's screen as the window shows it", "smaller than the picture at one device pixel to a " +
                  "CSS pixel: the canvas's own pixels are compared");
    }
    await closeContext(run, context, [page]);
  }

  // --- Without navigator.locks: still one game per browser ---
  if (inPart(3)) {
    const init = () => {
      delete Navigator.prototype.locks;
      // The first visit finds the lease of a tab that crashed a moment ago.
      if (!sessionStorage.getItem("crashed")) {
        sessionStorage.setItem("crashed", "1");
        localStorage.setItem("vindkampen-lease", JSON.stringify({ id: "crashed", until: Date.now() + 2000 }));
      }
    };
    const { context, page } = await openPage(run, address, { init, starts: false });
    if (await page.evaluate(() => "locks" in navigator)) fail("navigator.locks is still there");
    await sleep(500);
    if (!(await waitsForAnotherTab(page))) fail("the lease of a crashed tab was not waited for");
    if (await waitFor(run, page, "title-after-crash", expected("title"), whole, [], 90)) note("a crashed tab's lease ran out within seconds");
    const second = await context.newPage();
    await second.goto(address);
    const third = await context.newPage();
    await third.goto(address);
    await sleep(2500);
    if (await waitsForAnotherTab(second) && await waitsForAnotherTab(third)) {
      note("without navigator.locks a second and a third tab wait");
    } else fail("without navigator.locks a second and a third tab did not both wait");
    for (const p of await page.problems()) fail(p);
    await page.close();
    const next = await oneStartsOfTwo(second, third, "without navigator.locks, when the first closed");
    if (next && await next.until(() => window.Module?.vk?.stats.frames > 0, null, 90)) {
      note("without navigator.locks one of the waiting tabs started once the first closed, the other still waits");
    } else if (next) fail("without navigator.locks the waiting tab that started its program drew nothing within 90 s");
    await closeContext(run, context, [second, third]);
  }

  // --- Opened as a file: what to do instead ---
  if (inPart(3)) {
    const { context, page } = await openPage(run, `file://${resolve(run.site)}/index.html`, { starts: false });
    await sleep(1000);
    const said = await page.evaluate(() => [document.getElementById("failure").textContent,
                                            document.getElementById("status").textContent]);
    if (said[0].includes("./play-web") && !said[1].includes("Loading") && await isShown(page, "#failure")) {
      note(`from a file: "${said[0]}"`);
    } else fail(`opened as a file the page says ${JSON.stringify(said)}`);
    await context.close();
  }

  // --- Scripts off: a line that says so, nothing loading ---
  if (inPart(3)) {
    const { context, page } = await openPage(run, address, { scripts: false, starts: false });
    const said = await page.evaluate(() => document.getElementById("screen").innerText);
    if (said.includes("needs JavaScript") && !said.includes("Loading")) note("with scripts off the page says the game needs JavaScript");
    else fail(`with scripts off the page shows ${JSON.stringify(said)}`);
    await context.close();
  }

  // --- The program's file missing on the server: the reason on the screen ---
  if (inPart(3)) {
    const broken = join(run.work, "broken-site");
    cpSync(run.site, broken, { recursive: true });
    rmSync(join(broken, "vindkampen.wasm"));
    const own = await engine.serve(broken, run.prefix);
    const { context, page } = await openPage(run, own.address, { starts: false });
    await page.until(() => !document.getElementById("failure").hidden, null, 10);
    const said = await page.evaluate(() => [document.getElementById("failure").textContent,
                                            document.getElementById("status").textContent]);
    if (said[0].includes("could not be loaded") && said[0].includes("404") && !said[1].includes("Loading") &&
        await isShown(page, "#failure")) note(`the program's file missing: "${said[0]}"`);
    else fail(`with the program's file missing the page says ${JSON.stringify(said)}`);
    await context.close();
    await own.stop();
  }

  // --- Installable where it stands, and offline after one visit ---
  if (inPart(3)) {
    const own = await engine.serve(run.site, run.prefix);
    const { context, page } = await openPage(run, own.address);
    await waitFor(run, page, "title-first-visit", expected("title"), whole, [], 90);
    // The manifest, its scope and start the page's own directory wherever
    // the page is served; its icon the gun.
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      const m = await (await fetch(link.href)).json();
      const icon = await (await fetch(new URL(m.icons[0].src, link.href))).text();
      const here = new URL(".", location.href).href;
      return { name: m.name, display: m.display, icon, here, scope: new URL(m.scope, link.href).href,
               start: new URL(m.start_url, link.href).href };
    });
    if (manifest.name === "VINDKAMPEN" && manifest.display === "standalone" && /^<svg[^]*<rect x=/.test(manifest.icon) &&
        manifest.scope === manifest.here && manifest.start === manifest.here) {
      note(`the manifest names the game and its icon, scoped to ${manifest.here}`);
    } else fail(`the manifest is ${JSON.stringify(manifest).slice(0, 300)}`);
    // Every file of the site a player needs: all of it but the licence.
    const files = readdirSync(run.site).filter((f) => f !== "COPYING" && f !== "sw.js").length + 1;
    let kept = 0;
    for (let i = 0; i < 120 && kept < files; i++) {
      kept = await page.evaluate(async () => {
        if (!navigator.serviceWorker.controller) return 0;
        return (await (await caches.open("vindkampen-site")).keys()).length;
      });
      if (kept < files) await sleep(250);
    }
    if (kept < files) fail(`the service worker kept ${kept} files of the site, not all ${files}: offline the page would miss some`);
    const scope = await page.evaluate(async () => (await navigator.serviceWorker.getRegistration())?.scope);
    if (scope !== manifest.here) fail(`the service worker's scope is ${scope}, not ${manifest.here}`);
    else note(`the service worker keeps the site, scoped to ${scope}`);
    await own.stop();
    let reloaded = true;
    await page.reload().catch((e) => { reloaded = false; fail(`with the server stopped: ${e.message.split("\n")[0]}`); });
    if (reloaded && await waitFor(run, page, "title-offline", expected("title"), whole, [], 90)) {
      note("with the server stopped the game starts from the kept copy");
    }
    await closeContext(run, context, [page]);
  }

  // --- The scale at common sizes: whole multiples, nothing cut off ---
  if (inPart(3)) for (const [width, height, scale] of [[1920, 1080, 2], [1366, 768, 1], [800, 600, 1]]) {
    const { context, page } = await openPage(run, address, { width, height });
    await waitFor(run, page, `title-${width}`, expected("title"), whole, [], 90);
    const box = await screenBox(page);
    if (box.w === 640 * scale && box.h === 480 * scale && box.x >= 0 && box.y >= 0 &&
        box.x + box.w <= width && box.y + box.h <= height) {
      note(`at ${width}x${height} the screen is ${scale}x`);
    } else fail(`at ${width}x${height} the screen is ${JSON.stringify(box)}, not ${scale}x and whole`);
    await fitsTheWindow(page, `at ${width}x${height}`);
    if (process.env.VK_KEEP_SHOTS) writeFileSync(join(run.work, `${engine.name}-${width}x${height}.png`), await page.windowShot());
    if (width === 1366) {
      // The line under the screen: the version and the licence.
      const about = await page.evaluate(() => {
        const a = document.querySelector("#about a");
        return { text: document.getElementById("about")?.textContent, href: a?.href };
      });
      const version = readFileSync(join(top, "CMakeLists.txt"), "utf8").match(/project\(\s*\w+\s+VERSION\s+([\d.]+)/)?.[1];
      const here = new URL(".", address).href;
      if (about.text?.includes(`VINDKAMPEN ${version}`) && about.text.includes("GPL-2.0-or-later") &&
          about.href === `${here}COPYING`) {
        note(`under the screen: "${about.text}"`);
      } else fail(`the line under the screen is ${JSON.stringify(about)}, not version ${version} and the licence`);
      if (existsSync(join(run.site, "COPYING"))) {
        const licence = await page.evaluate(async (u) => (await (await fetch(u)).text()).slice(0, 200), about.href);
        if (!/GNU GENERAL PUBLIC LICENSE/.test(licence)) fail(`the licence link gives ${JSON.stringify(licence)}`);
      } else engine.skip("the licence's text", "this site has no COPYING beside the page");
      // "Fill the window", kept for the next visit.
      await page.evaluate(() => document.getElementById("fill").click());
      const filled = await screenBox(page);
      await page.reload();
      await sleep(300);
      const again = await screenBox(page);
      if (filled.w > 640 && again.w === filled.w && filled.y + filled.h <= height) {
        note(`"Fill the window" makes it ${filled.w}x${filled.h}, and is kept`);
      } else fail(`"Fill the window" gave ${JSON.stringify(filled)}, then ${JSON.stringify(again)} on the next visit`);
    }
    await closeContext(run, context, [page]);
  }
  // --- Keeping the files: asked, granted, no notice; refused, told once ---
  if (inPart(2)) {
    const granted = await openPage(run, address, { init: grantedStorage });
    if (!(await intoGame(granted.page, expected, "granted"))) fail("the mission taken did not start a game");
    const asked = await granted.page.until(() => window.vkTestAskedToKeep === true, null, 10);
    await sleep(1000);
    const file = await keptFile(granted.page);
    const shownNotice = await isShown(granted.page, "#notice");
    if (!(await granted.page.evaluate(() => typeof navigator.storage?.persist === "function"))) {
      engine.skip("a browser that grants keeping the files", "it has no navigator.storage.persist to ask");
    } else if (!asked) fail("once a game began the page did not ask the browser to keep its files");
    else if (shownNotice) fail(`a browser that keeps the files is told "${await granted.page.evaluate(() => document.getElementById("notice").textContent)}"`);
    else if (file !== " 0 \r\n\r\n") fail(`a browser that keeps the files keeps ${JSON.stringify(file)} as the hiscore file`);
    else note("a browser that grants keeping the files was asked, keeps the hiscore file, and no notice is shown");
    await closeContext(run, granted.context, [granted.page]);

    const { context, page } = await openPage(run, address, { init: refusedStorage });
    await intoGame(page, expected, "refused-first");
    if (!(await page.until(() => !document.getElementById("notice").hidden, null, 10))) {
      if (await page.evaluate(() => typeof navigator.storage?.persist === "function")) {
        fail("a browser that keeps the files only while it has room is not told so the first time");
      }
    } else {
      await page.reloadAsking();
      await intoGame(page, expected, "refused-later");
      await sleep(1500);
      if (await isShown(page, "#notice")) fail("the storage notice is shown again on the next visit");
      else note("the storage notice is said on the first visit only");
    }
    await closeContext(run, context, [page]);
  }

  // --- A browser that keeps nothing: said plainly, and the game plays ---
  if (inPart(2)) {
    const nothing = () => Object.defineProperty(window, "indexedDB", { configurable: true, value: undefined });
    const { context, page } = await openPage(run, address, { init: nothing });
    const told = await page.until(() => !document.getElementById("notice").hidden &&
                                  /keeps nothing[^]*until the page is closed/.test(document.getElementById("notice").textContent),
                                  null, 10);
    const [tone, usual] = await page.evaluate(() => [getComputedStyle(document.getElementById("notice")).color,
                                                     getComputedStyle(document.body).color]);
    if (!told) fail(`a browser that keeps nothing is not told so: ${JSON.stringify(await page.evaluate(() => document.getElementById("notice").textContent))}`);
    else if (tone === usual) fail("a browser that keeps nothing is told so in the page's quiet tone, not plainly");
    else if (await waitFor(run, page, "title-nothing-kept", expected("title"), whole, [], 90)) {
      note("a browser that keeps nothing is told so plainly, and the game plays");
    }
    await closeContext(run, context, [page]);
  }

  // --- The live region through a long session, without the playfield ---
  if (inPart(2)) {
    const { context, page } = await openPage(run, address, { init: refusedStorage });
    const count = (pattern) => page.evaluate((source) => [...document.querySelectorAll("#said p")]
      .filter((p) => new RegExp(source).test(p.textContent)).length, pattern.source);
    if (!(await intoGame(page, expected, "long"))) fail("the mission taken did not start a game");
    // Two games played to their end, each "y" to play again.
    for (const round of [1, 2]) {
      await page.evaluate(() => window.vkTestSkip(58));
      if (!(await page.until((n) => [...document.querySelectorAll("#said p")]
        .filter((p) => p.textContent.includes("Do you want to play again?")).length >= n, round, 15))) {
        fail(`after game ${round} the live region lacks "Do you want to play again?" ` +
             `(${await count(/play again/)} times there): ${JSON.stringify((await saidLines(page)).slice(-2))}`);
        break;
      }
      await page.type("y");
      await page.press("Enter");
      if (!(await untilReading(page, "polling", 10))) fail(`"y" after game ${round} did not start another game`);
    }
    // A shot fired and the quit question at once: the shot stands still on
    // the playfield while the question waits.
    await page.press("Space");
    await sleep(150);
    await page.press("Escape");
    if (await untilSaid(page, /Do you really wanna quit\(Y\/N\)$/, 10)) {
      note("after two games the quit question still reaches the live region");
      const question = (await saidLines(page)).filter((p) => p.includes("quit(Y/N)")).at(-1);
      // Each line a player reads: words or figures, not a lone glyph of the
      // playfield (the bomb "o", the plane, the shot).
      const glyphs = question.split("\n").filter((line) => !/[A-Za-z]{2}|\d/.test(line));
      if (glyphs.length > 0 || /[\u203c\u256c]/.test(question)) {
        fail(`at the quit question the live region reads ${JSON.stringify(glyphs)} from the playfield: ${JSON.stringify(question)}`);
      } else note("the live region reads the panel and the question, not the playfield's glyphs");
    } else fail(`after two games the quit question did not reach the live region: ${JSON.stringify((await saidLines(page)).slice(-2))}`);
    await page.type("y");
    await page.press("Enter");
    if (await untilSaid(page, /quit\(Y\/N\)y$/, 10)) note("and the answer to it");
    else fail(`after two games the live region lacks the "y" at the quit question: ${JSON.stringify((await saidLines(page)).slice(-2))}`);
    await closeContext(run, context, [page]);
  }

  // --- The page's own words in the browser's language, or the player's ---
  if (inPart(3)) {
    // The page's words in Swedish, as a Swedish player reads them; the
    // game's own texts on the canvas as they always are.
    const swedish = { lang: "sv", again: "Spela igen", key: "flytta kanonen", fill: "Fyll fönstret (mindre skarpt)",
                      screen: "Spelets skärm", licence: "licens" };
    const english = { lang: "en", again: "Play again", key: "move the gun", fill: "Fill the window (less sharp)",
                      screen: "The game's screen", licence: "licence" };
    const words = (page) => page.evaluate(() => ({
      lang: document.documentElement.lang, again: document.getElementById("again").textContent.trim(),
      key: document.querySelector("#keys dd").textContent.trim(),
      fill: document.getElementById("fill-choice").textContent.trim(),
      screen: document.getElementById("canvas").getAttribute("aria-label"),
      licence: document.querySelector("#about span").textContent.trim() }));
    const same = (a, b) => Object.keys(b).every((k) => a[k] === b[k]);
    for (const [languages, want] of [[["sv-SE", "en-US"], swedish], [["de-DE", "sv"], swedish], [["de-DE"], english],
                                     [["en-GB", "sv-SE"], english]]) {
      const { context, page } = await openPage(run, address, { init: speaking(languages) });
      const has = await words(page);
      if (!same(has, want)) fail(`with the browser's languages ${languages} the page says ${JSON.stringify(has)}`);
      else note(`with the browser's languages ${languages} the page speaks ${want.lang}`);
      if (languages[0] === "sv-SE") {
        await waitFor(run, page, "title-swedish", expected("title"), whole, [], 90);
        // The player's choice: English, by the button that offers it in
        // its own words, kept for the next visit.
        const offer = await page.evaluate(() => [document.getElementById("language").textContent,
                                                 document.getElementById("language").lang]);
        if (offer[0] !== "In English" || offer[1] !== "en") fail(`a Swedish page offers ${JSON.stringify(offer)}, not "In English"`);
        await page.evaluate(() => document.getElementById("language").click());
        const chosen = await words(page);
        await page.reload();
        await waitFor(run, page, "title-chosen", expected("title"), whole, [], 90);
        const kept = await words(page);
        if (same(chosen, english) && same(kept, english)) note("English chosen in the page is kept for the next visit");
        else fail(`English chosen in a Swedish browser gave ${JSON.stringify(chosen)}, then ${JSON.stringify(kept)}`);
        await page.press("Space");
        if (await waitFor(run, page, "briefing-chosen", expected("briefing"), whole, [], 10)) {
          note("the game's own texts stay as they are");
        }
      }
      await closeContext(run, context, [page]);
    }
  }

  // --- Every size shows everything, at the end of a game with the notice ---
  if (inPart(3)) {
    const groups = [
      { phone: true, sizes: [[390, 844], [360, 640], [412, 915], [667, 375], [844, 390], [932, 430], [768, 1024],
                             [1024, 768], [820, 1180]] },
      { phone: false, sizes: [[1366, 768], [1920, 1080], [1280, 720], [1024, 768], [800, 600]] },
    ];
    for (const { phone, sizes } of groups) {
      const [[width, height]] = sizes;
      const { context, page } = await openPage(run, address, { width, height, phone, init: refusedStorage });
      await intoGame(page, expected, `sizes-${phone ? "touch" : "desk"}`);
      await page.until(() => !document.getElementById("notice").hidden, null, 10);
      await page.press("Escape");
      await untilReading(page, "line", 10);
      await page.type("y");
      await page.press("Enter");
      if (!(await page.until(() => document.body.dataset.ended === "0", null, 10))) fail("\"y\" to quit did not end the program");
      const what = phone ? "touch screen" : "desktop";
      for (const [w, h] of sizes) {
        await page.resize(w, h);
        await page.until((size) => innerWidth === size[0] && innerHeight === size[1], [w, h], 5);
        await sleep(400);
        const [W, H] = await page.evaluate(() => [innerWidth, innerHeight]);
        if (W !== w || H !== h) {
          engine.skip(`the ${what} at ${w}x${h}`, `its window is ${W}x${H} when asked for ${w}x${h}`);
          continue;
        }
        if (process.env.VK_KEEP_SHOTS) writeFileSync(join(run.work, `${engine.name}-${what.replace(" ", "-")}-${w}x${h}.png`), await page.windowShot());
        const problems = await layoutProblems(page);
        if (problems.length > 0) fail(`the ${what} at ${w}x${h}: ${problems.join("; ")}`);
        else note(`the ${what} at ${w}x${h} shows everything`);
      }
      await closeContext(run, context, [page]);
    }
  }

  // --- One download of the program, and a reload that only revalidates ---
  if (inPart(3)) {
    // What the site weighs gzipped as the server sends it (all of it but
    // the licence): a first visit moves at most that and a tenth more.
    const files = readdirSync(run.site).filter((f) => f !== "COPYING");
    const weight = files.reduce((sum, f) => sum + gzipSync(readFileSync(join(run.site, f)), { level: 9 }).length, 0);
    const own = await engine.serve(run.site, run.prefix);
    const { context, page } = await openPage(run, own.address);
    await waitFor(run, page, "title-download", expected("title"), whole, [], 90);
    // Until the service worker has its copy of the site.
    const kept = await page.until((n) => Boolean(navigator.serviceWorker?.controller) &&
                                       caches.open("vindkampen-site").then((c) => c.keys()).then((k) => k.length >= n),
                                  files.length, 60);
    if (!kept) fail("the service worker did not keep the site within a minute");
    await sleep(1000);
    const first = [...own.requests];
    const name = (r) => r.path.slice(run.prefix.length) || "(the page)";
    const of = (list, file) => list.filter((r) => r.status === 200 && name(r) === file).length;
    const bytes = first.reduce((sum, r) => sum + r.bytes, 0);
    const twice = files.filter((f) => of(first, f) > 1 || (f === "index.html" && of(first, "(the page)") > 1));
    note(`a first visit: ${first.length} requests, ${bytes} bytes; the site is ${weight} bytes gzipped`);
    if (of(first, "vindkampen.wasm") !== 1) fail(`a first visit fetched vindkampen.wasm ${of(first, "vindkampen.wasm")} times`);
    if (own.injects && twice.length > 0) {
      engine.skip("a first visit's bytes", `its automation session keeps no HTTP cache: the service worker's copy ` +
                  `fetched ${twice.join(", ")} again (${bytes} bytes for a site of ${weight})`);
    } else if (bytes > weight * 1.1) {
      fail(`a first visit moved ${bytes} bytes for a site of ${weight} gzipped: ` +
           `${first.filter((r) => r.status === 200).map((r) => `${name(r)} ${r.bytes}`).join(", ")}`);
    } else note(`a first visit moved ${bytes} bytes, ${(bytes / weight).toFixed(3)} of the site gzipped`);
    await page.reload();
    await programStarts(page, 60);
    await waitFor(run, page, "title-reload", expected("title"), whole, [], 90);
    await sleep(1000);
    const again = own.requests.slice(first.length);
    // The page's HTML and the browser's check of the service worker's
    // script cannot be answered 304 where the page goes through the
    // driver's injecting server or no HTTP cache is kept.
    const whole200 = again.filter((r) => r.status === 200 && !(own.injects && ["(the page)", "sw.js"].includes(name(r))));
    if (own.injects) engine.skip("the reload of the page itself and sw.js", "the driver's server rewrites the page");
    if (whole200.length > 0) fail(`a reload fetched again ${whole200.map((r) => `${name(r)} (${r.bytes} bytes)`).join(", ")}`);
    else note(`a reload: ${again.length} requests, ${again.reduce((s_, r) => s_ + r.bytes, 0)} bytes, all revalidated`);
    await closeContext(run, context, [page]);
    await own.stop();
  }
} catch (e) {
  fail(e.stack || String(e));
} finally {
  await site.stop();
}
await endRun(run, inPart(1) && inPart(3) ? "browser test" : `browser test, part ${run.part},`);
