// What the page hands the player as files: the screen (F12), and the report of each game at a click.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { gameMouse, goOffered, openGame, pagePicture, patient, readCanvas, toMainScreen, until, usePage } from './page.mjs';

usePage();

// The next download the page offers, read whole.
async function nextDownload(page, start) {
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: patient * 1000 }), start()]);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

test('F12 offers the screen as a PNG; after GO, EXIT saves the report, which the page offers with a button and hands over only at its click, with its figures, as an HTML file', async () => {
  const viewport = { width: 1024, height: 768 };
  const { page } = await openGame(viewport, '?mute');
  const downloads = [];
  page.on('download', (download) => downloads.push(download.suggestedFilename()));
  const mouse = gameMouse(page, pagePicture(viewport.width, viewport.height));
  await toMainScreen(page);

  const shot = await nextDownload(page, () => page.keyboard.press('F12'));
  assert.match(shot.name, /^wildblaze-.*\.png$/);
  assert.deepEqual([...shot.bytes.subarray(1, 4)].map((c) => String.fromCharCode(c)).join(''), 'PNG');
  // 640 x 480: the game's 640 x 350 at 4:3.
  assert.deepEqual([shot.bytes.readUInt32BE(16), shot.bytes.readUInt32BE(20)], [640, 480]);

  await mouse.press('Start');
  await until('the fires panel', async () => (await readCanvas(page)).text(4, 312, 8, 8) === '# FIRES=', patient, page);
  await mouse.press('FireCount');
  await mouse.to(80, 100);
  await until('one fire', async () => (await readCanvas(page)).text(4, 312, 9, 8) === '# FIRES=1', patient, page);
  await mouse.press('RandomStart');
  await goOffered(page);
  await mouse.press('Go');
  await until('the clock moving', async () => (await readCanvas(page)).text(502, 2, 17, 4) > 'DAY: 1 TIME 00:03', patient, page);

  await page.keyboard.press('Control+KeyQ');
  await until('the report offered on the game over notice', () => page.evaluate(() => document.body.dataset.exitCode === '0' &&
    !document.getElementById('notice').hidden && document.getElementById('report').getClientRects().length > 0), patient, page);
  assert.equal(await page.textContent('#report-saved'), 'REPORT SAVED');
  assert.deepEqual(downloads.filter((name) => name.endsWith('.html')), [], 'no report handed over unasked');
  const report = await nextDownload(page, () => page.click('#report'));
  assert.match(report.name, /\.html$/);
  const html = report.bytes.toString('utf8');
  assert.match(html, /ended by EXIT, the fire still burning/);
  assert.match(html, /<tr><th>Acres burned<\/th><td>[1-9][0-9]*<\/td>/);
  assert.match(html, /data:image\/png;base64,/);
  // The page starts no processes: the report says why it has no runs without the player.
  assert.match(html, /No what-if runs/);
  await page.close();
});
