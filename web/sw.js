// The service worker: keeps a copy of the whole site, so that after one
// visit the game starts with the network gone. The network is asked first
// (the server answers 304 when nothing changed), so a new build is played
// as soon as it is there; the copy answers when the network does not, and
// when the server says the copy is still the file.
"use strict";

const copy = "vindkampen-site";
const site = ["./", "page.css", "words.js", "page.js", "gamepad.js", "vindkampen.js", "vindkampen.wasm",
              "manifest.webmanifest", "icon.svg", "replay.js", "replay.css",
              "board.js", "board.css"];

// The copy is made from what the browser has just loaded for the page, not
// by downloading the site again: the page has put the program's code into
// it already, and the rest comes from the browser's own cache where it is
// there ("force-cache": the bytes the page was given a moment ago, without
// asking the server again). The page itself is kept under both of its
// names.
self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const c = await caches.open(copy);
    await Promise.all(site.map(async (file) => {
      const url = new URL(file, self.location.href).href;
      if (await c.match(url)) return;
      const response = await fetch(url, { cache: "force-cache", credentials: "same-origin" });
      if (!response.ok) throw new Error(`${file}: ${response.status}`);
      if (file === "./") await c.put(new URL("index.html", url).href, response.clone());
      await c.put(url, response);
    }));
    await self.skipWaiting();
  })());
});
self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

// A file the copy has is asked for with its tag (If-None-Match): the
// server answers 304 when it is unchanged, and the copy is the answer, so a
// reload moves only the questions, whether or not the browser keeps an HTTP
// cache of its own (a private window's does not). Anything else goes to
// the network as the page asked for it.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const c = await caches.open(copy);
    const kept = await c.match(request, { ignoreSearch: true });
    const tag = kept?.headers.get("ETag");
    try {
      const response = tag
        ? await fetch(request.url, { headers: { "If-None-Match": tag }, cache: "no-store", credentials: "same-origin" })
        : await fetch(request);
      if (response.status === 304 && kept) return kept;
      if (response.ok && !response.redirected) {
        const fresh = response.clone();
        event.waitUntil(c.put(request, fresh));
      }
      return response;
    } catch (offline) {
      if (kept) return kept;
      throw offline;
    }
  })());
});
