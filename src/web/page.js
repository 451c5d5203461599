// The browser's edge of the page: the canvas, DOM events and animation-frame
// callbacks, each handed as it comes to the program's C++ (page.cpp), which
// decides everything.
'use strict';

(() => {
  const display = document.getElementById('display');
  const context = display.getContext('2d', { alpha: false });
  const ended = document.getElementById('ended');
  const failed = document.getElementById('failed');
  const commands = document.querySelectorAll('#commands button');
  // The display's own size in its own pixels, as the page gives it; the
  // canvas's backing store is then sized to the device pixels it covers.
  const own = { width: display.width, height: display.height };
  let core = null;     // the program's exports: null until they have loaded, and once they have failed
  let pending = null;  // the animation-frame callback asked for, or the sleep before it

  // The program says when it has ended; the page only follows.
  function running() {
    if (core === null) return false;
    const over = call('_shortstroke_ended');
    return core !== null && !over;
  }

  // The buttons and the end's message as the program stands.
  function reflect() {
    for (const button of commands) button.disabled = !running();
    ended.hidden = core === null || running();
  }

  // A program that cannot load, or fails, leaves one clear message in place
  // of the display rather than a blank or frozen picture; the details go to
  // the console.
  function fail(error) {
    core = null;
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
  function frames() {
    const [count, width, height] = core.HEAP32.subarray(call('_shortstroke_frame_shape') >> 2);
    return { count, width, height };
  }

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
      // The area's x, y, width and height, the number of strips, then each strip's x, y, width, height and colour.
      const words = core.HEAP32.subarray(call('_shortstroke_layout', display.width, display.height) >> 2);
      const rect = (i) => ({ x: words[i], y: words[i + 1], w: words[i + 2], h: words[i + 3] });
      const strips = Array.from({ length: words[4] }, (_, i) => ({ ...rect(5 + 5 * i), rgb: words[9 + 5 * i] }));
      layout = { area: rect(0), strips };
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
    if (!running()) return;
    prepare();
    // Far from the next frame the page sleeps: no callback each refresh.
    const sleep = call('_shortstroke_sleep', now);
    if (sleep > 0) pending = { timer: setTimeout(() => (pending = { frame: requestAnimationFrame(tick) }), sleep) };
    else pending = { frame: requestAnimationFrame(tick) };
  }

  function start() {
    call('_shortstroke_start');
    reflect();
    if (!running()) return;
    prepare();
    paint();
    display.focus();
    clearTimeout(pending?.timer);
    cancelAnimationFrame(pending?.frame);
    pending = { frame: requestAnimationFrame(tick) };
  }

  // Input while the program runs; the one that ends it leaves the end's message.
  function input(name, ...args) {
    if (!running()) return;
    call(name, ...args);
    if (running() || core === null) return;
    reflect();
    document.getElementById('again').focus();
  }

  // A typed character: a key whose name is one character is that character
  // (the keypad's too); ESC has its own name. Browser shortcuts stay theirs.
  display.addEventListener('keydown', (e) => {
    if ((e.ctrlKey || e.altKey || e.metaKey) && !e.getModifierState('AltGraph')) return;
    const characters = [...e.key];
    let code;
    if (e.key === 'Escape') code = 27;
    else if (characters.length === 1) code = e.key.codePointAt(0);
    else return;
    e.preventDefault();
    input('_shortstroke_key', code);
  });

  // Pointer positions in the display's own pixels, whatever the page's scale.
  function at(e) {
    const box = display.getBoundingClientRect();
    return [
      Math.floor(((e.clientX - box.left) * own.width) / box.width),
      Math.floor(((e.clientY - box.top) * own.height) / box.height),
    ];
  }

  // Pointer events, so that a touch screen works as a mouse does: a finger
  // down is a button held, lifted it is released. Only the first finger counts.
  display.addEventListener('pointermove', (e) => {
    if (!e.isPrimary) return;
    // Every movement, not only the last of each display frame: drive mode
    // steps by the direction of each.
    const moves = e.getCoalescedEvents ? e.getCoalescedEvents() : [];
    for (const m of moves.length ? moves : [e]) input('_shortstroke_pointer_move', ...at(m));
  });
  display.addEventListener('pointerdown', (e) => {
    if (!e.isPrimary) return;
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
    if (!e.isPrimary) return;
    input('_shortstroke_pointer_up', e.button, ...at(e));
  });
  // A right click is a click here too, not a menu.
  display.addEventListener('contextmenu', (e) => e.preventDefault());

  for (const button of commands) {
    button.addEventListener('click', () => {
      input('_shortstroke_key', button.dataset.key.codePointAt(0));
      // The keys go on working after a button.
      if (running()) display.focus();
    });
  }
  document.getElementById('again').addEventListener('click', start);

  watch();
  createShortstroke({ onAbort: fail }).then((module) => {
    core = module;
    start();
  }, fail);
})();
