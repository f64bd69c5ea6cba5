// A replay watched on the page: its timeline on the layer takes clicks and taps, and the menu takes it over.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { chooseMenuLine, newProfile, openGame, outputDir, pagePicture, patient, serve, source, until, usePage } from './page.mjs';

usePage();

const native = process.env.WILDBLAZE_NATIVE ?? join(source, 'build', 'wildblaze');
const viewport = { width: 800, height: 600 };
const picture = pagePicture(viewport.width, viewport.height);

// The timeline as the layer shows it (null while none): the minute now, the last, the left text.
const timeline = (page) => page.evaluate(() => Module.wbTimelineShown ?? null);
const machineSeconds = (page) => page.evaluate(() => Module._WbMachineSeconds());

// The replay held at the minute a seek went to (the layer says "paused" there).
async function heldMinute(page, what) {
  return until(what, async () => {
    const now = await timeline(page);
    return now && now.left.startsWith('paused ') ? now.minute : null;
  }, patient, page);
}

test('a replay watched on the page goes to the minute clicked or tapped on its timeline and holds there; taken over from the menu, the player plays on, recorded as a game that plays natively to its end', async () => {
  serve('watched.wbreplay', readFileSync(join(source, 'tests', 'replays', 'crews_and_tanker.wbreplay')));
  // Two device pixels a CSS pixel: the layer is drawn, and clicked, at the display's own pixels.
  const scale = 2;
  const profile = await newProfile({ deviceScaleFactor: scale, hasTouch: true });
  const { page, log } = await openGame(viewport, '?replay=watched.wbreplay', { context: profile });
  const shown = await until('the timeline', async () => {
    const t = await timeline(page);
    return t && t.lastMinute > 60 ? t : null;
  }, patient, page);
  assert.equal(await page.evaluate(() => Module.wbTimeline), true, 'the page\'s presses go to the timeline');
  // The bar lies along the picture's foot, across it: the foot of what the layer covers.
  const box = await page.evaluate(() => Module.wbLayerBox);
  const layer = box && { y: box.y / scale, height: box.height / scale };
  assert.ok(layer && layer.y + layer.height <= picture.y + picture.height && layer.y + layer.height > picture.y + picture.height * 0.9,
    `the layer along the picture's foot: ${JSON.stringify(box)}`);
  const y = layer.y + layer.height - 3;
  const cdp = await page.context().newCDPSession(page);
  const tap = async (x) => {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  };
  const click = (x) => page.mouse.click(x, y);
  const minutes = [];
  for (const [how, share] of [[click, 0.5], [click, 0.8], [tap, 0.35]]) {
    const what = `${how === tap ? 'a tap' : 'a click'} at ${share} of the bar`;
    const before = await timeline(page);
    await how(Math.round(picture.x + share * picture.width));
    await until(`${what}: the replay gone to another minute`, async () => (await timeline(page))?.minute !== before.minute, patient, page);
    minutes.push(await heldMinute(page, `${what}: held there`));
  }
  console.log(`timeline of ${shown.lastMinute} minutes: held at ${minutes.join(', ')}`);
  assert.ok(minutes[0] > 0 && minutes[0] < shown.lastMinute, 'the middle of the bar is a minute within the recording');
  assert.ok(minutes[1] > minutes[0], 'further right, later');
  assert.ok(minutes[2] < minutes[0], 'back to the left, earlier');

  // The menu's line, found by its words and taken with the menu's keys.
  await page.click('#menu-button');
  await chooseMenuLine(page, 'take over');
  await page.keyboard.press('Enter');
  await until('the game handed over', () => page.evaluate(() => Module.wbMoments?.['recording from'] ?? null), patient, page);
  await until('a live game', async () => !(await page.evaluate(() => Module.wbReplaying)), patient, page);
  await until('no timeline', async () => !(await page.evaluate(() => Module.wbTimeline)), patient, page);
  assert.equal((await page.title()).includes('replay'), false, 'the title no longer says replay');
  const from = await machineSeconds(page);
  await until('the taken-over game plays', async () => (await machineSeconds(page)) >= from + 5, patient, page);
  await page.keyboard.press('Control+KeyQ');
  await until('the game over notice', () => page.evaluate(() => document.body.dataset.exitCode === '0'), patient, page);

  const kept = await page.evaluate(() => {
    const list = JSON.parse(localStorage.getItem('wildblaze.replays') ?? '[]');
    const last = list[list.length - 1];
    return last && { ...last, data: localStorage.getItem('wildblaze.replay.' + last.name) };
  });
  assert.equal(kept?.finished, true, 'the taken-over game kept, finished');
  const bytes = new Uint8Array(Buffer.from(kept.data, 'base64'));
  assert.equal(bytes[17] | bytes[18] << 8, 5, 'recorded as a game taken over');
  const file = join(outputDir, 'page_taken_over.wbreplay');
  writeFileSync(file, bytes);
  const run = spawnSync(native, ['--replay', file, '--headless'], { cwd: join(source, 'data'), encoding: 'utf8' });
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const hex = (at) => view.getBigUint64(at, true).toString(16).padStart(16, '0');
  const recorded = `digest: screen ${hex(bytes.length - 16)} state ${hex(bytes.length - 8)}`;
  assert.equal(/^digest: .*$/m.exec(run.stdout)?.[0] ?? run.stderr.trim(), recorded, 'the native game plays it to where the page ended it');
  assert.equal(run.status, 0, run.stderr);
  assert.deepEqual(log.filter((l) => l.startsWith('page error')), []);
  await profile.close();
});
