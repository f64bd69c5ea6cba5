// The page's picture: drawn box by box as the game changes it, and not at all while nothing does.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  gameCaughtUp, gameMouse, goOffered, openGame, pagePicture, patient, readCanvas, statusNumber, toMainScreen, until, usePage,
} from './page.mjs';

usePage();

// Pixels of the canvas on the page unlike the picture's pixel they are a whole multiple of.
const canvasUnlikePicture = (page) => page.evaluate(() => {
  const canvas = document.getElementById('screen');
  const frame = Module.wbFrame;
  const sx = canvas.width / frame.width, sy = canvas.height / frame.height;
  const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const picture = frame.getContext('2d').getImageData(0, 0, frame.width, frame.height).data;
  let count = 0;
  for (let y = 0; y < canvas.height; ++y) {
    for (let x = 0; x < canvas.width; ++x) {
      const from = 4 * (Math.floor(y / sy) * frame.width + Math.floor(x / sx)), to = 4 * (y * canvas.width + x);
      if (shown[to] !== picture[from] || shown[to + 1] !== picture[from + 1] || shown[to + 2] !== picture[from + 2]) ++count;
    }
  }
  return count;
});

const machineSeconds = (page) => page.evaluate(() => Module._WbMachineSeconds());

test('a burning map drawn box by box is the picture drawn whole: after minutes of fire at 16x, paused, the canvas holds the same pixels as when a new page size redraws all of it', async () => {
  const viewport = { width: 1024, height: 768 };
  const { page } = await openGame(viewport, '?mute&seed=4321');
  const mouse = gameMouse(page, pagePicture(viewport.width, viewport.height));
  await toMainScreen(page);
  await mouse.press('Start');
  await until('the fires panel', async () => (await readCanvas(page)).text(4, 312, 8, 8) === '# FIRES=', patient, page);
  for (const fires of ['# FIRES=1', '# FIRES=2']) {
    await mouse.press('FireCount');
    await mouse.to(300, 200);
    await until(fires, async () => (await readCanvas(page)).text(4, 312, 9, 8) === fires, patient, page);
  }
  await mouse.press('RandomStart');
  await goOffered(page);
  await mouse.press('Go');
  await until('the fire burning', async () => statusNumber((await readCanvas(page)).text(2, 2, 62, 4), 'ACRES ON FIRE:') > 0, patient, page);
  await page.keyboard.press('F9');
  await until('a fire grown over many frames', async () => statusNumber((await readCanvas(page)).text(2, 2, 62, 4), 'ACRES BURNED:') >= 40, patient, page);
  await mouse.press('Stop');
  // PAUSED in the status box, bottom right.
  const paused = (s) => { for (let y = 330; y < 346; ++y) for (let x = 540; x < 620; ++x) if (s.text(x, y, 6, 12) === 'PAUSED') return true; return false; };
  await until('the game paused', async () => paused(await readCanvas(page)), patient, page);
  await mouse.to(40, 300);
  await gameCaughtUp(page);
  const boxByBox = await readCanvas(page);
  assert.equal(await page.evaluate(() => document.getElementById('screen').height), 700, 'the canvas at twice the rows');
  assert.equal(await canvasUnlikePicture(page), 0, 'canvas pixels unlike the picture drawn box by box');

  await page.setViewportSize({ width: 800, height: 600 });
  await until('the canvas at the new size', () => page.evaluate(() => document.getElementById('screen').height === 350), patient, page);
  await gameCaughtUp(page);
  const whole = await readCanvas(page);
  let unlike = 0;
  for (let y = 0; y < 350; ++y) for (let x = 0; x < 640; ++x) if (boxByBox.colour(x, y) !== whole.colour(x, y)) ++unlike;
  assert.equal(unlike, 0, 'pixels drawn box by box unlike the picture drawn whole');
  await page.close();
});

test('a page left waiting draws nothing: the main screen with the pointer still presents no frame while two seconds of the machine pass', async () => {
  const viewport = { width: 1280, height: 960 };
  const { page } = await openGame(viewport, '?mute');
  const mouse = gameMouse(page, pagePicture(viewport.width, viewport.height));
  await toMainScreen(page);
  await mouse.to(300, 200);
  await gameCaughtUp(page);
  const before = await page.evaluate(() => ({ frames: Module.wbFrames, drawn: window.wildblazePresents }));
  const from = await machineSeconds(page);
  await until('two seconds of the machine', async () => (await machineSeconds(page)) >= from + 2, patient, page);
  assert.deepEqual(await page.evaluate(() => ({ frames: Module.wbFrames, drawn: window.wildblazePresents })), before);
  await page.close();
});
