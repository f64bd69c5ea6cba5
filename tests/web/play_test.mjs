// The page in a real browser: served on localhost, played with real input, read from the canvas.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  fitPicture, mainScreenShown, openGame, outputDir, pageFromScreen, readCanvas, readPageShot, statusNumber, until, usePage,
} from './page.mjs';

usePage();

test('the canvas fills the page at 4:3, whole multiples where the page allows, also as the page is resized; the browser pointer is hidden', async () => {
  const { page } = await openGame({ width: 640, height: 480 });
  for (const viewport of [{ width: 640, height: 480 }, { width: 1400, height: 1000 }, { width: 900, height: 500 }]) {
    await page.setViewportSize(viewport);
    const expected = fitPicture(viewport.width, viewport.height);
    await until(`the canvas placed in ${viewport.width} x ${viewport.height}`, async () => {
      const placed = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
      });
      return JSON.stringify(placed) === JSON.stringify(expected);
    }, 5).catch(async (error) => {
      error.message += ' ' + JSON.stringify(await page.evaluate(() => document.getElementById('screen').getBoundingClientRect()));
      throw error;
    });
  }
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('screen')).cursor), 'none');
  await page.close();
});

test('from the title through START, three fires placed at RANDOM and GO, the fire burns and the status bar counts; Ctrl-Q ends the game', async () => {
  const viewport = { width: 640, height: 480 };
  const picture = fitPicture(viewport.width, viewport.height);
  const { page, log } = await openGame(viewport);
  const click = async (x, y) => {
    const at = pageFromScreen(picture, x, y);
    await page.mouse.click(at.x, at.y);
  };
  const moveAway = () => page.mouse.move(pageFromScreen(picture, 80, 100).x, pageFromScreen(picture, 80, 100).y);

  let screen = await until('the main screen after a key', async () => {
    await page.keyboard.press('Space');
    const s = await readCanvas(page);
    return mainScreenShown(s) ? s : null;
  }, 30, page);
  assert.equal(screen.width, 640);
  assert.equal(screen.height, 350);
  await moveAway();
  await page.waitForTimeout(300);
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

  await click(40, 199);  // START
  await page.waitForTimeout(300);
  for (let i = 0; i < 3; ++i) {
    await click(40, 315);  // # FIRES=
    await page.waitForTimeout(300);
  }
  await moveAway();
  await page.waitForTimeout(200);
  assert.equal((await readCanvas(page)).text(4, 312, 9, 8), '# FIRES=3');
  await click(40, 291);  // RANDOM: three fires about 1.1 s apart, then GO
  await moveAway();
  await until('GO offered', async () => (await readCanvas(page)).text(4, 276, 6, 4) === '    GO', 15, page);
  await click(40, 279);  // GO

  let bar = '', clock = '', acres = -1;
  await until('the fire counted and the clock moving', async () => {
    screen = await readCanvas(page);
    bar = screen.text(2, 2, 62, 4);
    clock = screen.text(502, 2, 17, 4);
    acres = statusNumber(bar, 'ACRES ON FIRE:');
    return clock.startsWith('DAY: 1 TIME ') && clock !== 'DAY: 1 TIME 00:01' && acres > 0;
  }, 30, page).catch((error) => { error.message += ` (bar "${bar}", clock "${clock}")`; throw error; });
  assert.ok(statusNumber(bar, 'ACRES BURNED:') >= acres, bar);

  // The page shows the canvas sharp: every screen pixel's centre has its exact colour.
  const shotPath = join(outputDir, 'web_running.png');
  const canvasNow = await readCanvas(page);
  const shot = await readPageShot(page, shotPath);
  let differing = 0;
  for (let y = 16; y < 350; y += 7) {
    for (let x = 0; x < 640; x += 5) {
      const at = pageFromScreen(picture, x, y);
      if (shot.colour(at.x, at.y) !== canvasNow.colour(x, y)) ++differing;
    }
  }
  // The fire may have moved between the two reads: a few cells, not the picture.
  assert.ok(differing < 200, `${differing} sampled pixels differ between the page and the canvas`);
  console.log('screenshot of the running game: ' + shotPath);

  await page.keyboard.press('Control+KeyQ');
  await until('the game over notice', () => page.evaluate(() => document.body.dataset.exitCode === '0' &&
    !document.getElementById('notice').hidden && document.getElementById('message').textContent.startsWith('GAME OVER')), 10);
  assert.deepEqual(log.filter((line) => line.startsWith('page error')), []);

  await page.click('#again');
  await until('the title again after PLAY AGAIN', () => page.evaluate(() => window.wildblazeTitleShownAt !== undefined), 30);
  await page.close();
});

test('the page\'s machine has a sound card: the title music plays through Web Audio to its end', async () => {
  const { page, log } = await openGame({ width: 640, height: 480 }, '');
  const playing = () => page.evaluate(() => Module.wbPlaying === true);
  await until('the title music started', playing, 10);
  await until('the title music ended', async () => !(await playing()), 20);
  assert.deepEqual(log.filter((line) => line.startsWith('page error')), []);
  await page.close();
});

test('?palette= shows the game in a palette for colour vision, and F10 the next one; the game never sees F10', async () => {
  const { page, log } = await openGame({ width: 640, height: 480 }, '?palette=deutan&mute');
  // Grass as each palette shows it (docs/palettes.md).
  const grassPixels = (colour) => page.evaluate((wanted) => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let i = 0; i < data.length; i += 4) count += (data[i] << 16 | data[i + 1] << 8 | data[i + 2]) === wanted;
    return count;
  }, colour);
  await until('the map in the red-green palette', async () => {
    await page.keyboard.press('Escape');
    return (await grassPixels(0x087050)) > 50000;
  }, 30, page);
  assert.equal(await grassPixels(0x00AA00), 0, 'no grass in the game\'s own green');
  await page.keyboard.press('F10');
  await until('the map in the blue-yellow palette', async () => (await grassPixels(0x007000)) > 50000, 5, page);
  assert.match(await page.title(), /tritan/);
  assert.deepEqual(log.filter((line) => line.startsWith('page error')), []);
  await page.close();
});
