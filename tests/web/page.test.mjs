// The web page in headless Chromium: what it shows, and what keys, buttons,
// the pointer and touch do to it. Time is Playwright's clock, standing still
// but for run(ms): the page's animation-frame callbacks come every 16 ms of
// it, so each case's frames are exact.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { area, caption, difference, frameCount, height, launch, open, referenceFrames, serve, width } from './harness.mjs';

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

// Moves between frames, each from the one before, as -8..9 (mod 18).
function moves(from, frames) {
  return frames.map((f, i) => ((((f - (i ? frames[i - 1] : from)) % frameCount) + frameCount + 8) % frameCount) - 8);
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
    await p.run(400);
    assert.deepEqual(await p.frames(), [0, 1], 'from the start');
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

test('touch works as the mouse does', async () => {
  const p = await started({ hasTouch: true, isMobile: true, deviceScaleFactor: 2, viewport: { width: 800, height: 600 } });
  const cdp = await p.context.newCDPSession(p.page);
  // A touch event, sent as a touch screen sends it; done once the page has its
  // pointer event (Chromium holds movements back to its next display frame).
  const pointer = { touchStart: 'pointerdown', touchMove: 'pointermove', touchEnd: 'pointerup' };
  const touch = (type, ...points) => async () => {
    await p.page.evaluate((t) => {
      window.seen = new Promise((r) => display.addEventListener(t, r, { once: true }));
    }, pointer[type]);
    const touchPoints = points.map((point) => {
      const [x, y] = p.at(...point);
      return { x, y };
    });
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
    await p.page.waitForFunction(() => window.seen.then(() => true), null, { timeout: 5000 });
  };
  const cases = [
    ['a finger down on the picture and moving sets the pace', async () => { await touch('touchStart', [100, 100])(); await touch('touchMove', [120, 130])(); }, run(+1, +1, 10), 500],
    ['lifted over the picture it clicks: drive mode; the run goes on', touch('touchEnd'), run(+1, +1), 100],
    ['down again and moving down steps forward', async () => { await touch('touchStart', [120, 130])(); await touch('touchMove', [120, 160])(); }, stop(+1), 100],
    ['moving up steps back', touch('touchMove', [120, 140]), stop(-1), 100],
    ['lifted, it clicks again: drive mode off, the run resumes', touch('touchEnd'), run(+1, +1), 100],
  ];
  for (const [what, act, want, ms] of cases) await expect(p, what, act, want, ms);
  // A double tap ends the program.
  await p.page.touchscreen.tap(...p.at(200, 200));
  await p.page.touchscreen.tap(...p.at(200, 200));
  await p.page.locator('#ended').waitFor();
  await done(p);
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
