// The page played with a gamepad alone, in one browser engine: the browser's
// Gamepad API stubbed with one standard pad whose buttons and stick the test
// moves, plugged in once the page runs. The title, the mission taken, the
// gun stepped and held both ways with the D-pad and the stick, the pause, a
// refused quit, the pad pulled out with a direction held and plugged in
// again, a beaten hiscore with an empty name, another game, a confirmed
// quit, and B starting the program again after its end. Each moment is the
// canvas compared with the same moment of the same program on the headless
// platform; not one key comes from the keyboard.
//
//   node gamepad_test.mjs [--engine chromium|firefox|webkit] [--prefix /PATH/] SITE-DIRECTORY PATH/TO/game_pictures
//
// The end of a one-minute game comes without the wait: the program's clock
// (performance.now) is put forward, as the desktop test does.
import {
  clock, closeContext, count, differ, drawn, endRun, fixedTimeOfDay, keepFile, makePictures, overCount, panel, programStarts, row18, sleep, startRun, waitFor as waitForShown, whole,
} from "./flow.mjs";

const run = await startRun("gamepad test");
const { engine, note, fail } = run;
let expected;

// The canvas as the program drew it: the pad's moments are the program's.
const waitFor = (page, name, picture, area, masks, seconds) =>
  waitForShown(run, page, name, picture, area, masks, seconds, drawn);

// The gun at a column: the sprite as the headless play screen has it at 10.
const game = () => expected("game");
function gunAt(column) {
  const g = game();
  const picture = { ...g, rgb: Buffer.alloc(g.rgb.length) };
  for (let y = 0; y < 20; y++) {
    g.rgb.copy(picture.rgb, ((312 + y) * 640 + 8 * (column - 1)) * 3, ((312 + y) * 640 + 72) * 3,
               ((312 + y) * 640 + 92) * 3);
  }
  return [picture, { x: 8 * (column - 1), y: 312, w: 20, h: 20 }];
}
const gunIsAt = async (page, name, column, seconds) => {
  const [picture, area] = gunAt(column);
  return waitFor(page, name, picture, area, [], seconds);
};

// The stubbed Gamepad API: one standard pad, not plugged in at first.
function stubGamepads() {
  const pad = {
    index: 0, id: "test pad (STANDARD GAMEPAD)", mapping: "standard", connected: true, timestamp: 0,
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
    axes: [0, 0, 0, 0],
  };
  let plugged = false;
  // How many times the page has looked at the pads: a press lasts until
  // the page has seen it, however slow its frames come.
  let looks = 0;
  Object.defineProperty(navigator, "getGamepads", { configurable: true,
                                                    value: () => { looks++; return [plugged ? pad : null, null, null, null]; } });
  const realNow = performance.now.bind(performance);
  let skew = 0;
  performance.now = () => realNow() + skew;
  window.testPad = {
    looks: () => looks,
    plug() { plugged = true; window.dispatchEvent(new Event("gamepadconnected")); },
    unplug() { plugged = false; },
    set(i, down) { pad.buttons[i].pressed = down; pad.buttons[i].value = down ? 1 : 0; pad.timestamp++; },
    stick(x) { pad.axes[0] = x; pad.timestamp++; },
    skip(seconds) { skew += seconds * 1000; },
  };
}

const kButton = { a: 0, b: 1, x: 2, y: 3, back: 8, start: 9, left: 14, right: 15 };
const set = (page, button, down) => page.evaluate(([i, d]) => window.testPad.set(i, d), [kButton[button], down]);
// Until the page has looked at the pad twice more (two animation frames).
const seen = async (page) => {
  const now = await page.evaluate(() => window.testPad.looks());
  await page.until((n) => window.testPad.looks() >= n + 2, now, 5);
};
async function tap(page, button) {
  await set(page, button, true);
  await seen(page);
  await set(page, button, false);
  await seen(page);
}

const site = await engine.serve(run.site, run.prefix);
const address = site.address;
try {
  expected = makePictures(run, "expected", "-1 \r\n\r\n");
  // At 03:55:06.42 the plane keeps to columns 11 to 18 for its first 60
  // steps (a headless run with the bombs taken away): where the gun stands
  // still (columns 9, 20, 2, 3, 4) no bomb can fall on it, and one that
  // falls as the gun passes under the plane misses it.
  const init = `() => { (${fixedTimeOfDay([3, 55, 6, 420])})(); (${stubGamepads})(); }`;
  const context = await engine.newContext({ init });
  const page = await context.newPage();
  await page.goto(address);
  // A program that never starts ends the run at once, with what the page says.
  await programStarts(page, 60);
  // A hiscore of -1 kept from an earlier visit: a count of 0 beats it.
  await keepFile(page, "-1 \r\n\r\n");
  await page.reload();
  await page.evaluate(() => window.testPad.plug());

  if (await waitFor(page, "title", expected("title"), whole, [], 90)) note("the title faded in");
  await tap(page, "a");
  if (await waitFor(page, "briefing", expected("briefing"), whole, [], 10)) note("A went on to the briefing");
  await tap(page, "b");
  if (await waitFor(page, "game", game(), panel, [clock, count], 10)) note("B alone took the mission");

  for (const b of ["left", "left", "right"]) await tap(page, b);
  if (await gunIsAt(page, "gun-9", 9, 8)) note("D-pad left, left, right: the gun at column 9");
  // Held: 11 steps to the edge at 20, the first at once, the rest repeats.
  // Held until the gun is seen at the edge (or the deadline passes): the
  // repeats' pace is the page's, the test's own steps take their time.
  await set(page, "right", true);
  const atRight = await gunIsAt(page, "gun-20", 20, 8);
  await set(page, "right", false);
  if (atRight) note("D-pad right held: the gun went on to column 20");
  // Inside the dead zone, toward the middle where a step would show.
  await page.evaluate(() => window.testPad.stick(-0.3));
  await sleep(700);
  // A second to see it: a bomb exploding over the gun hides it for a moment,
  // and a gun that did step left would not come back by itself.
  if (await gunIsAt(page, "gun-dead-zone", 20, 1)) note("the stick inside its dead zone leaves the gun");
  await page.evaluate(() => window.testPad.stick(-1));
  const atLeft = await gunIsAt(page, "gun-2", 2, 8);
  await page.evaluate(() => window.testPad.stick(0));
  if (atLeft) note("the stick held left: the gun went on to column 2");

  await tap(page, "start");
  if (await waitFor(page, "pause", expected("pause"), row18, [], 10)) note("Start: the pause");
  await tap(page, "right");
  await tap(page, "back");
  await sleep(300);
  if (!(await gunIsAt(page, "gun-paused", 2, 0))) fail("D-pad right moved the gun during the pause");
  if (!(await waitFor(page, "still-paused", expected("pause"), row18, [], 0))) fail("Back asked something in the pause");
  await tap(page, "a");
  if (await waitFor(page, "pause-over", game(), row18, [], 10)) note("A went on from the pause");

  await tap(page, "back");
  if (await waitFor(page, "quit", expected("quit"), row18, [], 10)) note("Back: the quit question");
  await tap(page, "b");
  if (await waitFor(page, "quit-refused", game(), row18, [], 10)) note("B alone: the game goes on");

  // Pulled out before the first repeat, which would come half a second on.
  await set(page, "right", true);
  await seen(page);
  await page.evaluate(() => window.testPad.unplug());
  await set(page, "right", false);
  await sleep(1000);
  if (await gunIsAt(page, "gun-3", 3, 1)) note("pulled out with D-pad right held: the gun stopped at column 3");
  await page.evaluate(() => window.testPad.plug());
  await tap(page, "right");
  if (await gunIsAt(page, "gun-4", 4, 8)) note("plugged in again: D-pad right steps the gun to column 4");

  await page.evaluate(() => window.testPad.skip(56));
  if (await waitFor(page, "name", expected("name"), whole, [overCount], 8)) {
    note("the game ended with the hiscore beaten: the name is asked");
  }
  await tap(page, "b");
  if (await waitFor(page, "again", expected("again"), whole, [overCount], 10)) {
    note("B alone: an empty name, then the play-again question");
  }
  await tap(page, "y");
  await tap(page, "b");
  if (await waitFor(page, "replay", expected("replay"), panel, [clock, count], 10)) {
    note("Y, B: another game, the panel with the new hiscore");
  }

  await tap(page, "back");
  await waitFor(page, "quit-again", expected("quit"), row18, [], 10);
  await tap(page, "y");
  await tap(page, "b");
  await page.until(() => document.body.dataset.ended !== undefined, null, 5);
  const status = await page.evaluate(() => document.body.dataset.ended);
  if (status === "0") note("Back, Y, B: the program ended with status 0");
  else fail(`the confirmed quit ended with ${status}, not status 0`);
  await closeContext(run, context, [page]);

  // A fresh page: X, B refuse the mission; after the end B (Enter) starts
  // the program again. (Here the clock is never put forward: the page takes
  // only a key that comes after the end.)
  {
    const fresh = await engine.newContext({ init });
    const again = await fresh.newPage();
    await again.goto(address);
    await again.evaluate(() => window.testPad.plug());
    await waitFor(again, "title-fresh", expected("title"), whole, [], 90);
    await tap(again, "a");
    await waitFor(again, "briefing-fresh", expected("briefing"), whole, [], 10);
    await tap(again, "x");
    await tap(again, "b");
    await again.until(() => document.body.dataset.ended !== undefined, null, 5);
    const shown = await drawn(again);
    if (differ(shown, expected("traitor"), { x: 0, y: 0, w: 640, h: 400 }) === 0) note("X, B: \"Traitor!\"");
    else fail("X, B at the mission question did not refuse it");
    // The page takes no key in the first half second after the end, so a
    // press already on its way cannot start the program again unseen.
    await sleep(700);
    await set(again, "b", true);
    if (await again.until(() => document.body.dataset.ended === undefined && window.Module?.vk?.stats.frames > 0, null, 5)) {
      note("B after the end: the program starts again");
    } else fail("B after the end did not start the program again");
    await closeContext(run, fresh, [again]);
  }
} catch (e) {
  fail(e.stack || String(e));
} finally {
  await site.stop();
}
await endRun(run, "gamepad test");
