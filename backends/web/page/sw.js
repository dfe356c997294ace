// Offline play: the first visit stores the whole game, later visits start from the store and look
// for a new build in the background. A new build has a new cache name (the build stamps it), so it
// is stored whole beside the old one and the old one is dropped only once the new one is complete.
"use strict";
const BUILD = "@BUILD_ID@";
const CACHE = "zolvane-" + BUILD;
const FILES = ["./", "index.html", "zolvane.js", "zolvane.wasm", "zolvane.data", "manifest.webmanifest", "icon.svg"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith("zolvane-") && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  // The game's own files come from this build's store, so one build's files are never mixed with
  // another's; anything else (the remote configuration) goes to the network first.
  event.respondWith(
    caches.open(CACHE).then((cache) =>
      cache.match(request, { ignoreSearch: true }).then((hit) => hit || fetch(request))));
});
