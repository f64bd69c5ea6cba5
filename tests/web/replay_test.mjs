// Replays on the page: a game played here is kept, plays again the same natively and here, fast.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  gameMouse, goOffered, newProfile, pagePicture, openGame, outputDir, pageFromScreen, patient, readCanvas, requests, serve, source, statusNumber, toMainScreen, until, usePage,
} from './page.mjs';

usePage();

const native = process.env.WILDBLAZE_NATIVE ?? join(source, 'build', 'wildblaze');
const viewport = { width: 640, height: 480 };
const picture = pagePicture(viewport.width, viewport.height);

// The digests the recording ended with: the last 16 bytes of its end record.
function recordedDigest(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const hex = (at) => view.getBigUint64(at, true).toString(16).padStart(16, '0');
  return `digest: screen ${hex(bytes.length - 16)} state ${hex(bytes.length - 8)}`;
}

// What the page says on its body, also while it is being replaced by a fresh one.
const said = (page, key) => page.evaluate((k) => document.body?.dataset[k], key).catch(() => undefined);

// The game's state digest takes each variable by its value, never the page's layout of the
// record, so the native game replays a page's game to the very state the page recorded.

let recorded = null;  // the replay of the game played in the first test

test('a game on the page is recorded and kept; it plays to the same digest in the native game and on the page at 16x', async (t) => {
  const { page, log } = await openGame(viewport);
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
  // Faster in a live game too; the key is the page's, not the game's.
  await page.keyboard.press('F7');
  await until('4x in the title', async () => (await page.title()) === 'WILDBLAZE 2.0 - 4x', patient);
  assert.equal(await page.textContent('#speed'), '4x');
  await until('the fire burning', async () => statusNumber((await readCanvas(page)).text(2, 2, 62, 4), 'ACRES ON FIRE:') > 0, patient, page);
  // F5, which would reload the page, is 1x.
  await page.keyboard.press('F5');
  await until('1x in the title', async () => (await page.title()) === 'WILDBLAZE 2.0', patient);
  assert.equal(await page.isHidden('#speed'), true);
  await page.keyboard.press('Control+KeyQ');
  await until('the game over notice', async () => (await said(page, 'exitCode')) === '0', patient);

  const kept = await page.evaluate(() => {
    const list = JSON.parse(localStorage.getItem('wildblaze.replays'));
    return { list, data: localStorage.getItem('wildblaze.replay.' + list[0].name) };
  });
  assert.equal(kept.list.length, 1);
  assert.equal(kept.list[0].finished, true);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.equal(download.suggestedFilename(), kept.list[0].name);
  const file = join(outputDir, 'page_game.wbreplay');
  await download.saveAs(file);
  recorded = new Uint8Array(Buffer.from(kept.data, 'base64'));
  assert.deepEqual(new Uint8Array(readFileSync(file)), recorded, 'the download is the game kept');
  assert.deepEqual(log.filter((line) => line.startsWith('page error')), []);
  await page.close();

  const digest = recordedDigest(recorded);
  const run = spawnSync(native, ['--replay', file, '--headless'], { cwd: join(source, 'data'), encoding: 'utf8' });
  const nativeDigest = /^digest: .*$/m.exec(run.stdout)?.[0] ?? `none (${run.error?.message ?? run.stderr.trim()})`;
  const screenOf = (line) => line.split(' state ')[0];
  assert.equal(screenOf(nativeDigest), screenOf(digest), 'the native game shows the same last screen');
  await t.test('the native game replays it to the same state', () => {
    assert.equal(nativeDigest, digest);
    assert.equal(run.status, 0, run.stderr);
  });

  serve('page_game.wbreplay', recorded);
  const replay = await openGame(viewport, '?replay=page_game.wbreplay');
  await replay.page.keyboard.press('F9');
  await until('16x in the title', async () => (await replay.page.title()) === 'WILDBLAZE 2.0 - replay - 16x', patient);
  assert.equal(await replay.page.textContent('#speed'), 'REPLAY 16x');
  // The player's own input does not reach a replayed game.
  await replay.page.mouse.click(pageFromScreen(picture, 200, 100).x, pageFromScreen(picture, 200, 100).y);
  await replay.page.keyboard.press('Escape');
  const pageDigest = await until('the replay ended', () => said(replay.page, 'replayDigest'), patient, replay.page);
  console.log(`recorded ${digest}\nnative   ${nativeDigest}\npage     ${pageDigest}`);
  assert.equal(pageDigest, digest);
  assert.equal(await said(replay.page, 'replayMatched'), 'yes');
  assert.ok(replay.log.includes(digest), 'the digest line on the console');
  assert.match(await replay.page.textContent('#message'), new RegExp(digest));
  await replay.page.close();
});

// The offset of the first data file's digest in a replay's header.
function firstFileDigestAt(bytes) {
  let at = 17 + 2;              // magic, format version
  at += 1 + bytes[at];          // game version
  at += 4 + 8 + 1;              // machine speed, time of day, sound card
  at += 1 + bytes[at] + 1 + 4 + 2;  // BLASTER, flags, seed, number of files
  return at + 1 + bytes[at] + 4;  // the file's name, size
}

test('a replay that cannot be played gets one line on the page and its console instead of a game', async () => {
  assert.ok(recorded, 'needs the game recorded by the test before');
  const otherData = recorded.slice();
  otherData[firstFileDigestAt(otherData)] ^= 1;
  const cases = [
    { how: 'url', name: 'cut_short.wbreplay', bytes: recorded.slice(0, 40), expect: /^replay cut_short\.wbreplay: is cut short$/ },
    { how: 'url', name: 'not_served.wbreplay', expect: /^replay not_served\.wbreplay: cannot be fetched \(404/ },
    { how: 'url', query: '?replay=javascript:alert(1)', expect: /^replay javascript:alert\(1\): is not a web address this page fetches$/ },
    { how: 'drop', name: 'other_data.wbreplay', bytes: otherData, expect: /^the replay was recorded with another [a-z0-9]+\.(dat|pcx|wav)$/ },
    { how: 'drop', name: 'notes.txt', bytes: new TextEncoder().encode('not a replay\n'), expect: /^replay notes\.txt: is not a Wildblaze replay$/ },
  ];
  for (const { how, name, bytes, query, expect } of cases) {
    const what = `${how} ${name ?? query}`;
    let opened;
    if (how === 'url') {
      if (bytes) serve(name, bytes);
      opened = await openGame(viewport, query ?? `?replay=${name}`, { waitForTitle: false });
    } else {
      opened = await openGame(viewport);
      await opened.page.evaluate(({ name, bytes }) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(bytes)], name));
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, { name, bytes: [...bytes] });
    }
    const { page, log } = opened;
    const line = await until(`${what}: the message`, () => said(page, 'replayProblem'), patient, page);
    assert.match(line, expect, what);
    assert.equal(await page.textContent('#message'), line, what);
    assert.equal(await page.evaluate(() => document.getElementById('screen').hidden), true, `${what}: no game shown`);
    assert.ok(log.includes('wildblaze: ' + line), `${what}: on the console`);
    assert.deepEqual(log.filter((l) => l.startsWith('page error')), [], what);
    await page.close();
  }
});

test('?replay with no address is no replay: the page plays a live game and never fetches itself as one', async () => {
  for (const query of ['?mute&replay=', '?replay', '?replay=%20&mute']) {
    // No worker, whose keeping of the page would ask for it too.
    const profile = await newProfile({ serviceWorkers: 'block' });
    const from = requests.length;
    const { page, log } = await openGame(viewport, query, { context: profile });
    await toMainScreen(page);
    assert.equal(await said(page, 'replayProblem'), undefined, query);
    assert.equal(await page.title(), 'WILDBLAZE 2.0', `${query}: a live game`);
    assert.deepEqual(requests.slice(from).filter((r) => r.endsWith(' /')), ['200 /'], `${query}: the page asked for once, by its visit`);
    assert.deepEqual(log.filter((l) => l.startsWith('page error')), [], query);
    await profile.close();
  }
});
