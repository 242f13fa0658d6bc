'use strict';
// Keeps the hosted page for use without a network after its first visit: exactly its files,
// in a cache named by the build, so a new build replaces them all at once and the old cache
// goes. Until every tab of the old build is closed, those tabs keep the old files.
const VERSION = '@VERSION@';
const FILES = ['@FILES@'];
const PREFIX = 'permatool ' + self.registration.scope + ' ';
const CACHE = PREFIX + VERSION;
const PAGE = new URL('index.html', self.registration.scope).href;

self.addEventListener('install', (e) => {
  // Past any HTTP cache: the files must be this build's.
  e.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((f) => new Request(f, {cache: 'reload'})))));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith(PREFIX) && k !== CACHE)
      .map((k) => caches.delete(k))))
    // The first visit is served from here too, not only the next one.
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (e) => {
  if (e.request.method !== 'GET') return;
  // The folder's own address is the page.
  const url = e.request.url.split('#')[0].split('?')[0];
  const key = url === self.registration.scope ? PAGE : url;
  e.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(key))
    .then((hit) => hit || fetch(e.request)));
});
