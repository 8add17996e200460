// What the browser tests and the browser benchmark share: the page's server
// (scripts/serve-web.mjs, under a path prefix if asked), the browsers
// installed on this machine (never downloaded ones), and a way to put a
// script of the test's into the page before the page's own, for a driver
// that has none of its own.
import { execFileSync, spawn } from "node:child_process";
import { createServer, request } from "node:http";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const top = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

// The path of a program on PATH, or null.
export function onPath(name) {
  try {
    return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim() || null;
  } catch {
    return null;
  }
}

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  const found = onPath("chromium") ?? onPath("chromium-browser");
  if (found) return found;
  throw new Error("no chromium on PATH: install Debian's chromium package or set CHROMIUM");
}

// Serves a built page directory on a free port of 127.0.0.1, under the
// prefix ("/" or "/some/path/"). stop() ends the server and waits for it;
// requests holds every answer it gave: { method, path, status, bytes } (the
// bytes on the wire, headers and all).
export async function startServer(directory, prefix = "/") {
  const args = [join(top, "scripts/serve-web.mjs"), ...(prefix !== "/" ? ["--prefix", prefix] : []), "--log",
                directory, "0"];
  const server = spawn(process.execPath, args, { stdio: ["ignore", "pipe", "inherit"] });
  const requests = [];
  const address = await new Promise((done, failed) => {
    let rest = "", first = true;
    server.stdout.on("data", (chunk) => {
      const lines = (rest + chunk.toString()).split("\n");
      rest = lines.pop();
      for (const line of lines) {
        if (first) { first = false; done(line.trim()); } else if (line.trim()) requests.push(JSON.parse(line));
      }
    });
    server.once("exit", () => failed(new Error("the page's server did not start")));
    setTimeout(() => failed(new Error("the page's server said no address within 30 s")), 30000).unref();
  });
  const ended = new Promise((done) => server.once("exit", done));
  return { server, address, requests, stop: async () => { server.kill(); await ended; } };
}

// The script a driver without preload scripts has put into the page: the
// page's HTML as the server sends it, with one <script src> of the page's
// own origin before everything else in its head (so the page's Content
// Security Policy allows it), and that script's text set here.
let injected = "";
export const setInjected = (source) => { injected = source; };
export const injectedName = "vk-test-first.js";

// A server in front of a site's own server that adds that script. Everything
// else passes through unchanged, 304s and gzip included; stop() ends both.
export async function startInjectingServer(site) {
  const upstream = new URL(site.address);
  const proxy = createServer((req, res) => {
    const path = new URL(req.url, upstream).pathname;
    if (path.endsWith(`/${injectedName}`)) {
      res.writeHead(200, { "Content-Type": "text/javascript; charset=utf-8", "Cache-Control": "no-store" });
      res.end(injected);
      return;
    }
    const html = path.endsWith("/") || path.endsWith(".html");
    const headers = { ...req.headers, host: upstream.host };
    if (html) {
      delete headers["accept-encoding"];
      delete headers["if-none-match"];
      delete headers["if-modified-since"];
    }
    const forward = request({ host: upstream.hostname, port: upstream.port, path: req.url, method: req.method, headers },
                            (answer) => {
      if (!html || answer.statusCode !== 200) {
        res.writeHead(answer.statusCode, answer.headers);
        answer.pipe(res);
        return;
      }
      const chunks = [];
      answer.on("data", (c) => chunks.push(c));
      answer.on("end", () => {
        const body = Buffer.from(Buffer.concat(chunks).toString("utf8")
          .replace(/<head>/i, `<head><script src="${injectedName}"></script>`));
        const out = { ...answer.headers, "content-length": body.length, "cache-control": "no-store" };
        delete out.etag;
        delete out["last-modified"];
        res.writeHead(200, out);
        res.end(req.method === "HEAD" ? undefined : body);
      });
    });
    forward.on("error", () => { res.destroy(); });
    req.pipe(forward);
  });
  await new Promise((done) => proxy.listen(0, "127.0.0.1", done));
  const address = `http://127.0.0.1:${proxy.address().port}${upstream.pathname}`;
  return { address, requests: site.requests, injects: true,
           stop: async () => { proxy.closeAllConnections?.(); await new Promise((done) => proxy.close(done)); await site.stop(); } };
}

// Chromium headless, with nothing that would reach out to the network.
export const launchOptions = () => ({
  executablePath: findChromium(),
  args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--no-first-run"],
});
