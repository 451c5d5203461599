// The browser engines the page's core cases run in (engines.test.mjs), each
// behind the same small driver: Chromium and Firefox ESR through
// puppeteer-core (Chromium's own protocol, WebDriver BiDi for Firefox),
// WebKitGTK's MiniBrowser through WebKitWebDriver on an Xvfb of its own. All
// are Debian's; nothing is downloaded.
//
// An engine: { name, start(), stop(), open(url, { ratio, touch }) }, and
// open gives a tab:
//   evaluate(fn, ...args)  runs fn in the page (self-contained, as its source), its value
//   press(key)             one key: a character, or 'Escape'
//   move(x, y)             the mouse to that point of the page, in CSS pixels
//   click(selector)        a click on that element
//   touch                  { start(x, y), move(x, y), end() }: one finger, where the driver has one
//   reload()               the page loaded again
//   screen()               what the screen shows, RGB: { width, height, channels, data }
//   logged                 the browser's own console errors and warnings, where the driver tells them
//   close()

import { execFile, spawn } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { createServer } from 'node:net';
import { promisify } from 'node:util';
import puppeteer from 'puppeteer-core';
import { chromiumOptions } from './harness.mjs';

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A picture as ImageMagick's convert or import writes it in PPM (P6).
function ppm(bytes) {
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(bytes.subarray(0, 40).toString('latin1'));
  if (!header) throw new Error('not an 8-bit PPM picture');
  const [whole, width, height] = header;
  return { width: +width, height: +height, channels: 3, data: bytes.subarray(whole.length) };
}

async function pngToPpm(png) {
  const child = execFile('convert', ['png:-', '-depth', '8', 'ppm:-'], { encoding: 'buffer', maxBuffer: 1 << 28 });
  const out = new Promise((resolve, reject) => {
    const chunks = [];
    child.stdout.on('data', (c) => chunks.push(c));
    child.on('error', reject);
    child.on('close', (code) => (code === 0 ? resolve(Buffer.concat(chunks)) : reject(new Error(`convert: ${code}`))));
  });
  child.stdin.end(png);
  return ppm(await out);
}

function required(path) {
  if (!existsSync(path)) throw new Error(`${path} is missing: scripts/setup web installs it`);
  return path;
}

// Chromium or Firefox through puppeteer-core; each tab in a browser context
// of its own, so that no service worker or cache carries over.
function puppeteerEngine(name, launchOptions) {
  let browser = null;
  return {
    name,
    async start() {
      required(launchOptions.executablePath);
      browser = await puppeteer.launch({ headless: true, ...launchOptions });
    },
    stop: () => browser?.close(),
    async open(url, { ratio = 1, touch = false } = {}) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      const logged = [];
      page.on('console', (m) => ['error', 'warn'].includes(m.type()) && logged.push(`console ${m.type()}: ${m.text()}`));
      page.on('pageerror', (e) => logged.push(`page error: ${e.message}`));
      await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: ratio, hasTouch: touch });
      await page.goto(url);
      return {
        logged,
        evaluate: (fn, ...args) => page.evaluate(fn, ...args),
        press: (key) => page.keyboard.press(key),
        move: (x, y) => page.mouse.move(x, y),
        click: (selector) => page.click(selector),
        touch: touch && {
          start: (x, y) => page.touchscreen.touchStart(x, y),
          move: (x, y) => page.touchscreen.touchMove(x, y),
          end: () => page.touchscreen.touchEnd(),
        },
        reload: () => page.reload(),
        screen: async () => pngToPpm(await page.screenshot({ type: 'png' })),
        close: () => context.close(),
      };
    },
  };
}

export const chromium = puppeteerEngine('Chromium', {
  browser: 'chrome',
  executablePath: chromiumOptions.executablePath,
  args: chromiumOptions.args,
});

export const firefox = puppeteerEngine('Firefox ESR', {
  browser: 'firefox',
  protocol: 'webDriverBiDi',
  executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
});

// A free port on the loopback.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer().on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// WebKitGTK's MiniBrowser, under WebKitWebDriver, in a window on an Xvfb
// large enough for it at twice the density. WebKitGTK takes its pixel ratio
// from GDK_SCALE, read when the browser starts: so each tab has a driver and
// browser of its own (about a second). The screen is read from the X server,
// where the page's canvas is as shown: WebKit's own screenshots of a canvas
// come back black without a GPU.
// MiniBrowser comes with the library (libwebkit2gtk-4.1-0), in its
// architecture's folder.
const miniBrowser =
  process.env.MINIBROWSER ||
  readdirSync('/usr/lib').map((d) => `/usr/lib/${d}/webkit2gtk-4.1/MiniBrowser`).find(existsSync) ||
  '/usr/lib/<architecture>/webkit2gtk-4.1/MiniBrowser';
const keys = { Escape: '\uE00C' };

export const webkit = {
  name: 'WebKitGTK',
  xvfb: null,
  display: null,
  drivers: new Set(), // those of tabs not closed
  async start() {
    required(miniBrowser);
    // Xvfb writes the display's number it found free on the descriptor given.
    this.xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '2600x1700x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    this.display = await new Promise((resolve, reject) => {
      let said = '';
      this.xvfb.stdio[3].on('data', (d) => {
        said += d;
        if (said.includes('\n')) resolve(`:${said.trim()}`);
      });
      this.xvfb.on('error', reject);
      this.xvfb.on('exit', (code) => reject(new Error(`Xvfb exited: ${code}`)));
    });
  },
  async stop() {
    for (const driver of this.drivers) driver.kill();
    this.xvfb?.kill();
  },
  async open(url, { ratio = 1, touch = false } = {}) {
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: { ...process.env, DISPLAY: this.display, GDK_SCALE: String(ratio), GDK_BACKEND: 'x11' },
      stdio: 'ignore',
    });
    this.drivers.add(driver);
    driver.on('exit', () => this.drivers.delete(driver));
    const gone = new Promise((_, reject) => driver.on('exit', (code) => reject(new Error(`WebKitWebDriver exited: ${code}`))));
    gone.catch(() => {});
    const base = `http://127.0.0.1:${port}`;
    const command = async (method, path, body) => {
      const response = await Promise.race([
        fetch(`${base}${path}`, { method, body: body && JSON.stringify(body), headers: { 'Content-Type': 'application/json' } }),
        gone,
      ]);
      const { value } = await response.json();
      if (value?.error) throw new Error(`WebDriver ${method} ${path}: ${value.error}: ${value.message}`);
      return value;
    };
    for (let tries = 0; ; ++tries) {
      try {
        if ((await command('GET', '/status')).ready) break;
      } catch (error) {
        if (tries > 100) throw error;
      }
      await sleep(50);
    }
    const { sessionId } = await command('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] },
        },
      },
    });
    const session = `/session/${sessionId}`;
    await command('POST', `${session}/url`, { url });
    const actions = (source) => command('POST', `${session}/actions`, { actions: [source] });
    const mouse = (...steps) => actions({ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: steps });
    const finger = (...steps) => actions({ type: 'pointer', id: 'finger', parameters: { pointerType: 'touch' }, actions: steps });
    const display = this.display;
    return {
      logged: [],
      evaluate: (fn, ...args) =>
        command('POST', `${session}/execute/sync`, { script: `return (${fn}).apply(null, arguments)`, args }),
      press: (key) => {
        const value = keys[key] ?? key;
        return actions({ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }] });
      },
      move: (x, y) => mouse({ type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0 }),
      async click(selector) {
        const element = await command('POST', `${session}/element`, { using: 'css selector', value: selector });
        await command('POST', `${session}/element/${Object.values(element)[0]}/click`, {});
      },
      // WebDriver's touch: a pointer of type "touch", put down, moved and
      // lifted in turn.
      touch: touch && {
        start: (x, y) => finger({ type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0 }, { type: 'pointerDown', button: 0 }),
        move: (x, y) => finger({ type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0 }),
        end: () => finger({ type: 'pointerUp', button: 0 }),
      },
      reload: () => command('POST', `${session}/refresh`, {}),
      async screen() {
        const { stdout } = await run('import', ['-display', display, '-window', 'root', '-depth', '8', 'ppm:-'], {
          encoding: 'buffer',
          maxBuffer: 1 << 28,
        });
        return ppm(stdout);
      },
      async close() {
        await command('DELETE', session).catch(() => {});
        driver.kill();
      },
    };
  },
};
