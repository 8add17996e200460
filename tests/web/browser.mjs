// What the browser test and the browser benchmark share: the page's server
// and a headless Chromium, the one installed on this machine (on PATH, or
// named by CHROMIUM), never a downloaded one.
import { execFileSync, spawn } from "node:child_process";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const top = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch {}
  }
  throw new Error("no chromium on PATH: install Debian's chromium package or set CHROMIUM");
}

// Serves a built page directory on a free port of 127.0.0.1.
export async function startServer(directory) {
  const server = spawn(process.execPath, [join(top, "scripts/serve-web.mjs"), directory, "0"],
                       { stdio: ["ignore", "pipe", "inherit"] });
  const address = await new Promise((done, failed) => {
    server.stdout.once("data", (line) => done(line.toString().trim()));
    server.once("exit", () => failed(new Error("the page's server did not start")));
  });
  return { server, address };
}

// Headless, with nothing that would reach out to the network.
export const launchOptions = () => ({
  executablePath: findChromium(),
  args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--no-first-run"],
});
