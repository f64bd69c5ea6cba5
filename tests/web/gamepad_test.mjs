// Gamepads on the page, with a scripted navigator.getGamepads: the stick and the d-pad move the
// game's pointer, A presses where it is, Start opens the menu and the game then sees nothing of
// the pad, and a whole game played with the pad alone replays natively to the digest it ended with.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { controlBox } from './controls.mjs';
import {
  gamePointer, mainScreenShown, newProfile, openGame, outputDir, patient, readCanvas, source, until, usePage,
} from './page.mjs';

usePage();

const native = process.env.WILDBLAZE_NATIVE ?? join(source, 'build', 'wildblaze');
const viewport = { width: 640, height: 480 };

// The standard mapping's buttons.
const A = 0, B = 1, RightShoulder = 5, Start = 9, Up = 12, Down = 13, Left = 14, Right = 15;

// One pad in place of the browser's, whose buttons and stick the test holds.
function fakePad() {
  const pad = {
    index: 0, id: 'test pad', connected: true, mapping: 'standard', timestamp: 0,
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
    axes: [0, 0, 0, 0],
  };
  window.wildblazePad = pad;
  navigator.getGamepads = () => [pad, null, null, null];
}

async function padGame() {
  const context = await newProfile();
  await context.addInitScript(fakePad);
  const { page, log } = await openGame(viewport, '', { context });
  return { page, log, context };
}

const hold = (page, button, down) => page.evaluate(([b, d]) => {
  Object.assign(window.wildblazePad.buttons[b], { pressed: d, touched: d, value: d ? 1 : 0 });
}, [button, down]);
const lean = (page, x, y) => page.evaluate(([ax, ay]) => { window.wildblazePad.axes.splice(0, 2, ax, ay); }, [x, y]);

// Until the game has read the pads n more times.
async function polls(page, n = 2) {
  const from = await page.evaluate(() => Module.wbGamepadReads ?? 0);
  await until('the pad read', () => page.evaluate((at) => (Module.wbGamepadReads ?? 0) >= at, from + n), patient, page);
}

// A press, let go as soon as a poll has seen it (a d-pad held longer than a moment glides),
// and its release. The game's last press ends the game, which reads the pad no more.
async function tap(page, button, last = false) {
  await hold(page, button, true);
  await polls(page, 1);
  await hold(page, button, false);
  if (!last) await polls(page);
}

// A until the title gives way to the main screen: the pad has no keys, and A's click is one.
async function passTheTitle(page) {
  await until('the main screen after A', async () => {
    await tap(page, A);
    return mainScreenShown(await readCanvas(page));
  }, patient, page);
}

// The pointer brought onto (x, y) (or as near as the game's range lets it) as a player would:
// the stick leaned toward it, less the nearer it is, the last pixels by taps of the d-pad.
async function padTo(page, x, y) {
  for (let step = 0; ; ++step) {
    const p = await gamePointer(page);
    const wanted = { x: Math.min(Math.max(x, p.xMin), p.xMax), y: Math.min(Math.max(y, p.yMin), p.yMax) };
    const dx = wanted.x - p.x, dy = wanted.y - p.y;
    if (dx === 0 && dy === 0) break;
    assert.ok(step < 3000, `the pointer brought to ${x}, ${y}: it is at ${p.x}, ${p.y}`);
    const distance = Math.hypot(dx, dy);
    if (distance > 6) {
      const push = Math.min(Math.max(distance / 100, 0.5), 1);
      await lean(page, push * dx / distance, push * dy / distance);
      await polls(page, 1);
      continue;
    }
    await lean(page, 0, 0);
    const across = dx > 0 ? Right : Left, down = dy > 0 ? Down : Up;
    if (dx !== 0) await hold(page, across, true);
    if (dy !== 0) await hold(page, down, true);
    await polls(page);
    await hold(page, across, false);
    await hold(page, down, false);
    await polls(page);
  }
  await lean(page, 0, 0);
  await polls(page);
}

// A control of the game by name: the pointer brought inside its box's reach, and A.
async function press(page, name, last = false) {
  const box = controlBox(name);
  const p = await gamePointer(page);
  const x1 = Math.max(box.x1, p.xMin), x2 = Math.min(box.x2, p.xMax);
  const y1 = Math.max(box.y1, p.yMin), y2 = Math.min(box.y2, p.yMax);
  await padTo(page, x1 <= x2 ? (x1 + x2) >> 1 : (box.x1 + box.x2) >> 1, y1 <= y2 ? (y1 + y2) >> 1 : (box.y1 + box.y2) >> 1);
  await tap(page, A, last);
}
async function clickAt(page, x, y) {
  await padTo(page, x, y);
  await tap(page, A);
}

const text = async (page, x, y, count, height) => (await readCanvas(page)).text(x, y, count, height);

test('the d-pad taps a pixel, the stick glides, and A presses where the pointer is', async () => {
  const { page, log, context } = await padGame();
  await passTheTitle(page);
  const start = await gamePointer(page);
  // The main screen keeps the pointer to the control column, where it starts at the right edge.
  await tap(page, Left);
  await tap(page, Down);
  await tap(page, Down);
  const tapped = await gamePointer(page);
  assert.deepEqual([tapped.x, tapped.y], [start.x - 1, start.y + 2], 'a pixel a tap');
  // The stick leaned left glides while held, and stops when let go.
  await lean(page, -1, 0);
  await until('the pointer gliding left', async () => (await gamePointer(page)).x < tapped.x - 30, patient, page);
  await lean(page, 0, 0);
  await polls(page);
  const stopped = await gamePointer(page);
  await polls(page, 10);
  assert.equal((await gamePointer(page)).x, stopped.x, 'it stops with the stick');
  assert.equal(stopped.y, tapped.y);
  // START by A: the fire start panel.
  await press(page, 'Start');
  await until('the fires panel', async () => (await text(page, 4, 312, 8, 8)) === '# FIRES=', patient, page);
  assert.deepEqual(log.filter((line) => line.startsWith('page error')), []);
  await context.close();
});

test('Start opens the menu; there the pad moves in it and the game sees nothing of it', async () => {
  const { page, context } = await padGame();
  await passTheTitle(page);
  const before = await gamePointer(page);
  await tap(page, Start);
  await until('the menu open', () => page.evaluate(() => Module.wbMenuOpen === true), patient, page);
  await lean(page, 1, 0);
  await polls(page, 10);
  await lean(page, 0, 0);
  await tap(page, Right);
  await tap(page, B);
  // B is the menu's Back, which closes it from its first page; Start closes it as well.
  if (await page.evaluate(() => Module.wbMenuOpen)) await tap(page, Start);
  await until('the menu closed', () => page.evaluate(() => Module.wbMenuOpen === false), patient, page);
  const after = await gamePointer(page);
  assert.deepEqual([after.x, after.y], [before.x, before.y], 'the game\'s pointer never moved');
  await tap(page, Start);
  await until('the menu open again', () => page.evaluate(() => Module.wbMenuOpen === true), patient, page);
  await tap(page, Start);
  await until('closed by Start', () => page.evaluate(() => Module.wbMenuOpen === false), patient, page);
  await tap(page, Left);
  assert.equal((await gamePointer(page)).x, before.x - 1, 'the pad is the game\'s once more');
  await context.close();
});

// The digests the recording ended with: the last 16 bytes of its end record.
function recordedDigest(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const hex = (at) => view.getBigUint64(at, true).toString(16).padStart(16, '0');
  return `digest: screen ${hex(bytes.length - 16)} state ${hex(bytes.length - 8)}`;
}

test('a whole game by pad alone on the page is recorded and replays natively to the same digest', async () => {
  const { page, log, context } = await padGame();
  await passTheTitle(page);
  // The pointer is drawn into the picture: it is taken off the text first.
  const shows = async (x, y, count, height, wanted) => {
    await padTo(page, 80, 100);
    await until(wanted, async () => (await text(page, x, y, count, height)) === wanted, patient, page);
  };
  await press(page, 'Start');
  await shows(4, 312, 8, 8, '# FIRES=');
  await press(page, 'FireCount');
  await shows(4, 312, 9, 8, '# FIRES=1');
  await press(page, 'ManualStart');
  await until('MANUAL: the pointer kept to the map', async () => (await gamePointer(page)).xMin === 85, patient, page);
  await clickAt(page, 300, 180);
  await until('GO offered', async () => (await gamePointer(page)).yMin === controlBox('Go').y1, patient, page);
  await press(page, 'Go');
  await until('the fire running: STOP on red', async () => (await readCanvas(page)).at(16, 194) === 4, patient, page);
  // Faster by the right shoulder, two steps: 4x.
  await tap(page, RightShoulder);
  await tap(page, RightShoulder);
  await until('4x in the title', async () => (await page.title()) === 'WILDBLAZE 2.0 - 4x', patient);
  await press(page, 'Crew1');
  await press(page, 'GoSector');
  await until('GO SECTOR: the pointer on the map', async () => (await gamePointer(page)).xMin >= 85, patient, page);
  // Grass beside crew 1 on its road, where it may go.
  await clickAt(page, 486, 160);
  await until('the pointer back in the column', async () => (await gamePointer(page)).xMax <= 84, patient, page);
  await press(page, 'Air1');
  await press(page, 'AirEnter');
  await until('ENTER: the pointer on the map', async () => (await gamePointer(page)).xMin >= 85, patient, page);
  await clickAt(page, 280, 170);
  await until('the drop\'s end asked for', async () => (await text(page, 2, 270, 3, 0)) === 'END', patient, page);
  await clickAt(page, 320, 190);
  await until('the tanker on its way', async () => (await gamePointer(page)).xMax <= 84, patient, page);
  await press(page, 'Stop');
  await press(page, 'Exit');
  await press(page, 'Yes', true);
  await until('the game over notice', () => page.evaluate(() => document.body?.dataset.exitCode === '0'), patient);
  const kept = await page.evaluate(() => {
    const list = JSON.parse(localStorage.getItem('wildblaze.replays'));
    return localStorage.getItem('wildblaze.replay.' + list[0].name);
  });
  assert.deepEqual(log.filter((line) => line.startsWith('page error')), []);
  await context.close();

  const recorded = new Uint8Array(Buffer.from(kept, 'base64'));
  const file = join(outputDir, 'gamepad_game.wbreplay');
  writeFileSync(file, recorded);
  const digest = recordedDigest(recorded);
  console.log(`the page's game by pad ended with ${digest}`);
  const run = spawnSync(native, ['--replay', file, '--headless'], { cwd: join(source, 'data'), encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  assert.equal(/^digest: .*$/m.exec(run.stdout)?.[0], digest);
});
