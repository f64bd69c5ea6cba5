// The page as an app: installable, playing with no network once visited, replaced by a new build, and
// saying so when its game cannot be had.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { chromium } from 'playwright-core';
import {
  browserPath, newProfile, openGame, pageDir, patient, requests, server, serve, source, stopServing, toMainScreen, until, usePage,
} from './page.mjs';

usePage();

const viewport = { width: 800, height: 600 };

// Once the worker has taken the page, it holds the whole set (it takes pages only after keeping
// every file); the names of the caches it keeps, and what the page's own copy says.
async function keptForOffline(page) {
  await until('the page taken by its worker', () => page.evaluate(() => navigator.serviceWorker.controller !== null), patient, page);
  return page.evaluate(async () => {
    const names = await caches.keys();
    const files = await Promise.all(names.map(async (name) => (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname)));
    return { names, files };
  });
}

test('the page can be installed from the browser\'s menu: its manifest names the game with icons that load at the sizes it gives, the favicon among them, and nothing the page asks for is missing', async () => {
  // Pages of a profile kept on disk, since the browser never offers to install from a private window.
  const profileDir = mkdtempSync(join(tmpdir(), 'wildblaze-profile-'));
  const profile = await chromium.launchPersistentContext(profileDir, { executablePath: browserPath(), viewport, args: ['--no-sandbox', '--disable-dev-shm-usage'] });
  try {
    const from = requests.length;
    const { page, log } = await openGame(viewport, '?mute', { context: profile });
    await keptForOffline(page);
    const cdp = await profile.newCDPSession(page);
    const { errors, data } = await cdp.send('Page.getAppManifest');
    assert.deepEqual(errors, []);
    const manifest = JSON.parse(data);
    assert.equal(manifest.name, 'Wildblaze');
    assert.ok(['fullscreen', 'standalone'].includes(manifest.display), manifest.display);
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    const stated = await page.evaluate(() => [...document.querySelectorAll('link[rel~="icon"]')].map((l) => ({ src: l.getAttribute('href'), sizes: l.sizes.value })));
    const icons = [...manifest.icons, ...stated];
    assert.deepEqual([...new Set(manifest.icons.map((i) => i.sizes))].sort(), ['128x128', '16x16', '24x24', '256x256', '32x32', '48x48', '64x64']);
    assert.ok(stated.some((i) => i.sizes === '16x16' || i.sizes === '32x32'), 'a favicon of the sizes a tab shows');
    const loaded = await page.evaluate((list) => Promise.all(list.map(async ({ src }) => {
      const response = await fetch(src);
      if (!response.ok) return `${response.status}`;
      const picture = await createImageBitmap(await response.blob());
      return `${picture.width}x${picture.height}`;
    })), icons);
    assert.deepEqual(loaded, icons.map((i) => i.sizes), icons.map((i) => i.src).join(' '));
    // The browser asks for the tab's icon by itself: a page that names none gets /favicon.ico.
    await until('the tab\'s icon fetched', () => requests.slice(from).some((r) => /^200 \/wildblaze-(16|32)\.png$/.test(r)), patient, page);
    assert.deepEqual(requests.slice(from).filter((r) => !r.startsWith('200 ')), []);
    assert.deepEqual(log.filter((line) => line.startsWith('page error')), []);
  } finally {
    await profile.close();
    rmSync(profileDir, { recursive: true, force: true });
  }
});

test('once visited, the page plays with the server gone: a fresh visit and a reload bring up the title, and a key the main screen', async () => {
  const profile = await newProfile();
  try {
    const first = await openGame(viewport, '?mute', { context: profile });
    const kept = await keptForOffline(first.page);
    assert.equal(kept.names.length, 1);
    assert.ok(['/', '/wildblaze.js', '/wildblaze.wasm', '/wildblaze.data', '/wildblaze.webmanifest'].every((f) => kept.files[0].includes(f)), kept.files[0].join(' '));
    await first.page.close();
    server.down = true;
    const from = requests.length;
    const { page, log } = await openGame(viewport, '?mute', { context: profile });
    await toMainScreen(page);
    await page.reload();
    await until('the title picture after a reload', () => page.evaluate(() => window.wildblazeTitleShownAt !== undefined), patient, page);
    await toMainScreen(page);
    assert.deepEqual(requests.slice(from), [], 'nothing reached the server');
    assert.deepEqual(log.filter((line) => line.startsWith('page error')), []);
  } finally {
    server.down = false;
    await profile.close();
  }
});

test('a new build replaces the kept one on the next visit: that visit plays the new page, the old files are dropped, and with the server gone the new page plays', async () => {
  const profile = await newProfile();
  try {
    const first = await openGame(viewport, '?mute', { context: profile });
    const before = await keptForOffline(first.page);
    await first.page.close();

    // The new build: a page that says so, an icon the page does not show (so only the worker
    // asks for it again, while the browser still holds the old one), and the worker with the
    // stamp of these files.
    const changed = {
      '/': readFileSync(join(pageDir, 'index.html'), 'utf8').replace('<head>', '<head>\n<meta name="build" content="new">'),
      '/wildblaze-128.png': Buffer.concat([readFileSync(join(pageDir, 'wildblaze-128.png')), Buffer.from('new')]),
    };
    const worker = readFileSync(join(pageDir, 'sw.js'), 'utf8');
    const stamp = /const stamp = '([0-9a-f]+)'/.exec(worker)[1];
    const newStamp = stamp.replace(/./g, (c) => (c === '0' ? '1' : '0'));
    serve('index.html', changed['/']);
    serve('wildblaze-128.png', changed['/wildblaze-128.png']);
    // Its worker knows each file by its digest, as the build writes it.
    const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
    let newWorker = worker.replace(stamp, newStamp);
    for (const [path, bytes] of Object.entries(changed)) {
      newWorker = newWorker.replace(sha256(readFileSync(join(pageDir, path === '/' ? 'index.html' : path.slice(1)))), sha256(bytes));
    }
    serve('sw.js', newWorker);
    const isNew = (page) => page.evaluate(() => document.querySelector('meta[name="build"]')?.content === 'new');

    const second = await openGame(viewport, '?mute', { context: profile });
    assert.ok(await isNew(second.page), 'the visit that brings the new build plays it');
    let names;
    await until('the old files replaced by the new', async () => {
      names = await second.page.evaluate(() => caches.keys());
      return names.length === 1 && names[0] !== before.names[0];
    }, patient, second.page).catch((error) => { error.message += ` (caches: ${names.join(', ')})`; throw error; });
    assert.equal(names[0], before.names[0].replace(stamp, newStamp));
    const keptNow = await second.page.evaluate(async ([name, paths]) => {
      const cache = await caches.open(name);
      return Promise.all(paths.map(async (path) => btoa(String.fromCharCode(...new Uint8Array(await (await cache.match(path)).arrayBuffer())))));
    }, [names[0], Object.keys(changed)]);
    const stale = Object.keys(changed).filter((path, i) => !Buffer.from(keptNow[i], 'base64').equals(Buffer.from(changed[path])));
    assert.deepEqual(stale, [], 'kept as the old build had them');
    await second.page.close();

    server.down = true;
    const { page, log } = await openGame(viewport, '?mute', { context: profile });
    assert.ok(await isNew(page), 'with the server gone, the new page');
    await toMainScreen(page);
    assert.deepEqual(log.filter((line) => line.startsWith('page error')), []);
  } finally {
    server.down = false;
    for (const name of ['index.html', 'wildblaze-128.png', 'sw.js']) stopServing(name);
    await profile.close();
  }
});

test('a server caught between two builds, whose files are not those of its worker\'s build, has nothing kept: the worker gives up, and the page plays on from the network', async () => {
  const worker = readFileSync(join(pageDir, 'sw.js'), 'utf8');
  const data = createHash('sha256').update(readFileSync(join(pageDir, 'wildblaze.data'))).digest('hex');
  serve('sw.js', worker.replace(data, data.replace(/./g, (c) => (c === '0' ? '1' : '0'))));
  const profile = await newProfile();
  try {
    // Where the page's worker ends: installed and running, or given up.
    await profile.addInitScript(() => {
      const register = navigator.serviceWorker?.register.bind(navigator.serviceWorker);
      if (!register) return;
      navigator.serviceWorker.register = (...args) => (window.wildblazeRegistered = register(...args));
    });
    const { page, log } = await openGame(viewport, '?mute', { context: profile });
    await toMainScreen(page);
    await until('the page\'s worker registered', () => page.evaluate(() => window.wildblazeRegistered !== undefined), patient, page);
    const ended = await page.evaluate(async () => {
      const registration = await window.wildblazeRegistered;
      const worker = registration.installing ?? registration.waiting ?? registration.active;
      if (!worker) return 'redundant';
      return new Promise((resolve) => {
        const look = () => { if (worker.state === 'activated' || worker.state === 'redundant') resolve(worker.state); };
        worker.addEventListener('statechange', look);
        look();
      });
    });
    assert.equal(ended, 'redundant', 'the worker gave up');
    assert.deepEqual(await page.evaluate(() => caches.keys()), [], 'nothing kept');
    assert.deepEqual(log.filter((line) => line.startsWith('page error')), []);
  } finally {
    stopServing('sw.js');
    await profile.close();
  }
});

test('a kept copy damaged in the browser is said plainly without the network, never as a script error, and fetched again with it', async () => {
  const cases = [
    { file: 'wildblaze.js', damage: 'cut short' },
    { file: 'wildblaze.wasm', damage: 'a byte changed' },
    { file: 'wildblaze.data', damage: 'a byte changed' },
    { file: 'index.html', path: '/', damage: 'cut short' },
  ];
  for (const { file, path = '/' + file, damage } of cases) {
    const what = `${file} ${damage}`;
    const profile = await newProfile();
    try {
      const first = await openGame(viewport, '?mute', { context: profile });
      const { names } = await keptForOffline(first.page);
      await first.page.evaluate(async ([name, path, damage]) => {
        const cache = await caches.open(name);
        const copy = await cache.match(path);
        const bytes = new Uint8Array(await copy.arrayBuffer());
        const damaged = damage === 'cut short' ? bytes.slice(0, bytes.length >> 1) : bytes.map((b, i) => (i === bytes.length >> 1 ? b ^ 0x20 : b));
        await cache.put(path, new Response(damaged, { headers: copy.headers }));
      }, [names[0], path, damage]);
      await first.page.close();

      server.down = true;
      const offline = await openGame(viewport, '?mute', { context: profile, waitForTitle: false });
      const said = await until(`${what}: the notice`, () => offline.page.evaluate(() => {
        const text = document.getElementById('message')?.textContent ?? '';
        return text.startsWith('THE KEPT COPY OF THE GAME IS DAMAGED') ? text : null;
      }).catch(() => null), patient, offline.page);
      assert.ok(said.includes(file), `${what}: the file named (${said})`);
      assert.doesNotMatch(said, /error|uncaught|undefined/i, what);
      await offline.page.close();

      server.down = false;
      const online = await openGame(viewport, '?mute', { context: profile });
      await toMainScreen(online.page);
      const served = createHash('sha256').update(readFileSync(join(pageDir, file))).digest('hex');
      await until(`${what}: the kept copy mended`, () => online.page.evaluate(async ([name, path, served]) => {
        const copy = await (await caches.open(name)).match(path);
        const hash = copy && new Uint8Array(await crypto.subtle.digest('SHA-256', await copy.arrayBuffer()));
        return hash && [...hash].map((b) => b.toString(16).padStart(2, '0')).join('') === served;
      }, [names[0], path, served]), patient, online.page);
      await online.page.close();

      server.down = true;
      const again = await openGame(viewport, '?mute', { context: profile });
      await toMainScreen(again.page);
      assert.deepEqual(again.log.filter((line) => line.startsWith('page error')), [], what);
    } finally {
      server.down = false;
      await profile.close();
    }
  }
});

test('a file of the game that cannot be had on a first visit is said in a notice, never a page loading for ever; TRY AGAIN loads the page again', async () => {
  for (const [file, answer] of [['wildblaze.js', 'none'], ['wildblaze.wasm', 404], ['wildblaze.data', 404], ['wildblaze.data', 'none']]) {
    const what = `${file} answered ${answer}`;
    const profile = await newProfile();
    try {
      const pattern = `**/${file}`;
      await profile.route(pattern, (route) => (answer === 'none' ? route.abort() : route.fulfill({ status: answer })));
      const { page } = await openGame(viewport, '?mute', { context: profile, waitForTitle: false });
      await until(`the notice (${what})`, () => page.evaluate(() => !document.getElementById('again').hidden &&
        document.getElementById('message').textContent.startsWith('THE GAME CANNOT BE LOADED')), patient, page);
      await profile.unroute(pattern);
      await page.click('#again');
      await until(`the title after TRY AGAIN (${what})`, () => page.evaluate(() => window.wildblazeTitleShownAt !== undefined), patient, page);
    } finally {
      await profile.close();
    }
  }
});

test('the worker\'s stamp is the same for the same page and changes with a byte of any of its files', () => {
  const work = mkdtempSync(join(tmpdir(), 'wildblaze-page-'));
  try {
    for (const folder of ['web', 'icons', 'page']) mkdirSync(join(work, folder));
    const icons = [16, 24, 32, 48, 64, 128, 256].map((n) => join('icons', `wildblaze-${n}.png`));
    for (const name of ['index.html', 'wildblaze.webmanifest', 'service_worker.js', 'page.cmake']) copyFileSync(join(source, 'web', name), join(work, 'web', name));
    for (const name of ['wildblaze.js', 'wildblaze.wasm', 'wildblaze.data']) copyFileSync(join(pageDir, name), join(work, 'page', name));
    for (const name of icons) copyFileSync(join(source, 'packaging', name), join(work, name));
    const build = () => {
      const run = spawnSync('cmake', [`-DSOURCE=${join(work, 'web')}`, `-DPAGE=${join(work, 'page')}`,
        `-DICONS=${icons.map((n) => join(work, n)).join(';')}`, '-P', join(work, 'web', 'page.cmake')], { encoding: 'utf8' });
      assert.equal(run.status, 0, run.stderr);
      return /const stamp = '([0-9a-f]+)'/.exec(readFileSync(join(work, 'page', 'sw.js'), 'utf8'))[1];
    };
    const first = build();
    assert.equal(build(), first, 'the same page, the same stamp');
    const seen = new Set([first]);
    for (const name of ['page/wildblaze.js', 'page/wildblaze.wasm', 'page/wildblaze.data', 'web/index.html', 'web/wildblaze.webmanifest',
      'web/service_worker.js', icons[0], icons[6]]) {
      const bytes = readFileSync(join(work, name));
      bytes[bytes.length >> 1] ^= 1;
      writeFileSync(join(work, name), bytes);
      const stamp = build();
      assert.ok(!seen.has(stamp), `a byte of ${name} changes the stamp`);
      seen.add(stamp);
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});
