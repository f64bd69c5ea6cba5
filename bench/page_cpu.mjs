// The page's CPU cost in headless chromium while our map burns, at 1x and 16x, at three page sizes.
//
// Each run is a browser of its own: the page served on localhost as the browser tests serve it,
// past the title, START, three fires at RANDOM and GO, the pointer left over the map, a key for
// the speed-up; then the CPU time of every process of the browser (the browser, its renderer,
// its GPU and utility processes) over the seconds measured, as % of one core. Also the page
// waiting on the main screen for a click, where it should sleep. Gives the least, median and
// most of the runs, the rendering the browser used, and the load average at the end (the machine
// may be shared).
// Usage: node bench/page_cpu.mjs [runs] [seconds]  (WILDBLAZE_WEB_DIR: the installed page;
// WILDBLAZE_SIZES and WILDBLAZE_STATES: fewer of them; WILDBLAZE_BY_PROCESS=1: each run's
// figures by kind of process)
import { readFileSync, readdirSync } from 'node:fs';
import {
  fillPicture, gameMouse, openGame, readCanvas, servePage, startBrowser, statusNumber, stopPage, toMainScreen, until,
} from '../tests/web/page.mjs';

const runs = Number(process.argv[2] ?? 3);
const seconds = Number(process.argv[3] ?? 8);
const sizes = (process.env.WILDBLAZE_SIZES ?? '640x480 1280x960 1920x1080').split(' ');
const states = (process.env.WILDBLAZE_STATES ?? 'waiting 1x 16x').split(' ');
const ticksPerSecond = 100;  // USER_HZ, as Linux gives every process's times in /proc
const patience = 120;

// Every process below this one, by their parent links in /proc: the browser that playwright
// started and all of its own.
function processTree(root) {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const tree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, parent] of parents) {
      if (!tree.has(pid) && tree.has(parent)) { tree.add(pid); grew = true; }
    }
  }
  tree.delete(root);
  return tree;
}

// User and system ticks of each process of the tree now, and its kind (its --type, or the
// browser itself).
function ticks(root) {
  const all = new Map();
  for (const pid of processTree(root)) {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      const kind = /--type=([a-z-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'utf8'))?.[1] ?? 'browser';
      all.set(pid, { kind, count: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  return all;
}

// % of one core the browser used over the next `seconds`, in all and by kind of process.
async function cpuOver(root) {
  const before = ticks(root);
  const startedAt = performance.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = ticks(root);
  const elapsed = (performance.now() - startedAt) / 1000;
  const percent = (count) => 100 * count / ticksPerSecond / elapsed;
  let used = 0;
  const byKind = {};
  for (const [pid, { kind, count }] of after) {
    const spent = count - (before.get(pid)?.count ?? 0);
    used += spent;
    byKind[kind] = (byKind[kind] ?? 0) + spent;
  }
  return { all: percent(used), byKind: Object.entries(byKind).map(([kind, count]) => `${kind} ${percent(count).toFixed(1)}`).join(', ') };
}

// What the browser draws with: its WebGL renderer, which names SwiftShader when it has no GPU.
async function renderer(page) {
  return page.evaluate(() => {
    const gl = document.createElement('canvas').getContext('webgl');
    if (!gl) return 'no WebGL';
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
  });
}

// One run: a fresh browser, the game at the state wanted, its cost.
async function run(width, height, state) {
  const browser = await startBrowser();
  try {
    const { page } = await openGame({ width, height }, '?mute&seed=4321');
    const mouse = gameMouse(page, fillPicture(width, height));
    await toMainScreen(page);
    await mouse.to(300, 200);
    let shown = '';
    if (state !== 'waiting') {
      await mouse.click(40, 199);  // START
      await until('the fires panel', async () => (await readCanvas(page)).text(4, 312, 8, 8) === '# FIRES=', patience, page);
      for (const fires of ['# FIRES=1', '# FIRES=2', '# FIRES=3']) {
        await mouse.click(40, 315);  // # FIRES=
        await mouse.to(300, 200);
        await until(fires, async () => (await readCanvas(page)).text(4, 312, 9, 8) === fires, patience, page);
      }
      await mouse.click(40, 291);  // RANDOM
      await mouse.to(300, 200);
      await until('GO offered', async () => (await readCanvas(page)).text(4, 276, 6, 4) === '    GO', patience, page);
      // GO, the pointer left on it until the fire burns: the game reads where it is when it
      // sees the press.
      await mouse.click(40, 279);
      await until('the fire burning', async () => statusNumber((await readCanvas(page)).text(2, 2, 62, 4), 'ACRES ON FIRE:') > 0, patience, page);
      await mouse.to(300, 200);
      if (state === '16x') await page.keyboard.press('F9');
    }
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const cpu = await cpuOver(process.pid);
    if (state !== 'waiting') shown = (await readCanvas(page)).text(2, 2, 62, 4).trim();
    return { cpu: cpu.all, byKind: cpu.byKind, renderer: await renderer(page), shown };
  } finally {
    await browser.close();
  }
}

await servePage();
const median = (sorted) => sorted[(sorted.length - 1) >> 1];
let drawnWith = '';
for (const size of sizes) {
  const [width, height] = size.split('x').map(Number);
  for (const state of states) {
    const figures = [];
    let last = '', byKind = [];
    for (let i = 0; i < runs; ++i) {
      const got = await run(width, height, state);
      figures.push(got.cpu);
      drawnWith = got.renderer;
      last = got.shown;
      byKind.push(got.byKind);
    }
    figures.sort((a, b) => a - b);
    const f = (v) => v.toFixed(1);
    console.log(`${size} ${state}: min ${f(figures[0])} median ${f(median(figures))} max ${f(figures[figures.length - 1])} % of one core` +
      ` (${runs} runs of ${seconds} s; load average ${readFileSync('/proc/loadavg', 'utf8').split(' ')[0]})` + (last ? `; at the end: ${last}` : ''));
    if (process.env.WILDBLAZE_BY_PROCESS) for (const line of byKind) console.log(`  ${line}`);
  }
}
console.log(`the browser drew with: ${drawnWith}`);
await stopPage();
