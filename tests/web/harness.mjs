// What the web page's tests and its benchmark share: a static server for the
// built site, the system's Chromium, and a page whose drawings are recorded
// and named by the frame they show.

import { readFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';
import { chromium } from 'playwright-core';

export const root = new URL('../..', import.meta.url).pathname;
export const site = process.env.SHORTSTROKE_SITE || join(root, 'build-web/site');
export const reference = process.env.SHORTSTROKE_FRAME_REFERENCE || join(root, 'build-web/reference.rgb');

// The window's caption and size, from the layout's one source.
const layout = JSON.parse(readFileSync(join(root, 'src/control/layout.json'), 'utf8'));
export const { caption } = layout;
export const { width, height } = layout.client;
export const area = { x: layout.border, y: layout.border, w: layout.frame.width, h: layout.frame.height };
export const frameCount = 18;

// The site's files as a plain static server sends them, but for those named
// in `missing`; `sent` counts the bytes.
export async function serve(dir = site, missing = []) {
  const types = {
    '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
    '.jpg': 'image/jpeg', '.svg': 'image/svg+xml', '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
  };
  const server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)).replace(/^\/+/, '');
    try {
      if (missing.includes(path)) throw new Error('missing');
      const body = await readFile(join(dir, path === '' ? 'index.html' : path));
      response.writeHead(200, { 'Content-Type': types[extname(path || 'index.html')] || 'application/octet-stream' });
      response.end(body);
      server.sent += body.length;
    } catch {
      response.writeHead(404).end();
    }
  });
  server.sent = 0;
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, server, close: () =>
      new Promise((resolve) => {
        server.close(resolve);
        server.closeAllConnections(); // the browser's kept-alive ones too
      }),
  };
}

// The system's Chromium, headless, with nothing of its own on the network.
// Playwright gives it a fresh profile folder (--user-data-dir) of its own.
const chromiumOptions = {
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
};
export function launch() {
  return chromium.launch(chromiumOptions);
}

// The same with a profile in `dir`, as a person's browser has, rather than
// Playwright's private contexts (in which, for one, no app can be installed).
export function launchWithProfile(dir) {
  return chromium.launchPersistentContext(dir, chromiumOptions);
}

// Where each drawing is sampled: a grid over the display area, in canvas pixels.
const grid = [];
for (let y = 8; y < area.h; y += 16) for (let x = 8; x < area.w; x += 16) grid.push([area.x + x, area.y + y]);

// The frames as the desktop decodes them (tests/web/frame_reference.cpp), RGB.
let frames = null;
function referenceFrames() {
  if (frames) return frames;
  const data = readFileSync(reference);
  const size = area.w * area.h * 3;
  if (data.length !== frameCount * size) throw new Error(`${reference}: not ${frameCount} frames`);
  frames = Array.from({ length: frameCount }, (_, s) => data.subarray(s * size, (s + 1) * size));
  // Each pair of frames must differ at some sampled point, or naming them could go wrong.
  const samples = frames.map((f) => sample((x, y, c) => f[((y - area.y) * area.w + (x - area.x)) * 3 + c]));
  for (let a = 0; a < frameCount; ++a)
    for (let b = a + 1; b < frameCount; ++b)
      if (samples[a].every((v, i) => Math.abs(v - samples[b][i]) <= 2)) throw new Error(`frames ${a} and ${b} sample alike`);
  frames.samples = samples;
  return frames;
}

function sample(at) {
  const out = [];
  for (const [x, y] of grid) for (let c = 0; c < 3; ++c) out.push(at(x, y, c));
  return out;
}

// The frame whose every sampled value lies within 1 of the drawing's; '?' for anything else.
export function identify(values) {
  const { samples } = referenceFrames();
  const matches = samples.flatMap((s, slot) => (s.every((v, i) => Math.abs(v - values[i]) <= 1) ? [slot] : []));
  return matches.length === 1 ? matches[0] : '?';
}

// The largest difference between the canvas's display area and frame `slot`.
export function difference(canvas, slot) {
  const f = referenceFrames()[slot];
  let worst = 0;
  for (let y = 0; y < area.h; ++y)
    for (let x = 0; x < area.w; ++x)
      for (let c = 0; c < 3; ++c) {
        const d = Math.abs(canvas[((y + area.y) * width + x + area.x) * 4 + c] - f[(y * area.w + x) * 3 + c]);
        if (d > worst) worst = d;
      }
  return worst;
}

// Records every drawing on a canvas, with its time and the sampled values.
function recorder(points) {
  window.__draws = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    const values = [];
    for (const [x, y] of points) for (let c = 0; c < 3; ++c) values.push(image.data[(y * image.width + x) * 4 + c]);
    window.__draws.push({ t: performance.now(), values });
    return put.call(this, image, ...rest);
  };
}

// Opens the page in a context of its own (`options`: Playwright's, e.g. touch
// or pixel density). With `clock`, time stands still but for run(ms), so that
// what the page does in a given time is exact.
export async function open(browser, url, { clock = true, options = {} } = {}) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warning') errors.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  if (clock) {
    await page.clock.install({ time: 0 });
    await page.clock.pauseAt(1000);
  }
  await page.addInitScript(recorder, grid);
  await page.goto(url);
  // The program has started once it has drawn the display.
  await page.waitForFunction(() => window.__draws.length > 0, null, { polling: 20 });
  const display = page.locator('#display');
  const box = await display.boundingBox();
  return {
    page,
    context,
    errors,
    // The drawings since the last call: [{t, frame}].
    async drawn() {
      const draws = await page.evaluate(() => window.__draws.splice(0));
      return draws.map((d) => ({ t: d.t, frame: identify(d.values) }));
    },
    async frames() {
      return (await this.drawn()).map((d) => d.frame);
    },
    run: (ms) => page.clock.runFor(ms),
    // A point of the canvas, in page coordinates.
    at: (x, y) => [box.x + ((x + 0.5) * box.width) / width, box.y + ((y + 0.5) * box.height) / height],
    // The canvas's pixels, RGBA.
    async canvas() {
      const base64 = await page.evaluate(([w, h]) => {
        // Read through a copy: reading the page's own canvas makes Chromium warn.
        const copy = document.createElement('canvas');
        Object.assign(copy, { width: w, height: h });
        const context = copy.getContext('2d', { willReadFrequently: true });
        context.drawImage(document.getElementById('display'), 0, 0);
        const d = context.getImageData(0, 0, w, h).data;
        let s = '';
        for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode(...d.subarray(i, i + 0x8000));
        return btoa(s);
      }, [width, height]);
      return Buffer.from(base64, 'base64');
    },
    close: () => context.close(),
  };
}
