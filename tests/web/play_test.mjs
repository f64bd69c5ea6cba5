// The page in a real browser: served on localhost, played with real input, read from the canvas.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, extname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
const source = join(here, '..', '..');
const pageDir = process.env.WILDBLAZE_WEB_DIR ?? join(source, 'build-web');
const outputDir = process.env.WILDBLAZE_WEB_OUTPUT ?? join(pageDir, 'test-output');

// The screen text's font, read from the game's own table: 95 glyphs of 8 rows, from space.
const glyphs = (() => {
  const rows = [...readFileSync(join(source, 'src/platform/font8x8.cpp'), 'utf8')
    .matchAll(/Row\("([.#]{8})"\)/g)].map((m) => parseInt(m[1].replace(/#/g, '1').replace(/\./g, '0'), 2));
  const table = new Map();
  for (let c = 0; c * 8 + 8 <= rows.length; ++c) table.set(rows.slice(c * 8, c * 8 + 8).join(','), String.fromCharCode(32 + c));
  return table;
})();

// The 16 colours of the graphics screen after a mode set, as the game composes them.
const standardColours = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];

// Where the picture of a mode lands in a page of width x height: the host's FitPicture.
function fitPicture(width, height) {
  const scale = Math.min(Math.floor(width / 640), Math.floor(height / 480));
  let w, h;
  if (scale >= 1) { w = 640 * scale; h = 480 * scale; } else { w = Math.min(width, Math.floor(height * 4 / 3)); h = Math.floor(w * 3 / 4); }
  return { x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 2), width: w, height: h };
}
const pageFromScreen = (picture, x, y) => ({
  x: picture.x + Math.floor((2 * x + 1) * picture.width / (2 * 640)),
  y: picture.y + Math.floor((2 * y + 1) * picture.height / (2 * 350)),
});

// The screen as colour indices (255 for a colour of none of the 16).
class Screen {
  constructor(rgb, width, height) { Object.assign(this, { rgb, width, height }); }
  colour(x, y) { return x < 0 || y < 0 || x >= this.width || y >= this.height ? -1 : this.rgb[y * this.width + x]; }
  at(x, y) { const i = standardColours.indexOf(this.colour(x, y)); return i < 0 ? 255 : i; }
  // The characters in count cells from (x, y) drawn in colour; '?' for no character of the font.
  text(x, y, count, colour) {
    let out = '';
    for (let cell = 0; cell < count; ++cell) {
      const rows = [];
      for (let r = 0; r < 8; ++r) {
        let bits = 0;
        for (let b = 0; b < 8; ++b) if (this.at(x + cell * 8 + b, y + r) === colour) bits |= 0x80 >> b;
        rows.push(bits);
      }
      out += glyphs.get(rows.join(',')) ?? '?';
    }
    return out;
  }
}

async function readCanvas(page) {
  const { width, height, data } = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const image = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    const rgb = [];
    for (let i = 0; i < image.data.length; i += 4) rgb.push(image.data[i] << 16 | image.data[i + 1] << 8 | image.data[i + 2]);
    return { width: canvas.width, height: canvas.height, data: rgb };
  });
  return new Screen(data, width, height);
}

// What the page shows on the display, decoded by the browser itself.
async function readPageShot(page, path) {
  const png = await page.screenshot({ path });
  const { width, height, data } = await page.evaluate(async (base64) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + base64;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height).data;
    const rgb = [];
    for (let i = 0; i < pixels.length; i += 4) rgb.push(pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]);
    return { width: image.width, height: image.height, data: rgb };
  }, png.toString('base64'));
  return new Screen(data, width, height);
}

// Polls probe until it answers; on giving up, leaves a picture of the page for the reader.
async function until(what, probe, seconds, page) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) {
      if (page) await page.screenshot({ path: join(outputDir, 'failed.png') });
      assert.fail(`${what}: not within ${seconds} s` + (page ? ` (page: ${join(outputDir, 'failed.png')})` : ''));
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
let server, browser, origin;

before(async () => {
  server = createServer((request, response) => {
    const name = new URL(request.url, 'http://localhost').pathname.replace(/^\/$/, '/index.html');
    if (!/^\/[a-z_.]+$/.test(name)) { response.writeHead(404).end(); return; }
    try {
      const body = readFileSync(join(pageDir, name));
      response.writeHead(200, { 'content-type': types[extname(name)] ?? 'application/octet-stream' }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  browser = await chromium.launch({ executablePath, args: ['--no-sandbox', '--disable-dev-shm-usage', '--autoplay-policy=no-user-gesture-required'] });
  mkdirSync(outputDir, { recursive: true });
});

after(async () => {
  await browser?.close();
  server?.close();
});

async function openGame(viewport, query = '') {
  const page = await browser.newPage({ viewport, deviceScaleFactor: 1 });
  const log = [];
  page.on('console', (message) => log.push(message.text()));
  page.on('pageerror', (error) => log.push('page error: ' + error.message));
  await page.goto(origin + '/' + query);
  await until('the title picture', () => page.evaluate(() => window.wildblazeTitleShownAt !== undefined), 30);
  return { page, log };
}

// The main screen shows its START button, red with black text, over the blue control area.
const mainScreenShown = (s) => s.at(16, 194) === 12 && s.at(16, 20) === 4 && s.at(2, 210) === 1;

function statusNumber(bar, label) {
  const at = bar.indexOf(label);
  const match = at < 0 ? null : /^\d+/.exec(bar.slice(at + label.length));
  return match ? Number(match[0]) : -1;
}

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

test('with a sound card announced, the title music plays through Web Audio to its end', async () => {
  const { page, log } = await openGame({ width: 640, height: 480 }, '?sound');
  const playing = () => page.evaluate(() => Module.wbPlaying === true);
  await until('the title music started', playing, 10);
  await until('the title music ended', async () => !(await playing()), 20);
  assert.deepEqual(log.filter((line) => line.startsWith('page error')), []);
  await page.close();
});
