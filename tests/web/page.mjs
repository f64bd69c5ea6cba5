// What the page's browser tests share: the page served on localhost, a browser, the canvas read back.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, extname, join } from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { controlBox, controlCentre } from './controls.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const source = join(here, '..', '..');
export const pageDir = process.env.WILDBLAZE_WEB_DIR ?? join(source, 'build-web');
export const outputDir = process.env.WILDBLAZE_WEB_OUTPUT ?? join(pageDir, 'test-output');
// How long a test waits, in seconds, for a state the page reaches within seconds on a quiet
// machine. With every core busy the browser, its game and the test share what is left and all
// run many times slower; the limit only ends a test that would otherwise wait for ever.
export const patient = 120;

// The screen text's font, read from the game's own table: 95 glyphs of 8 rows, from space.
const glyphs = (() => {
  const rows = [...readFileSync(join(source, 'src/machine/font8x8.cpp'), 'utf8')
    .matchAll(/Row\("([.#]{8})"\)/g)].map((m) => parseInt(m[1].replace(/#/g, '1').replace(/\./g, '0'), 2));
  const table = new Map();
  for (let c = 0; c * 8 + 8 <= rows.length; ++c) table.set(rows.slice(c * 8, c * 8 + 8).join(','), String.fromCharCode(32 + c));
  return table;
})();

// The 16 colours of the graphics screen after a mode set, as the game composes them.
const standardColours = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];

// Where the picture lands in a page of width x height (sharp, as the page starts): the largest
// 4:3 box, centred, but at the top of a page taller than it is wide, a phone held upright.
export function pagePicture(width, height) {
  let w, h;
  if (width * 3 <= height * 4) { w = width; h = Math.floor(width * 3 / 4); } else { h = height; w = Math.floor(height * 4 / 3); }
  return { x: Math.floor((width - w) / 2), y: height > width ? 0 : Math.floor((height - h) / 2), width: w, height: h };
}
// The page pixel under the centre of screen pixel x, y of a 640 x 350 screen.
export const pageFromScreen = (picture, x, y) => ({
  x: picture.x + Math.floor((2 * x + 1) * picture.width / (2 * 640)),
  y: picture.y + Math.floor((2 * y + 1) * picture.height / (2 * 350)),
});

// Where the game has its pointer and the range it keeps it in, once the page's input so far
// has reached the game.
export async function gamePointer(page) {
  return until('the pointer read back', () => page.evaluate(() => (Module.wbQueue.length === 0 ? Module.wbPointer : null)), patient);
}

// Waits until the game has taken every input so far and presented a frame after it, so that
// what the canvas shows then is what that input did (or did not do). A tap of the arrow keys
// there and back, which moves the game's pointer a pixel and returns it, makes it present one
// (which draws nothing when both taps came before it).
export async function gameCaughtUp(page) {
  const p = await gamePointer(page);
  const [there, back] = p.x < p.xMax ? ['ArrowRight', 'ArrowLeft'] : ['ArrowLeft', 'ArrowRight'];
  await page.keyboard.press(there);
  await page.keyboard.press(back);
  const pushed = await page.evaluate(() => Module.wbPushed);
  await until('a frame after the input', () => page.evaluate((n) => Module.wbPresentedAfter >= n, pushed), patient, page);
  const now = await gamePointer(page);
  assert.deepEqual([now.x, now.y], [p.x, p.y], 'the pointer back where it was');
}

// GO is offered, and the game reads the mouse for it. It keeps the pointer to GO's row and
// rings, and stands still while the ring sounds; then it waits for RANDOM's button to be let go,
// and a press that came during the ring is taken for that. Once it reads the mouse again the
// fires' markers blink: the picture changes with no input.
export async function goOffered(page) {
  const { y1, y2 } = controlBox('Go');
  await until('the pointer kept to GO\'s row', async () => {
    const p = await gamePointer(page);
    return p.yMin === y1 && p.yMax === y2;
  }, patient, page);
  const before = await until('GO shown', async () => {
    const s = await readCanvas(page);
    return s.text(4, 276, 6, 4) === '    GO' ? s : null;
  }, patient, page);
  await until('the markers blinking', async () => {
    const now = await readCanvas(page);
    for (let i = 0; i < now.rgb.length; ++i) if (now.rgb[i] !== before.rgb[i]) return true;
    return false;
  }, patient, page);
}

// The mouse, which moves the game's pointer by its motion: to(x, y) brings the game's pointer
// to screen pixel x, y (or as near as the game's range lets it) by moving the mouse.
export function gameMouse(page, picture) {
  let at = null;
  const mouse = {
    get at() { return at; },
    async moveBy(dx, dy) {
      at = { x: at.x + dx, y: at.y + dy };
      await page.mouse.move(at.x, at.y);
    },
    // Near enough, when given: any pixel of that box will do.
    async to(x, y, near = null) {
      if (!at) {
        at = { x: picture.x + (picture.width >> 1), y: picture.y + (picture.height >> 1) };
        await page.mouse.move(at.x, at.y);
      }
      for (let tries = 0; ; ++tries) {
        const p = await gamePointer(page);
        const wanted = { x: Math.min(Math.max(x, p.xMin), p.xMax), y: Math.min(Math.max(y, p.yMin), p.yMax) };
        if (p.x === wanted.x && p.y === wanted.y) return p;
        if (near && p.x >= near.x1 && p.x <= near.x2 && p.y >= near.y1 && p.y <= near.y2) return p;
        assert.ok(tries < 8, `the pointer brought to ${x}, ${y}: it is at ${p.x}, ${p.y}`);
        await mouse.moveBy(Math.round((wanted.x - p.x) * picture.width / 640), Math.round((wanted.y - p.y) * picture.height / 350));
      }
    },
    async click(x, y) {
      await mouse.to(x, y);
      await page.mouse.down();
      await page.mouse.up();
    },
    // A control of the game by its name in src/shell/controls.h: the pointer brought to its
    // centre, or as near as the mouse's steps allow inside its box, and clicked.
    async press(name) {
      const { x, y } = controlCentre(name);
      await mouse.to(x, y, controlBox(name));
      await page.mouse.down();
      await page.mouse.up();
    },
  };
  return mouse;
}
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

// RGBA bytes taken out of the page as text: far quicker than as an array of numbers.
function screenOf({ width, height, base64 }) {
  const bytes = Buffer.from(base64, 'base64');
  const rgb = new Array(width * height);
  for (let i = 0; i < rgb.length; ++i) rgb[i] = bytes[4 * i] << 16 | bytes[4 * i + 1] << 8 | bytes[4 * i + 2];
  return new Screen(rgb, width, height);
}
const pageBytes = String.raw`(data) => {
  let text = '';
  for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
  return btoa(text);
}`;

// The picture as the game composed it, before the page scales it.
export async function readCanvas(page) {
  return screenOf(await page.evaluate((encode) => {
    const canvas = Module.wbFrame;
    const image = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    return { width: canvas.width, height: canvas.height, base64: eval(encode)(image.data) };
  }, pageBytes));
}

// What the page shows on the display, decoded by the browser itself.
export async function readPageShot(page, path) {
  const png = await page.screenshot({ path });
  return screenOf(await page.evaluate(async ([png64, encode]) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + png64;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return { width: image.width, height: image.height, base64: eval(encode)(context.getImageData(0, 0, image.width, image.height).data) };
  }, [png.toString('base64'), pageBytes]));
}

// Polls probe until it answers; on giving up, leaves a picture of the page for the reader.
export async function until(what, probe, seconds, page) {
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

// The open menu's line whose words begin with prefix, reached with the menu's arrow key and
// chosen there (not taken): the page has the menu's lines as text for a reader of the screen.
export async function chooseMenuLine(page, prefix) {
  const panel = await until('the menu\'s lines', () => page.evaluate(() => Module.wbPanel), patient, page);
  const wanted = panel.lines.findIndex((line) => line.startsWith(prefix));
  assert.ok(wanted >= 0, `a line "${prefix}..." in the menu: ${panel.lines.join(' | ')}`);
  for (let tries = 0; ; ++tries) {
    const chosen = await page.evaluate(() => Module.wbPanel?.chosen);
    if (chosen === wanted) return;
    assert.ok(tries < panel.lines.length, `the line "${prefix}..." reached with the arrows`);
    await page.keyboard.press('ArrowDown');
    await until('the next line chosen', async () => (await page.evaluate(() => Module.wbPanel?.chosen)) !== chosen, patient, page);
  }
}

// The main screen shows its START button, red with black text, over the blue control area.
export const mainScreenShown = (s) => s.at(16, 194) === 12 && s.at(16, 20) === 4 && s.at(2, 210) === 1;

// Keys (Escape unless another is given) until the title gives way to the main screen; that screen.
export async function toMainScreen(page, key = 'Escape') {
  return until('the main screen after a key', async () => {
    await page.keyboard.press(key);
    const s = await readCanvas(page);
    return mainScreenShown(s) ? s : null;
  }, patient, page);
}

export function statusNumber(bar, label) {
  const at = bar.indexOf(label);
  const match = at < 0 ? null : /^\d+/.exec(bar.slice(at + label.length));
  return match ? Number(match[0]) : -1;
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json' };
let http, browser, origin;
// Files a test serves beside the page, or in place of the page's own, by name.
const served = new Map();
export const serve = (name, bytes) => served.set('/' + name, bytes);
export const stopServing = (name) => served.delete('/' + name);
// Every request the server answered, as "status path"; and a switch that takes the server off the
// network: it cuts every connection it is offered, as a host that went away does.
export const requests = [];
export const server = { down: false };
// Debian's chromium.
export const browserPath = () => execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();

// A browser profile of its own, which keeps what its pages store until it is closed.
export const newProfile = (options = {}) => browser.newContext({ deviceScaleFactor: 1, ...options });

// The page's folder served on localhost, as a static host serves it; resolves to its origin.
export async function servePage() {
  http = createServer((request, response) => {
    if (server.down) { request.socket.destroy(); return; }
    const path = new URL(request.url, 'http://localhost').pathname;
    const name = path.replace(/^\/$/, '/index.html');
    const answer = (status, headers, body) => { requests.push(`${status} ${path}`); response.writeHead(status, headers).end(body); };
    // As static hosts do, the browser may keep what it gets for a while without asking again.
    const found = (body) => answer(200, { 'content-type': types[extname(name)] ?? 'application/octet-stream', 'cache-control': 'max-age=3600' }, body);
    if (served.has(name)) { found(served.get(name)); return; }
    if (!/^\/[a-z0-9_.-]+$/.test(name)) { answer(404); return; }
    try {
      found(readFileSync(join(pageDir, name)));
    } catch {
      answer(404);
    }
  });
  await new Promise((resolve) => http.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${http.address().port}`;
  return origin;
}

// Debian's chromium, headless, as the tests run it.
export async function startBrowser() {
  browser = await chromium.launch({ executablePath: browserPath(), args: ['--no-sandbox', '--disable-dev-shm-usage', '--autoplay-policy=no-user-gesture-required'] });
  return browser;
}

export async function stopPage() {
  await browser?.close();
  http?.close();
}

// Serves the page and starts the browser for the tests of this file.
export function usePage() {
  before(async () => {
    await servePage();
    await startBrowser();
    mkdirSync(outputDir, { recursive: true });
  });
  after(stopPage);
}

// A fresh page (with storage of its own) at query; by default once the title picture shows.
// In context, when given, the page shares that browser profile's storage and service worker.
export async function openGame(viewport, query = '', { waitForTitle = true, hasTouch = false, context = null } = {}) {
  const page = await (context ? context.newPage() : browser.newPage({ viewport, deviceScaleFactor: 1, hasTouch }));
  if (context) await page.setViewportSize(viewport);
  const log = [];
  page.on('console', (message) => log.push(message.text()));
  page.on('pageerror', (error) => log.push('page error: ' + error.message));
  // Pictures the game has presented, counted where the page hands them to its canvas.
  await page.addInitScript(() => {
    window.wildblazePresents = 0;
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
      ++window.wildblazePresents;
      return put.apply(this, args);
    };
  });
  await page.goto(origin + '/' + query);
  if (waitForTitle) await until('the title picture', () => page.evaluate(() => window.wildblazeTitleShownAt !== undefined), patient);
  return { page, log };
}
