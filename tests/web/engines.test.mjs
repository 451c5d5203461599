// The page's core cases in each browser engine Debian has (drivers.mjs):
// Chromium, Firefox ESR and WebKitGTK. Time is the real one here, so the
// checks are looser than page.test.mjs's in Chromium on a fake clock: paces
// are counted over a second or two, and a frame of a run may still come as
// a key arrives. A case that an engine cannot run is skipped with the reason.
// SHORTSTROKE_WEB_ENGINES=chromium,firefox,webkit picks engines.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import * as drivers from './drivers.mjs';
import {
  area, differenceAt, frameCount, framesShown, moves, readDisplay, recorderScript, referenceFrames, serve, site, width,
} from './harness.mjs';

const chosen = (process.env.SHORTSTROKE_WEB_ENGINES || 'chromium,firefox,webkit').split(',');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// In the page, before its own scripts: every error and warning it logs.
function recordErrors() {
  window.__errors = [];
  for (const level of ['error', 'warn']) {
    const log = console[level];
    console[level] = (...args) => {
      window.__errors.push(`console ${level}: ${args.join(' ')}`);
      log.apply(console, args);
    };
  }
  addEventListener('error', (e) => window.__errors.push(`page error: ${e.message}`));
  addEventListener('unhandledrejection', (e) => window.__errors.push(`unhandled rejection: ${e.reason}`));
}
const head = `${recorderScript}<script>(${recordErrors})()</script>`;

// In the page, before its own scripts: a browser without what iPhone Safari
// lacks (the Fullscreen API on anything but video) and what some engines lack
// (service workers, coalesced pointer events, the device-pixel box, the
// largest-contentful-paint entries).
function withoutOptionalApis() {
  delete Document.prototype.fullscreenEnabled;
  delete Element.prototype.requestFullscreen;
  delete Navigator.prototype.serviceWorker;
  delete PointerEvent.prototype.getCoalescedEvents;
  delete ResizeObserverEntry.prototype.devicePixelContentBoxSize;
  Object.defineProperty(PerformanceObserver, 'supportedEntryTypes', { value: Object.freeze([]) });
}

// fn's value in the page once it is true; a failure after `ms`.
async function until(tab, fn, what, ms = 15000, arg = null) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await tab.evaluate(fn, arg);
    if (value) return value;
    assert.ok(Date.now() < deadline, `${what}: not within ${ms} ms`);
    await sleep(50);
  }
}

// Opens the page in the engine and waits for the program's first drawing.
// The tab names the frames its drawings show, as page.test.mjs's does.
async function opened(engine, url, options) {
  const tab = await engine.open(url, options);
  tab.last = null; // the frame on the canvas as drawn() last saw it
  // As JSON: WebDriver BiDi sends an array met twice (a frame's samples, drawn
  // again) once, and the second as a reference that puppeteer leaves empty.
  tab.drawn = async () => framesShown(JSON.parse(await tab.evaluate(() => JSON.stringify(window.__draws.splice(0)))), tab);
  tab.frames = async () => (await tab.drawn()).map((d) => d.frame);
  // The frames shown from now until there are `count` of them.
  tab.next = async (count, what) => {
    const frames = [];
    const deadline = Date.now() + 15000;
    while (frames.length < count) {
      assert.ok(Date.now() < deadline, `${what}: only frames ${frames} within 15 s`);
      await sleep(50);
      frames.push(...(await tab.frames()));
    }
    return frames;
  };
  try {
    await until(tab, () => window.__draws?.length > 0, 'the program draws the display');
  } catch (error) {
    await tab.close();
    throw error;
  }
  return tab;
}

// Runs `body` on a page opened in the engine, closes it, and checks that it
// logged no error or warning.
async function inPage(engine, url, options, body) {
  const tab = await opened(engine, url, options);
  let errors;
  try {
    await body(tab);
  } finally {
    errors = [...tab.logged, ...((await tab.evaluate(() => window.__errors).catch(() => [])) ?? [])];
    await tab.close();
  }
  assert.deepEqual(errors, [], 'the page logs no error');
}

// The display's box on the page, in CSS pixels.
const box = (tab, selector = '#display') =>
  tab.evaluate((s) => document.querySelector(s).getBoundingClientRect().toJSON(), selector);

// What a case expects: exactly these moves, or a run of at least `count`
// frames (its first move, then one move per frame the same way).
const stop = (...offsets) => ({ offsets });
const run = (first, each, count = 3) => ({ first, each, count });
const matches = (got, want) =>
  want.offsets
    ? got.length === want.offsets.length && got.every((m, i) => m === want.offsets[i])
    : got.length >= want.count && got.every((m, i) => m === (i ? want.each : want.first));

// Does `act`, waits `ms` and checks the frames shown against `want`. In a
// run (`carry`: its move), one more frame of it may come before the key's
// effect: real time does not stand still between the two.
async function expect(tab, what, act, want, { carry = 0, ms = 1000 } = {}) {
  await tab.drawn();
  const from = tab.last;
  await act();
  await sleep(ms);
  const frames = await tab.frames();
  assert.ok(!frames.includes('?'), `${what}: an unknown picture among ${frames}`);
  let got = moves(from, frames);
  if (carry && got[0] === carry && !matches(got, want)) got = got.slice(1);
  assert.ok(matches(got, want), `${what}: frames ${frames} from ${from}, moves ${got}, not ${JSON.stringify(want)}`);
}

// Where the screen shows frame `slot` of that density: the top-left corner
// of the display area, found by its samples (the picture's most telling
// ones first), then every pixel of it compared.
function onScreen(screen, slot, density = 1) {
  const frames = referenceFrames(density);
  const f = frames[slot];
  const at = (x, y) => (y * frames.width + x) * 3;
  const points = [];
  for (let y = 4; y < frames.height; y += 12) for (let x = 4; x < frames.width; x += 12) points.push([x, y]);
  const corner = at(0, 0);
  const distance = ([x, y]) => Math.abs(f[at(x, y)] - f[corner]) + Math.abs(f[at(x, y) + 1] - f[corner + 1]) + Math.abs(f[at(x, y) + 2] - f[corner + 2]);
  points.sort((a, b) => distance(b) - distance(a));
  const { width: w, height: h, channels, data } = screen;
  for (let oy = 0; oy + frames.height <= h; ++oy)
    for (let ox = 0; ox + frames.width <= w; ++ox) {
      let same = true;
      for (const [x, y] of points) {
        const s = ((oy + y) * w + ox + x) * channels;
        const r = at(x, y);
        if (Math.abs(data[s] - f[r]) > 8 || Math.abs(data[s + 1] - f[r + 1]) > 8 || Math.abs(data[s + 2] - f[r + 2]) > 8) {
          same = false;
          break;
        }
      }
      if (same) return { x: ox, y: oy, worst: differenceAt(screen, ox, oy, slot, density) };
    }
  return null;
}

async function shownOnScreen(t, tab, slot, density = 1) {
  const found = onScreen(await tab.screen(), slot, density);
  assert.ok(found, `frame ${slot} is nowhere on the screen`);
  t.diagnostic(`frame ${slot} on the screen at ${found.x},${found.y}, ${found.worst} off at most`);
  assert.ok(found.worst <= 2, `frame ${slot} on the screen at ${found.x},${found.y}: ${found.worst} off`);
}

let server;
before(async () => {
  server = await serve(site, [], { head });
});
after(() => server?.close());

for (const key of chosen) {
  const engine = drivers[key];
  if (!engine) throw new Error(`SHORTSTROKE_WEB_ENGINES: no engine '${key}' (chromium, firefox, webkit)`);

  describe(engine.name, { timeout: 240000 }, () => {
    before(() => engine.start());
    after(() => engine.stop());

    test('frame 0, then one frame forward about every 0.2 s', async (t) => {
      await inPage(engine, server.url, {}, async (tab) => {
        t.diagnostic(await tab.evaluate(() => navigator.userAgent));
        await sleep(2600);
        const drawn = await tab.drawn();
        const frames = drawn.map((d) => d.frame);
        assert.equal(frames[0], 0, `frames ${frames}`);
        assert.deepEqual(moves(0, frames.slice(1)), Array(frames.length - 1).fill(1), `frames ${frames}`);
        // From frame 1 on, the start-up pace (frame 0 stays while the others load).
        const holds = drawn.slice(2).map((d, i) => d.t - drawn[i + 1].t);
        const median = [...holds].sort((a, b) => a - b)[holds.length >> 1];
        t.diagnostic(`${frames.length} frames in 2.6 s, holds ${holds.map(Math.round).join(' ')} ms`);
        assert.ok(holds.length >= 6, `${frames.length} frames in 2.6 s`);
        assert.ok(median >= 170 && median <= 260, `holds ${holds.map(Math.round)} ms`);
        assert.ok(holds.every((h) => h >= 150), `holds ${holds.map(Math.round)} ms`);
      });
    });

    test('keys: / and * step and stop, + and - run, other keys do nothing; the screen shows the frame', async (t) => {
      await inPage(engine, server.url, {}, async (tab) => {
        await tab.next(2, 'the start-up run');
        const press = (...keys) => async () => {
          for (const k of keys) await tab.press(k);
        };
        await expect(tab, '/ steps the start-up run back one and stops it', press('/'), stop(-1), { carry: +1 });
        await shownOnScreen(t, tab, tab.last);
        await expect(tab, '* steps forward', press('*'), stop(+1));
        await shownOnScreen(t, tab, tab.last);
        const cases = [
          ['/ steps back', press('/'), stop(-1)],
          ['+ runs forward, two frames at first', press('+'), run(+2, +1)],
          ['/ stops a forward run in place', press('/'), stop(), { carry: +1 }],
          ['- runs back', press('-'), run(-2, -1)],
          ['* stops a backward run in place', press('*'), stop(), { carry: -1 }],
          ['other keys do nothing', press('a', '5', '='), stop()],
        ];
        for (const [what, act, want, options] of cases) await expect(tab, what, act, want, options);
      });
    });

    test('ESC ends the program, which then ignores input; Start again starts it from frame 0', async () => {
      await inPage(engine, server.url, {}, async (tab) => {
        await tab.next(2, 'the start-up run');
        await tab.press('Escape');
        await until(tab, () => !document.getElementById('ended').hidden, 'the end\'s message');
        assert.equal(await tab.evaluate(() => document.activeElement.id), 'again', 'Start again has the focus');
        await sleep(300);
        await tab.drawn();
        await tab.press('+');
        await sleep(1000);
        assert.deepEqual(await tab.frames(), [], 'the animation stopped and input is ignored');
        assert.ok(await tab.evaluate(() => [...document.querySelectorAll('#commands button[data-key]')].every((b) => b.disabled)));
        tab.last = null;
        await tab.click('#again');
        assert.deepEqual(await tab.next(2, 'started again'), [0, 1], 'from the start');
        assert.ok(await tab.evaluate(() => document.getElementById('ended').hidden));
        assert.equal(await tab.evaluate(() => document.activeElement.id), 'display');
      });
    });

    test('the pointer over the picture: full pace, a frame every display refresh', async (t) => {
      await inPage(engine, server.url, {}, async (tab) => {
        await tab.next(2, 'the start-up run');
        const b = await box(tab);
        await tab.move(b.x + b.width / 2, b.y + b.height / 2);
        await sleep(300);
        await tab.drawn();
        const from = tab.last;
        await sleep(1000);
        const frames = await tab.frames();
        assert.deepEqual(moves(from, frames), Array(frames.length).fill(1), `frames ${frames} from ${from}`);
        t.diagnostic(`${frames.length} frames in a second`);
        // The start-up pace shows 5 a second; a display refreshes 30 times or
        // more, and a busy machine may skip some.
        assert.ok(frames.length >= 20, `${frames.length} frames in a second`);
      });
    });

    test('touch: a drag turns the mechanism by distance, a tap switches drive mode', async (t) => {
      await inPage(engine, server.url, { touch: true }, async (tab) => {
        if (!tab.touch) return t.skip(`${engine.name}: the driver has no touch input`);
        // A tap on the caption, to see what the page is told.
        await tab.evaluate(() => {
          window.__pointerType = null;
          addEventListener('pointerdown', (e) => (window.__pointerType = e.pointerType), { capture: true, once: true });
        });
        const caption = await box(tab, 'h1');
        await tab.touch.start(caption.x + 20, caption.y + caption.height / 2);
        await tab.touch.end();
        const type = await until(tab, () => window.__pointerType, 'the tap\'s pointer event', 5000);
        if (type !== 'touch') return t.skip(`${engine.name}: its WebDriver hands touch to the page as pointerType "${type}", not a finger`);

        await tab.next(2, 'the start-up run');
        await expect(tab, '/ stops the run', () => tab.press('/'), stop(-1), { carry: +1 });
        const b = await box(tab);
        const step = (b.width * area.w) / width / frameCount; // an eighteenth of the picture as shown
        const [x0, y0, half] = [b.x + 3 * step, b.y + b.height / 2, 9 * step + 2];
        const drag = (from, to, count = 6) => async () => {
          await tab.touch.start(...from);
          for (let i = 1; i <= count; ++i)
            await tab.touch.move(from[0] + ((to[0] - from[0]) * i) / count, from[1] + ((to[1] - from[1]) * i) / count);
          await tab.touch.end();
        };
        await expect(tab, 'a drag right over half the picture: nine steps forward', drag([x0, y0], [x0 + half, y0]), stop(...Array(9).fill(+1)));
        await expect(tab, 'back left: nine back', drag([x0 + half, y0 + 5], [x0, y0 + 15]), stop(...Array(9).fill(-1)));
        await sleep(700); // further from the drag than a double tap
        await tab.touch.start(x0, y0);
        await tab.touch.end();
        await until(tab, () => document.getElementById('status').textContent === 'Drive mode on. Stopped.', 'a tap: drive mode on');
      });
    });

    test('at pixel ratio 2: a backing store of the device pixels, the frames at twice the density as decoded', async (t) => {
      await inPage(engine, server.url, { ratio: 2 }, async (tab) => {
        const deadline = Date.now() + 15000;
        while (!(await tab.drawn()).some((d) => d.density === 2)) {
          assert.ok(Date.now() < deadline, 'no frame at twice the density drawn within 15 s');
          await sleep(50);
        }
        assert.deepEqual(await tab.evaluate(() => [devicePixelRatio, display.width, display.height]), [2, 1032, 772]);
        await expect(tab, '/ stops the run', () => tab.press('/'), stop(-1), { carry: +1, ms: 600 });
        const [w, h, base64] = await tab.evaluate(readDisplay);
        const canvas = { width: w, height: h, channels: 4, data: Buffer.from(base64, 'base64') };
        const worst = differenceAt(canvas, 2 * area.x, 2 * area.y, tab.last, 2);
        t.diagnostic(`frame ${tab.last} on the canvas, ${worst} off at most`);
        assert.ok(worst <= 2, `frame ${tab.last} on the canvas: ${worst} off the desktop's decode`);
        await shownOnScreen(t, tab, tab.last, 2);
      });
    });

    test('offline: a reload with the server gone runs the page from its service worker', async (t) => {
      const own = await serve(site, [], { head });
      try {
        await inPage(engine, own.url, {}, async (tab) => {
          if (!(await tab.evaluate(() => 'serviceWorker' in navigator))) return t.skip(`${engine.name} has no service workers`);
          await until(tab, () => navigator.serviceWorker.controller !== null, 'the service worker in control', 30000);
          await own.close();
          await tab.reload();
          tab.last = null;
          assert.deepEqual(await tab.next(3, 'offline'), [0, 1, 2]);
          assert.ok(await tab.evaluate(() => document.getElementById('failed').hidden));
          assert.ok(await tab.evaluate(() => navigator.serviceWorker.controller !== null), 'served by the worker');
        });
      } finally {
        await own.close();
      }
    });

    test('without full screen, service workers and the rest iPhone Safari may lack: it runs, hides full screen, logs nothing; the home-screen tags', async () => {
      const bare = await serve(site, [], { head: `${head}<script>(${withoutOptionalApis})()</script>` });
      try {
        await inPage(engine, bare.url, {}, async (tab) => {
          assert.deepEqual(await tab.next(2, 'the start-up run'), [0, 1]);
          await expect(tab, '/ stops the run', () => tab.press('/'), stop(-1), { carry: +1 });
          const b = await box(tab);
          await tab.move(b.x + b.width / 2, b.y + b.height / 2);
          const page = await tab.evaluate(() => {
            const meta = (name) => document.querySelector(`meta[name="${name}"]`)?.content;
            return {
              fullscreenHidden: document.getElementById('fullscreen').hidden,
              touchIcon: document.querySelector('link[rel="apple-touch-icon"]')?.href,
              capable: meta('apple-mobile-web-app-capable'),
              title: meta('apple-mobile-web-app-title'),
              statusBar: meta('apple-mobile-web-app-status-bar-style'),
            };
          });
          assert.ok(page.fullscreenHidden, 'the full-screen button is hidden');
          assert.equal(page.capable, 'yes');
          assert.ok(page.title, 'a name under the icon');
          assert.ok(['default', 'black', 'black-translucent'].includes(page.statusBar), `status bar ${page.statusBar}`);
          assert.equal((await fetch(page.touchIcon)).status, 200, page.touchIcon);
        });
      } finally {
        await bare.close();
      }
    });
  });
}
