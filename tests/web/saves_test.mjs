// Saves and continuing on the page: slots kept in the browser, a game continued after its tab closed.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  gameMouse, goOffered, newProfile, openGame, outputDir, pagePicture, patient, readCanvas, source, statusNumber, toMainScreen, until,
  usePage,
} from './page.mjs';

usePage();

const native = process.env.WILDBLAZE_NATIVE ?? join(source, 'build', 'wildblaze');
const viewport = { width: 640, height: 480 };
const picture = pagePicture(viewport.width, viewport.height);

// The page's own record of the game's digests where a save was written, and where a game went
// on from a loaded state or from another's replay.
const moment = (page, what) => page.evaluate((w) => (window.Module?.wbMoments ?? {})[w] ?? null, what).catch(() => null);
// What the layer has said, oldest first.
const said = (page) => page.evaluate(() => window.Module?.wbSaid ?? []).catch(() => []);
const saidSince = async (page, count) => (await said(page)).slice(count);
const bodySays = (page, key) => page.evaluate((k) => document.body?.dataset[k], key).catch(() => undefined);

// The games the page keeps, oldest first, each with its bytes.
const keptGames = (page) => page.evaluate(() => {
  const list = JSON.parse(localStorage.getItem('wildblaze.replays') ?? '[]');
  return list.map((e) => ({ ...e, data: localStorage.getItem('wildblaze.replay.' + e.name) }));
});
const bytesOf = (kept) => new Uint8Array(Buffer.from(kept.data, 'base64'));
// A replay's format, after its 17-byte magic.
const formatOf = (bytes) => bytes[17] | bytes[18] << 8;
// The digests its recording ended with: the last 16 bytes of its end record.
function recordedDigest(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const hex = (at) => view.getBigUint64(at, true).toString(16).padStart(16, '0');
  return `digest: screen ${hex(bytes.length - 16)} state ${hex(bytes.length - 8)}`;
}
// Plays a replay in the native game, windowless: its digest line and exit code.
function playNatively(bytes, name) {
  const file = join(outputDir, name);
  writeFileSync(file, bytes);
  const run = spawnSync(native, ['--replay', file, '--headless'], { cwd: join(source, 'data'), encoding: 'utf8' });
  return { digest: /^digest: .*$/m.exec(run.stdout)?.[0] ?? `none (${run.error?.message ?? run.stderr.trim()})`, status: run.status, stderr: run.stderr };
}

// F4 loads the first slot: the moment the loaded game stands at, or the line that refused it.
async function quickLoad(page) {
  const count = (await said(page)).length;
  await page.keyboard.press('F4');
  return until('the save loaded', async () => (await moment(page, 'recording from')) ??
    (await saidSince(page, count)).find((l) => /^not loaded/.test(l)) ?? null, patient, page);
}

// The replay as if recorded with another first data file: its digest in the header changed.
function otherDataOf(bytes) {
  let at = 17 + 2;              // magic, format version
  at += 1 + bytes[at];          // game version
  at += 4 + 8 + 1;              // machine speed, time of day, sound card
  at += 1 + bytes[at] + 1 + 4 + 2;  // BLASTER, flags, seed, number of files
  at += 1 + bytes[at] + 4;      // the file's name, size
  const other = bytes.slice();
  other[at] ^= 1;
  return other;
}

// From the title to one fire burning at 4x.
async function fireBurning(page) {
  const mouse = gameMouse(page, picture);
  await toMainScreen(page, 'Space');
  await mouse.press('Start');
  await mouse.to(80, 100);
  await until('the fires panel', async () => (await readCanvas(page)).text(4, 312, 8, 8) === '# FIRES=', patient, page);
  await mouse.press('FireCount');
  await mouse.to(80, 100);
  await until('one fire', async () => (await readCanvas(page)).text(4, 312, 9, 8) === '# FIRES=1', patient, page);
  await mouse.press('RandomStart');
  await goOffered(page);
  await mouse.press('Go');
  await page.keyboard.press('F7');
  await until('the fire burning', async () => statusNumber((await readCanvas(page)).text(2, 2, 62, 4), 'ACRES ON FIRE:') > 0, patient, page);
  return mouse;
}

const machineSeconds = (page) => page.evaluate(() => Module._WbMachineSeconds());
async function machineTimePasses(page, seconds) {
  const from = await machineSeconds(page);
  await until(`${seconds} s of the machine's time`, async () => (await machineSeconds(page)) >= from + seconds, patient, page);
}

// The game ended with Ctrl-Q, and the newest kept game, finished.
async function endAndTakeKept(page, log) {
  await page.keyboard.press('Control+KeyQ');
  await until('the game over notice', async () => (await bodySays(page, 'exitCode')) === '0', patient, page)
    .catch(async (error) => {
      console.log(`the layer said: ${(await said(page)).join(' | ')}\nthe console: ${log.slice(-12).join(' | ')}`);
      throw error;
    });
  const kept = await keptGames(page);
  const last = kept[kept.length - 1];
  assert.equal(last.finished, true, 'the game kept as finished');
  return bytesOf(last);
}

test('a game saved in a slot is kept by the browser: the page loaded again loads it at the very moment saved, and the loaded game\'s replay, which starts from the save, plays natively to its end', async () => {
  const profile = await newProfile();
  const { page, log } = await openGame(viewport, '', { context: profile });
  await fireBurning(page);
  await machineTimePasses(page, 5);
  const before = (await said(page)).length;
  await page.keyboard.press('F2');
  const saved = await until('the save written', () => moment(page, 'saved'), patient, page);
  const line = await until('the save said', async () => (await saidSince(page, before)).find((l) => /slot 1/.test(l)), patient, page);
  assert.doesNotMatch(line, /not saved/);
  // The slot is the browser's: a page loaded again has it, though the game there is new.
  await page.reload();
  await until('the title picture again', () => page.evaluate(() => window.wildblazeTitleShownAt !== undefined), patient);
  assert.equal(await moment(page, 'saved'), null, 'a fresh page');
  await toMainScreen(page);
  assert.equal(await quickLoad(page), saved, 'the game stands where it was saved');
  assert.ok(statusNumber((await readCanvas(page)).text(2, 2, 62, 4), 'ACRES ON FIRE:') >= 0);
  await machineTimePasses(page, 5);
  const replay = await endAndTakeKept(page, log);
  assert.equal(formatOf(replay), 5, 'the loaded game\'s replay starts from a state');
  // The game the save was loaded over is kept as it was left, a game of its own.
  const kept = await keptGames(page);
  const left = kept[kept.length - 2];
  assert.ok(left && left.finished && left.name !== kept[kept.length - 1].name, 'the game left at the load kept under its own name');
  assert.equal(formatOf(bytesOf(left)), 4, 'a game from power-on');
  const run = playNatively(replay, 'page_loaded_game.wbreplay');
  assert.equal(run.digest, recordedDigest(replay), 'the native game plays it to where the page ended it');
  assert.equal(run.status, 0, run.stderr);
  assert.deepEqual(log.filter((l) => l.startsWith('page error')), []);
  await profile.close();
});

// A storage that is full, as IndexedDB says it at the write that passes its quota.
const fullStorage = () => {
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (...args) {
    if (window.wildblazeStorageFull) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    return put.apply(this, args);
  };
};

// What the browser keeps in a slot, put there as another page (or another program) might.
const keepInSlot = (page, slot, value) => page.evaluate(async ([slot, value]) => {
  const db = await new Promise((resolve, reject) => {
    const asked = indexedDB.open('wildblaze', 1);
    asked.onupgradeneeded = () => asked.result.createObjectStore('saves');
    asked.onsuccess = () => resolve(asked.result);
    asked.onerror = () => reject(asked.error);
  });
  const kept = value.kind === 'text' ? value.text : value.kind === 'zeros' ? new Uint8Array(value.size)
    : Uint8Array.from(value.bytes);
  await new Promise((resolve, reject) => {
    const transaction = db.transaction('saves', 'readwrite');
    transaction.objectStore('saves').put(kept, slot);
    transaction.oncomplete = resolve;
    transaction.onabort = () => reject(transaction.error);
  });
  db.close();
}, [slot, value]);

test('a slot never used, or holding what is no save, loads nothing and says why; a save into a full storage is said once, in its cause, and the slot keeps the save it held; a browser that keeps nothing says so', async () => {
  const profile = await newProfile();
  const { page, log } = await openGame(viewport, '', { context: profile });
  await page.addInitScript(fullStorage);
  await page.reload();
  await until('the title picture', () => page.evaluate(() => window.wildblazeTitleShownAt !== undefined), patient);
  await fireBurning(page);
  let count = (await said(page)).length;
  await page.keyboard.press('F4');
  const empty = await until('the empty slot said', async () => (await saidSince(page, count)).find((l) => /slot 1/.test(l)), patient, page);
  assert.match(empty, /^not loaded: slot 1 is empty$/, 'said as a slot with nothing in it');
  const damaged = [
    { what: 'text', value: { kind: 'text', text: 'not a save' }, expect: /^not loaded: slot 1: / },
    { what: 'a few bytes', value: { kind: 'bytes', bytes: [...new TextEncoder().encode('WBSAVE nonsense')] }, expect: /^not loaded: slot 1: / },
    { what: 'more than any save', value: { kind: 'zeros', size: (8 << 20) + 1 }, expect: /^not loaded: slot 1: is larger than any save$/ },
  ];
  for (const { what, value, expect } of damaged) {
    await keepInSlot(page, 1, value);
    count = (await said(page)).length;
    assert.match(await quickLoad(page), expect, what);
  }
  assert.equal(await moment(page, 'recording from'), null, 'nothing loaded');

  await page.keyboard.press('F2');
  const first = await until('the first save', () => moment(page, 'saved'), patient, page);
  await machineTimePasses(page, 5);
  await page.evaluate(() => { window.wildblazeStorageFull = true; });
  count = (await said(page)).length;
  await page.keyboard.press('F2');
  const full = await until('the full storage said', async () => (await saidSince(page, count)).find((l) => /not saved/.test(l)), patient, page);
  assert.match(full, /storage for the page is full/);
  assert.equal(await moment(page, 'saved'), first, 'no save written');
  await machineTimePasses(page, 2);
  assert.equal((await saidSince(page, count)).filter((l) => /not saved/.test(l)).length, 1, 'said once');

  await page.evaluate(() => { window.wildblazeStorageFull = false; });
  await page.reload();
  await until('the title picture again', () => page.evaluate(() => window.wildblazeTitleShownAt !== undefined), patient);
  await toMainScreen(page);
  assert.equal(await quickLoad(page), first, 'the slot holds the first save, whole');
  assert.deepEqual(log.filter((l) => l.startsWith('page error')), []);
  await profile.close();

  // A browser that keeps nothing for the page (no IndexedDB, as some private windows): said.
  const refusing = await newProfile();
  const opened = await openGame(viewport, '', { context: refusing, waitForTitle: false });
  await opened.page.addInitScript(() => {
    window.wildblazeStorage = window.indexedDB;
    Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });
  });
  await opened.page.reload();
  await until('the title picture', () => opened.page.evaluate(() => window.wildblazeTitleShownAt !== undefined), patient);
  await fireBurning(opened.page);
  count = (await said(opened.page)).length;
  await opened.page.keyboard.press('F2');
  assert.match(await until('the refusal said', async () => (await saidSince(opened.page, count)).find((l) => /^not saved/.test(l)), patient, opened.page),
    /^not saved: this browser keeps nothing for the page \(.+\)$/);
  assert.match(await quickLoad(opened.page), /^not loaded: this browser keeps nothing for the page \(.+\)$/);
  // A storage that refused may keep the next save (another page let go of it, say).
  await opened.page.evaluate(() => Object.defineProperty(window, 'indexedDB', { value: window.wildblazeStorage, configurable: true }));
  await opened.page.keyboard.press('F2');
  await until('saved once the storage keeps', () => moment(opened.page, 'saved'), patient, opened.page);
  await refusing.close();
});

test('a game whose tab was closed mid-game is offered by CONTINUE at the next visit; continued, it plays on, and its replay holds the whole game and plays natively to the continued game\'s end', async () => {
  const profile = await newProfile();
  // A game left before GO is kept, but there is nothing in it to continue.
  const before = await openGame(viewport, '', { context: profile });
  await toMainScreen(before.page);
  await until('the game kept at the main screen', async () => (await keptGames(before.page)).length === 1, patient, before.page);
  // Nor in a game of other data files than the page's, however far it was played.
  const other = Buffer.from(otherDataOf(new Uint8Array(readFileSync(join(source, 'tests', 'replays', 'crews_and_tanker.wbreplay'))))).toString('base64');
  await before.page.evaluate((data) => {
    const list = JSON.parse(localStorage.getItem('wildblaze.replays'));
    list.push({ name: 'other.wbreplay', finished: true, keptAt: Date.now() });
    localStorage.setItem('wildblaze.replay.other.wbreplay', data);
    localStorage.setItem('wildblaze.replays', JSON.stringify(list));
  }, other);
  await before.page.close();
  const none = await openGame(viewport, '', { context: profile });
  const offer = await until('the offer looked at', () => bodySays(none.page, 'continueOffer').then((text) => (text === undefined ? null : { text })), patient, none.page);
  assert.equal(offer.text, '', 'no game to continue');
  assert.equal(await none.page.locator('#continue-button').isVisible(), false);
  await none.page.evaluate(() => {
    localStorage.setItem('wildblaze.replays', JSON.stringify(JSON.parse(localStorage.getItem('wildblaze.replays')).slice(0, 1)));
    localStorage.removeItem('wildblaze.replay.other.wbreplay');
  });
  await none.page.close();

  const first = await openGame(viewport, '', { context: profile });
  await fireBurning(first.page);
  // The page keeps its recording every few seconds: a tab closed loses at most the last of it.
  const keptAfterGo = async () => {
    const kept = (await keptGames(first.page)).slice(1);
    return kept.length === 1 && !kept[0].finished && bytesOf(kept[0]).length > 0 ? kept[0] : null;
  };
  const start = await until('the game kept after GO', keptAfterGo, patient, first.page);
  await until('the game kept again, later', async () => {
    const now = await keptAfterGo();
    return now && now.data !== start.data;
  }, patient, first.page);
  // Kept, as far as the offer goes, on a day gone by.
  await first.page.evaluate(() => {
    const list = JSON.parse(localStorage.getItem('wildblaze.replays'));
    list[1].keptAt = new Date(2026, 11, 24, 10, 30, 15).getTime();
    localStorage.setItem('wildblaze.replays', JSON.stringify(list));
  });
  await first.page.close();

  const { page, log } = await openGame(viewport, '', { context: profile });
  const [, left] = await keptGames(page);
  const button = page.locator('#continue-button');
  await until('CONTINUE offered', () => button.isVisible(), patient, page);
  assert.match(await button.getAttribute('title'), /^continue the game of 2026-12-24 10:30, \d+:\d\d simulated$/);
  // A game begun here, not yet played, is kept as it was left when the page goes to continue.
  await toMainScreen(page);
  assert.equal(await button.isVisible(), true, 'offered until a game is played here');
  await button.click();
  // The page loads again on the kept game, plays it to where it was cut and hands it over.
  const handedOver = await until('the game handed over', () => moment(page, 'recording from'), patient, page);
  assert.equal(await button.isVisible(), false, 'nothing more to continue');
  await machineTimePasses(page, 5);
  const continued = await endAndTakeKept(page, log);
  const kept = await keptGames(page);
  assert.equal(kept[1].data, left.data, 'the game continued is kept as it was left');
  assert.ok(kept.length === 4 && kept[2].finished && formatOf(bytesOf(kept[2])) === 4, 'the game begun before CONTINUE kept, finished');
  assert.equal(formatOf(continued), 5, 'a game taken over from another\'s replay');
  const run = playNatively(continued, 'page_continued_game.wbreplay');
  console.log(`handed over at ${handedOver}\nended       ${recordedDigest(continued)}\nnative      ${run.digest}`);
  assert.equal(run.digest, recordedDigest(continued), 'the native game plays the whole game to the continued game\'s end');
  assert.equal(run.status, 0, run.stderr);
  assert.deepEqual(log.filter((l) => l.startsWith('page error')), []);
  await profile.close();
});

// The offer to continue a game from a last visit, as the page keeps it across its reload.
const askToContinue = (page, name) => page.evaluate((n) => sessionStorage.setItem('wildblaze.continue', n), name);

test('a game the page is loaded to continue that it no longer keeps, or that cannot be played, is said in one line instead of a game, and PLAY gives a live game', async () => {
  const bytes = new Uint8Array(readFileSync(join(source, 'tests', 'replays', 'crews_and_tanker.wbreplay')));
  const otherData = otherDataOf(bytes);
  const cases = [
    { what: 'no longer kept', name: 'gone.wbreplay', expect: /^the game gone\.wbreplay is no longer kept in this browser$/ },
    { what: 'cut short', name: 'cut.wbreplay', bytes: bytes.slice(0, 40), expect: /^replay cut\.wbreplay: is cut short$/ },
    { what: 'other data files', name: 'other.wbreplay', bytes: otherData, expect: /^the replay was recorded with another [a-z0-9]+\.(dat|pcx|wav)$/ },
  ];
  for (const { what, name, bytes: kept, expect } of cases) {
    const profile = await newProfile();
    const { page, log } = await openGame(viewport, '', { context: profile });
    if (kept) await page.evaluate(([n, data]) => localStorage.setItem('wildblaze.replay.' + n, data), [name, Buffer.from(kept).toString('base64')]);
    await askToContinue(page, name);
    await page.reload();
    const line = await until(`${what}: the line said`, () => bodySays(page, 'replayProblem').then((l) => l ?? null), patient, page);
    assert.match(line, expect, what);
    assert.equal(await page.textContent('#message'), line, what);
    assert.equal(await page.evaluate(() => document.getElementById('screen').hidden), true, `${what}: no game shown`);
    assert.ok(log.includes('wildblaze: ' + line), `${what}: on the console`);
    assert.equal(await bodySays(page, 'exitCode'), undefined, `${what}: no game over`);
    if (kept) assert.equal(await page.evaluate((n) => localStorage.getItem('wildblaze.replay.' + n), name), Buffer.from(kept).toString('base64'), `${what}: the kept game as it was`);
    await page.click('#again');
    await until(`${what}: a live game`, async () => (await page.evaluate(() => window.wildblazeTitleShownAt !== undefined && document.title === 'WILDBLAZE 2.0').catch(() => false)), patient, page);
    assert.deepEqual(log.filter((l) => l.startsWith('page error')), [], what);
    await profile.close();
  }
});

test('CONTINUE on a page that cannot ask to be loaded again says why, and the game on the title plays on', async () => {
  const profile = await newProfile();
  const { page, log } = await openGame(viewport, '', { context: profile, waitForTitle: false });
  // A game played elsewhere and kept here, and a storage that refuses the page's own asking.
  await page.evaluate((data) => {
    localStorage.setItem('wildblaze.replay.kept.wbreplay', data);
    localStorage.setItem('wildblaze.replays', JSON.stringify([{ name: 'kept.wbreplay', finished: true, keptAt: Date.now() }]));
  }, Buffer.from(readFileSync(join(source, 'tests', 'replays', 'crews_and_tanker.wbreplay'))).toString('base64'));
  await page.addInitScript(() => {
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (key === 'wildblaze.continue') throw new DOMException('The operation is insecure.', 'SecurityError');
      return set.call(this, key, value);
    };
  });
  await page.reload();
  const button = page.locator('#continue-button');
  await until('CONTINUE offered', () => button.isVisible(), patient, page);
  const count = (await said(page)).length;
  await button.click();
  assert.match(await until('the refusal said', async () => (await saidSince(page, count)).find((l) => /^not continued/.test(l)), patient, page),
    /^not continued: this browser keeps nothing for the page \(The operation is insecure\.\)$/);
  await toMainScreen(page);
  assert.deepEqual(log.filter((l) => l.startsWith('page error')), []);
  await profile.close();
});
