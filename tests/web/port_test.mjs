// The port's own controls on the page: its layer over the picture, its menu, its kept settings, a phone's page, and the report offered.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { controlCentre } from './controls.mjs';
import {
  gameCaughtUp, gameMouse, gamePointer, goOffered, mainScreenShown, newProfile, openGame, pagePicture, patient, readCanvas, source, toMainScreen, until,
  usePage,
  chooseMenuLine,
} from './page.mjs';

usePage();

// Pictures for the lead, looked at by eye.
const shots = process.env.WILDBLAZE_SHOTS ?? join(source, '..', 'notes', 'shots');
const shot = async (page, name) => {
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, name) });
};

const machineSeconds = (page) => page.evaluate(() => Module._WbMachineSeconds());
const layerBox = (page) => page.evaluate(() => Module.wbLayerBox ?? null);

// The layer canvas as the page has it: its size, where it is, and how many of its pixels
// cover the picture.
const layerState = (page) => page.evaluate(() => {
  const canvas = document.getElementById('layer');
  const r = canvas.getBoundingClientRect();
  let covered = 0;
  if (canvas.width > 0 && canvas.height > 0) {
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    for (let i = 3; i < data.length; i += 4) covered += data[i] > 0;
  }
  return { backing: [canvas.width, canvas.height], shown: [r.x, r.y, r.width, r.height], covered,
           pointerEvents: getComputedStyle(canvas).pointerEvents };
});

// Pixels of the picture's canvas unlike the picture it is a whole multiple of: the layer is
// never drawn into it.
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

// The menu's chosen line, as the layer shows it: the band of rows lit across most of the
// panel; its centre in CSS pixels, or null when no band shows.
const chosenLine = (page) => page.evaluate(() => {
  const box = Module.wbLayerBox;
  if (!box) return null;
  const canvas = document.getElementById('layer');
  const data = canvas.getContext('2d').getImageData(box.x, box.y, box.width, box.height).data;
  const lit = (x, y) => { const i = 4 * (y * box.width + x); return data[i + 3] === 255 && data[i] + data[i + 1] + data[i + 2] > 600; };
  let from = -1;
  for (let y = 0; y <= box.height; ++y) {
    let count = 0;
    for (let x = 0; y < box.height && x < box.width; x += 4) count += lit(x, y);
    const litRow = y < box.height && count * 4 > box.width * 0.6;
    if (litRow && from < 0) from = y;
    if (!litRow && from >= 0) {
      if (y - from >= 8) {
        const s = window.devicePixelRatio || 1;
        return { x: (box.x + box.width / 2) / s, y: (box.y + (from + y) / 2) / s, rows: y - from };
      }
      from = -1;
    }
  }
  return null;
});

const menuOpen = (page) => page.evaluate(() => Module.wbMenuOpen === true);

test('a message shows on the layer over the picture, at the page\'s device pixels, and goes; the picture\'s canvas is never drawn into', async () => {
  for (const scale of [1, 2]) {
    const context = await newProfile({ viewport: { width: 1280, height: 960 }, deviceScaleFactor: scale });
    const { page } = await openGame({ width: 1280, height: 960 }, '?mute', { context });
    const what = `at ${scale} device pixels a CSS pixel`;
    await toMainScreen(page);
    await gameMouse(page, pagePicture(1280, 960)).to(300, 200);
    await gameCaughtUp(page);
    assert.equal(await layerBox(page), null, `${what}: nothing over the picture before a message`);
    await page.keyboard.press('F7');  // speed 4x, said on the layer
    await until(`${what}: the message on the layer`, () => layerBox(page), patient, page);
    const state = await layerState(page);
    assert.deepEqual(state.backing, [1280 * scale, 960 * scale], `${what}: the layer's canvas at device pixels`);
    assert.deepEqual(state.shown, [0, 0, 1280, 960], `${what}: over the whole page`);
    assert.equal(state.pointerEvents, 'none');
    assert.ok(state.covered > 100, `${what}: the message drawn (${state.covered} pixels)`);
    assert.equal(await canvasUnlikePicture(page), 0, `${what}: the picture's canvas holds only the picture`);
    if (scale === 1) await shot(page, 'page_desktop_message.png');
    await until(`${what}: the message gone`, async () => (await layerBox(page)) === null, patient, page);
    assert.equal((await layerState(page)).covered, 0);
    await context.close();
  }
});

test('F1 opens the menu over a held game: its keys and clicks reach nothing of the game, the machine\'s time stands still, and Esc gives the game back', async () => {
  const viewport = { width: 1280, height: 960 };
  const { page, log } = await openGame(viewport, '?mute');
  const mouse = gameMouse(page, pagePicture(viewport.width, viewport.height));
  await toMainScreen(page);
  const start = controlCentre('Start');
  await mouse.to(start.x, start.y);
  await gameCaughtUp(page);
  const before = await gamePointer(page);

  await page.keyboard.press('F1');
  await until('the menu open, its line chosen', async () => (await menuOpen(page)) && (await chosenLine(page)), patient, page);
  await until('the page\'s sound held', () => page.evaluate(() => Module.wbSoundHeld && Module.wbAudio.state === 'suspended'), patient, page);
  const heldAt = await machineSeconds(page);
  const first = await chosenLine(page);
  await shot(page, 'page_desktop_menu.png');
  // The arrows move the menu's line, never the game's pointer; Space and letters do nothing.
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await until('the chosen line two down', async () => ((await chosenLine(page))?.y ?? 0) > first.y, patient, page);
  await page.keyboard.press('Space');
  await page.keyboard.press('KeyA');
  // A click on the panel's title, where no line is, and the mouse moved on the way.
  const box = await layerBox(page);
  await page.mouse.move(box.x + box.width / 2, box.y + 6);
  await page.mouse.down();
  await page.mouse.up();
  await page.mouse.move(mouse.at.x, mouse.at.y);
  await until('every input taken', () => page.evaluate(() => Module.wbQueue.length === 0), patient, page);
  assert.ok(await menuOpen(page), 'a click on the panel keeps the menu open');
  assert.equal(await machineSeconds(page), heldAt, 'no machine time while the menu is open');
  const held = await gamePointer(page);
  assert.deepEqual([held.x, held.y], [before.x, before.y], 'the game\'s pointer where it was');

  await page.keyboard.press('Escape');
  await until('the menu closed and its panel gone', async () => !(await menuOpen(page)) && (await layerBox(page)) === null, patient, page);
  assert.equal(await page.evaluate(() => Module.wbSoundHeld), false, 'the sound goes on');
  // Enter on "continue" closes the menu: the key that holds the game's button is the menu's.
  await page.keyboard.press('F1');
  await until('the menu open again', async () => (await menuOpen(page)) && (await chosenLine(page)), patient, page);
  await page.keyboard.press('Enter');
  await until('the menu closed by Enter', async () => !(await menuOpen(page)) && (await layerBox(page)) === null, patient, page);
  await gameCaughtUp(page);
  assert.notEqual((await readCanvas(page)).text(4, 312, 8, 8), '# FIRES=', 'START not taken by what the menu had');
  // The game takes input again: the same click takes START now.
  await mouse.press('Start');
  await until('START taken after the menu', async () => (await readCanvas(page)).text(4, 312, 8, 8) === '# FIRES=', patient, page);
  assert.deepEqual(log.filter((line) => line.startsWith('page error')), []);
  await page.close();
});

test('the settings are kept in the browser: a palette chosen is the next visit\'s, ?palette= goes over it for one visit, damaged ones give the defaults with one line, and a storage that refuses is said once', async () => {
  const grassPixels = (page, colour) => page.evaluate((wanted) => {
    const canvas = Module.wbFrame;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let i = 0; i < data.length; i += 4) count += (data[i] << 16 | data[i + 1] << 8 | data[i + 2]) === wanted;
    return count;
  }, colour);
  const ega = 0x00AA00, deutan = 0x0A5B57, tritan = 0x007000;  // grass, as docs/palettes.md gives it
  // Keys until the map shows, in that palette's grass.
  const grassIn = (page, colour, what) => until(what, async () => {
    await page.keyboard.press('Escape');
    return (await grassPixels(page, colour)) > 50000;
  }, patient, page);
  const kept = (page) => page.evaluate(() => localStorage.getItem('wildblaze-settings'));
  const viewport = { width: 640, height: 480 };

  const profile = await newProfile();
  let { page } = await openGame(viewport, '?mute', { context: profile });
  await grassIn(page, ega, 'the game\'s own colours at first');
  await page.keyboard.press('F10');
  await until('the red-green palette kept', async () => /^palette = deutan$/m.test((await kept(page)) ?? ''), patient, page);
  await page.close();
  ({ page } = await openGame(viewport, '?mute', { context: profile }));
  await grassIn(page, deutan, 'the palette kept, on the next visit');
  await page.close();
  ({ page } = await openGame(viewport, '?mute&palette=tritan', { context: profile }));
  await grassIn(page, tritan, '?palette= over the kept one');
  assert.match(await kept(page), /^palette = deutan$/m, 'the visit\'s palette is not kept');
  await page.close();
  await profile.close();

  // Damaged: a volume out of its range. The defaults, one line, and the text kept aside when
  // the settings are next written.
  const damaged = await newProfile();
  ({ page } = await openGame(viewport, '?mute', { context: damaged }));
  await page.evaluate(() => localStorage.setItem('wildblaze-settings', '# wildblaze settings\npalette = tritan\nvolume = 140\n'));
  await page.close();
  let log;
  ({ page, log } = await openGame(viewport, '?mute', { context: damaged }));
  await grassIn(page, ega, 'the defaults for damaged settings');
  assert.equal(await page.evaluate(() => Module.wbVolume), 1, 'the default volume');
  const said = log.filter((line) => line.startsWith('wildblaze: settings'));
  assert.equal(said.length, 1, said.join('\n'));
  assert.match(said[0], /volume.*140.*the defaults are used/);
  await page.keyboard.press('F10');
  await until('the damaged settings kept aside', () => page.evaluate(() => localStorage.getItem('wildblaze-settings.damaged')?.includes('volume = 140')), patient, page);
  assert.match(await kept(page), /^volume = 100$/m);
  await damaged.close();

  // The volume kept is the page's sound's; muted, none.
  for (const [text, volume] of [['volume = 40', 0.4], ['volume = 40\nmute = on', 0]]) {
    const loud = await newProfile();
    ({ page } = await openGame(viewport, '?mute', { context: loud }));
    await page.evaluate((t) => localStorage.setItem('wildblaze-settings', '# wildblaze settings\n' + t + '\n'), text);
    await page.close();
    ({ page } = await openGame(viewport, '?mute', { context: loud }));
    assert.deepEqual(await page.evaluate(() => [Module.wbVolume, Math.round(Module.wbGain.gain.value * 100) / 100]), [volume, volume], text);
    await loud.close();
  }

  // A storage that refuses everything, as a private window may: said once, and the game plays.
  const refusing = await newProfile();
  await refusing.addInitScript(() => {
    const refuse = () => { throw new DOMException('The storage is turned off', 'SecurityError'); };
    Storage.prototype.getItem = refuse;
    Storage.prototype.setItem = refuse;
  });
  ({ page, log } = await openGame(viewport, '?mute', { context: refusing }));
  await grassIn(page, ega, 'a game with no storage');
  await page.keyboard.press('F10');
  await page.keyboard.press('F10');
  await grassIn(page, tritan, 'two palettes on, kept or not');
  // One line as the page starts (the defaults are used), one at the first change (it is not
  // kept), none at the second: each said once, in the browser's own words.
  const refusals = log.filter((line) => /settings/.test(line));
  assert.equal(refusals.length, 2, refusals.join('\n'));
  assert.match(refusals[0], /the defaults are used/);
  assert.match(refusals[1], /not kept/);
  assert.ok(refusals.every((line) => /storage is turned off/.test(line)), refusals.join('\n'));
  await refusing.close();
});

// A phone's browser, as playwright gives one: its screen's pixels, touch, and a mobile page.
const phone = (viewport) => newProfile({ viewport, deviceScaleFactor: 3, hasTouch: true, isMobile: true });

for (const [width, height, held] of [[390, 844, 'upright'], [844, 390, 'on its side']]) {
  test(`on a phone held ${held} (${width} x ${height}, 3 device pixels a CSS pixel) the picture fits the page, which does not scroll, a tap on a control's centre opens it, and the menu button and a tap on the menu work`, async () => {
    const viewport = { width, height };
    const context = await phone(viewport);
    const { page, log } = await openGame(viewport, '?mute', { context });
    const picture = pagePicture(width, height);
    const page_ = await page.evaluate(() => ({
      inner: [window.innerWidth, window.innerHeight], visual: [visualViewport.width, visualViewport.height],
      scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight], ratio: devicePixelRatio,
    }));
    assert.deepEqual(page_, { inner: [width, height], visual: [width, height], scroll: [width, height], ratio: 3 });
    const placed = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return [r.x, r.y, r.width, r.height];
    });
    // Upright it fills the width at the top; on its side it fills the height.
    const expected = width < height ? [0, 0, width, width * 3 / 4] : [(width - height * 4 / 3) / 2, 0, height * 4 / 3, height];
    placed.forEach((v, i) => assert.ok(Math.abs(v - expected[i]) <= 1 / 3, `the picture at ${placed}, not ${expected}`));

    const tapOn = async (name) => {
      const { x, y } = controlCentre(name);
      await page.touchscreen.tap(picture.x + (x + 0.5) * picture.width / 640, picture.y + (y + 0.5) * picture.height / 350);
    };
    await until('the main screen after a tap', async () => {
      await page.touchscreen.tap(width / 2, height / 3);
      return mainScreenShown(await readCanvas(page));
    }, patient, page);
    await tapOn('Start');
    await until('START taken by a tap on its centre', async () => (await readCanvas(page)).text(4, 312, 8, 8) === '# FIRES=', patient, page);

    // The menu button: outside the picture (below it upright, beside it on its side).
    const button = await page.evaluate(() => {
      const r = document.getElementById('menu-button').getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    });
    assert.ok(button.width > 20 && button.height > 20, `a button a finger can tap: ${JSON.stringify(button)}`);
    const outside = button.y >= picture.y + picture.height || button.x >= picture.x + picture.width;
    assert.ok(outside, `the menu button ${JSON.stringify(button)} outside the picture ${JSON.stringify(picture)}`);
    await page.touchscreen.tap(button.x + button.width / 2, button.y + button.height / 2);
    await until('the menu open at the button', async () => (await menuOpen(page)) && (await chosenLine(page)), patient, page);
    await shot(page, `page_phone_${width < height ? 'portrait' : 'landscape'}_menu.png`);
    // A tap on the chosen line, the first ("continue"), chooses it: the layer's pixels are the
    // page's device pixels.
    const line = await chosenLine(page);
    await page.touchscreen.tap(line.x, line.y);
    await until('the menu closed by a tap on "continue"', async () => !(await menuOpen(page)), patient, page);
    assert.equal(await readCanvas(page).then((s) => s.text(4, 312, 8, 8)), '# FIRES=', 'nothing of the menu\'s taps reached the game');
    assert.deepEqual(log.filter((line) => line.startsWith('page error')), []);
    await context.close();
  });
}

test('two fingers tapped open the menu, and neither clicks the game', async () => {
  const viewport = { width: 390, height: 844 };
  const context = await phone(viewport);
  const { page } = await openGame(viewport, '?mute', { context });
  const picture = pagePicture(viewport.width, viewport.height);
  await until('the main screen after a tap', async () => {
    await page.touchscreen.tap(195, 400);
    return mainScreenShown(await readCanvas(page));
  }, patient, page);
  const cdp = await context.newCDPSession(page);
  const { x, y } = controlCentre('Start');
  const at = { x: picture.x + (x + 0.5) * picture.width / 640, y: picture.y + (y + 0.5) * picture.height / 350 };
  const touch = (type, touchPoints) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  await touch('touchStart', [{ x: at.x, y: at.y, id: 1 }]);
  await touch('touchStart', [{ x: at.x, y: at.y, id: 1 }, { x: at.x + 80, y: at.y, id: 2 }]);
  await touch('touchEnd', [{ x: at.x, y: at.y, id: 1 }]);
  await touch('touchEnd', []);
  await until('the menu open', () => menuOpen(page), patient, page);
  await page.keyboard.press('Escape');
  await until('the menu closed', async () => !(await menuOpen(page)), patient, page);
  await gameCaughtUp(page);
  assert.notEqual((await readCanvas(page)).text(4, 312, 8, 8), '# FIRES=', 'START, under the first finger, not taken');
  await context.close();
});

test('right after GO the page has the pointer\'s range the game set, and a tap on CREW 3 at once opens its panel, as in the window', async () => {
  const viewport = { width: 1024, height: 768 };
  const { page } = await openGame(viewport, '?mute&seed=4321', { hasTouch: true });
  const picture = pagePicture(viewport.width, viewport.height);
  const tapOn = async (name) => {
    const { x, y } = controlCentre(name);
    await page.touchscreen.tap(picture.x + (x + 0.5) * picture.width / 640, picture.y + (y + 0.5) * picture.height / 350);
  };
  const label = async () => (await readCanvas(page)).text(4, 312, 9, 8);
  await until('the main screen after a tap', async () => {
    await page.touchscreen.tap(512, 300);
    return mainScreenShown(await readCanvas(page));
  }, patient, page);
  await tapOn('Start');
  await until('the fires panel', async () => (await label()).startsWith('# FIRES='), patient, page);
  await tapOn('FireCount');
  // The finger leaves the pointer over the count: RANDOM, offered once there is one, shows it.
  await until('RANDOM offered for one fire', async () => (await readCanvas(page)).text(4, 288, 8, 4) === '  RANDOM', patient, page);
  await tapOn('RandomStart');
  await goOffered(page);
  await tapOn('Go');
  // The game keeps the pointer to the control column once the fire runs. The finger left the
  // pointer on GO, inside that range, so only the range changed: the page says so all the same.
  const range = await until('the range after GO', async () => {
    const p = await gamePointer(page);
    return p.yMin === 10 && p.yMax === 330 ? p : null;
  }, patient, page);
  assert.deepEqual([range.xMin, range.xMax, range.yMin, range.yMax], [2, 84, 10, 330]);
  await tapOn('Crew3');
  await until('CREW 3\'s panel', async () => (await readCanvas(page)).text(2, 227, 4, 15) === 'ROAD', patient, page);
  await page.close();
});

test('a page left for another (blurred, or hidden) holds the game: no machine time passes until the player is back', async () => {
  const viewport = { width: 800, height: 600 };
  const { page } = await openGame(viewport, '?mute');
  await toMainScreen(page);
  const settled = () => until('every input taken', () => page.evaluate(() => Module.wbQueue.length === 0), patient, page);
  for (const away of ['blur', 'hidden']) {
    await page.evaluate((how) => {
      if (how === 'blur') {
        window.dispatchEvent(new Event('blur'));
      } else {
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      }
    }, away);
    await settled();
    const from = await machineSeconds(page);
    // A message said while away shows and goes on real time; the machine's stands still.
    await page.keyboard.press('F6');
    await until(`${away}: a message over the held game`, () => layerBox(page), patient, page);
    await until(`${away}: the message gone`, async () => (await layerBox(page)) === null, patient, page);
    assert.equal(await machineSeconds(page), from, `${away}: no machine time while away`);
    await page.evaluate((how) => {
      if (how === 'hidden') {
        Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      } else {
        window.dispatchEvent(new Event('focus'));
      }
    }, away);
    await until(`${away}: the machine going on once back`, async () => (await machineSeconds(page)) > from + 1, patient, page);
  }
  await page.close();
});

test('the picture as the player keeps it: sharp fills the page by whole multiples and the browser\'s filtering, whole multiples only leave bars, smooth is filtered all the way; the menu changes it at once', async () => {
  const viewport = { width: 1300, height: 1000 };
  const placed = (page) => page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const r = canvas.getBoundingClientRect();
    return { rect: [r.x, r.y, r.width, r.height], backing: [canvas.width, canvas.height] };
  });
  const fill = [0, 12, 1300, 975];
  const cases = [['sharp', fill, [1280, 700]], ['whole', [10, 20, 1280, 960], [1280, 700]], ['smooth', fill, [640, 350]]];
  for (const [mode, rect, backing] of cases) {
    const context = await newProfile();
    let { page } = await openGame(viewport, '?mute', { context });
    await page.evaluate((m) => localStorage.setItem('wildblaze-settings', `# wildblaze settings\npicture = ${m}\n`), mode);
    await page.close();
    ({ page } = await openGame(viewport, '?mute', { context }));
    await toMainScreen(page);
    assert.deepEqual(await placed(page), { rect, backing }, mode);
    await context.close();
  }
  // sharp -> whole from the menu: its picture line, one step on.
  const { page } = await openGame(viewport, '?mute');
  await toMainScreen(page);
  await page.keyboard.press('F1');
  await until('the menu open', async () => (await menuOpen(page)) && (await chosenLine(page)), patient, page);
  await chooseMenuLine(page, 'picture');
  await page.keyboard.press('ArrowRight');
  await until('whole multiples from the menu', async () => JSON.stringify((await placed(page)).rect) === JSON.stringify(cases[1][1]), patient, page);
  assert.match(await page.evaluate(() => localStorage.getItem('wildblaze-settings')), /^picture = whole$/m);
  await page.close();
});

test('the menu\'s last replays are the games the page keeps: one chosen plays as a replay', async () => {
  const context = await newProfile();
  let { page } = await openGame({ width: 800, height: 600 }, '?mute', { context });
  const bytes = readFileSync(join(source, 'tests', 'replays', 'wind.wbreplay')).toString('base64');
  await page.evaluate((data) => {
    localStorage.setItem('wildblaze.replays', JSON.stringify([{ name: 'wind.wbreplay', finished: true }]));
    localStorage.setItem('wildblaze.replay.wind.wbreplay', data);
  }, bytes);
  await page.close();
  ({ page } = await openGame({ width: 800, height: 600 }, '?mute', { context }));
  await toMainScreen(page);
  await page.keyboard.press('F1');
  await until('the menu open', async () => (await menuOpen(page)) && (await chosenLine(page)), patient, page);
  // Up from the first line is the last: the last replays; its first line the newest game.
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  await until('the replays page', async () => (await chosenLine(page)) !== null && (await page.evaluate(() => Module.wbMenuOpen)), patient, page);
  await page.keyboard.press('Enter');
  await until('the kept game playing as a replay', () => page.evaluate(() => document.title.includes('replay')).catch(() => false), patient, page);
  await context.close();
});

test('F11 takes the page full screen and back, and is kept: the next visit goes full screen, at the latest at the player\'s first key', async () => {
  const viewport = { width: 800, height: 600 };
  const fullscreen = (page) => page.evaluate(() => document.fullscreenElement !== null);
  const kept = (page) => page.evaluate(() => localStorage.getItem('wildblaze-settings') ?? '');
  const context = await newProfile();
  let { page } = await openGame(viewport, '?mute', { context });
  await toMainScreen(page);
  await page.keyboard.press('F11');
  await until('full screen', () => fullscreen(page), patient, page);
  await until('full screen kept', async () => /^full-screen = on$/m.test(await kept(page)), patient, page);
  await page.keyboard.press('F11');
  await until('back from full screen', async () => !(await fullscreen(page)), patient, page);
  assert.match(await kept(page), /^full-screen = off$/m);
  await page.keyboard.press('F11');
  await until('full screen kept again', async () => /^full-screen = on$/m.test(await kept(page)), patient, page);
  await page.close();
  // A browser that allows it without a key (this one, headless, does) goes at once.
  ({ page } = await openGame(viewport, '?mute', { context }));
  await page.keyboard.press('KeyA');
  await until('full screen at the first key', () => fullscreen(page), patient, page);
  await context.close();
});

test('the menu holds what the page plays: the title music stops where it is while the menu is open, and goes on after', async () => {
  const { page, log } = await openGame({ width: 800, height: 600 }, '');
  const audio = () => page.evaluate(() => ({ playing: Module.wbPlaying, state: Module.wbAudio?.state, held: Module.wbSoundHeld === true }));
  await until('the title music playing', async () => { const a = await audio(); return a.playing && a.state === 'running'; }, patient, page);
  await page.keyboard.press('F1');
  await until('the music held under the menu', async () => { const a = await audio(); return a.held && a.state === 'suspended'; }, patient, page);
  assert.equal((await audio()).playing, true, 'held, not ended');
  await page.keyboard.press('Escape');
  await until('the music going on', async () => { const a = await audio(); return !a.held && a.state === 'running'; }, patient, page);
  assert.deepEqual(log.filter((line) => line.startsWith('page error')), []);
  await page.close();
});

test('a button held as the menu opens and let go under it is let go in the game as the menu closes: the next click is the game\'s', async () => {
  const viewport = { width: 1024, height: 768 };
  const { page } = await openGame(viewport, '?mute');
  const mouse = gameMouse(page, pagePicture(viewport.width, viewport.height));
  await toMainScreen(page);
  const start = controlCentre('Start');
  await mouse.to(start.x, start.y);
  await page.mouse.down();
  await until('START taken, its button held', async () => (await readCanvas(page)).text(4, 312, 8, 8) === '# FIRES=', patient, page);
  await page.keyboard.press('F1');
  await until('the menu open', () => menuOpen(page), patient, page);
  await page.mouse.up();
  await page.keyboard.press('Escape');
  await until('the menu closed', async () => !(await menuOpen(page)), patient, page);
  await mouse.press('FireCount');
  await mouse.to(300, 200);
  await until('the click after the menu counted a fire', async () => (await readCanvas(page)).text(4, 312, 9, 8) === '# FIRES=1', patient, page);
  await page.close();
});
