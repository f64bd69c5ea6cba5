// A whole page, as Debian's chromium shows it, to a PNG: for pictures of reports in docs/.
// Usage: node page_picture.mjs FILE.html OUT.png [width]
// Says how many requests left the machine (a report makes none) and the report's verdict.
import { chromium } from 'playwright-core';
import { browserPath } from './page.mjs';

const [file, out, width = '1000'] = process.argv.slice(2);
const browser = await chromium.launch({ executablePath: browserPath(), args: ['--no-sandbox', '--disable-dev-shm-usage'] });
const page = await browser.newPage({ viewport: { width: Number(width), height: 900 } });
const outside = [];
page.on('request', (request) => {
  if (!/^(file|data):/.test(request.url())) outside.push(request.url());
});
await page.goto(new URL(`file://${file}`).href);
await page.screenshot({ path: out, fullPage: true });
console.log(`requests off the machine: ${outside.length}`);
console.log(`verdict: ${await page.locator('.verdict').textContent({ timeout: 1000 }).catch(() => 'not yet')}`);
await browser.close();
