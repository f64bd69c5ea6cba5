// The page in a real browser: served on localhost, played with real input, read from the canvas.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  gameCaughtUp, gameMouse, gamePointer, goOffered, pagePicture, mainScreenShown, openGame, outputDir, pageFromScreen, patient, readCanvas, readPageShot, statusNumber, toMainScreen, until,
  usePage,
} from './page.mjs';

usePage();

// Touches through the browser's own touch input, a finger at a time.
async function finger(page) {
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  return {
    down: (x, y) => touch('touchStart', [{ x, y }]),
    move: (x, y) => touch('touchMove', [{ x, y }]),
    up: () => touch('touchEnd', []),
    cancel: () => touch('touchCancel', []),
  };
}

// The centre of screen pixel x, y on the page, as a fractional page point.
const centreOf = (picture, x, y) => ({ x: picture.x + (x + 0.5) * picture.width / 640, y: picture.y + (y + 0.5) * picture.height / 350 });

test('the picture is as large as the page allows at 4:3, sharp, at any size and as the page is resized; a finger on a pixel\'s centre puts the pointer on that pixel', async () => {
  const { page } = await openGame({ width: 800, height: 600 }, '?mute', { hasTouch: true });
  const touch = await finger(page);
  const viewports = [[800, 600], [1024, 768], [1366, 768], [1920, 950], [2560, 1440], [3840, 2160],
    [390, 844], [768, 1024], [1080, 1920], [500, 300]];
  const pixels = [[0, 0], [639, 349], [1, 1], [638, 348], [320, 175], [123, 234], [639, 0], [0, 349]];
  for (const [width, height] of viewports) {
    const what = `${width} x ${height}`;
    await page.setViewportSize({ width, height });
    // The largest 4:3 box, centred, but at the top of a page held upright.
    const boxWidth = Math.min(width, height * 4 / 3), boxHeight = boxWidth * 3 / 4;
    const box = { x: (width - boxWidth) / 2, y: height > width ? 0 : (height - boxHeight) / 2, width: boxWidth, height: boxHeight };
    let shown;
    await until(`the canvas placed in ${what}`, async () => {
      shown = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const r = canvas.getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height, backing: [canvas.width, canvas.height], frame: [Module.wbFrame.width, Module.wbFrame.height] };
      });
      return ['x', 'y', 'width', 'height'].every((k) => Math.abs(shown[k] - box[k]) <= 1);
    }, patient).catch((error) => { error.message += ` ${JSON.stringify(shown)}, box ${JSON.stringify(box)}`; throw error; });
    // The canvas holds the picture at the whole multiples that come closest without passing
    // the box, each screen pixel a block of its exact colour.
    const [frameWidth, frameHeight] = shown.frame;
    const scale = [Math.max(1, Math.floor(shown.width / frameWidth)), Math.max(1, Math.floor(shown.height / frameHeight))];
    assert.deepEqual(shown.backing, [frameWidth * scale[0], frameHeight * scale[1]], `${what}: the canvas's own size`);
    const unlike = await page.evaluate(([sx, sy]) => {
      const canvas = document.getElementById('screen');
      const backing = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const frame = Module.wbFrame.getContext('2d').getImageData(0, 0, Module.wbFrame.width, Module.wbFrame.height).data;
      let count = 0;
      for (let y = 0; y < canvas.height; y += 3) {
        for (let x = 0; x < canvas.width; x += 3) {
          const from = 4 * (Math.floor(y / sy) * Module.wbFrame.width + Math.floor(x / sx)), to = 4 * (y * canvas.width + x);
          if (backing[to] !== frame[from] || backing[to + 1] !== frame[from + 1] || backing[to + 2] !== frame[from + 2]) ++count;
        }
      }
      return count;
    }, scale);
    assert.equal(unlike, 0, `${what}: canvas pixels unlike the picture's`);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('screen')).imageRendering), 'auto', `${what}: the browser smooths the rest of the way`);
    // Where the page has no room beside the picture its buttons sit in the picture's top
    // right corner, over the status line, where no control of the game is: a finger there,
    // or by them (the browser gives a finger near a button to the button), is the buttons'.
    const reach = 16;
    const buttons = await page.evaluate((reach) => [...document.querySelectorAll('#port button, #port a')].map((b) => {
      const r = b.getBoundingClientRect();
      return r.width === 0 ? null : { x1: r.left - reach, x2: r.right + reach, y1: r.top - reach, y2: r.bottom + reach };
    }).filter(Boolean), reach);
    const underButtons = (at) => buttons.some((b) => at.x >= b.x1 && at.x <= b.x2 && at.y >= b.y1 && at.y <= b.y2);
    for (const [x, y] of pixels) {
      const at = centreOf(shown, x, y);
      if (underButtons(at)) {
        assert.ok(y < 17, `${what}: the page's buttons over ${x}, ${y}, below the status line`);
        continue;
      }
      await touch.down(at.x, at.y);
      await touch.cancel();
      const p = await gamePointer(page);
      assert.deepEqual([p.x, p.y], [x, y], `${what}: a finger on the centre of ${x}, ${y} (range ${p.xMin}..${p.xMax}, ${p.yMin}..${p.yMax})`);
    }
  }
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('screen')).cursor), 'none');
  await page.close();
});

test('from the title through START, three fires placed at RANDOM and GO, the fire burns and the status bar counts; the pointer follows the mouse\'s motion past a panel\'s edge and back, and from where the game puts it; Ctrl-Q ends the game', async () => {
  const viewport = { width: 1920, height: 950 };
  const picture = pagePicture(viewport.width, viewport.height);
  const { page, log } = await openGame(viewport);
  const mouse = gameMouse(page, picture);
  const moveAway = () => mouse.to(80, 100);

  let screen = await toMainScreen(page);
  assert.equal(screen.width, 640);
  assert.equal(screen.height, 350);
  await moveAway();
  await gameCaughtUp(page);
  screen = await readCanvas(page);
  // The nine buttons of the control column, each on its row in its own text colour.
  const buttons = [[15, 11, 'CREW 1'], [37, 11, 'CREW 2'], [59, 11, 'CREW 3'], [81, 11, 'CREW 4'],
    [103, 4, 'AIR  1'], [125, 4, 'AIR  2'], [147, 0, 'WIND'], [169, 0, 'OPTION'], [190, 0, 'START']];
  for (const [y, colour, label] of buttons) {
    const found = [];
    for (let x = 12; x < 48; ++x) if (screen.text(x, y + 6, label.length, colour) === label) found.push(x);
    assert.equal(found.length, 1, `${label} on its row at y ${y + 6}`);
  }
  assert.equal(screen.text(21, 196, 5, 0), 'START');

  // The control column keeps the pointer at x 84 at most: pushed far past it, the pointer comes
  // back as soon as the mouse does, onto START (x 12 to 68).
  await mouse.to(40, 199);
  await mouse.moveBy(600, 0);
  assert.deepEqual(await gamePointer(page).then((p) => [p.x, p.y, p.xMax]), [84, 199, 84]);
  await mouse.moveBy(-Math.round(20 * picture.width / 640), 0);
  assert.deepEqual(await gamePointer(page).then((p) => [p.x, p.y]), [64, 199], 'back 20 pixels from the edge');
  await page.mouse.down();
  await page.mouse.up();
  await until('START taken: the fires panel', async () => (await readCanvas(page)).text(4, 312, 8, 8) === '# FIRES=', patient, page);
  for (const fires of ['# FIRES=1', '# FIRES=2', '# FIRES=3']) {
    await mouse.press('FireCount');
    await moveAway();
    await until(fires, async () => (await readCanvas(page)).text(4, 312, 9, 8) === fires, patient, page);
  }
  await mouse.press('RandomStart');  // three fires about 1.1 s apart, then GO
  await goOffered(page);
  await mouse.press('Go');

  let bar = '', clock = '', acres = -1;
  await until('the fire counted and the clock moving', async () => {
    screen = await readCanvas(page);
    bar = screen.text(2, 2, 62, 4);
    clock = screen.text(502, 2, 17, 4);
    acres = statusNumber(bar, 'ACRES ON FIRE:');
    return clock.startsWith('DAY: 1 TIME ') && clock !== 'DAY: 1 TIME 00:01' && acres > 0;
  }, patient, page).catch((error) => { error.message += ` (bar "${bar}", clock "${clock}")`; throw error; });
  assert.ok(statusNumber(bar, 'ACRES BURNED:') >= acres, bar);

  // The page shows the picture true: the centre of every screen pixel amid its own colour shows
  // that colour exactly.
  const shotPath = join(outputDir, 'web_running.png');
  const canvasNow = await readCanvas(page);
  const shot = await readPageShot(page, shotPath);
  let differing = 0, sampled = 0;
  for (let y = 17; y < 349; y += 7) {
    for (let x = 1; x < 639; x += 5) {
      const colour = canvasNow.colour(x, y);
      if (![-1, 0, 1].every((dy) => [-1, 0, 1].every((dx) => canvasNow.colour(x + dx, y + dy) === colour))) continue;
      ++sampled;
      const at = pageFromScreen(picture, x, y);
      if (shot.colour(at.x, at.y) !== colour) ++differing;
    }
  }
  // The fire may have moved between the two reads: a few cells, not the picture.
  assert.ok(sampled > 2000 && differing < 100, `${differing} of ${sampled} sampled pixels differ between the page and the canvas`);
  console.log('screenshot of the running game: ' + shotPath);

  // GO SECTOR puts the pointer on the crew; the mouse moves it on from there, wherever the
  // mouse itself is.
  await mouse.press('Crew1');
  await until('CREW 1\'s panel', async () => (await readCanvas(page)).text(2, 227, 4, 15) === 'ROAD', patient, page);
  await mouse.press('GoSector');
  const set = await until('the pointer on the crew, over the map', async () => {
    const p = await gamePointer(page);
    return p.xMin === 85 ? p : null;
  }, patient, page);
  await gameCaughtUp(page);
  assert.deepEqual(await gamePointer(page).then((p) => [p.x, p.y]), [set.x, set.y], 'the pointer stays where the game put it');
  await mouse.moveBy(Math.round(6 * picture.width / 640), Math.round(-4 * picture.height / 350));
  assert.deepEqual(await gamePointer(page).then((p) => [p.x, p.y]), [set.x + 6, set.y - 4], `a small move from the crew at ${set.x}, ${set.y}`);

  await page.keyboard.press('Control+KeyQ');
  await until('the game over notice', () => page.evaluate(() => document.body.dataset.exitCode === '0' &&
    !document.getElementById('notice').hidden && document.getElementById('message').textContent.startsWith('GAME OVER')), patient);
  assert.deepEqual(log.filter((line) => line.startsWith('page error')), []);
  assert.equal(await page.evaluate(() => document.pointerLockElement), null, 'the notice has the player\'s pointer back');

  await page.click('#again');
  await until('the title again after PLAY AGAIN', () => page.evaluate(() => window.wildblazeTitleShownAt !== undefined), patient);
  await page.close();
});

test('the arrow keys move the pointer a pixel a tap and Space holds the button: from above START, two taps down and Space take START', async () => {
  const viewport = { width: 1024, height: 768 };
  const { page } = await openGame(viewport, '?mute');
  const mouse = gameMouse(page, pagePicture(viewport.width, viewport.height));
  await toMainScreen(page);
  await mouse.to(40, 188);  // between OPTION (to 187) and START (from 190)
  for (const y of [189, 190]) {
    await page.keyboard.press('ArrowDown');
    assert.deepEqual(await gamePointer(page).then((p) => [p.x, p.y]), [40, y]);
  }
  await gameCaughtUp(page);
  assert.notEqual((await readCanvas(page)).text(4, 312, 8, 8), '# FIRES=', 'no press before Space');
  await page.keyboard.press('Space');
  await until('START taken: the fires panel', async () => (await readCanvas(page)).text(4, 312, 8, 8) === '# FIRES=', patient, page);
  await page.close();
});

test('on a phone, a tap passes the title, a finger dragged moves the pointer without a click, and a tap clicks where it lands', async () => {
  const viewport = { width: 390, height: 844 };
  const picture = pagePicture(viewport.width, viewport.height);
  const { page, log } = await openGame(viewport, '?mute', { hasTouch: true });
  const touch = await finger(page);
  // The title waits for a key, which a phone does not have: a tap gives it.
  await until('the main screen after a tap', async () => {
    await page.touchscreen.tap(viewport.width / 2, viewport.height / 2);
    return mainScreenShown(await readCanvas(page));
  }, patient, page);
  // From CREW 4 onto START, which a click would take.
  const path = [[40, 90], [40, 120], [45, 150], [40, 199]].map(([x, y]) => centreOf(picture, x, y));
  await touch.down(path[0].x, path[0].y);
  for (const at of path.slice(1)) await touch.move(at.x, at.y);
  await touch.up();
  const dragged = await gamePointer(page);
  assert.deepEqual([dragged.x, dragged.y], [40, 199], 'the pointer where the finger left off');
  await gameCaughtUp(page);
  assert.notEqual((await readCanvas(page)).text(4, 312, 8, 8), '# FIRES=', 'START not taken by the drag');
  const start = centreOf(picture, 40, 199);
  await page.touchscreen.tap(start.x, start.y);
  await until('START taken: the fires panel', async () => (await readCanvas(page)).text(4, 312, 8, 8) === '# FIRES=', patient, page);
  const shotPath = join(outputDir, 'web_phone.png');
  await page.screenshot({ path: shotPath });
  console.log('screenshot on a phone: ' + shotPath);
  assert.deepEqual(log.filter((line) => line.startsWith('page error')), []);
  await page.close();
});

test('the page\'s machine has a sound card: the title music plays through Web Audio to its end', async () => {
  const { page, log } = await openGame({ width: 640, height: 480 }, '');
  const playing = () => page.evaluate(() => Module.wbPlaying === true);
  await until('the title music started', playing, patient);
  await until('the title music ended', async () => !(await playing()), patient);
  assert.deepEqual(log.filter((line) => line.startsWith('page error')), []);
  await page.close();
});

test('the page rests its audio while nothing plays and wakes it for the next sound: after the title music, the welcome plays to its end', async () => {
  const { page, log } = await openGame({ width: 640, height: 480 }, '');
  const playing = () => page.evaluate(() => Module.wbPlaying === true);
  await until('the title music started', playing, patient);
  await until('the title music ended', async () => !(await playing()), patient);
  await until('the audio at rest', () => page.evaluate(() => Module.wbAudioIdle && Module.wbAudio.state === 'suspended'), patient);
  await toMainScreen(page);
  await until('the welcome playing', () => page.evaluate(() => Module.wbPlaying && Module.wbAudio.state === 'running'), patient, page);
  await until('the welcome ended', async () => !(await playing()), patient, page);
  assert.deepEqual(log.filter((line) => line.startsWith('page error')), []);
  await page.close();
});

test('?palette= shows the game in a palette for colour vision, and F10 the next one; the game never sees F10', async () => {
  const { page, log } = await openGame({ width: 640, height: 480 }, '?palette=deutan&mute');
  // Grass as each palette shows it (docs/palettes.md).
  const grassPixels = (colour) => page.evaluate((wanted) => {
    const canvas = Module.wbFrame;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let i = 0; i < data.length; i += 4) count += (data[i] << 16 | data[i + 1] << 8 | data[i + 2]) === wanted;
    return count;
  }, colour);
  await until('the map in the red-green palette', async () => {
    await page.keyboard.press('Escape');
    return (await grassPixels(0x0A5B57)) > 50000;
  }, patient, page);
  assert.equal(await grassPixels(0x00AA00), 0, 'no grass in the game\'s own green');
  await page.keyboard.press('F10');
  await until('the map in the blue-yellow palette', async () => (await grassPixels(0x007000)) > 50000, patient, page);
  assert.match(await page.title(), /tritan/);
  assert.deepEqual(log.filter((line) => line.startsWith('page error')), []);
  await page.close();
});
