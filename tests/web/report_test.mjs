// What the page hands the player as files: the screen (F12) and the report of each game.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { fillPicture, gameMouse, openGame, patient, readCanvas, toMainScreen, until, usePage } from './page.mjs';

usePage();

// The next download the page offers, read whole.
async function nextDownload(page, start) {
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: patient * 1000 }), start()]);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

test('F12 offers the screen as a PNG; after GO, EXIT offers the report of the game, with its figures, as an HTML file', async () => {
  const viewport = { width: 1024, height: 768 };
  const { page } = await openGame(viewport, '?mute');
  const mouse = gameMouse(page, fillPicture(viewport.width, viewport.height));
  await toMainScreen(page);

  const shot = await nextDownload(page, () => page.keyboard.press('F12'));
  assert.match(shot.name, /^wildblaze-.*\.png$/);
  assert.deepEqual([...shot.bytes.subarray(1, 4)].map((c) => String.fromCharCode(c)).join(''), 'PNG');
  // 640 x 480: the game's 640 x 350 at 4:3.
  assert.deepEqual([shot.bytes.readUInt32BE(16), shot.bytes.readUInt32BE(20)], [640, 480]);

  await mouse.click(40, 199);  // START
  await until('the fires panel', async () => (await readCanvas(page)).text(4, 312, 8, 8) === '# FIRES=', patient, page);
  await mouse.click(40, 315);  // # FIRES=1
  await mouse.to(80, 100);
  await until('one fire', async () => (await readCanvas(page)).text(4, 312, 9, 8) === '# FIRES=1', patient, page);
  await mouse.click(40, 291);  // RANDOM
  await mouse.to(80, 100);
  await until('GO offered', async () => (await readCanvas(page)).text(4, 276, 6, 4) === '    GO', patient, page);
  await mouse.click(40, 279);  // GO
  await until('the clock moving', async () => (await readCanvas(page)).text(502, 2, 17, 4) > 'DAY: 1 TIME 00:03', patient, page);

  const report = await nextDownload(page, () => page.keyboard.press('Control+KeyQ'));
  assert.match(report.name, /\.html$/);
  const html = report.bytes.toString('utf8');
  assert.match(html, /ended by EXIT, the fire still burning/);
  assert.match(html, /<tr><th>Acres burned<\/th><td>[1-9][0-9]*<\/td>/);
  assert.match(html, /data:image\/png;base64,/);
  // The page starts no processes: the report says why it has no runs without the player.
  assert.match(html, /No what-if runs/);
  await page.close();
});
