// SPDX-License-Identifier: GPL-3.0-or-later
// The page's service worker: it keeps the site's files so that the next start works without a
// network. Every request goes to the network first, so a new build is never mixed with an old
// one while the server is there, and falls back on the kept copy. The build writes VERSION, a
// digest of FILES: a new build keeps its files under a new name and the old copy goes.
"use strict";

const VERSION = "@VERSION@";
const CACHE = "vexaron-" + VERSION;
// The home-screen icon and the replay player's controls are kept when first fetched.
const FILES = ["./", "page.js", "page.css", "vexaron.js", "vexaron.wasm", "fonts/default8x16.psf",
  "fonts/cp850-8x8.psf", "manifest.webmanifest", "icons/vexaron-32.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("vexaron-") && n !== CACHE)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// One copy per file: the page itself whatever its address says (?headless), any other file
// without its query.
function keyOf(request) {
  if (request.mode === "navigate") return self.registration.scope;
  const url = new URL(request.url);
  url.search = "";
  return url.href;
}

async function fromNetwork(request) {
  const response = await fetch(request);
  if (response.status === 200 && response.type === "basic") {
    const copy = response.clone();
    caches.open(CACHE).then((cache) => cache.put(keyOf(request), copy)).catch(() => {});
  }
  return response;
}

async function kept(request) {
  const cache = await caches.open(CACHE);
  return (await cache.match(keyOf(request))) || Response.error();
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fromNetwork(request).catch(() => kept(request)));
});
