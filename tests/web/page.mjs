// What the page's browser tests share: the page served on localhost, a browser, the canvas read back.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, extname, join } from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const source = join(here, '..', '..');
const pageDir = process.env.WILDBLAZE_WEB_DIR ?? join(source, 'build-web');
export const outputDir = process.env.WILDBLAZE_WEB_OUTPUT ?? join(pageDir, 'test-output');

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
export function fitPicture(width, height) {
  const scale = Math.min(Math.floor(width / 640), Math.floor(height / 480));
  let w, h;
  if (scale >= 1) { w = 640 * scale; h = 480 * scale; } else { w = Math.min(width, Math.floor(height * 4 / 3)); h = Math.floor(w * 3 / 4); }
  return { x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 2), width: w, height: h };
}
export const pageFromScreen = (picture, x, y) => ({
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

export async function readCanvas(page) {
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
export async function readPageShot(page, path) {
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

// The main screen shows its START button, red with black text, over the blue control area.
export const mainScreenShown = (s) => s.at(16, 194) === 12 && s.at(16, 20) === 4 && s.at(2, 210) === 1;

export function statusNumber(bar, label) {
  const at = bar.indexOf(label);
  const match = at < 0 ? null : /^\d+/.exec(bar.slice(at + label.length));
  return match ? Number(match[0]) : -1;
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
let server, browser, origin;
// Files a test serves beside the page, by name.
const served = new Map();
export const serve = (name, bytes) => served.set('/' + name, bytes);

// Serves the page and starts the browser for the tests of this file.
export function usePage() {
  before(async () => {
    server = createServer((request, response) => {
      const name = new URL(request.url, 'http://localhost').pathname.replace(/^\/$/, '/index.html');
      if (served.has(name)) { response.writeHead(200, { 'content-type': 'application/octet-stream' }).end(served.get(name)); return; }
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
}

// A fresh page (with storage of its own) at query; by default once the title picture shows.
export async function openGame(viewport, query = '', { waitForTitle = true } = {}) {
  const page = await browser.newPage({ viewport, deviceScaleFactor: 1 });
  const log = [];
  page.on('console', (message) => log.push(message.text()));
  page.on('pageerror', (error) => log.push('page error: ' + error.message));
  await page.goto(origin + '/' + query);
  if (waitForTitle) await until('the title picture', () => page.evaluate(() => window.wildblazeTitleShownAt !== undefined), 30);
  return { page, log };
}
