// The browser's edge of the page: the canvas, DOM events and animation-frame
// callbacks, each handed as it comes to the program's C++ (page.cpp), which
// decides everything.
'use strict';

(() => {
  const display = document.getElementById('display');
  const context = display.getContext('2d', { alpha: false });
  const ended = document.getElementById('ended');
  const failed = document.getElementById('failed');
  const commands = document.querySelectorAll('#commands button[data-key]');
  const stage = document.getElementById('stage');
  // The display's own size in its own pixels, as the page gives it; the
  // canvas's backing store is then sized to the device pixels it covers.
  const own = { width: display.width, height: display.height };
  let core = null;     // the program's exports: null until they have loaded, and once they have failed
  let contract = null; // the numbers its answers are read by, named (page.cpp's contract())
  let pending = null;  // the animation-frame callback asked for, or the sleep before it
  // Keys and commands given before the program has arrived, by name, in
  // order; null once it has taken them (or has failed).
  let early = [];

  // The program says when it has ended; the page only follows.
  function running() {
    if (core === null) return false;
    const over = call('_shortstroke_ended');
    return core !== null && !over;
  }

  // The buttons and the end's message as the program stands. Before it has
  // arrived the buttons work: their commands are kept for it.
  function reflect() {
    const waiting = early !== null;
    for (const button of commands) button.disabled = !waiting && !running();
    ended.hidden = core === null || running();
    if (!waiting && !running()) loading.hidden = true;
  }

  // A program that cannot load, or fails, leaves one clear message in place
  // of the display rather than a blank or frozen picture; the details go to
  // the console.
  function fail(error) {
    core = null;
    early = null;
    console.error(error);
    document.querySelector('main').hidden = true;
    reflect();
    failed.textContent = 'The mechanism cannot run here: its program failed to load or stopped.';
    failed.hidden = false;
  }

  function call(name, ...args) {
    try {
      return core[name](...args);
    } catch (error) {
      fail(error);
      return 0;
    }
  }

  // Drawing, in device pixels. Each frame is a bitmap made once, drawn into
  // the display area (scaled smoothly where the area is not the bitmap's
  // size); the face and the sunken edge are strips of solid colour placed
  // by the program, drawn only when the canvas is sized.
  let layout = null;    // the display on the canvas as it is sized now: { area, strips }
  const plain = [];     // the frames as the program decodes them, by slot
  let made = 0;         // slots whose bitmap is made or on its way
  let dense = null;     // the frames at twice the density, once all are in
  let fetching = false; // they have been asked for

  // How many frames there are, and their size in their own pixels.
  const frames = () => contract.frames;

  // Each frame the program has loaded becomes a bitmap, once for the page:
  // the same pictures serve a program started again.
  function prepare() {
    const { count, width, height } = frames();
    for (let pixels; made < count && (pixels = call('_shortstroke_pixels', made)); ++made) {
      const slot = made;
      const data = new Uint8ClampedArray(core.HEAPU8.buffer, pixels, width * height * 4);
      createImageBitmap(new ImageData(data, width, height)).then((bitmap) => {
        plain[slot] = bitmap;
        if (core !== null && slot === call('_shortstroke_shown')) draw();
      }, fail);
    }
  }

  // At 1.5 device pixels or more per display pixel, the frames at twice the
  // density, asked for once the first frame is up (the others take nothing
  // from the network), decoded by the browser, and shown in place of the
  // others once all are in. Without them the others are shown, scaled.
  function sharpen() {
    if (fetching || display.width < 1.5 * own.width) return;
    fetching = true;
    const { count, width, height } = frames();
    const fetches = Array.from({ length: count }, async (_, slot) => {
      const name = `frames-2x/frame${String(slot).padStart(2, '0')}.jpg`;
      const response = await fetch(name);
      if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
      const bitmap = await createImageBitmap(await response.blob());
      if (bitmap.width !== 2 * width || bitmap.height !== 2 * height) throw new Error(`${name}: ${bitmap.width} x ${bitmap.height}`);
      return bitmap;
    });
    Promise.all(fetches).then((bitmaps) => {
      dense = bitmaps;
      keepOffline();
      if (core !== null) draw();
    }, (error) => console.warn('The frames for dense screens did not load; the others are shown scaled.', error));
  }

  function draw() {
    if (layout === null) return;
    const slot = call('_shortstroke_shown');
    const bitmap = (dense !== null && display.width > own.width ? dense : plain)[slot];
    if (!bitmap) return; // drawn once it is made
    const { x, y, w, h } = layout.area;
    context.imageSmoothingEnabled = w !== bitmap.width || h !== bitmap.height;
    context.imageSmoothingQuality = 'high';
    context.drawImage(bitmap, x, y, w, h);
    sharpen();
  }

  // The whole display: the face, the edge and the frame on display.
  function paint() {
    if (core === null || display.width === 0) return;
    if (layout === null) {
      // The program's DeviceLayout, read where the contract says each word lies.
      const at = contract.layout;
      const words = core.HEAP32.subarray(call('_shortstroke_layout', display.width, display.height) / core.HEAP32.BYTES_PER_ELEMENT);
      const rect = (i) => ({ x: words[i + at.rect.x], y: words[i + at.rect.y], w: words[i + at.rect.w], h: words[i + at.rect.h] });
      const strips = Array.from({ length: words[at.count] }, (_, n) => {
        const strip = at.strips + n * at.stripWords;
        return { ...rect(strip + at.stripRect), rgb: words[strip + at.stripRgb] };
      });
      layout = { area: rect(at.area), strips };
    }
    for (const { x, y, w, h, rgb } of layout.strips) {
      context.fillStyle = `#${rgb.toString(16).padStart(6, '0')}`;
      context.fillRect(x, y, w, h);
    }
    draw();
  }

  // The backing store matches the device pixels the canvas covers, so that
  // the browser draws it unscaled; sized anew on every change of the
  // canvas's size or of the pixel ratio (which leaves its CSS size as it is).
  function size(width, height) {
    if (width === display.width && height === display.height && layout !== null) return;
    display.width = width;
    display.height = height;
    layout = null;
    paint();
  }

  // The backing store's size: the CSS size times the pixel ratio, or the
  // browser's own count of the device pixels the canvas covers where it has
  // one that agrees (it is exact where the canvas's edges fall between
  // device pixels; under Chromium's device emulation it ignores the ratio).
  let covered = null; // the last devicePixelContentBoxSize
  function fit() {
    const box = display.getBoundingClientRect();
    let [width, height] = [Math.round(box.width * devicePixelRatio), Math.round(box.height * devicePixelRatio)];
    if (covered && Math.abs(covered.inlineSize - width) <= 1 && Math.abs(covered.blockSize - height) <= 1)
      [width, height] = [covered.inlineSize, covered.blockSize];
    size(width, height);
  }

  // Fitted anew when the canvas's size changes, and when the pixel ratio
  // does (a window moved to another screen, the page zoomed), which may
  // leave its CSS size as it is.
  function watch() {
    const exact = 'devicePixelContentBoxSize' in ResizeObserverEntry.prototype;
    new ResizeObserver(([entry]) => {
      covered = exact ? entry.devicePixelContentBoxSize[0] : null;
      fit();
    }).observe(display, exact ? { box: 'device-pixel-content-box' } : {});
    const ratio = () =>
      matchMedia(`(resolution: ${devicePixelRatio}dppx)`).addEventListener('change', () => {
        fit();
        ratio();
      }, { once: true });
    ratio();
  }

  function tick(now) {
    pending = null;
    if (!running()) return;
    if (call('_shortstroke_frame', now)) draw();
    announce();
    if (!running()) return;
    prepare();
    // Far from the next frame the page sleeps: no callback each refresh.
    const sleep = call('_shortstroke_sleep', now);
    if (sleep > 0) pending = { timer: setTimeout(() => (pending = { frame: requestAnimationFrame(tick) }), sleep) };
    else pending = { frame: requestAnimationFrame(tick) };
  }

  function start() {
    // Asked for less motion, the page starts still on frame 0; the run commands start it.
    call('_shortstroke_start', matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0);
    const given = early ?? [];
    early = null;
    reflect();
    if (!running()) return;
    prepare();
    paint();
    stage.removeAttribute('data-loading');
    said = null;
    // The display takes the focus, unless a person is on the commands.
    if (!document.activeElement?.closest('#side')) display.focus();
    // What was given before the program arrived, in order: its rules make the
    // last command count, as of keys between two frames, and ESC end it, as
    // on the desktop, which answers ESC while it loads.
    for (const key of given) press(key);
    if (!running()) return;
    announce();
    clearTimeout(pending?.timer);
    cancelAnimationFrame(pending?.frame);
    pending = { frame: requestAnimationFrame(tick) };
  }

  // Input while the program runs; the one that ends it leaves the end's message.
  function input(name, ...args) {
    if (!running()) return;
    call(name, ...args);
    if (running()) return announce();
    if (core === null) return;
    reflect();
    status.textContent = 'Ended.';
    document.getElementById('again').focus();
  }

  // The live region says what changed, never once a frame: the program's
  // run status is asked for after every input and callback, and said only
  // when it differs from the last. Until the animation runs, the page shows
  // and says that it is loading, from before the program arrives.
  const status = document.getElementById('status');
  const loading = document.getElementById('loading');
  const loadingText = 'Loading…';
  status.textContent = loadingText;
  let said = null;
  function announce() {
    if (!running()) return;
    const now = call('_shortstroke_status');
    const bits = contract.status;
    const animating = (now & bits.animating) !== 0;
    loading.hidden = animating;
    if (!animating) {
      if (status.textContent !== loadingText) status.textContent = loadingText;
      return;
    }
    if (now === said) return;
    if (said === null) cacheSite();
    const runs = { [bits.stopped]: 'Stopped.', [bits.forward]: 'Running forward.', [bits.backward]: 'Running backward.' };
    const run = runs[now & bits.run];
    const drive = (now & bits.driveMode) !== 0;
    const switched = said !== null && drive !== ((said & bits.driveMode) !== 0);
    status.textContent = drive || switched ? `Drive mode ${drive ? 'on' : 'off'}. ${run}` : run;
    said = now;
  }

  // A key by its name, as the program takes it: a one-character name is that
  // character, ESC has its code. Before the program has arrived, kept for it.
  function press(key) {
    if (early !== null) early.push(key);
    else input('_shortstroke_key', key === 'Escape' ? contract.keys.escape : key.codePointAt(0));
  }

  // A typed character: a key whose name is one character is that character
  // (the keypad's too); ESC has its own name. Browser shortcuts stay theirs.
  // Keys count from anywhere on the page, but a focused button keeps Space
  // and Enter, which press it: one key press never acts twice. ESC in full
  // screen is the browser's, to leave full screen; the program goes on.
  document.addEventListener('keydown', (e) => {
    if ((e.ctrlKey || e.altKey || e.metaKey) && !e.getModifierState('AltGraph')) return;
    if ((e.key === ' ' || e.key === 'Enter') && e.target instanceof Element && e.target.closest('button')) return;
    if (e.key === 'Escape' && document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    if (e.key !== 'Escape' && [...e.key].length !== 1) return;
    e.preventDefault();
    press(e.key);
  });

  // Pointer positions in the display's own pixels, whatever the page's scale.
  function at(e) {
    const box = display.getBoundingClientRect();
    return [
      Math.floor(((e.clientX - box.left) * own.width) / box.width),
      Math.floor(((e.clientY - box.top) * own.height) / box.height),
    ];
  }

  // The mouse's pointer events; a finger or a pen goes its own way (below).
  const mouse = (e) => e.isPrimary && e.pointerType === 'mouse';
  display.addEventListener('pointermove', (e) => {
    if (!mouse(e)) return;
    // Every movement, not only the last of each display frame: drive mode
    // steps by the direction of each.
    const moves = e.getCoalescedEvents ? e.getCoalescedEvents() : [];
    for (const m of moves.length ? moves : [e]) input('_shortstroke_pointer_move', ...at(m));
  });
  display.addEventListener('pointerdown', (e) => {
    if (!mouse(e)) return;
    e.preventDefault();
    display.focus();
    // Held over the frame, the pointer is followed anywhere until released.
    display.setPointerCapture(e.pointerId);
    input('_shortstroke_pointer_down', e.button, ...at(e), 1);
  });
  // The browser tells a press that makes a double-click only after its
  // release, as a double-click of its own: that press again, counted as the second.
  display.addEventListener('dblclick', (e) => input('_shortstroke_pointer_down', e.button, ...at(e), 2));
  display.addEventListener('pointerup', (e) => {
    if (!mouse(e)) return;
    input('_shortstroke_pointer_up', e.button, ...at(e));
  });

  // A finger turns the mechanism by distance and taps for a click, by the
  // C++'s rules (control/touch_drag.h), in CSS pixels from the display's
  // corner. Only the first finger counts; the page does not scroll under it
  // (touch-action: none). A double tap is the browser's dblclick, above.
  const finger = (e) => e.isPrimary && e.pointerType !== 'mouse';
  function touchAt(e) {
    const box = display.getBoundingClientRect();
    return [e.clientX - box.left, e.clientY - box.top, box.width];
  }
  display.addEventListener('pointerdown', (e) => {
    if (!finger(e)) return;
    e.preventDefault();
    display.setPointerCapture(e.pointerId);
    input('_shortstroke_touch_down', ...touchAt(e));
  });
  display.addEventListener('pointermove', (e) => {
    if (finger(e)) input('_shortstroke_touch_move', ...touchAt(e).slice(0, 2));
  });
  display.addEventListener('pointerup', (e) => finger(e) && input('_shortstroke_touch_up', 0));
  display.addEventListener('pointercancel', (e) => finger(e) && input('_shortstroke_touch_up', 1));
  // A right click is a click here too, not a menu.
  display.addEventListener('contextmenu', (e) => e.preventDefault());

  // A button keeps the focus: the keys work from anywhere.
  for (const button of commands)
    button.addEventListener('click', () => press(button.dataset.key));
  document.getElementById('again').addEventListener('click', start);

  // Full screen: the picture alone, as large as the screen allows (the
  // page's style), where the browser has it. The page shows the button from
  // the start, so that nothing moves when it turns out to work.
  const fullscreen = document.getElementById('fullscreen');
  fullscreen.hidden = !document.fullscreenEnabled;
  if (document.fullscreenEnabled) {
    fullscreen.addEventListener('click', () => stage.requestFullscreen().catch((error) => console.info(error)));
    document.addEventListener('fullscreenchange', () => (document.fullscreenElement ? display : fullscreen).focus());
  }

  // Once the animation runs, the whole site is cached (sw.js): a reload
  // without the network runs the page in full. Each visit asks for the
  // worker again, which brings a new build's files and cache; the browser's
  // own checks come as late as a day after. Without it the page still runs.
  let registered = false;
  function cacheSite() {
    registered = true;
    navigator.serviceWorker
      ?.register('sw.js')
      .then((registration) => registration.update())
      .catch((error) => console.info('offline copy not updated:', error.message));
    keepOffline();
  }

  // A dense screen's frames are kept offline too. The page fetched them
  // before the worker took over, so it asks the worker for them once that
  // is active, and the worker keeps them from then on, a new build's too.
  function keepOffline() {
    if (registered && dense !== null) navigator.serviceWorker?.ready.then((r) => r.active?.postMessage('keep frames-2x'));
  }

  // The program (its 680 KB of code and frames) is fetched once frame 0's
  // picture is on screen, or the page has loaded where the browser does not
  // tell when a picture is shown: on a slow link it then takes none of the
  // picture's share of the line.
  const poster = document.getElementById('poster');
  const shown = new Promise((resolve) => {
    addEventListener('load', resolve, { once: true });
    if (PerformanceObserver.supportedEntryTypes?.includes('largest-contentful-paint'))
      new PerformanceObserver((list) => list.getEntries().some((e) => e.element === poster) && resolve())
        .observe({ type: 'largest-contentful-paint', buffered: true });
  });
  watch();
  shown
    .then(() => createShortstroke({ onAbort: fail }))
    .then((module) => {
      contract = JSON.parse(module.UTF8ToString(module._shortstroke_contract()));
      core = module;
    })
    .then(start, fail);
})();
