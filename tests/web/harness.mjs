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
export const reference2x = process.env.SHORTSTROKE_FRAME_REFERENCE_2X || join(root, 'build-web/reference-2x.rgb');

// The window's caption and size, from the layout's one source.
const layout = JSON.parse(readFileSync(join(root, 'src/control/layout.json'), 'utf8'));
export const { caption } = layout;
export const { width, height } = layout.client;
export const area = { x: layout.border, y: layout.border, w: layout.frame.width, h: layout.frame.height };
export const frameCount = 18;

// The site's files as a plain static server sends them, but for those named
// in `missing`; `sent` counts the bytes, `asked` lists the paths asked for.
// `head` goes first into the page's <head>: scripts there run before the page's.
export async function serve(dir = site, missing = [], { head = '' } = {}) {
  const types = {
    '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
    '.jpg': 'image/jpeg', '.svg': 'image/svg+xml', '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
  };
  const server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)).replace(/^\/+/, '');
    server.asked.push(path);
    try {
      if (missing.includes(path)) throw new Error('missing');
      let body = await readFile(join(dir, path === '' ? 'index.html' : path));
      if (head && (path === '' || path === 'index.html')) body = Buffer.from(String(body).replace('<head>', `<head>${head}`));
      response.writeHead(200, { 'Content-Type': types[extname(path || 'index.html')] || 'application/octet-stream' });
      response.end(body);
      server.sent += body.length;
    } catch {
      response.writeHead(404).end();
    }
  });
  server.sent = 0;
  server.asked = [];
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
export const chromiumOptions = {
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

// Where each frame is sampled: a grid over it, in its own pixels (times its
// density for the frames at twice the density).
const grid = [];
for (let y = 8; y < area.h; y += 16) for (let x = 8; x < area.w; x += 16) grid.push([x, y]);

// The frames as the desktop decodes them (tests/web/frame_reference.cpp), RGB,
// by density: 1 the built-in ones, 2 those at twice the density.
const frameSets = {};
export function referenceFrames(density = 1) {
  if (frameSets[density]) return frameSets[density];
  const path = { 1: reference, 2: reference2x }[density];
  const data = readFileSync(path);
  const [w, h] = [area.w * density, area.h * density];
  const size = w * h * 3;
  if (data.length !== frameCount * size) throw new Error(`${path}: not ${frameCount} frames of ${w} x ${h}`);
  const frames = Array.from({ length: frameCount }, (_, s) => data.subarray(s * size, (s + 1) * size));
  frames.width = w;
  frames.height = h;
  // Each pair of frames must differ at some sampled point, or naming them could go wrong.
  const samples = frames.map((f) => sample((x, y, c) => f[(y * density * w + x * density) * 3 + c]));
  for (let a = 0; a < frameCount; ++a)
    for (let b = a + 1; b < frameCount; ++b)
      if (samples[a].every((v, i) => Math.abs(v - samples[b][i]) <= 2)) throw new Error(`frames ${a} and ${b} sample alike`);
  frames.samples = samples;
  frameSets[density] = frames;
  return frames;
}

function sample(at) {
  const out = [];
  for (const [x, y] of grid) for (let c = 0; c < 3; ++c) out.push(at(x, y, c));
  return out;
}

// The frame of that density whose every sampled value lies within 1 of these; '?' for anything else.
export function identify(values, density = 1) {
  const { samples } = referenceFrames(density);
  const matches = samples.flatMap((s, slot) => (s.every((v, i) => Math.abs(v - values[i]) <= 1) ? [slot] : []));
  return matches.length === 1 ? matches[0] : '?';
}

// The largest difference between the canvas's display area and frame `slot`.
export function difference(canvas, slot) {
  return differenceAt({ width, channels: 4, data: canvas }, area.x, area.y, slot);
}

// The same for the frame of that density at x, y of a picture of `width`
// pixels, `channels` values each (RGB first).
export function differenceAt({ width: w, channels, data }, x0, y0, slot, density = 1) {
  const frames = referenceFrames(density);
  const f = frames[slot];
  let worst = 0;
  for (let y = 0; y < frames.height; ++y)
    for (let x = 0; x < frames.width; ++x)
      for (let c = 0; c < 3; ++c) {
        const d = Math.abs(data[((y + y0) * w + x + x0) * channels + c] - f[(y * frames.width + x) * 3 + c]);
        if (d > worst) worst = d;
      }
  return worst;
}

// Moves between frames, each from the one before, as -8..9 (mod 18).
export function moves(from, frames) {
  return frames.map((f, i) => ((((f - (i ? frames[i - 1] : from)) % frameCount) + frameCount + 8) % frameCount) - 8);
}

// The frames a page's drawings show, [{t, frame, density}], from those
// recorded (below); `seen.last` is the frame on the canvas before them,
// updated. A drawing of the frame already there (a repaint once the canvas is
// sized anew, or the frames at twice the density put in place of the others)
// shows nothing new.
export function framesShown(draws, seen) {
  const shown = [];
  for (const d of draws) {
    const frame = identify(d.values, d.density);
    if (frame !== '?' && frame === seen.last) continue;
    seen.last = frame;
    shown.push({ t: d.t, frame, density: d.density });
  }
  return shown;
}

// Records every frame drawn on the display: the page makes each frame a
// bitmap once, sampled here as it is made, and draws it with drawImage.
function recorder({ grid, frameWidth }) {
  window.__draws = [];
  const samples = new WeakMap();
  const make = window.createImageBitmap;
  window.createImageBitmap = (...args) =>
    make(...args).then((bitmap) => {
      const density = bitmap.width / frameWidth;
      const copy = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d', { willReadFrequently: true });
      copy.drawImage(bitmap, 0, 0);
      const d = copy.getImageData(0, 0, bitmap.width, bitmap.height).data;
      const values = [];
      for (const [x, y] of grid) for (let c = 0; c < 3; ++c) values.push(d[(y * density * bitmap.width + x * density) * 4 + c]);
      samples.set(bitmap, { density, values });
      return bitmap;
    });
  const draw = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function (image, ...rest) {
    const s = samples.get(image);
    if (s && this.canvas.id === 'display') window.__draws.push({ t: performance.now(), ...s });
    return draw.call(this, image, ...rest);
  };
}

// A slow link, as a phone's may be: 200 KB/s each way, 150 ms latency,
// nothing from the browser's cache (Chromium's throttling, through CDP).
export async function slowLink(page, context) {
  const link = await context.newCDPSession(page);
  await link.send('Network.enable');
  await link.send('Network.setCacheDisabled', { cacheDisabled: true });
  await link.send('Network.emulateNetworkConditions',
    { offline: false, latency: 150, downloadThroughput: 200 * 1000, uploadThroughput: 200 * 1000 });
}

// The recorder as a script for a page's <head>, for drivers that have no
// script of their own to run before the page's.
export const recorderScript = `<script>(${recorder})(${JSON.stringify({ grid, frameWidth: area.w })})</script>`;

// In the page: the display's pixels, RGBA, as many as its backing store holds,
// as [width, height, base64]. Read through a copy: reading the page's own
// canvas makes Chromium warn.
export function readDisplay() {
  const { width: w, height: h } = document.getElementById('display');
  const copy = document.createElement('canvas');
  Object.assign(copy, { width: w, height: h });
  const context = copy.getContext('2d', { willReadFrequently: true });
  context.drawImage(document.getElementById('display'), 0, 0);
  const d = context.getImageData(0, 0, w, h).data;
  let s = '';
  for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode(...d.subarray(i, i + 0x8000));
  return [w, h, btoa(s)];
}

// Opens the page in a context of its own (`options`: Playwright's, e.g. touch
// or pixel density). With `clock`, time stands still but for run(ms), so that
// what the page does in a given time is exact. `before(page, context)` runs
// before the page is asked for (a slow link, say); with `started` false the
// page is handed back before its program has drawn anything.
export async function open(browser, url, { clock = true, options = {}, before, started = true } = {}) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  await before?.(page, context);
  const errors = [];
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warning') errors.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  if (clock) {
    await page.clock.install({ time: 0 });
    await page.clock.pauseAt(1000);
  }
  await page.addInitScript(recorder, { grid, frameWidth: area.w });
  await page.goto(url);
  // The program has started once it has drawn the display.
  if (started) await page.waitForFunction(() => window.__draws.length > 0, null, { polling: 20 });
  const display = page.locator('#display');
  const box = await display.boundingBox();
  return {
    page,
    context,
    errors,
    last: null, // the frame on the canvas as drawn() last saw it
    // The frames shown since the last call: [{t, frame}]. A drawing of the
    // frame already there (a repaint once the canvas is sized anew, or the
    // frames at twice the density put in place of the others) shows nothing new.
    async drawn() {
      return framesShown(await page.evaluate(() => window.__draws.splice(0)), this);
    },
    async frames() {
      return (await this.drawn()).map((d) => d.frame);
    },
    run: (ms) => page.clock.runFor(ms),
    // A point of the canvas, in page coordinates.
    at: (x, y) => [box.x + ((x + 0.5) * box.width) / width, box.y + ((y + 0.5) * box.height) / height],
    // The canvas's pixels, RGBA, as many as its backing store holds: { width, height, data }.
    async pixels() {
      const [w, h, base64] = await page.evaluate(readDisplay);
      return { width: w, height: h, data: Buffer.from(base64, 'base64') };
    },
    // The pixels of a canvas at the display's own size.
    async canvas() {
      return (await this.pixels()).data;
    },
    close: () => context.close(),
  };
}
