// Serves a built page (build/web/site) on 127.0.0.1 for playing and for the
// browser test: only the files in that directory, with the types a browser
// needs for WebAssembly. Prints the address once it listens.
//
//   node scripts/serve-web.mjs DIRECTORY [PORT]     PORT 0 picks a free one
import { createServer } from "node:http";
import { readFile, realpath } from "node:fs/promises";
import { join, extname, resolve, sep } from "node:path";

const root = resolve(process.argv[2] ?? "build/web/site");
const realRoot = await realpath(root);
const port = Number(process.argv[3] ?? 8437);
const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".png": "image/png",
};

const server = createServer(async (request, response) => {
  let path;
  try {
    path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
  } catch {
    response.writeHead(400).end();
    return;
  }
  if (path.endsWith("/")) path += "index.html";
  const file = resolve(join(root, path));
  // Nothing outside the page's directory, and only the kinds of file it has.
  if (!file.startsWith(root + sep) || !(extname(file) in types) || request.method !== "GET") {
    response.writeHead(404).end();
    return;
  }
  try {
    // Nor through a link that leads out of it.
    if (!(await realpath(file)).startsWith(realRoot + sep)) throw new Error("outside");
    const body = await readFile(file);
    response.writeHead(200, { "Content-Type": types[extname(file)], "Cache-Control": "no-cache" });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});

server.listen(port, "127.0.0.1", () => {
  console.log(`http://127.0.0.1:${server.address().port}/`);
});
