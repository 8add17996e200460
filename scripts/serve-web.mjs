// Serves a built page (build/web/site) on 127.0.0.1 for playing and for the
// browser test: only the files in that directory, with the types a browser
// needs (WebAssembly, the manifest), gzipped for a browser that takes it,
// and with an ETag so that a browser that has the file already gets a 304
// instead of the whole file again. Prints the address once it listens.
// With --prefix the page is served under that path, as a static host that
// keeps several projects would have it (/games/vindkampen/); the bare path
// without its slash is sent on to it, everything else is not found. With
// --log each answer is a line on standard output after the address: the
// request, its status and the bytes it took on the wire, headers and all
// (as JSON), so that what a browser downloads can be counted.
//
//   node scripts/serve-web.mjs [--prefix /PATH/] [--log] DIRECTORY [PORT]     PORT 0 picks a free one
import { createHash } from "node:crypto";
import { createServer } from "node:http";
import { readFile, realpath, stat } from "node:fs/promises";
import { basename, join, extname, resolve, sep } from "node:path";
import { gzipSync } from "node:zlib";

const args = process.argv.slice(2);
let prefix = "/";
const at = args.indexOf("--prefix");
if (at >= 0) {
  prefix = args.splice(at, 2)[1] ?? "";
  if (!prefix.startsWith("/")) prefix = `/${prefix}`;
  if (!prefix.endsWith("/")) prefix += "/";
  if (prefix.includes("//") || prefix.split("/").some((p) => p === "." || p === "..")) {
    console.error(`serve-web: ${prefix} is not a path to serve the page under`);
    process.exit(64);
  }
}
const logAt = args.indexOf("--log");
const log = logAt >= 0;
if (log) args.splice(logAt, 1);
const root = resolve(args[0] ?? "build/web/site");
const realRoot = await realpath(root);
const port = Number(args[1] ?? 8437);
// The kinds of file the page has, and whether they are worth compressing.
const types = {
  ".html": ["text/html; charset=utf-8", true],
  ".js": ["text/javascript; charset=utf-8", true],
  ".css": ["text/css; charset=utf-8", true],
  ".wasm": ["application/wasm", true],
  ".webmanifest": ["application/manifest+json", true],
  ".json": ["application/json", true],
  ".svg": ["image/svg+xml", true],
  ".png": ["image/png", false],
  // The licence beside the page.
  "COPYING": ["text/plain; charset=utf-8", true],
};
const kind = (file) => (basename(file) === "COPYING" ? "COPYING" : extname(file));

// Each file as last read: its bytes, their gzipped form and their tag,
// read again when the file changes (a new build).
const files = new Map();
async function load(file) {
  const { mtimeMs, size } = await stat(file);
  const known = files.get(file);
  if (known && known.mtimeMs === mtimeMs && known.size === size) return known;
  const body = await readFile(file);
  const tag = createHash("sha256").update(body).digest("base64url").slice(0, 22);
  const compress = types[kind(file)][1];
  const entry = { mtimeMs, size, body, tag, gzipped: compress ? gzipSync(body, { level: 9 }) : null,
                  modified: new Date(mtimeMs).toUTCString() };
  files.set(file, entry);
  return entry;
}

const server = createServer(async (request, response) => {
  if (log) {
    response.on("finish", () => {
      const socket = response.socket ?? request.socket;
      const bytes = socket.bytesWritten - (socket.vkCounted ?? 0);
      socket.vkCounted = socket.bytesWritten;
      console.log(JSON.stringify({ method: request.method, path: request.url, status: response.statusCode, bytes }));
    });
  }
  if (request.method !== "GET" && request.method !== "HEAD") {
    response.writeHead(405, { Allow: "GET, HEAD" }).end();
    return;
  }
  let path;
  try {
    path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
  } catch {
    response.writeHead(400).end();
    return;
  }
  if (prefix !== "/" && path === prefix.slice(0, -1)) {
    response.writeHead(301, { Location: prefix }).end();
    return;
  }
  if (!path.startsWith(prefix)) {
    response.writeHead(404).end();
    return;
  }
  path = path.slice(prefix.length - 1);
  if (path.endsWith("/")) path += "index.html";
  const file = resolve(join(root, path));
  // Nothing outside the page's directory, and only the kinds of file it has.
  if (!file.startsWith(root + sep) || !(kind(file) in types)) {
    response.writeHead(404).end();
    return;
  }
  let entry;
  try {
    // Nor through a link that leads out of it.
    if (!(await realpath(file)).startsWith(realRoot + sep)) throw new Error("outside");
    entry = await load(file);
  } catch {
    response.writeHead(404).end();
    return;
  }
  const gzip = entry.gzipped && /\bgzip\b/.test(request.headers["accept-encoding"] ?? "");
  // The tag names the bytes as sent: the gzipped ones are other bytes.
  const etag = `"${entry.tag}${gzip ? "-gz" : ""}"`;
  const headers = {
    "Content-Type": types[kind(file)][0],
    // The browser asks each time whether its copy is still the one.
    "Cache-Control": "no-cache",
    ETag: etag,
    "Last-Modified": entry.modified,
    Vary: "Accept-Encoding",
  };
  const match = request.headers["if-none-match"];
  if (match !== undefined ? match.split(/\s*,\s*/).some((t) => t === etag || t === `W/${etag}` || t === "*")
                          : request.headers["if-modified-since"] === entry.modified) {
    response.writeHead(304, headers).end();
    return;
  }
  const body = gzip ? entry.gzipped : entry.body;
  if (gzip) headers["Content-Encoding"] = "gzip";
  headers["Content-Length"] = body.length;
  response.writeHead(200, headers);
  response.end(request.method === "HEAD" ? undefined : body);
});

server.listen(port, "127.0.0.1", () => {
  console.log(`http://127.0.0.1:${server.address().port}${prefix}`);
});
