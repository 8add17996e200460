// Plays the real game in its page in headless Chromium and measures it: the
// program's own report (bench/web_game_bench.cpp: game speed, game end, key
// latency, start-up, memory) and, from the page, what drawing a frame costs,
// the renderer's CPU share while playing, at a question and at the title's
// final wait, and the size of the page a player downloads (COPYING, the
// licence beside it, is not downloaded to play and not weighed); then, in
// Chromium, Firefox ESR and WebKitGTK alike, the first frame and an arrow's
// delay to the drawn gun, as the page itself stamps them.
//
//   node bench/web_bench.mjs BUILD-DIRECTORY
//
// The build directory is an emscripten build with -DVK_WEB_BENCH=ON: its
// site-bench is played, its site (the page itself) is weighed. Playwright
// comes from tests/web (npm ci there); Chromium is the one on PATH (or
// CHROMIUM names it), never a downloaded one. Takes about a minute and a half.
import { readdirSync, readFileSync, existsSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

import { launchOptions, startServer } from "../tests/web/browser.mjs";

const top = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const build = process.argv[2];
if (!build) {
  console.error("usage: node bench/web_bench.mjs BUILD-DIRECTORY");
  process.exit(64);
}
const benchSite = resolve(build, "site-bench");
const site = resolve(build, "site");
if (!existsSync(join(benchSite, "vindkampen.wasm"))) {
  console.error(`web_bench: ${benchSite} has no program: build with -DVK_WEB_BENCH=ON`);
  process.exit(1);
}
let chromium;
try {
  ({ chromium } = createRequire(join(top, "tests/web/package.json"))("playwright-core"));
} catch {
  console.error("web_bench: playwright-core is missing: run npm ci in tests/web");
  process.exit(1);
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const ratio = (value, target) => (value / target).toFixed(2);

// The page's files, each as it is sent and gzipped at level 9.
function pageSize(directory) {
  let raw = 0, gzipped = 0;
  for (const name of readdirSync(directory).filter((f) => f !== "COPYING")) {
    const bytes = readFileSync(join(directory, name));
    raw += bytes.length;
    gzipped += gzipSync(bytes, { level: 9 }).length;
  }
  return { raw, gzipped };
}

const { server, address } = await startServer(benchSite);
const browser = await chromium.launch(launchOptions());
const out = [];
let failed = false;
try {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1150 }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const logs = [];
  const waiters = [];
  page.on("console", (m) => {
    logs.push(m.text());
    for (const w of waiters) if (m.text().includes(w.text)) w.done();
  });
  page.on("pageerror", (e) => { console.error(`web_bench: the page threw: ${e.message}`); failed = true; });
  // Resolves once the program prints a line with the text, or fails after
  // `seconds`.
  const line = (text, seconds) => {
    if (logs.some((l) => l.includes(text))) return Promise.resolve();
    return new Promise((done, fail) => {
      const timer = setTimeout(() => fail(new Error(`the program did not print "${text}" in ${seconds} s`)),
                               seconds * 1000);
      waiters.push({ text, done: () => { clearTimeout(timer); done(); } });
    });
  };

  // The renderer's main thread: the time its tasks took (CDP's TaskDuration)
  // as a share of the time passed, and the script's part of it. Beside it,
  // Chromium's processes with all their threads (CDP's SystemInfo): the
  // page's renderer (the busiest one) and all of them together.
  const cdp = await context.newCDPSession(page);
  const browserCdp = await browser.newBrowserCDPSession();
  await cdp.send("Performance.enable");
  const sample = async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    const { processInfo } = await browserCdp.send("SystemInfo.getProcessInfo");
    const get = (name) => metrics.find((m) => m.name === name)?.value ?? 0;
    return { at: get("Timestamp"), task: get("TaskDuration"), script: get("ScriptDuration"), processInfo };
  };
  const share = (a, b) => {
    const seconds = b.at - a.at;
    const cpu = (p) => p.cpuTime - (a.processInfo.find((q) => q.id === p.id)?.cpuTime ?? 0);
    const renderers = b.processInfo.filter((p) => p.type === "renderer").map(cpu);
    return { task: (b.task - a.task) / seconds * 100, script: (b.script - a.script) / seconds * 100, seconds,
             renderer: Math.max(0, ...renderers) / seconds * 100,
             all: b.processInfo.map(cpu).reduce((x, y) => x + y, 0) / seconds * 100 };
  };
  const measure = async (seconds) => { const a = await sample(); await sleep(seconds * 1000); return share(a, await sample()); };

  await page.goto(address);
  await page.locator("#canvas").focus();
  await page.waitForFunction(() => window.Module?.vk?.stats?.frames > 0, null, { timeout: 20000 });
  await sleep(8000);                               // the title fades in and waits for a key
  const title = await measure(8);
  await page.keyboard.press("Space");              // the story and the mission question
  await sleep(1000);
  await page.keyboard.type("j");
  await page.keyboard.press("Enter");
  const gameStarted = Date.now();

  // A player: the gun to and fro, a shot now and then, until shortly before
  // the minute is up; the CPU share from 5 s in to 5 s before the end.
  let playStart = null, playing = null;
  for (let i = 0; Date.now() - gameStarted < 57000; i++) {
    const t = Date.now() - gameStarted;
    if (!playStart && t >= 5000) playStart = await sample();
    if (playStart && !playing && t >= 52000) playing = share(playStart, await sample());
    await page.keyboard.press(i % 8 < 4 ? "ArrowRight" : "ArrowLeft");
    if (i % 3 === 0) await page.keyboard.press("Space");
    await sleep(200);
  }
  await line("web bench: the game is over", 15);
  await sleep(2000);                               // the first question waits
  const question = await measure(8);
  // A plane shot down beats the starting hiscore of 0: the name, then
  // "Do you want to play again?". With none, the name answers that.
  await page.keyboard.type("Bench");
  await page.keyboard.press("Enter");
  await sleep(500);
  if (!(await page.evaluate(() => Module.vk.ended))) {
    await page.keyboard.type("n");
    await page.keyboard.press("Enter");
  }
  await line("web bench: done", 10);

  const stats = await page.evaluate(() => Module.vk.stats);
  const first = logs.findIndex((l) => l.startsWith("start-up, "));
  const last = logs.findIndex((l) => l.startsWith("web bench: done"));
  out.push(...logs.slice(first, last));
  const draw = stats.drawMs / stats.frames, convert = stats.convertMs / stats.frames;
  const budget = 16.667 / 8;
  out.push(`frames drawn: ${stats.frames}; per frame drawn ${draw.toFixed(3)} ms in putImageData and ` +
           `${convert.toFixed(3)} ms converting to RGBA (every frame presented, drawn or not), ` +
           `${(draw + convert).toFixed(3)} ms in all (target at most ${budget.toFixed(2)} ms, an eighth of a frame: ` +
           `ratio ${ratio(draw + convert, budget)})`);
  const report = (name, s, target) => out.push(
    `CPU share ${name}: ${s.task.toFixed(2)} % of the renderer's main thread in tasks, ${s.script.toFixed(2)} % ` +
    `in script, over ${s.seconds.toFixed(1)} s (target at most ${target} %: ratio ${ratio(s.task, target)}); ` +
    `the page's renderer process ${s.renderer.toFixed(1)} % of a core, all of Chromium ${s.all.toFixed(1)} %`);
  report("while playing", playing, 10);
  report("at a question", question, 1);
  report("at the title's final wait", title, 1);
  const weighed = existsSync(site) ? site : benchSite;
  const size = pageSize(weighed);
  out.push(`page size (${readdirSync(weighed).join(", ")}): ${(size.raw / 1024).toFixed(0)} KB, ` +
           `${size.gzipped} B = ${(size.gzipped / 1024).toFixed(1)} KB gzipped at level 9 (target at most 100 KB ` +
           `gzipped: ratio ${ratio(size.gzipped, 100 * 1024)})`);
  await context.close();
} catch (e) {
  console.error(`web_bench: ${e.stack || e}`);
  failed = true;
} finally {
  await browser.close();
  server.kill();
}
for (const l of out) console.log(l);

// In every engine, through the same layer as the browser flows (the drivers
// have no common way to read a page's CPU): the page itself stamps each
// putImageData with performance.now(), so that the first frame is the first
// stamp after the page began to load (performance's time origin), and an
// arrow's delay is from its keydown event's timeStamp to the first
// putImageData after it whose rectangle meets the gun's rows. 60 arrows,
// one every 150 ms, to and fro.
function stampDraws() {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  window.vkDraws = [];
  CanvasRenderingContext2D.prototype.putImageData = function (image, dx, dy, x, y, w, h) {
    const now = performance.now();
    put.apply(this, arguments);
    const top = arguments.length > 3 ? y : 0, height = arguments.length > 3 ? h : image.height;
    window.vkDraws.push({ at: now, gun: top < 332 && top + height > 312 });
  };
  window.vkArrows = [];
  addEventListener("keydown", (e) => { if (e.key.startsWith("Arrow")) window.vkArrows.push(e.timeStamp); }, true);
}
const { openEngine } = await import("../tests/web/engines/engine.mjs");
const percentile = (list, p) => list[Math.min(list.length - 1, Math.floor(p * list.length))];
for (const name of ["chromium", "firefox", "webkit"]) {
  let engine = null, served = null;
  try {
    engine = await openEngine(name);
    served = await engine.serve(site, "/");
    const context = await engine.newContext({ width: 1400, height: 1150, init: stampDraws });
    const page = await context.newPage();
    await page.goto(served.address);
    await page.until(() => window.Module?.vk?.reading === "key", null, 40);
    const firstFrame = await page.evaluate(() => window.vkDraws[0]?.at);
    await page.press("Space");
    await page.until(() => Module.vk.reading === "line", null, 5);
    await page.type("j");
    await page.press("Enter");
    await page.until(() => Module.vk.reading === "polling", null, 5);
    await sleep(500);
    for (let i = 0; i < 60; i++) {
      await page.press(i % 20 < 10 ? "ArrowRight" : "ArrowLeft");
      await sleep(150);
    }
    const { draws, arrows } = await page.evaluate(() => ({ draws: window.vkDraws, arrows: window.vkArrows }));
    const delays = arrows.map((t) => draws.find((d) => d.gun && d.at >= t)?.at - t).filter((d) => d >= 0)
      .sort((a, b) => a - b);
    const median = percentile(delays, 0.5);
    console.log(`${engine.version}: first frame ${firstFrame?.toFixed(0)} ms after the page began to load ` +
                `(target at most 200 ms: ratio ${ratio(firstFrame, 200)}); arrow keydown to the putImageData of the ` +
                `moved gun over ${delays.length} arrows: median ${median?.toFixed(1)} ms, 95 % within ` +
                `${percentile(delays, 0.95)?.toFixed(1)} ms, worst ${delays.at(-1)?.toFixed(1)} ms (target a frame ` +
                `and a pass, 17.2 ms: ratio ${ratio(median, 17.2)})`);
    await context.close();
  } catch (e) {
    console.error(`web_bench: ${name}: ${e.stack || e}`);
    failed = true;
  } finally {
    await served?.stop();
    await engine?.close();
  }
}
process.exit(failed ? 1 : 0);
