// The service worker: keeps a copy of the whole site, so that after one
// visit the game starts with the network gone. The network is asked first
// (the server answers 304 when nothing changed), so a new build is played
// as soon as it is there; the copy answers when the network does not.
"use strict";

const copy = "vindkampen-site";
const site = ["./", "index.html", "page.css", "page.js", "gamepad.js", "vindkampen.js", "vindkampen.wasm",
              "manifest.webmanifest", "icon.svg",
              "replay.js", "replay-words.js", "replay.css"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(copy).then((c) => c.addAll(site)).then(() => self.skipWaiting()));
});
self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    try {
      const response = await fetch(request);
      if (response.ok) {
        const kept = response.clone();
        event.waitUntil(caches.open(copy).then((c) => c.put(request, kept)));
      }
      return response;
    } catch (offline) {
      const kept = await caches.match(request, { ignoreSearch: true });
      if (kept) return kept;
      throw offline;
    }
  })());
});
