// The page's service worker: keeps the game's files so that, once visited, the page plays with no network.
// The build writes the stamp (a hash of the page's files) and the list of files below; a page
// with other files has another stamp, so the browser installs this worker afresh for it.
const stamp = '@PAGE_STAMP@';
const files = [@PAGE_FILES@];

const scope = self.registration.scope;
// Two copies of the page on one site (say /wildblaze/ and /test/) keep caches of their own.
const prefix = `wildblaze ${scope} `;
const cacheName = prefix + stamp;
const page = new URL('./', scope).href;
const kept = new Set(files.map((file) => new URL(file, scope).href));

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    // Revalidated against the server: a file the browser holds from an older page is never
    // kept under this page's stamp. One file missing and nothing is kept: the old set stays.
    await cache.addAll([...kept].map((url) => new Request(url, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(prefix) && name !== cacheName) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// With the network, the files come from the server as they are (so a new page plays on the very
// visit that brings it); without it, or with the server failing, from the set kept here.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  const key = request.mode === 'navigate' && url.href === new URL('index.html', scope).href ? page : url.href;
  if (!kept.has(key)) return;
  event.respondWith((async () => {
    let failure;
    try {
      // Asked of the server even when the browser holds a copy, so that the page and its game
      // always come from one build.
      const response = await fetch(request, { cache: 'no-cache' });
      if (response.status < 500) return response;
      failure = response;
    } catch (error) {
      failure = error;
    }
    const cache = await caches.open(cacheName);
    const copy = await cache.match(key);
    if (copy) return copy;
    if (failure instanceof Response) return failure;
    throw failure;
  })());
});
