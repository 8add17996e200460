// The browser flows (browser_test.mjs, gamepad_test.mjs, replay_test.mjs, board_test.mjs) in every engine,
// side by side: each test in each engine a process of its own, at most as
// many at once as the machine has cores. Their lines as they come, then
// each run's time, and every step an engine's driver could not do.
//
//   node run_engines.mjs [--engines chromium,firefox,webkit] [--prefix /PATH/] SITE-DIRECTORY PATH/TO/game_pictures
import { spawn } from "node:child_process";
import { availableParallelism } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const at = args.indexOf("--engines");
const engines = at < 0 ? ["chromium", "firefox", "webkit"] : args.splice(at, 2)[1].split(",");
// WebKit's runs first: they take longest.
const runs = [];
for (const engine of [...engines].reverse()) {
  for (const part of ["1", "2", "3"]) runs.push({ engine, test: "browser_test.mjs", part });
  runs.push({ engine, test: "gamepad_test.mjs" });
  runs.push({ engine, test: "replay_test.mjs" });
  runs.push({ engine, test: "board_test.mjs" });
}
const started = Date.now();
const skips = [];
// No run may hang the suite: one still going after this long is ended, and
// fails with what it was doing last. Every wait in the flows has a deadline
// of its own; this is for a browser or driver that stops answering at all.
const deadline = Number(process.env.VK_WEB_RUN_MINUTES ?? 20) * 60 * 1000;

function start(r) {
  return new Promise((done) => {
    r.begun = Date.now();
    const child = spawn(process.execPath, [join(here, r.test), "--engine", r.engine,
                                           ...(r.part ? ["--part", r.part] : []), ...args],
                        // A group of its own, so that a run ended for
                        // being late takes its browsers with it.
                        { stdio: ["ignore", "pipe", "pipe"], detached: true });
    const lines = (stream, out) => {
      let rest = "";
      stream.on("data", (chunk) => {
        const all = rest + chunk.toString();
        const parts = all.split("\n");
        rest = parts.pop();
        for (const line of parts) {
          if (line.startsWith("SKIP: ")) skips.push(line);
          out.write(`${line}\n`);
          // A page whose program never starts fails every run the same
          // way: the group ends at once with that, not after each run's
          // own wait.
          if (/FAIL: .*the game's program did not start/.test(line)) stopAll(line);
        }
      });
      stream.on("end", () => { if (rest) out.write(`${rest}\n`); });
    };
    running.add(child);
    lines(child.stdout, process.stdout);
    lines(child.stderr, process.stderr);
    const late = setTimeout(() => {
      console.error(`FAIL: ${r.engine}: ${r.test}${r.part ? ` part ${r.part}` : ""} had not ended after ` +
                    `${deadline / 60000} minutes: ended (its last line above says where it was)`);
      try { process.kill(-child.pid, "SIGKILL"); } catch { child.kill("SIGKILL"); }
    }, deadline);
    child.on("exit", (code, signal) => {
      running.delete(child);
      clearTimeout(late);
      r.status = signal ? signal : code;
      r.seconds = (Date.now() - r.begun) / 1000;
      done();
    });
  });
}

const running = new Set();
let stopped = null;
function stopAll(why) {
  if (stopped) return;
  stopped = why;
  queue.length = 0;
  for (const child of running) {
    try { process.kill(-child.pid, "SIGKILL"); } catch { child.kill("SIGKILL"); }
  }
}

const queue = [...runs];
const workers = Array.from({ length: Math.max(1, Math.min(availableParallelism(), runs.length)) }, async () => {
  while (queue.length > 0) await start(queue.shift());
});
await Promise.all(workers);

console.log(`browser flows: ${((Date.now() - started) / 1000).toFixed(0)} s in all, ${workers.length} at once`);
if (stopped) console.log(`the other runs were ended: ${stopped}`);
for (const r of runs) {
  if (r.begun === undefined) { console.log(`  ${r.engine.padEnd(8)} ${(r.test + (r.part ? ` part ${r.part}` : "")).padEnd(24)} not run`); continue; }
  console.log(`  ${r.engine.padEnd(8)} ${(r.test + (r.part ? ` part ${r.part}` : "")).padEnd(24)} ${r.status === 0 ? "passed" : `FAILED (${r.status})`} ` +
              `in ${r.seconds.toFixed(0)} s`);
}
// Each engine's own line for ./test's summary: from its first run's start
// to its last run's end, since its runs share the machine with the others'.
for (const engine of engines) {
  const all = runs.filter((r) => r.engine === engine);
  const mine = all.filter((r) => r.begun !== undefined);
  const seconds = mine.length === 0 ? 0
    : (Math.max(...mine.map((r) => r.begun + r.seconds * 1000)) - Math.min(...mine.map((r) => r.begun))) / 1000;
  console.log(`PART: ${engine}: ${all.every((r) => r.status === 0) ? "ok" : "FAILED"}: ${seconds.toFixed(0)}`);
}
if (skips.length > 0) {
  console.log(`steps skipped (${skips.length}):`);
  for (const s of skips) console.log(`  ${s}`);
}
process.exit(runs.every((r) => r.status === 0) ? 0 : 1);
