// The web page in headless Chromium: what it shows, and what keys, buttons,
// the pointer and touch do to it. Time is Playwright's clock, standing still
// but for run(ms): the page's animation-frame callbacks come every 16 ms of
// it, so each case's frames are exact.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { area, caption, difference, frameCount, height, launch, open, serve, width } from './harness.mjs';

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
    await p.page.waitForFunction(() => window.seen.then(() => true), null, { timeout: 5000 });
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

test('on dense screens the display is scaled by whole device pixels', async () => {
  for (const [ratio, scale] of [[1, 1], [1.25, 1], [1.5, 2], [2, 2], [3, 3]]) {
    const p = await open(browser, server.url, { clock: false, options: { deviceScaleFactor: ratio } });
    const [w, h, rendering] = await p.page.evaluate(() => {
      const box = display.getBoundingClientRect();
      return [box.width * devicePixelRatio, box.height * devicePixelRatio, getComputedStyle(display).imageRendering];
    });
    // In device pixels, to within the precision of the page's layout (1/64 CSS pixel).
    assert.ok(Math.abs(w - width * scale) < 0.05 && Math.abs(h - height * scale) < 0.05, `ratio ${ratio}: ${w} x ${h}`);
    assert.equal(rendering, 'pixelated');
    await done(p);
  }
});
