// The hall of fame in one browser engine (flow.mjs, engines/), against a
// real board server (vindkampen-board, SQLite in a temporary directory):
//   - the site as built, without a board: the page asks for board.json,
//     is told there is none, and shows nothing of a board nor asks anything
//     of one;
//   - the same site with a board added by hand, as a deployer does it
//     (board.json beside the page, the board's origin in the page's
//     connect-src): the board's lists show a game sent to it from outside
//     (a whole game recorded headless, its name "Rör Ek"), and their words
//     follow the page's language;
//   - a game played in the page and quit: the page shows what it would
//     send (the name, the count the headless playback of the same replay
//     shot, and the replay's size), "Send to the hall of fame" to a board
//     whose limit for the address is spent says the refusal in words and
//     the board keeps nothing; the board restarted (the same file), the
//     game sent again is answered with its entry and its place, which are
//     the board's own; it is then on the board, marked, and "Watch" plays
//     the very replay the board keeps.
// Any error in a page or Content Security Policy violation fails it.
//
//   node board_test.mjs [--engine chromium|firefox|webkit] [--prefix /PATH/] SITE-DIRECTORY PATH/TO/game_pictures
// The board's program is the one built beside game_pictures
// (build/tests/board/vindkampen-board), or VK_BOARD_PROGRAM.
import { execFileSync, spawn } from "node:child_process";
import { cpSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { inflateRawSync } from "node:zlib";

import { closeContext, endRun, openPage, playAShortGame, sleep, startRun } from "./flow.mjs";

const run = await startRun("board test");
const { engine, note, fail } = run;
const program = process.env.VK_BOARD_PROGRAM || resolve(dirname(run.gamePictures), "../../board/vindkampen-board");

// A board server of its own: its port once it listens (port 0: any free
// one), the JSON lines it logged, stop().
async function startBoard(origin, port, options = []) {
  const child = spawn(program, ["--listen", `127.0.0.1:${port}`, "--database", `sqlite:${join(run.work, "board.sqlite")}`,
                                "--origin", origin, ...options], { stdio: ["ignore", "ignore", "pipe"] });
  const lines = [];
  const listening = await new Promise((done, failed) => {
    let rest = "";
    child.stderr.on("data", (chunk) => {
      const all = (rest + chunk.toString()).split("\n");
      rest = all.pop();
      for (const line of all) {
        lines.push(line);
        if (/"event":"listening"/.test(line)) done(JSON.parse(line).port);
      }
    });
    child.once("exit", (code) => failed(new Error(`the board exited (${code}) before it listened: ${lines.join(" / ")}`)));
    setTimeout(() => failed(new Error("the board did not listen within 30 s")), 30000).unref();
  });
  const ended = new Promise((done) => child.once("exit", done));
  return { port: listening, lines, stop: async () => { child.kill("SIGTERM"); await ended; } };
}

// The replay's bytes in a link to the page: "#r=", "d" (raw deflate) or
// "p" (as it is), base64url.
function replayOf(link) {
  const body = link.slice(link.indexOf("#r=") + 3);
  const bytes = Buffer.from(body.slice(1), "base64url");
  return body[0] === "d" ? inflateRawSync(bytes) : bytes;
}
// The count the game shot in a replay, as the headless playback says.
function countOf(bytes, name) {
  const file = join(run.work, `${name}.vkr`);
  writeFileSync(file, bytes);
  mkdirSync(join(run.work, name), { recursive: true });
  let out;
  try {
    out = execFileSync(run.gamePictures, ["replay", file, join(run.work, name)], { encoding: "utf8" });
  } catch (e) {
    out = e.stdout || "";
  }
  const [verdict, count] = out.split("\n");
  // The board would refuse it: nothing after this can pass.
  if (verdict !== "every checkpoint matched") throw new Error(`the ${name} game's replay plays back headless: ${verdict}`);
  return +count;
}

const text = (page, selector) => page.evaluate((s) => {
  const e = document.querySelector(s);
  return e && e.getClientRects().length > 0 ? e.textContent : null;
}, selector);
// The board's list as the page shows it.
const listed = (page) => page.evaluate(() => [...document.querySelectorAll("#board-list li")].map((li) => ({
  name: li.querySelector(".board-name").textContent, count: +li.querySelector(".board-count").textContent,
  mine: li.classList.contains("mine"),
})));
const click = (page, selector) => page.evaluate((s) => document.querySelector(s).click(), selector);

if (!existsSync(program)) {
  fail(`there is no board program at ${program} (scripts/build tests builds it; VK_BOARD_PROGRAM names another)`);
  await endRun(run, "board test");
}

const sites = [];
let board = null;
try {
  // --- The site as built: no board ---
  {
    const plain = await engine.serve(run.site, run.prefix);
    sites.push(plain);
    const { context, page } = await openPage(run, plain.address);
    const asked = () => plain.requests.some((r) => r.path.endsWith("/board.json"));
    for (let i = 0; i < 100 && !asked(); i++) await sleep(100);
    const answer = plain.requests.find((r) => r.path.endsWith("/board.json"));
    if (!answer) fail("the page built without a board did not look for board.json");
    else if (answer.status !== 404) fail(`the site built without a board answers board.json with ${answer.status}`);
    await sleep(1000);
    const seen = await page.evaluate(() => ({
      board: !!document.getElementById("board") || !!document.getElementById("board-send"),
      elsewhere: performance.getEntriesByType("resource").map((e) => e.name)
        .filter((u) => new URL(u).origin !== location.origin),
      policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]').content.match(/connect-src[^;]*/)[0],
    }));
    if (seen.board) fail("the page built without a board shows a board");
    if (seen.elsewhere.length > 0) fail(`the page built without a board asked other origins: ${seen.elsewhere.join(", ")}`);
    if (seen.policy !== "connect-src 'self'") fail(`the page built without a board has ${seen.policy}`);
    if (answer && !seen.board && seen.elsewhere.length === 0) {
      note(`without a board the page asked for board.json (404), shows nothing of one and has ${seen.policy}`);
    }
    await closeContext(run, context, [page]);
  }

  // --- The site with a board, added as a deployer does ---
  const dir = join(run.work, "site");
  cpSync(run.site, dir, { recursive: true });
  const site = await engine.serve(dir, run.prefix);
  sites.push(site);
  const origin = new URL(site.address).origin;
  // The board spends its limit for an address at one submission a minute.
  board = await startBoard(origin, 0, ["--submissions-per-minute", "1", "--burst", "1"]);
  const at = `http://127.0.0.1:${board.port}`;
  writeFileSync(join(dir, "board.json"), JSON.stringify({ address: at }));
  const index = readFileSync(join(dir, "index.html"), "utf8");
  if (!index.includes("connect-src 'self';")) fail("the built page's policy has no connect-src 'self' to add the board to");
  writeFileSync(join(dir, "index.html"), index.replace("connect-src 'self';", `connect-src 'self' ${at};`));
  const get = async (path) => {
    const r = await fetch(`${at}${path}`);
    if (!r.ok) throw new Error(`the board answers GET ${path} with ${r.status}`);
    return path.startsWith("/api/replays/") ? Buffer.from(await r.arrayBuffer()) : r.json();
  };

  // A game sent from outside: the one the board's limit lets through.
  writeFileSync(join(run.work, "recorded.hi"), "-1 \r\n\r\n", "latin1");
  execFileSync(run.gamePictures, ["record", join(run.work, "recorded.hi"), join(run.work, "recorded.vkr")],
               { stdio: "inherit" });
  const recorded = readFileSync(join(run.work, "recorded.vkr"));
  const outside = await fetch(`${at}/api/replays`, { method: "POST", body: recorded });
  if (outside.status !== 201) fail(`the board answered the recorded game with ${outside.status}: ${await outside.text()}`);
  const recordedCount = countOf(recorded, "recorded");

  const { context, page } = await openPage(run, site.address);
  const want = [{ name: "Rör Ek", count: recordedCount, mine: false }];
  if (await page.until((w) => JSON.stringify([...document.querySelectorAll("#board-list li")].map((li) => ({
    name: li.querySelector(".board-name").textContent, count: +li.querySelector(".board-count").textContent,
    mine: li.classList.contains("mine") }))) === w, JSON.stringify(want), 20)) {
    note(`the board beside the screen lists today: Rör Ek, ${recordedCount}`);
  } else fail(`the board lists ${JSON.stringify(await listed(page))}, not ${JSON.stringify(want)}`);
  // Its words in Swedish, and back.
  await click(page, "#language");
  const swedish = await page.evaluate(() => [document.querySelector("#board strong")?.textContent,
    ...[...document.querySelectorAll(".board-tab")].map((b) => b.textContent),
    document.querySelector(".board-watch")?.textContent]);
  const inSwedish = ["Topplista", "I dag", "Den här veckan", "Genom tiderna", "Titta"];
  if (JSON.stringify(swedish) === JSON.stringify(inSwedish)) note(`in Swedish: ${swedish.join(" · ")}`);
  else fail(`the board in Swedish reads ${JSON.stringify(swedish)}, not ${JSON.stringify(inSwedish)}`);
  await click(page, "#language");
  if ((await text(page, "#board strong")) !== "Hall of fame") fail("the board's title is not \"Hall of fame\" in English");

  // A game played and quit.
  await page.evaluate(() => document.getElementById("canvas").focus());
  await playAShortGame(run, page, 6, async () => {
    if (await text(page, "#board-send")) fail("the page offers to send the game while it is played");
  });
  if (!(await page.until(() => !!document.getElementById("board-send")?.getClientRects().length &&
                         document.getElementById("share-link").value.includes("#r="), null, 20))) {
    throw new Error("the page does not offer \"Send to the hall of fame\" once the game has ended");
  }
  const played = replayOf(await page.evaluate(() => document.getElementById("share-link").value));
  const count = countOf(played, "played");
  const planes = `${count} ${count === 1 ? "plane" : "planes"}`;
  const what = `What is sent to 127.0.0.1:${board.port}: the name (no name), ${planes} shot down, and the game's keys ` +
               `as its replay (${played.length} bytes). The board plays the game again and keeps the count it sees.`;
  if ((await text(page, "#board-what")) === what) note(`before sending: ${what}`);
  else fail(`before sending the page says ${JSON.stringify(await text(page, "#board-what"))}, not ${JSON.stringify(what)}`);
  if ((await text(page, "#board-send-button")) !== "Send to the hall of fame") {
    fail(`the button reads ${JSON.stringify(await text(page, "#board-send-button"))}`);
  }

  // Refused: the limit for this address is spent.
  await click(page, "#board-send-button");
  const refused = "The hall of fame refused the game: too many games from this address for now; try again in a minute.";
  if (await page.until((r) => document.getElementById("board-answer").textContent === r, refused, 20)) note(refused);
  else fail(`a game refused for the limit: the page says ${JSON.stringify(await text(page, "#board-answer"))}`);
  if ((await get("/api/board")).allTime.length !== 1) fail("the board kept a game it refused");

  // The board restarted on the same file and port: the game sent again.
  await board.stop();
  board = await startBoard(origin, board.port);
  await click(page, "#board-send-button");
  if (!(await page.until(() => /^On the hall of fame/.test(document.getElementById("board-answer").textContent), null, 30))) {
    fail(`the game sent again: the page says ${JSON.stringify(await text(page, "#board-answer"))}`);
  }
  const all = (await get("/api/board")).allTime;
  const place = all.findIndex((e) => e.name === "" && e.count === count) + 1;
  if (all.length !== 2 || place === 0) fail(`the board holds ${JSON.stringify(all)} after the game was sent`);
  const kept = `On the hall of fame: (no name), ${planes}, place ${place} of all time.`;
  if ((await text(page, "#board-answer")) === kept) note(kept);
  else fail(`the page's answer is ${JSON.stringify(await text(page, "#board-answer"))}, not ${JSON.stringify(kept)}`);
  if (await text(page, "#board-send-button")) fail("the page still offers to send the game it sent");
  const entry = all[place - 1];
  const stored = await get(`/api/replays/${entry.hash}`);
  if (!stored.equals(played)) fail("the board keeps other bytes than the replay the page shared");
  const mineListed = (await listed(page)).filter((e) => e.mine);
  if (mineListed.length === 1 && mineListed[0].name === "(no name)" && mineListed[0].count === count) {
    note(`the page's list shows the game sent, marked: (no name), ${count}`);
  } else fail(`the page's list after sending is ${JSON.stringify(await listed(page))}`);

  // The answer in Swedish, every word of it.
  await click(page, "#language");
  const svenska = `På topplistan: (inget namn), ${count} flygplan, plats ${place} genom tiderna.`;
  if ((await text(page, "#board-answer")) === svenska) note(`in Swedish: ${svenska}`);
  else fail(`the answer in Swedish reads ${JSON.stringify(await text(page, "#board-answer"))}, not ${JSON.stringify(svenska)}`);
  await click(page, "#language");

  // Watched from the board: the replay the board keeps.
  await page.evaluate(() => document.querySelector("#board-list li.mine .board-watch").click());
  const title = `Watching a game without a name: ${planes} shot down.`;
  if (await page.until((t) => document.getElementById("watch-title")?.textContent === t, title, 30)) {
    note(`"Watch" plays it: ${title}`);
  } else fail(`after "Watch" the page shows ${JSON.stringify(await text(page, "#watch-title"))}, not ${JSON.stringify(title)}`);
  const watched = await page.evaluate(() => location.href);
  if (!replayOf(watched).equals(stored)) fail("the game watched is not the replay the board keeps");
  await closeContext(run, context, [page]);
} catch (e) {
  fail(e.stack || String(e));
} finally {
  for (const s of sites) await s.stop();
  if (board) await board.stop();
}
await endRun(run, "board test");
