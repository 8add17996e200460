// The page's server (scripts/serve-web.mjs) over plain HTTP: the types, HEAD,
// gzip for the browser that takes it, ETag and Last-Modified answered with
// 304, a changed file sent again, nothing outside its directory or beyond
// 127.0.0.1, the licence as text, and the page under a path prefix.
//
//   node server_test.mjs
import { request } from "node:http";
import { mkdtempSync, mkdirSync, rmSync, symlinkSync, utimesSync, writeFileSync } from "node:fs";
import { networkInterfaces, tmpdir } from "node:os";
import { join } from "node:path";
import { gunzipSync } from "node:zlib";
import { randomBytes } from "node:crypto";

import { startServer } from "./browser.mjs";

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
let failures = 0;
const fail = (text) => { console.error(`FAIL: ${text}`); failures++; };
const check = (ok, text) => { if (!ok) fail(text); };

const work = mkdtempSync(join(tmpdir(), "vk-server-"));
const site = join(work, "site");
mkdirSync(site);
const files = {
  "index.html": ["<!doctype html><title>t</title>" + "x".repeat(2000), "text/html; charset=utf-8"],
  "page.js": ["console.log('page');".repeat(100), "text/javascript; charset=utf-8"],
  "page.css": ["body { color: red }".repeat(50), "text/css; charset=utf-8"],
  "vindkampen.wasm": [Buffer.concat([Buffer.from([0, 0x61, 0x73, 0x6d]), Buffer.alloc(5000, 7), randomBytes(300)]),
                      "application/wasm"],
  "manifest.webmanifest": [JSON.stringify({ name: "VINDKAMPEN" }), "application/manifest+json"],
};
for (const [name, [body]] of Object.entries(files)) writeFileSync(join(site, name), body);
writeFileSync(join(work, "secret.js"), "secret");
symlinkSync(join(work, "secret.js"), join(site, "link.js"));
writeFileSync(join(site, "notes.txt"), "not the page's");

// One request: its status, headers and body as received (not decoded).
const get = (address, path, { method = "GET", headers = {}, host } = {}) => new Promise((done, failed) => {
  const url = new URL(address);
  const req = request({ host: host ?? url.hostname, port: url.port, path, method, headers }, (res) => {
    const chunks = [];
    res.on("data", (c) => chunks.push(c));
    res.on("end", () => done({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
  });
  req.on("error", failed);
  req.end();
});

const { server, address, requests } = await startServer(site);
try {
  check(address.startsWith("http://127.0.0.1:"), `the server listens on ${address}, not 127.0.0.1`);

  // Every kind of file with its type; the index for "/".
  for (const [name, [body, type]] of Object.entries(files)) {
    const r = await get(address, `/${name}`);
    check(r.status === 200 && r.headers["content-type"] === type, `${name}: ${r.status} ${r.headers["content-type"]}`);
    check(r.body.equals(Buffer.from(body)), `${name}: the body is not the file`);
    check(r.headers["content-encoding"] === undefined, `${name}: compressed for a client that did not ask`);
  }
  const index = await get(address, "/");
  check(index.status === 200 && index.body.equals(Buffer.from(files["index.html"][0])), "/ is not index.html");

  // HEAD: the headers of GET, no body.
  const head = await get(address, "/vindkampen.wasm", { method: "HEAD" });
  check(head.status === 200 && head.body.length === 0 &&
        Number(head.headers["content-length"]) === files["vindkampen.wasm"][0].length,
        `HEAD gave ${head.status}, ${head.body.length} bytes of body, length ${head.headers["content-length"]}`);

  // gzip, for the text files and the wasm.
  for (const name of ["index.html", "page.js", "vindkampen.wasm"]) {
    const r = await get(address, `/${name}`, { headers: { "Accept-Encoding": "br, gzip, deflate" } });
    const same = r.headers["content-encoding"] === "gzip" && gunzipSync(r.body).equals(Buffer.from(files[name][0]));
    check(same && r.body.length < Buffer.from(files[name][0]).length && /Accept-Encoding/i.test(r.headers.vary ?? ""),
          `${name}: not gzipped as asked (${r.headers["content-encoding"]}, ${r.body.length} bytes)`);
  }

  // ETag and Last-Modified: a copy the browser has is not sent again.
  const first = await get(address, "/page.js");
  const etag = first.headers.etag, modified = first.headers["last-modified"];
  check(etag && modified, "no ETag or Last-Modified");
  const again = await get(address, "/page.js", { headers: { "If-None-Match": etag } });
  check(again.status === 304 && again.body.length === 0, `If-None-Match with the file's tag gave ${again.status}`);
  const since = await get(address, "/page.js", { headers: { "If-Modified-Since": modified } });
  check(since.status === 304, `If-Modified-Since the file's time gave ${since.status}`);
  const zipped = await get(address, "/page.js", { headers: { "Accept-Encoding": "gzip" } });
  check(zipped.headers.etag !== etag, "the gzipped bytes carry the same tag as the plain ones");
  const zippedAgain = await get(address, "/page.js", { headers: { "Accept-Encoding": "gzip", "If-None-Match": zipped.headers.etag } });
  check(zippedAgain.status === 304, `If-None-Match with the gzipped tag gave ${zippedAgain.status}`);
  const otherHead = await get(address, "/page.js", { method: "HEAD", headers: { "If-None-Match": etag } });
  check(otherHead.status === 304, `HEAD with the file's tag gave ${otherHead.status}`);
  // A new build: the file changes, the old tag gets the whole new file.
  writeFileSync(join(site, "page.js"), "console.log('new build');");
  utimesSync(join(site, "page.js"), new Date(), new Date(Date.now() + 5000));
  const changed = await get(address, "/page.js", { headers: { "If-None-Match": etag } });
  check(changed.status === 200 && changed.body.toString() === "console.log('new build');" && changed.headers.etag !== etag,
        `a changed file with the old tag gave ${changed.status} "${changed.body}"`);

  // --log: every answer above counted, with the bytes it took on the wire:
  // the gzipped body and the headers for a 200, only headers for a 304.
  await sleep(200);
  const logged = (path, status) => requests.filter((r) => r.path === path && r.status === status);
  const wasm = logged("/vindkampen.wasm", 200).map((r) => r.bytes);
  const wasmSize = files["vindkampen.wasm"][0].length;
  check(wasm.some((b) => b > wasmSize && b < wasmSize + 1000) &&
        wasm.some((b) => b < wasmSize) && logged("/page.js", 304).every((r) => r.bytes > 100 && r.bytes < 1000),
        `the log counts ${JSON.stringify(requests.filter((r) => /wasm|page\.js/.test(r.path)))}`);
  check(requests.length >= 15 && requests.every((r) => r.method && r.status && r.bytes > 0),
        `the log holds ${requests.length} answers: ${JSON.stringify(requests.slice(0, 3))}`);

  // Nothing outside the directory, nor files the page does not have, nor
  // other methods.
  for (const path of ["/../secret.js", "/%2e%2e/secret.js", "/..%2fsecret.js", "/link.js", "/notes.txt", "/missing.js"]) {
    const r = await get(address, path);
    check(r.status === 404 && !r.body.toString().includes("secret"), `${path} gave ${r.status} "${r.body}"`);
  }
  const post = await get(address, "/index.html", { method: "POST" });
  check(post.status === 405, `POST gave ${post.status}`);

  // Only 127.0.0.1: another address of this machine is refused.
  const other = Object.values(networkInterfaces()).flat().find((i) => i && i.family === "IPv4" && !i.internal);
  if (other) {
    const refused = await get(address, "/", { host: other.address }).then(() => false, () => true);
    check(refused, `the server answers on ${other.address} too`);
  }
  // The licence beside the page, as text.
  writeFileSync(join(site, "COPYING"), "GNU GENERAL PUBLIC LICENSE\n");
  const licence = await get(address, "/COPYING");
  check(licence.status === 200 && licence.headers["content-type"] === "text/plain; charset=utf-8" &&
        licence.body.toString() === "GNU GENERAL PUBLIC LICENSE\n", `COPYING gave ${licence.status} ${licence.headers["content-type"]}`);

  // Under a path prefix: the page there, its bare path sent on to it, and
  // nothing else.
  const under = await startServer(site, "/games/vindkampen/");
  try {
    check(under.address.endsWith("/games/vindkampen/"), `under a prefix the server prints ${under.address}`);
    const there = await get(under.address, "/games/vindkampen/");
    check(there.status === 200 && there.body.equals(Buffer.from(files["index.html"][0])), `the prefix gave ${there.status}`);
    const js = await get(under.address, "/games/vindkampen/page.js");
    check(js.status === 200 && js.headers["content-type"] === files["page.js"][1], `a file under the prefix gave ${js.status}`);
    const bare = await get(under.address, "/games/vindkampen");
    check(bare.status === 301 && bare.headers.location === "/games/vindkampen/",
          `the prefix without its slash gave ${bare.status} ${bare.headers.location}`);
    for (const path of ["/", "/index.html", "/games/", "/games/vindkampenx/index.html", "/games/vindkampen/../secret.js",
                        "/games/vindkampen/%2e%2e/secret.js"]) {
      const r = await get(under.address, path);
      check(r.status === 404, `under a prefix ${path} gave ${r.status}`);
    }
  } finally {
    await under.stop();
  }
} catch (e) {
  fail(e.stack || String(e));
} finally {
  server.kill();
  rmSync(work, { recursive: true, force: true });
}
if (failures > 0) {
  console.error(`server test: ${failures} failures`);
  process.exit(1);
}
console.log("server test passed");
