// Measures the web page in headless Chromium from a local server: first frame
// on the canvas, page weight and load time over STARTS cold loads; SLOW cold
// loads over a slow link (200 KB/s, 150 ms latency, no cache): the first
// picture and the animation's start; then SECONDS at full pace at pixel
// ratios 1 and 2 (frames a second, skipped frames, CPU per frame of
// Chromium's processes), the frames at twice the density (bytes, when they
// are drawn) over a few cold loads at ratio 2, SECONDS at the start-up pace
// (CPU) and SECONDS of a page that does nothing; last, Lighthouse's scores
// (mobile profile, its own simulated slow phone), the median of LIGHTHOUSE
// runs. Prints a markdown report and writes it to
// build-web/bench.md.
//   node bench/web.mjs         (bench/web builds what it needs first)

import { execFile } from 'node:child_process';
import { readdirSync, statSync, writeFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { launch, open, root, serve, site, slowLink } from '../tests/web/harness.mjs';

const starts = Number(process.env.STARTS || 15);
const seconds = Number(process.env.SECONDS || 10);
const slowLoads = Number(process.env.SLOW || 5);
const lighthouseRuns = Number(process.env.LIGHTHOUSE || 3);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const percentile = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor((p / 100) * xs.length))];
const kb = (bytes) => (bytes / 1000).toFixed(1);
const fixed = (x, digits = 1) => x.toFixed(digits);

const size = (name) => statSync(join(site, name)).size;
const server = await serve();
const browser = await launch();
const cdp = await browser.newBrowserCDPSession();
const before = loadavg();
const version = browser.version();

// CPU seconds of every Chromium process, and of the renderers alone.
async function cpu() {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  const sum = (list) => list.reduce((s, p) => s + p.cpuTime, 0);
  return { all: sum(processInfo), renderer: sum(processInfo.filter((p) => p.type === 'renderer')) };
}

// Cold loads: a fresh context each, so nothing comes from a cache.
const loads = [];
for (let i = 0; i < starts; ++i) {
  server.server.sent = 0;
  const p = await open(browser, server.url, { clock: false });
  // Frame 0 is drawn first; the animation starts once all eighteen are in.
  await p.page.waitForFunction(() => window.__draws.length >= 3, null, { polling: 10 });
  const drawn = await p.drawn();
  const timing = await p.page.evaluate(() => {
    const [nav] = performance.getEntriesByType('navigation');
    // What the page itself fetched; the service worker's copy of the site comes after, apart.
    const fetched = [nav, ...performance.getEntriesByType('resource')].reduce((sum, e) => sum + e.transferSize, 0);
    return { load: nav.loadEventEnd, wasm: performance.getEntriesByName(new URL('shortstroke.wasm', location).href)[0]?.responseEnd, fetched };
  });
  // When frame 0 as a picture of its own was painted, if it was before the program drew it.
  const poster = await p.page.evaluate(() => new Promise((resolve) => {
    new PerformanceObserver((list) => {
      const shown = list.getEntries().find((e) => e.element?.id === 'poster');
      resolve(shown ? shown.renderTime || shown.loadTime : null);
    }).observe({ type: 'largest-contentful-paint', buffered: true });
  }));
  const first = drawn.find((d) => d.frame === 0);
  const running = drawn.find((d) => d.frame === 1);
  if (!first || !running || p.errors.length) throw new Error(`load ${i}: ${JSON.stringify(drawn)} ${p.errors}`);
  // The service worker copies the site once the animation runs.
  await p.page.evaluate(() => navigator.serviceWorker.ready);
  await p.page.waitForFunction(() => navigator.serviceWorker.controller, null, { polling: 20 });
  loads.push({ picture: Math.min(first.t, poster ?? Infinity), first: first.t, running: running.t, load: timing.load, wasm: timing.wasm, sent: timing.fetched, cached: server.server.sent - timing.fetched });
  await p.close();
}

// A first visit over a slow link: when a picture of the mechanism is first on
// screen (frame 0 as a picture of its own, or the program's drawing of it,
// whichever paints first), and when the animation runs.
const slowRuns = [];
for (let i = 0; i < slowLoads; ++i) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await slowLink(page, context);
  await page.addInitScript(() => {
    window.__slow = {};
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) if (e.url.endsWith('frame00.jpg')) window.__slow.poster ??= e.renderTime || e.loadTime;
    }).observe({ type: 'largest-contentful-paint', buffered: true });
    const put = CanvasRenderingContext2D.prototype.drawImage;
    CanvasRenderingContext2D.prototype.drawImage = function (...args) {
      const draws = (window.__slow.draws ??= []);
      draws.push(performance.now());
      return put.apply(this, args);
    };
  });
  await page.goto(server.url);
  await page.locator('#status').filter({ hasText: 'Running' }).waitFor({ timeout: 60000 });
  const t = await page.evaluate(() => window.__slow);
  slowRuns.push({ picture: Math.min(t.poster ?? Infinity, t.draws[0]), poster: t.poster, drawn: t.draws[0], running: t.draws[1] });
  await context.close();
}

// After a second to settle, SECONDS of an open page: the frames it showed
// and the CPU seconds Chromium used meanwhile.
async function watch(p) {
  await p.page.waitForTimeout(1000);
  await p.drawn();
  const c0 = await cpu();
  await p.page.waitForTimeout(seconds * 1000);
  const c1 = await cpu();
  const drawn = await p.drawn();
  await p.close();
  return { drawn, all: c1.all - c0.all, renderer: c1.renderer - c0.renderer };
}

// Full pace at a pixel ratio: the pointer resting on the picture's top-left
// pixel; at ratio 2 once the frames at twice the density are drawn.
async function fullPace(ratio) {
  const p = await open(browser, server.url, { clock: false, options: { deviceScaleFactor: ratio } });
  await p.page.waitForFunction(() => window.__draws.length >= 3, null, { polling: 10 });
  if (ratio >= 1.5) await p.page.waitForFunction(() => window.__draws.at(-1).density === 2, null, { polling: 10 });
  await p.page.mouse.move(...p.at(2, 2));
  const { drawn: full, all, renderer } = await watch(p);
  const gaps = full.slice(1).map((d, i) => d.t - full[i].t);
  const span = (full.at(-1).t - full[0].t) / 1000;
  return {
    ratio,
    frames: full.length,
    span,
    rate: (full.length - 1) / span,
    gaps,
    skipped: full.slice(1).filter((d, i) => (d.frame - full[i].frame + 18) % 18 !== 1).length,
    density: [...new Set(full.map((d) => d.density))].join(', '),
    all: (all * 1000) / full.length,
    renderer: (renderer * 1000) / full.length,
  };
}
const paces = [await fullPace(1), await fullPace(2)];

// The frames at twice the density: cold loads at ratio 2, the bytes beyond
// the page's and the time from navigation until they are drawn.
const dense = [];
for (let i = 0; i < Math.min(starts, 5); ++i) {
  server.server.sent = 0;
  server.server.asked = [];
  const p = await open(browser, server.url, { clock: false, options: { deviceScaleFactor: 2 } });
  await p.page.waitForFunction(() => window.__draws.some((d) => d.density === 2), null, { polling: 10 });
  const t = await p.page.evaluate(() => window.__draws.find((d) => d.density === 2).t);
  const set = server.server.asked.filter((path) => path.startsWith('frames-2x/')).reduce((n, path) => n + size(path), 0);
  dense.push({ t, set, sent: server.server.sent });
  await p.close();
}

// The start-up pace: the pointer away from the picture.
const q = await open(browser, server.url, { clock: false });
await q.page.waitForFunction(() => window.__draws.length >= 3, null, { polling: 10 });
const { drawn: slow, ...slowSeconds } = await watch(q);
const holds = slow.slice(1).map((d, i) => d.t - slow[i].t);
const slowCpu = { all: (slowSeconds.all / seconds) * 100, renderer: (slowSeconds.renderer / seconds) * 100 };

// For comparison: Chromium showing a page that does nothing.
const still = await browser.newContext();
await (await still.newPage()).setContent('<p>still</p>');
await new Promise((r) => setTimeout(r, 1000));
const c0 = await cpu();
await new Promise((r) => setTimeout(r, seconds * 1000));
const c1 = await cpu();
const idle = ((c1.all - c0.all) / seconds) * 100;
await still.close();
await browser.close();

// Lighthouse (its command line, with the system's Chromium): scores and the
// figures behind the performance score, the median run by performance. Run
// apart, as this process serves the site meanwhile.
const audits = ['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time', 'cumulative-layout-shift', 'speed-index'];
const lighthouse = [];
for (let i = 0; i < lighthouseRuns; ++i) {
  const { stdout: json } = await promisify(execFile)(join(root, 'node_modules/.bin/lighthouse'), [server.url, '--quiet', '--output=json',
    '--chrome-flags=--headless=new --no-sandbox --disable-gpu'], { env: { ...process.env, CHROME_PATH: process.env.CHROME_PATH || '/usr/bin/chromium' }, maxBuffer: 1 << 28 });
  const r = JSON.parse(json);
  lighthouse.push({
    scores: Object.values(r.categories).map((c) => `${c.title} ${Math.round(c.score * 100)}`),
    performance: r.categories.performance.score,
    figures: audits.map((a) => `${r.audits[a].title} ${r.audits[a].displayValue}`),
    version: r.lighthouseVersion,
  });
}
lighthouse.sort((a, b) => a.performance - b.performance);
const lh = lighthouse[Math.floor(lighthouse.length / 2)];
await server.close();

const files = readdirSync(site).sort((a, b) => size(b) - size(a));
const m = (key) => median(loads.map((l) => l[key]));
const ms = (key) => median(slowRuns.map((l) => l[key]));
const report = `Headless Chromium ${version}, ${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC; ${cpus().length} cores, ${cpus()[0].model};
load average before ${before.map((x) => x.toFixed(2)).join(' ')}, after ${loadavg().map((x) => x.toFixed(2)).join(' ')}.
Medians of ${starts} cold loads from a local server; ${seconds} s at each pace.

| figure | measured | goal |
| --- | --- | --- |
| first picture of frame 0 after navigation start (its own picture, or the program's drawing, whichever is first) | ${fixed(m('picture'))} ms (fastest ${fixed(Math.min(...loads.map((l) => l.picture)))} ms, 90th percentile ${fixed(percentile(loads.map((l) => l.picture), 90))} ms) | at most 150 ms |
| frame 0 drawn by the program on the canvas | ${fixed(m('first'))} ms (fastest ${fixed(Math.min(...loads.map((l) => l.first)))} ms, 90th percentile ${fixed(percentile(loads.map((l) => l.first), 90))} ms) | |
| page weight transferred before the animation runs | ${kb(m('sent'))} KB | at most 800 KB |
| then the service worker's copy of the site | ${kb(m('cached'))} KB | |
| the site's files | ${files.map((f) => `${f} ${kb(size(f))}`).join(', ')} KB | |
| slow link (200 KB/s, 150 ms, no cache): first picture of the mechanism | ${fixed(ms('picture'))} ms (frame 0 as a picture ${fixed(ms('poster'))} ms, drawn by the program ${fixed(ms('drawn'))} ms; ${slowLoads} loads, slowest ${fixed(Math.max(...slowRuns.map((l) => l.picture)))} ms) | at most 1500 ms |
| slow link: the animation running | ${fixed(ms('running'))} ms | |
| Lighthouse ${lh.version}, mobile, median of ${lighthouseRuns} by performance | ${lh.scores.join(', ')} (all runs' performance: ${lighthouse.map((r) => Math.round(r.performance * 100)).join(', ')}); ${lh.figures.join(', ')} | each at least 95 |
| wasm received / load event / all frames in, animation running | ${fixed(m('wasm'))} / ${fixed(m('load'))} / ${fixed(m('running'))} ms | |
${paces.map((f) => `| frames a second at full pace, ratio ${f.ratio} | ${fixed(f.rate)} (${f.frames} frames in ${fixed(f.span)} s); gaps median ${fixed(median(f.gaps))} ms, worst ${fixed(Math.max(...f.gaps))} ms, ${f.gaps.filter((g) => g > 1.5 * median(f.gaps)).length} longer than 1.5 refreshes | 60 |
| frames skipped at full pace, ratio ${f.ratio} | ${f.skipped} | none |
| CPU per frame at full pace, ratio ${f.ratio} (frames of density ${f.density}), all Chromium processes (the page's renderer alone) | ${fixed(f.all, 3)} ms (${fixed(f.renderer, 3)} ms) | ${f.ratio === 1 ? '' : 'no more than at ratio 1'} |`).join('\n')}
| frames at twice the density (ratio 2): transferred, drawn after navigation start | ${kb(median(dense.map((d) => d.set)))} KB (the whole load ${kb(median(dense.map((d) => d.sent)))} KB); ${fixed(median(dense.map((d) => d.t)))} ms (median of ${dense.length}) | at most 1500 KB |
| CPU at the start-up pace, all processes (renderer), % of a core | ${fixed(slowCpu.all, 2)} (${fixed(slowCpu.renderer, 2)}); hold median ${fixed(median(holds))} ms | |
| CPU of Chromium with a page that does nothing, % of a core | ${fixed(idle, 2)} | |
`;
console.log(report);
writeFileSync(join(root, 'build-web/bench.md'), report);
