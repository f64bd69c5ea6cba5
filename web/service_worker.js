// The page's service worker: keeps the game's files so that, once visited, the page plays with no network.
// The build writes the stamp (a hash of the page's files), the list of files and each file's
// SHA-256 below; a page with other files has another stamp, so the browser installs this worker
// afresh for it.
const stamp = '@PAGE_STAMP@';
const files = [@PAGE_FILES@];
const digests = {@PAGE_DIGESTS@};

const scope = self.registration.scope;
// Two copies of the page on one site (say /wildblaze/ and /test/) keep caches of their own.
const prefix = `wildblaze ${scope} `;
const cacheName = prefix + stamp;
const page = new URL('./', scope).href;
const kept = new Set(files.map((file) => new URL(file, scope).href));
const digestOf = new Map(Object.entries(digests).map(([file, digest]) => [new URL(file, scope).href, digest]));
const nameOf = (url) => (url === page ? 'index.html' : url.slice(scope.length));

// Whether a response holds the file as this build made it: a kept copy can be damaged on the
// disk, or cut short, long after it was kept.
async function whole(url, response) {
  const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
  return [...hash].map((b) => b.toString(16).padStart(2, '0')).join('') === digestOf.get(url);
}

// The kept files that are not as the build made them (those missing are not said: a worker
// that is still keeping its set has none yet).
async function damagedFiles() {
  if (!(await caches.has(cacheName))) return [];
  const cache = await caches.open(cacheName);
  const damaged = [];
  for (const url of kept) {
    const copy = await cache.match(url);
    if (copy && !(await whole(url, copy))) damaged.push(nameOf(url));
  }
  return damaged;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    // Revalidated against the server: a file the browser holds from an older page is never
    // kept under this page's stamp. One file missing and nothing is kept: the old set stays.
    await cache.addAll([...kept].map((url) => new Request(url, { cache: 'no-cache' })));
    // A server caught between two builds gives files of both: such a set is not this page's.
    const damaged = await damagedFiles();
    if (damaged.length > 0) {
      await caches.delete(cacheName);
      throw new Error(`${damaged.join(', ')}: not the files of this page's build`);
    }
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

// A file the server gave whole takes the place of a kept copy that is damaged or missing: the
// next visit without the network plays again.
async function mend(url, response) {
  if (!(await caches.has(cacheName))) return;
  const cache = await caches.open(cacheName);
  const copy = await cache.match(url);
  if (copy && (await whole(url, copy))) return;
  if (await whole(url, response)) await cache.put(url, response);
}

// What stands for a damaged copy: for the page itself, a page that says so (the page's own
// notices are in the copy that is damaged); for its files, a failure the page asks about.
function damagedAnswer(url, navigate) {
  const text = 'THE KEPT COPY OF THE GAME IS DAMAGED';
  const why = `${nameOf(url)} is not as this browser kept it for playing offline. With the network, the page fetches it again.`;
  if (!navigate) return new Response(null, { status: 503, statusText: text });
  const body = `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>WILDBLAZE 2.0</title>
<meta name="viewport" content="width=device-width, initial-scale=1"></head>
<body style="margin:0;min-height:100vh;display:flex;flex-direction:column;align-items:center;justify-content:center;gap:24px;background:#000;color:#ffff55;font:bold 16px/24px monospace;text-align:center">
<p id="message" style="max-width:640px;padding:12px 20px;background:#0000aa">${text}<br><br>${why}</p>
<button onclick="location.reload()" style="font:inherit;color:#000;background:#ff5555;padding:6px 20px">TRY AGAIN</button>
</body></html>`;
  return new Response(body, { status: 503, statusText: text, headers: { 'content-type': 'text/html; charset=utf-8' } });
}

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
      if (response.status < 500) {
        if (response.ok) event.waitUntil(mend(key, response.clone()).catch(() => {}));
        return response;
      }
      failure = response;
    } catch (error) {
      failure = error;
    }
    const cache = await caches.open(cacheName);
    const copy = await cache.match(key);
    if (copy) return (await whole(key, copy)) ? copy : damagedAnswer(key, request.mode === 'navigate');
    if (failure instanceof Response) return failure;
    throw failure;
  })());
});

// The page asks, when its game cannot be had, whether the kept copy is to blame.
self.addEventListener('message', (event) => {
  const [port] = event.ports;
  if (event.data?.ask !== 'damaged files' || !port) return;
  event.waitUntil(damagedFiles().then((damaged) => port.postMessage({ damaged }), () => port.postMessage({ damaged: [] })));
});
