// The web page in headless Chromium: what it shows, and what keys, buttons,
// the pointer and touch do to it. Time is Playwright's clock, standing still
// but for run(ms): the page's animation-frame callbacks come every 16 ms of
// it, so each case's frames are exact.

import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import {
  area, caption, difference, frameCount, height, identify, launch, launchWithProfile, moves, open, referenceFrames,
  serve, site, slowLink, width,
} from './harness.mjs';

let server;
let browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const refresh = 16; // the clock's animation-frame period

// Opens the page and lets it load: the display with frame 0, then the
// start-up run's first frame.
async function started(options) {
  const p = await open(browser, server.url, { options });
  await p.run(400);
  assert.deepEqual(await p.frames(), [0, 1]);
  p.current = 1;
  return p;
}

async function done(p) {
  await p.close();
  assert.deepEqual(p.errors, [], 'the console shows no errors');
}

// What a case expects: exactly these moves, or a run of at least `count`
// frames (its first move, then one move per frame the same way).
const stop = (...offsets) => ({ offsets });
const run = (first, each, count = 3) => ({ first, each, count });

// Does `act`, lets `ms` pass and checks the frames shown against `want`.
async function expect(p, what, act, want, ms = 1000) {
  await act();
  await p.run(ms);
  const frames = await p.frames();
  assert.ok(!frames.includes('?'), `${what}: an unknown picture among ${frames}`);
  const got = moves(p.current, frames);
  if (want.offsets) {
    assert.deepEqual(got, want.offsets, `${what}: frames ${frames} from ${p.current}`);
  } else {
    assert.ok(got.length >= want.count, `${what}: only ${frames} from ${p.current}`);
    assert.deepEqual(got, [want.first, ...Array(got.length - 1).fill(want.each)], `${what}: frames ${frames} from ${p.current}`);
  }
  if (frames.length) p.current = frames.at(-1);
}

test('the page: caption, focus, frame 0 first, each frame as the desktop decodes it, the sunken border', async () => {
  const p = await started();
  const page = p.page;
  assert.equal(await page.locator('title').textContent(), caption);
  assert.equal(await page.locator('h1').textContent(), caption);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'display');
  assert.deepEqual(await page.evaluate(() => [display.width, display.height]), [width, height]);

  // Stopped, each step forward shows the next frame: all eighteen and round again.
  await expect(p, 'step back', () => page.keyboard.press('/'), stop(-1));
  for (let n = 0; n <= frameCount; ++n) {
    const canvas = await p.canvas();
    assert.ok(difference(canvas, p.current) <= 1, `frame ${p.current} differs from the desktop's decode`);
    if (n === 0) {
      const colour = (x, y) => [...canvas.subarray((y * width + x) * 4, (y * width + x) * 4 + 4)];
      const edge = [
        [0, 0, 128, 128, 128], [200, 0, 128, 128, 128], [0, 200, 128, 128, 128],     // outer shadow
        [1, 1, 64, 64, 64], [200, 1, 64, 64, 64], [1, 200, 64, 64, 64],              // inner shadow
        [width - 1, 0, 255, 255, 255], [width - 1, 200, 255, 255, 255],               // outer light
        [width - 2, 1, 212, 208, 200], [width - 2, 200, 212, 208, 200],               // inner light
      ];
      for (const [x, y, ...rgb] of edge) assert.deepEqual(colour(x, y), [...rgb, 255], `border at ${x},${y}`);
    }
    await expect(p, 'step forward', () => page.keyboard.press('*'), stop(+1), 250);
  }
  await done(p);
});

test('the start-up pace: one frame forward every 0.2 s', async () => {
  const p = await started();
  await p.run(2000);
  const drawn = await p.drawn();
  assert.deepEqual(moves(1, drawn.map((d) => d.frame)), Array(drawn.length).fill(1));
  assert.ok(drawn.length >= 9 && drawn.length <= 11, `${drawn.length} frames in 2 s`);
  // Each hold is 0.2 s to within the clock's animation-frame period.
  for (let i = 1; i < drawn.length; ++i) assert.ok(Math.abs(drawn[i].t - drawn[i - 1].t - 200) <= refresh, `hold ${i}`);
  await done(p);
});

test('keys, keypad included', async () => {
  const p = await started();
  const press = (...keys) => async () => {
    for (const k of keys) await p.page.keyboard.press(k);
  };
  const cases = [
    ['Space steps the start-up run one on and stops it', press('Space'), stop(+1)],
    ['. steps forward', press('.'), stop(+1)],
    ['* steps forward', press('*'), stop(+1)],
    ['keypad * steps forward', press('NumpadMultiply'), stop(+1)],
    ['/ steps back', press('/'), stop(-1)],
    ['keypad / steps back', press('NumpadDivide'), stop(-1)],
    ['+ runs forward from a stop, two frames at first', press('+'), run(+2, +1)],
    ['/ stops a forward run in place', press('/'), stop()],
    ['- runs back from a stop', press('-'), run(-2, -1)],
    ['* stops a backward run in place', press('*'), stop()],
    ['keypad + runs forward', press('NumpadAdd'), run(+2, +1)],
    ['keypad - turns a forward run back', press('NumpadSubtract'), run(-2, -1)],
    [', turns a backward run forward', press(','), run(+2, +1)],
    ['keypad / stops a forward run in place', press('NumpadDivide'), stop()],
    ['other keys do nothing', press('a', 'Shift+A', '5', '=', 'Enter', 'Backspace', 'ArrowUp', 'Control+Equal'), stop()],
    ['of two keys before a frame only the second counts', press('+', '/'), stop(-1)],
  ];
  for (const [what, act, want] of cases) await expect(p, what, act, want);
  await done(p);
});

test('the buttons beside the display, and the keys after them', async () => {
  const p = await started();
  const button = (name) => () => p.page.getByRole('button', { name }).click();
  const cases = [
    ['Step forward steps the start-up run one on and stops it', button('Step forward'), stop(+1)],
    ['Step back', button('Step back'), stop(-1)],
    ['Run forward', button('Run forward'), run(+2, +1)],
    ['Step back stops a run in place', button('Step back'), stop()],
    ['Run back', button('Run back'), run(-2, -1)],
    ['Step forward stops a run in place', button('Step forward'), stop()],
    ['the keys still work', () => p.page.keyboard.press('+'), run(+2, +1)],
  ];
  for (const [what, act, want] of cases) await expect(p, what, act, want);
  await done(p);
});

test('the pointer over the picture sets the pace', async () => {
  const p = await started();
  const move = (x, y) => () => p.page.mouse.move(...p.at(x, y));
  const holds = async () => {
    const drawn = await p.drawn();
    assert.deepEqual(moves(p.current, drawn.map((d) => d.frame)), Array(drawn.length).fill(1));
    p.current = drawn.at(-1).frame;
    return drawn.slice(1).map((d, i) => d.t - drawn[i].t);
  };
  // On the border or off the canvas: still the start-up pace.
  await move(1, 100)();
  await p.page.mouse.move(...p.at(width + 100, 100));
  await p.run(1000);
  assert.ok((await holds()).every((h) => h >= 200 - refresh), 'start-up pace');
  // Anywhere over the picture the hold is below one refresh: a frame every refresh.
  for (const [x, y] of [[2, 2], [2 + 255, 2 + 191], [2 + 511, 2 + 383]]) {
    await move(x, y)();
    await p.run(300);
    assert.deepEqual([...new Set((await holds()).slice(1))], [refresh], `pointer at ${x},${y}`);
  }
  await done(p);
});

test('drive mode: a click switches it on and off, each movement steps, a held button follows the pointer anywhere', async () => {
  const p = await started();
  const { mouse } = p.page;
  const move = (x, y) => () => mouse.move(...p.at(x, y));
  const cases = [
    ['a click switches drive mode on; the run goes on', () => mouse.click(...p.at(100, 100)), run(+1, +1), 200],
    ['moving down steps forward, ending the run', move(100, 120), stop(+1), 100],
    ['down again', move(100, 140), stop(+1), 100],
    ['moving up steps back', move(100, 90), stop(-1), 100],
    ['moving sideways steps forward', move(130, 90), stop(+1), 100],
    ['held, above the canvas', async () => { await mouse.down(); await move(130, -20)(); }, stop(-1), 100],
    ['held, right of the canvas and lower', move(width + 80, 300), stop(+1), 100],
    ['released outside the picture: no click', () => mouse.up(), stop(), 100],
    ['still drive mode: moving up steps back', move(130, 200), stop(-1), 100],
    ['a click switches it off: the run resumes, at the drive pace', () => mouse.click(...p.at(130, 200)), run(+1, +1), 200],
  ];
  for (const [what, act, want, ms] of cases) await expect(p, what, act, want, ms);
  await done(p);
});

test('ESC and a double-click end the program; it starts again', async () => {
  const p = await started();
  const { page } = p;
  const ended = async (how) => {
    await page.locator('#ended').waitFor();
    assert.equal(await page.evaluate(() => document.activeElement.id), 'again', `${how}: Start again has the focus`);
    await p.run(1000);
    await page.keyboard.press('+');
    await page.mouse.click(...p.at(100, 100));
    await p.run(1000);
    assert.deepEqual(await p.frames(), [], `${how}: the animation stopped and input is ignored`);
    assert.ok(await page.getByRole('button', { name: 'Run forward' }).isDisabled(), `${how}: the buttons are off`);
  };
  const again = async (how) => {
    await how();
    assert.ok(await page.locator('#ended').isHidden());
    assert.equal(await page.evaluate(() => document.activeElement.id), 'display');
    assert.equal(await page.getByRole('status').textContent(), 'Loading…', 'loading again');
    await p.run(400);
    assert.deepEqual(await p.frames(), [0, 1], 'from the start');
    assert.equal(await page.getByRole('status').textContent(), 'Running forward.');
  };

  await page.keyboard.press('Escape');
  await ended('ESC');
  await again(() => page.getByRole('button', { name: 'Start again' }).click());

  await page.mouse.dblclick(...p.at(200, 200));
  await ended('double-click');
  await again(() => page.getByRole('button', { name: 'Start again' }).press('Enter'));

  // ESC in drive mode, and while the frames are still loading.
  await page.mouse.click(...p.at(200, 200));
  await page.keyboard.press('Escape');
  await ended('ESC in drive mode');
  await page.getByRole('button', { name: 'Start again' }).click();
  await p.run(100);
  assert.deepEqual(await p.frames(), [0], 'loading');
  await page.keyboard.press('Escape');
  await ended('ESC while loading');
  await done(p);
});

// Every text the live region has held, from the page's first script on, in
// window.__said (an init script: it runs before the page's own).
function recordStatus() {
  window.__said = [];
  new MutationObserver(() => {
    const text = document.getElementById('status')?.textContent;
    if (text && text !== window.__said.at(-1)) window.__said.push(text);
  }).observe(document, { childList: true, subtree: true, characterData: true });
}

// Waits until the live region says the page is loading (which page.js says
// as it starts, so that input counts from then on).
const loadingSaid = (page, ms) =>
  page.getByRole('status').filter({ hasText: 'Loading' }).waitFor({ timeout: ms })
    .catch(() => assert.fail(`the live region does not say the page is loading, within ${ms} ms`));

// Whether the program (the wasm) has arrived.
const arrived = (page) =>
  page.evaluate(() => performance.getEntriesByType('resource').some((e) => e.name.endsWith('/shortstroke.wasm')));

test('on a slow link the page says it is loading until the program runs; a key given meanwhile is carried out then', async () => {
  const p = await open(browser, server.url, {
    started: false,
    before: async (page, context) => {
      await slowLink(page, context);
      await page.addInitScript(recordStatus);
    },
  });
  const { page } = p;
  await loadingSaid(page, 15000);
  await page.keyboard.press('/');
  assert.equal(await arrived(page), false, 'the key came before the program');
  await page.waitForFunction(() => window.__draws.length > 0, null, { polling: 20, timeout: 60000 });
  await p.run(1000);
  assert.deepEqual(await p.frames(), [0, 17], 'one step back from frame 0, and stopped there');
  assert.deepEqual(await page.evaluate(() => window.__said), ['Loading…', 'Stopped.'], 'the live region');
  await done(p);
});

test('keys and buttons before the program arrives: the last command is carried out once it runs, ESC ends it', async () => {
  const keys = (...names) => async (page) => {
    for (const k of names) await page.keyboard.press(k);
  };
  const click = (name) => (page) => page.getByRole('button', { name }).click({ timeout: 5000 });
  const ended = 'ended';
  const cases = [
    ['+, then /, then a key that is no command: one step back', keys('+', '/', 'a'), stop(-1)],
    ['Run back', click('Run back'), run(-2, -1)],
    ['Step forward, then +', async (page) => { await click('Step forward')(page); await keys('+')(page); }, run(+2, +1)],
    ['ESC', keys('Escape'), ended],
    ['Run forward, then ESC', async (page) => { await click('Run forward')(page); await keys('Escape')(page); }, ended],
  ];
  for (const [what, act, want] of cases) {
    // The program held back until the case's input is in.
    let release;
    const held = new Promise((resolve) => (release = resolve));
    const p = await open(browser, server.url, {
      started: false,
      before: (page) => page.route('**/shortstroke.wasm', (route) => held.then(() => route.continue())),
    });
    const { page } = p;
    await loadingSaid(page, 5000);
    await act(page);
    assert.equal(await arrived(page), false, `${what}: given before the program`);
    release();
    await page.waitForFunction(() => window.__draws.length > 0, null, { polling: 20 });
    assert.deepEqual(await p.frames(), [0], `${what}: frame 0 first`);
    p.current = 0;
    if (want === ended) {
      await page.locator('#ended').waitFor({ timeout: 5000 });
      await p.run(1000);
      assert.deepEqual(await p.frames(), [], `${what}: nothing after frame 0`);
      assert.equal(await page.getByRole('status').textContent(), 'Ended.', what);
    } else {
      await expect(p, what, async () => {}, want);
    }
    await done(p);
  }
});

// The promise's value, or a failure after `ms` of real time.
function within(ms, promise, what) {
  let timer;
  const late = new Promise((_, reject) => (timer = setTimeout(() => reject(new Error(`${what}: not within ${ms} ms`)), ms)));
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Touch events as a touch screen sends them, at page (CSS) coordinates; each
// done once the page has its pointer event (Chromium holds movements back to
// its next display frame).
async function touchscreen(p) {
  const cdp = await p.context.newCDPSession(p.page);
  const pointer = { touchStart: 'pointerdown', touchMove: 'pointermove', touchEnd: 'pointerup' };
  const send = async (type, points) => {
    await p.page.evaluate((t) => {
      window.seen = new Promise((r) => display.addEventListener(t, r, { once: true }));
    }, pointer[type]);
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y]) => ({ x, y })) });
    await within(5000, p.page.evaluate(() => window.seen), `${type}'s ${pointer[type]}`);
  };
  return {
    // A finger put down at `from`, moved to `to` in `moves` even moves, lifted.
    async drag(from, to, moves = 6) {
      await send('touchStart', [from]);
      for (let i = 1; i <= moves; ++i)
        await send('touchMove', [[from[0] + ((to[0] - from[0]) * i) / moves, from[1] + ((to[1] - from[1]) * i) / moves]]);
      await send('touchEnd', []);
    },
    async tap(at) {
      await send('touchStart', [at]);
      await send('touchEnd', []);
    },
  };
}

const phones = [{ width: 390, height: 844 }, { width: 360, height: 640 }];

test('touch: a drag turns the mechanism by distance without scrolling the page, a tap clicks, a double tap ends', async () => {
  for (const viewport of phones) {
    const p = await started({ hasTouch: true, isMobile: true, deviceScaleFactor: 3, viewport });
    const { page } = p;
    const screen = await touchscreen(p);
    const box = await page.locator('#display').boundingBox();
    const step = (box.width * area.w) / width / frameCount; // an eighteenth of the picture as shown
    const x0 = box.x + 3 * step, y0 = box.y + box.height / 2;
    const half = 9 * step + 2;
    const status = () => page.locator('#status').textContent();
    const pause = () => new Promise((r) => setTimeout(r, 700)); // two taps further apart than a double tap
    const cases = [
      ['a drag right over half the picture: nine steps forward, the run stopped', () => screen.drag([x0, y0], [x0 + half, y0]), stop(...Array(9).fill(+1))],
      ['back left the same way: nine back', () => screen.drag([x0 + half, y0 + 5], [x0, y0 + 15]), stop(...Array(9).fill(-1))],
      ['up by three eighteenths: three back', () => screen.drag([x0 + 20, y0 + 40], [x0 + 30, y0 + 40 - 3 * step - 1]), stop(-1, -1, -1)],
      ['down by two, mostly down: two forward', () => screen.drag([x0, y0 - 40], [x0 + step, y0 - 38 + 2 * step]), stop(+1, +1)],
      ['a tap: drive mode on, nothing moves', async () => { await pause(); await screen.tap([x0, y0]); }, stop()],
    ];
    for (const [what, act, want] of cases) await expect(p, `${viewport.width}: ${what}`, act, want);
    assert.equal(await page.evaluate(() => scrollY), 0, 'the page did not scroll');
    assert.equal(await status(), 'Drive mode on. Stopped.');
    await pause();
    await screen.tap([x0, y0]);
    await p.run(100);
    assert.equal(await status(), 'Drive mode off. Stopped.');
    await pause();
    await screen.tap([x0, y0]);
    await screen.tap([x0, y0]);
    await page.locator('#ended').waitFor();
    await done(p);
  }
});

test('a page whose program cannot load says so in place of the display', async () => {
  const broken = await serve(undefined, ['shortstroke.wasm']);
  const page = await browser.newPage();
  await page.goto(broken.url);
  await page.locator('#failed').waitFor();
  assert.match(await page.locator('#failed').textContent(), /cannot run here/);
  assert.ok(await page.locator('main').isHidden());
  await page.close();
  await broken.close();
});

// The display's layout on a canvas of w x h device pixels: each edge of it
// at the nearest device pixel.
function scaled(w, h) {
  const x = (v) => Math.round((v * w) / width);
  const y = (v) => Math.round((v * h) / height);
  return { x, y, area: { x: x(area.x), y: y(area.y), w: x(area.x + area.w) - x(area.x), h: y(area.y + area.h) - y(area.y) } };
}

const rgb = (px, i, j) => [...px.data.subarray((j * px.width + i) * 4, (j * px.width + i) * 4 + 3)];

// The sunken edge drawn at device resolution: across each side the strips in
// turn, and every pixel around the frame one of their solid colours, none blended.
function checkEdge(px, what) {
  const { x, y, area: a } = scaled(px.width, px.height);
  const [outerShadow, innerShadow, light, face] = [[128, 128, 128], [64, 64, 64], [255, 255, 255], [212, 208, 200]];
  const [row, column] = [y(200), x(300)];
  for (let i = 0; i < a.x; ++i) assert.deepEqual(rgb(px, i, row), i < x(1) ? outerShadow : innerShadow, `${what}: left edge at ${i}`);
  for (let j = 0; j < a.y; ++j) assert.deepEqual(rgb(px, column, j), j < y(1) ? outerShadow : innerShadow, `${what}: top edge at ${j}`);
  for (let i = a.x + a.w; i < px.width; ++i) assert.deepEqual(rgb(px, i, row), i < x(width - 1) ? face : light, `${what}: right edge at ${i}`);
  const solid = new Set([outerShadow, innerShadow, light, face].map(String));
  for (let j = 0; j < px.height; ++j)
    for (let i = 0; i < px.width; ++i)
      if (i < a.x || i >= a.x + a.w || j < a.y) assert.ok(solid.has(String(rgb(px, i, j))), `${what}: blended edge pixel at ${i},${j}`);
}

// How the display area compares with frame `slot` of that density scaled to
// it (bilinearly, pixel centres aligned: at the frame's own size, the frame
// itself): the mean and the largest difference.
function compare(px, slot, density) {
  const f = referenceFrames(density)[slot];
  const { width: fw, height: fh } = referenceFrames(density);
  const { area: a } = scaled(px.width, px.height);
  const along = (i, from, to) => {
    const at = Math.min(Math.max(((i + 0.5) * from) / to - 0.5, 0), from - 1);
    const lo = Math.floor(at);
    return [lo, Math.min(lo + 1, from - 1), at - lo];
  };
  let sum = 0;
  let worst = 0;
  for (let j = 0; j < a.h; ++j) {
    const [y0, y1, ty] = along(j, fh, a.h);
    for (let i = 0; i < a.w; ++i) {
      const [x0, x1, tx] = along(i, fw, a.w);
      for (let c = 0; c < 3; ++c) {
        const v = (yy, xx) => f[(yy * fw + xx) * 3 + c];
        const want = (1 - ty) * ((1 - tx) * v(y0, x0) + tx * v(y0, x1)) + ty * ((1 - tx) * v(y1, x0) + tx * v(y1, x1));
        const d = Math.abs(px.data[((a.y + j) * px.width + a.x + i) * 4 + c] - want);
        sum += d;
        worst = Math.max(worst, d);
      }
    }
  }
  return { mean: sum / (a.w * a.h * 3), worst };
}

// Neighbouring columns of the display area alike from top to bottom: a
// nearest-neighbour blow-up repeats every few, a smooth one no more than the
// frame itself has.
function repeatedColumns(get, w, h) {
  let count = 0;
  for (let i = 0; i + 1 < w; ++i) {
    let same = true;
    for (let j = 0; j < h && same; ++j) same = get(i, j) === get(i + 1, j);
    count += same;
  }
  return count;
}

// What a page shows at some pixel ratio, with the canvas `css` CSS pixels
// large: a backing store of `backing` device pixels, the edge crisp, and frame
// `slot` from the frames of `density`, scaled smoothly where their size is not
// the area's.
async function shows(p, what, { css = [width, height], backing, density, slot = 0 }) {
  const [box, store] = await p.page.evaluate(() => {
    const b = display.getBoundingClientRect();
    return [[b.width, b.height], [display.width, display.height]];
  });
  assert.ok(Math.abs(box[0] - css[0]) < 0.05 && Math.abs(box[1] - css[1]) < 0.05, `${what}: CSS size ${box}, not ${css}`);
  assert.deepEqual(store, backing, `${what}: backing store`);
  const px = await p.pixels();
  checkEdge(px, what);
  const { area: a } = scaled(px.width, px.height);
  const { mean, worst } = compare(px, slot, density);
  if (a.w === area.w * density) assert.ok(worst <= 1, `${what}: frame ${slot} as decoded, ${worst} off`);
  else assert.ok(mean <= 1, `${what}: frame ${slot} scaled smoothly, ${mean} off on average`);
  const frame = referenceFrames(density)[slot];
  const fw = area.w * density;
  const natural = repeatedColumns((i, j) => frame[(j * fw + i) * 3], fw, area.h * density);
  const repeats = repeatedColumns((i, j) => px.data[((a.y + j) * px.width + a.x + i) * 4], a.w, a.h);
  assert.ok(repeats <= (natural * a.w) / fw + a.w / 50, `${what}: ${repeats} columns repeated (the frame has ${natural})`);
}

// Waits until the last frame drawn is one of that density.
const drawnAt = (p, density) =>
  p.page.waitForFunction((d) => window.__draws.at(-1)?.density === d, density, { polling: 20 });

test('at every pixel ratio: the same CSS size, a backing store of the device pixels, a crisp edge, a smooth picture', async () => {
  const cases = [
    // ratio, backing store, density of the frames drawn
    [1, [516, 386], 1],
    [1.25, [645, 483], 1],
    [1.5, [774, 579], 2],
    [2, [1032, 772], 2],
    [3, [1548, 1158], 2],
  ];
  for (const [ratio, backing, density] of cases) {
    const what = `ratio ${ratio}`;
    server.server.asked = [];
    const p = await open(browser, server.url, { options: { deviceScaleFactor: ratio, viewport: { width: 1280, height: 720 } } });
    await drawnAt(p, density);
    await shows(p, what, { backing, density });
    // The frames at twice the density are fetched only where they are drawn.
    const dense = server.server.asked.filter((path) => path.startsWith('frames-2x/'));
    assert.equal(dense.length, density === 2 ? frameCount : 0, `${what}: ${dense.length} frames at twice the density fetched`);
    await p.run(400);
    assert.deepEqual(await p.frames(), [0, 1], `${what}: frame 0, then the animation runs`);
    await done(p);
  }
});

test('a new pixel ratio, a narrow screen: the backing store follows, the picture stays sharp', async () => {
  const p = await open(browser, server.url, { options: { viewport: { width: 1280, height: 720 } } });
  const cdp = await p.context.newCDPSession(p.page);
  // Headless Chromium tells the page of an emulated ratio (by a media query's
  // change) only with a new viewport size: each case has one.
  const cases = [
    // what, viewport width, ratio, CSS size, backing store, density of the frames drawn
    ['moved to a screen of ratio 2', 1279, 2, [516, 386], [1032, 772], 2],
    // Once in, the frames at twice the density serve every ratio above 1.
    ['zoomed out to ratio 1.25', 1278, 1.25, [516, 386], [645, 483], 2],
    ['back at ratio 1', 1277, 1, [516, 386], [516, 386], 1],
    // 360 CSS pixels less the page's margins, and the display's proportions.
    ['a phone of ratio 3', 360, 3, [336, (336 * height) / width], [1008, 754], 2],
  ];
  for (const [what, viewport, ratio, css, backing, density] of cases) {
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: viewport, height: 720, deviceScaleFactor: ratio, mobile: false });
    await p.page.waitForFunction(([w, h]) => display.width === w && display.height === h, backing, { polling: 20 });
    await drawnAt(p, density);
    await shows(p, what, { css, backing, density });
  }
  await done(p);
});

test('without the frames at twice the density a dense screen shows the others, scaled smoothly', async () => {
  const partial = await serve(undefined, ['frames-2x/frame05.jpg']);
  const p = await open(browser, partial.url, { options: { deviceScaleFactor: 2, viewport: { width: 1280, height: 720 } } });
  while (!p.errors.some((e) => e.startsWith('console warning'))) await new Promise((resolve) => setTimeout(resolve, 20));
  // The browser's line for the missing file, and the page's.
  assert.equal(p.errors.length, 2, p.errors.join('\n'));
  assert.match(p.errors[0], /404/);
  assert.match(p.errors[1], /^console warning: The frames for dense screens did not load.*frame05\.jpg: 404/);
  p.errors.length = 0;
  await shows(p, 'ratio 2, no frames at twice the density', { backing: [1032, 772], density: 1 });
  await p.run(400);
  assert.deepEqual(await p.frames(), [0, 1], 'the animation runs');
  await done(p);
  await partial.close();
});

test('on any screen from 320 px: no sideways scrolling, the whole picture in its shape, controls of at least 44 px', async () => {
  const cases = [
    // viewport, the least width the picture is shown at
    [{ width: 390, height: 844 }, 300],
    [{ width: 360, height: 640 }, 300],
    [{ width: 320, height: 568 }, 280],
    [{ width: 844, height: 390 }, 300], // a phone on its side
    [{ width: 1280, height: 720 }, width], // no smaller than its natural size where there is room
  ];
  for (const [viewport, least] of cases) {
    const p = await open(browser, server.url, { clock: false, options: { viewport, hasTouch: true, isMobile: viewport.width < 1000 } });
    const seen = await p.page.evaluate(() => {
      const box = (e) => e.getBoundingClientRect().toJSON();
      return {
        scrollWidth: document.documentElement.scrollWidth,
        picture: box(display),
        caption: { box: box(document.querySelector('h1')), lines: document.querySelector('h1').getClientRects().length },
        controls: [...document.querySelectorAll('button')].filter((b) => b.checkVisibility()).map((b) => [b.textContent, box(b)]),
      };
    });
    const what = `${viewport.width}x${viewport.height}`;
    assert.ok(seen.scrollWidth <= viewport.width, `${what}: ${seen.scrollWidth} px wide`);
    const { picture } = seen;
    assert.ok(picture.left >= 0 && picture.top >= 0 && picture.right <= viewport.width && picture.bottom <= viewport.height,
      `${what}: the picture ${JSON.stringify(picture)} is not wholly on screen`);
    assert.ok(picture.width >= least, `${what}: the picture is ${picture.width} px wide`);
    assert.ok(Math.abs(picture.width / picture.height - width / height) < 0.01, `${what}: the picture's shape`);
    assert.ok(seen.caption.box.right <= viewport.width, `${what}: the caption wraps`);
    assert.equal(seen.controls.length, 5, `${what}: the four commands and full screen`);
    for (const [name, b] of seen.controls) assert.ok(b.width >= 44 && b.height >= 44, `${what}: ${name} is ${b.width} x ${b.height}`);
    await done(p);
  }
});

test('keys from anywhere on the page; a focused button keeps Space, which presses it once; buttons keep the focus', async () => {
  const p = await started();
  const { page } = p;
  const button = (name) => page.getByRole('button', { name });
  const focused = () => page.evaluate(() => document.activeElement.textContent || document.activeElement.id);
  const cases = [
    ['. after a click on the caption', async () => { await page.locator('h1').click(); await page.keyboard.press('.'); }, stop(+1)],
    ['+ after a click on the margin', async () => { await page.mouse.click(width + 300, 5); await page.keyboard.press('+'); }, run(+2, +1)],
    ['a button keeps the focus: Step forward stops the run', async () => {
      await button('Step forward').click();
      assert.equal(await focused(), 'Step forward (*)');
    }, stop()],
    ['/ with the button focused', () => page.keyboard.press('/'), stop(-1)],
    // Held long enough for a frame between press and release: Space as a step
    // and the button's click would show two moves.
    ['Space on a focused Step back presses it, and only that', async () => {
      await button('Step back').focus();
      await page.keyboard.down('Space');
      await p.run(300);
      await page.keyboard.up('Space');
    }, stop(-1)],
    ['Enter on a focused Run forward presses it', () => button('Run forward').press('Enter'), run(+2, +1)],
    ['Tab onto the next button, then -', async () => { await page.keyboard.press('Tab'); await page.keyboard.press('-'); }, run(-2, -1)],
    ['Ctrl and Alt shortcuts stay the browser\'s: the run goes on', () => page.keyboard.press('Control+.').then(() => page.keyboard.press('Alt+.')), run(-1, -1)],
  ];
  for (const [what, act, want] of cases) await expect(p, what, act, want);
  await page.locator('h1').click();
  await page.keyboard.press('Escape');
  await page.locator('#ended').waitFor();
  await done(p);
});

test('asked for less motion, the page starts still on frame 0; the run commands start it', async () => {
  const p = await open(browser, server.url, { options: { reducedMotion: 'reduce' } });
  await p.run(2000);
  assert.deepEqual(await p.frames(), [0], 'frame 0 and nothing after it');
  assert.equal(await p.page.locator('#status').textContent(), 'Stopped.');
  p.current = 0;
  await expect(p, '+ runs', () => p.page.keyboard.press('+'), run(+2, +1));
  await expect(p, 'Run back runs back', () => p.page.getByRole('button', { name: 'Run back' }).click(), run(-2, -1));
  await done(p);
});

test('the live region says each change of state, and nothing while it stays', async () => {
  const p = await started();
  const { page } = p;
  const region = page.getByRole('status');
  assert.equal(await region.getAttribute('aria-live') ?? 'polite', 'polite');
  await page.evaluate(() => {
    window.said = [];
    new MutationObserver(() => window.said.push(document.getElementById('status').textContent))
      .observe(document.getElementById('status'), { childList: true, characterData: true, subtree: true });
  });
  const cases = [
    ['running, for two seconds', async () => {}, []],
    ['/', () => page.keyboard.press('/'), ['Stopped.']],
    ['-', () => page.keyboard.press('-'), ['Running backward.']],
    ['a second -', () => page.keyboard.press('-'), []],
    ['+', () => page.keyboard.press('+'), ['Running forward.']],
    ['a click', () => page.mouse.click(...p.at(100, 100)), ['Drive mode on. Running forward.']],
    ['a movement in drive mode', () => page.mouse.move(...p.at(100, 150)), ['Drive mode on. Stopped.']],
    ['a click', () => page.mouse.click(...p.at(100, 150)), ['Drive mode off. Running forward.']],
    ['ESC', () => page.keyboard.press('Escape'), ['Ended.']],
  ];
  for (const [what, act, want] of cases) {
    await act();
    await p.run(2000);
    assert.deepEqual(await page.evaluate(() => window.said.splice(0)), want, what);
  }
  await done(p);
});

test('accessibility: axe finds nothing serious, the picture is a named image with its keys described, the focus ring shows', async () => {
  const axe = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
  for (const colorScheme of ['light', 'dark']) {
    // Real time: axe waits on timers of its own.
    const p = await open(browser, server.url, { clock: false, options: { colorScheme } });
    const { page } = p;
    await page.locator('#status').filter({ hasText: 'Running' }).waitFor();
    const picture = page.getByRole('img', { name: /mechanism/ });
    assert.equal(await picture.getAttribute('id'), 'display');
    assert.doesNotMatch(await picture.getAttribute('aria-label'), /key|Esc/i, 'the name says what it shows, not the keys');
    assert.match(await page.locator(`#${await picture.getAttribute('aria-describedby')}`).textContent(), /Keys:[^]*Esc/);
    await page.addScriptTag({ path: axe });
    const found = await page.evaluate(async () => (await window.axe.run()).violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map((n) => n.target.join(' ')) })));
    const serious = found.filter((v) => v.impact === 'serious' || v.impact === 'critical');
    assert.deepEqual(serious, [], `${colorScheme}: ${JSON.stringify(serious)}`);
    await page.keyboard.press('Tab');
    const ring = await page.evaluate(() => {
      const s = getComputedStyle(document.activeElement);
      return { name: document.activeElement.textContent, style: s.outlineStyle, width: parseFloat(s.outlineWidth) };
    });
    assert.ok(ring.style !== 'none' && ring.width >= 2, `${colorScheme}: the focus ring on ${ring.name}: ${JSON.stringify(ring)}`);
    await done(p);
  }
});

test('full screen shows the picture as large as the screen allows; ESC leaves it and the program goes on', async () => {
  const p = await started({ viewport: { width: 800, height: 500 }, screen: { width: 1200, height: 700 } });
  const { page } = p;
  await page.getByRole('button', { name: 'Full screen' }).click();
  await page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
  const [w, h, vw, vh] = await page.evaluate(() => {
    const b = display.getBoundingClientRect();
    return [b.width, b.height, innerWidth, innerHeight];
  });
  assert.ok(Math.abs(Math.min(vw, (vh * width) / height) - w) < 1 && Math.abs(w / h - width / height) < 0.01,
    `${w} x ${h} on a ${vw} x ${vh} screen`);
  await p.drawn();
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.fullscreenElement);
  await p.run(1000);
  assert.ok((await p.frames()).length >= 4, 'still running');
  assert.ok(await page.locator('#ended').isHidden());
  await done(p);
});

test('installable: the manifest, its icons, the page\'s icons and preview tags, no installability error', async () => {
  const p = await open(browser, server.url, { clock: false });
  const { page } = p;
  const head = await page.evaluate(() => {
    const attr = (selector, name) => document.querySelector(selector)?.getAttribute(name);
    return {
      description: attr('meta[name=description]', 'content'),
      themeColour: attr('meta[name=theme-color]', 'content'),
      manifest: attr('link[rel=manifest]', 'href'),
      icons: [...document.querySelectorAll('link[rel=icon], link[rel=apple-touch-icon]')].map((l) => [l.href, l.sizes.value]),
      preview: ['og:title', 'og:description', 'og:image'].map((n) => attr(`meta[property="${n}"]`, 'content'))
        .concat(['twitter:card', 'twitter:image'].map((n) => attr(`meta[name="${n}"]`, 'content'))),
      previewImage: new URL(attr('meta[property="og:image"]', 'content'), location).href,
    };
  });
  assert.ok(head.description?.length > 40, 'a description');
  assert.match(head.themeColour, /^#[0-9a-f]{6}$/i);
  assert.ok(head.preview.every((v) => v), `preview tags ${head.preview}`);
  assert.ok(head.icons.some(([href]) => href.endsWith('apple-touch-icon.png')));
  const manifestUrl = new URL(head.manifest, server.url).href;
  const manifest = await (await fetch(manifestUrl)).json();
  assert.equal(manifest.display, 'standalone');
  for (const key of ['name', 'short_name', 'start_url', 'theme_color', 'background_color']) assert.ok(manifest[key], key);
  assert.ok(manifest.icons.some((i) => i.purpose === 'maskable' && i.sizes === '512x512'), 'a maskable icon');
  // Every picture named is there, of the size it is said to be.
  const pictures = [...head.icons, ...manifest.icons.map((i) => [new URL(i.src, manifestUrl).href, i.sizes]), [head.previewImage, `${area.w}x${area.h}`]];
  for (const [href, sizes] of pictures) {
    const response = await fetch(href);
    assert.equal(response.status, 200, href);
    const bytes = Buffer.from(await response.arrayBuffer());
    assert.equal(pictureSize(bytes), sizes, href);
  }
  await done(p);

  const profile = mkdtempSync(join(tmpdir(), 'shortstroke-profile-'));
  const own = await launchWithProfile(profile);
  try {
    const [tab] = own.pages();
    await tab.goto(server.url);
    await tab.locator('#status').filter({ hasText: 'Running' }).waitFor();
    const { installabilityErrors } = await (await own.newCDPSession(tab)).send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
  } finally {
    await own.close();
    rmSync(profile, { recursive: true });
  }
});

// A PNG's or baseline JPEG's size as "WxH".
function pictureSize(bytes) {
  if (bytes.readUInt32BE(0) === 0x89504e47) return `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
  for (let at = 2; at + 9 < bytes.length; at += 2 + bytes.readUInt16BE(at + 2))
    if (bytes[at + 1] === 0xc0 || bytes[at + 1] === 0xc2) return `${bytes.readUInt16BE(at + 7)}x${bytes.readUInt16BE(at + 5)}`;
  return 'unknown';
}

test('offline: once the service worker runs, a reload without the network runs the page in full; a new build replaces its cache', async () => {
  // A copy of the site, so that a new build can be put in its place.
  const dir = mkdtempSync(join(tmpdir(), 'shortstroke-site-'));
  cpSync(site, dir, { recursive: true });
  const copy = await serve(dir);
  const p = await open(browser, copy.url, { clock: false });
  const { page } = p;
  const cached = () => page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    return caches.keys();
  });
  const [first] = await cached();
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  const running = async (what) => {
    await page.waitForFunction(() => window.__draws.length >= 3, null, { polling: 20, timeout: 10000 });
    const frames = await p.frames();
    assert.deepEqual(frames.slice(0, 3), [0, 1, 2], `${what}: frames ${frames}`);
    assert.ok(await page.locator('#failed').isHidden(), what);
  };

  await p.context.setOffline(true);
  await page.reload();
  await running('offline');
  await assert.rejects(page.evaluate(() => fetch('missing.txt')), 'the network is really gone');
  assert.deepEqual(p.errors.splice(0), ['console error: Failed to load resource: net::ERR_FAILED'], 'that fetch, and no other');
  await p.context.setOffline(false);

  // A new build: another page.js, and the worker that names its cache after it.
  const sw = readFileSync(join(dir, 'sw.js'), 'utf8');
  writeFileSync(join(dir, 'page.js'), `${readFileSync(join(dir, 'page.js'), 'utf8')}\nwindow.newBuild = true;\n`);
  writeFileSync(join(dir, 'sw.js'), sw.replace(first, 'shortstroke-newbuild'));
  await page.reload(); // serves the old build, and finds the new worker
  // The worker's update, its cache filled and the old one gone.
  const deadline = Date.now() + 10000;
  while ((await page.evaluate(() => caches.keys())).join() !== 'shortstroke-newbuild') {
    assert.ok(Date.now() < deadline, `caches ${await page.evaluate(() => caches.keys())}`);
    await new Promise((r) => setTimeout(r, 100));
  }
  await page.reload();
  await running('the new build');
  assert.equal(await page.evaluate(() => window.newBuild), true);
  await done(p);
  await copy.close();
  rmSync(dir, { recursive: true });
});

test('offline at pixel ratio 2: the frames at twice the density are kept, across a new build too', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'shortstroke-site-'));
  cpSync(site, dir, { recursive: true });
  const copy = await serve(dir);
  const { port } = copy.server.address();
  const p = await open(browser, copy.url, { clock: false, options: { deviceScaleFactor: 2, viewport: { width: 1280, height: 720 } } });
  const { page } = p;
  const cdp = await p.context.newCDPSession(page);
  const caches = () => page.evaluate(() => caches.keys());
  // The most frames at twice the density any of the worker's caches holds.
  const keptDense = () => page.evaluate(async () => {
    let most = 0;
    for (const name of await caches.keys())
      most = Math.max(most, (await (await caches.open(name)).keys()).filter((r) => r.url.includes('/frames-2x/')).length);
    return most;
  });
  await drawnAt(p, 2);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  // The server gone and nothing in the browser's cache: whatever the page
  // shows comes from the service worker's.
  const outage = async (what) => {
    // Time for the worker to copy the frames, at most 5 s; the reload tells whether it did.
    for (const deadline = Date.now() + 5000; Date.now() < deadline && (await keptDense()) < frameCount;)
      await new Promise((r) => setTimeout(r, 100));
    await copy.close();
    await cdp.send('Network.clearBrowserCache');
    await page.reload();
    await page.waitForFunction(() => window.__draws.at(-1)?.density === 2, null, { polling: 20, timeout: 10000 })
      .catch(() => assert.fail(`${what}: no frame at twice the density drawn; ${p.errors.join('\n')}`));
    const sharp = await page.evaluate(() => window.__draws.filter((d) => d.density === 2).map((d) => d.values));
    assert.ok(sharp.every((values) => identify(values, 2) !== '?'), `${what}: a frame at twice the density unlike any`);
    assert.deepEqual(p.errors.splice(0), [], `${what}: the console`);
    await new Promise((resolve) => copy.server.listen(port, '127.0.0.1', resolve));
  };
  await outage('offline after one visit');

  // A new build: another page.js, and the worker that names its cache after it.
  const [first] = await caches();
  writeFileSync(join(dir, 'page.js'), `${readFileSync(join(dir, 'page.js'), 'utf8')}\nwindow.newBuild = true;\n`);
  writeFileSync(join(dir, 'sw.js'), readFileSync(join(dir, 'sw.js'), 'utf8').replace(first, 'shortstroke-newbuild'));
  await page.reload(); // serves the old build, and finds the new worker
  const deadline = Date.now() + 10000;
  while ((await caches()).join() !== 'shortstroke-newbuild') {
    assert.ok(Date.now() < deadline, `caches ${await caches()}`);
    await new Promise((r) => setTimeout(r, 100));
  }
  await outage('offline after the new build');
  assert.equal(await page.evaluate(() => window.newBuild), true, 'the new build runs');
  await done(p);
  await copy.close();
  rmSync(dir, { recursive: true });
});
