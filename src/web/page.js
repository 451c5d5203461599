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
  let core = null;     // the program's exports, once loaded
  let pixels = 0;      // where its surface lies in its memory
  let over = true;     // the program has ended, or has not started
  let pending = null;  // the animation-frame callback asked for, or the sleep before it

  // A program that cannot load, or fails, leaves one clear message in place
  // of the display rather than a blank or frozen picture; the details go to
  // the console.
  function fail(error) {
    over = true;
    console.error(error);
    document.querySelector('main').hidden = true;
    ended.hidden = true;
    failed.textContent = 'The mechanism cannot run here: its program failed to load or stopped.';
    failed.hidden = false;
  }

  function call(name, ...args) {
    if (over) return 1;
    try {
      return core[name](...args);
    } catch (error) {
      fail(error);
      return 1;
    }
  }

  function draw() {
    const size = display.width * display.height * 4;
    const data = new Uint8ClampedArray(core.HEAPU8.buffer, pixels, size);
    context.putImageData(new ImageData(data, display.width, display.height), 0, 0);
  }

  function tick(now) {
    pending = null;
    if (over) return;
    if (call('_shortstroke_frame', now)) draw();
    announce();
    if (over) return;
    // Far from the next frame the page sleeps: no callback each refresh.
    const sleep = call('_shortstroke_sleep', now);
    if (sleep > 0) pending = { timer: setTimeout(() => (pending = { frame: requestAnimationFrame(tick) }), sleep) };
    else pending = { frame: requestAnimationFrame(tick) };
  }

  function enable(on) {
    for (const button of commands) button.disabled = !on;
  }

  function start() {
    over = false;
    ended.hidden = true;
    enable(true);
    // Asked for less motion, the page starts still on frame 0; the run commands start it.
    pixels = call('_shortstroke_start', matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0);
    if (over) return;
    draw();
    stage.removeAttribute('data-loading');
    said = null;
    announce();
    display.focus();
    clearTimeout(pending?.timer);
    cancelAnimationFrame(pending?.frame);
    pending = { frame: requestAnimationFrame(tick) };
  }

  // Every input call returns 1 once the program has ended.
  function input(name, ...args) {
    if (over) return;
    if (!call(name, ...args)) return announce();
    if (!failed.hidden) return;
    over = true;
    enable(false);
    ended.hidden = false;
    status.textContent = 'Ended.';
    document.getElementById('again').focus();
  }

  // The live region says what changed, never once a frame: the program's
  // run status is asked for after every input and callback, and said only
  // when it differs from the last. Until the animation runs, the page shows
  // that it is loading.
  const status = document.getElementById('status');
  const loading = document.getElementById('loading');
  let said = null;
  function announce() {
    if (over) return;
    const now = call('_shortstroke_status');
    const running = (now & 8) !== 0;
    loading.hidden = running;
    if (!running || now === said) return;
    if (said === null) cacheSite();
    const run = ['Stopped.', 'Running forward.', 'Running backward.'][now & 3];
    const drive = (now & 4) !== 0;
    const switched = said !== null && drive !== ((said & 4) !== 0);
    status.textContent = drive || switched ? `Drive mode ${drive ? 'on' : 'off'}. ${run}` : run;
    said = now;
  }

  // Whole device pixels per picture pixel, the nearest to the natural size:
  // a fractional scale would blur it.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.max(1, Math.round(ratio));
    display.style.width = `${(display.width * scale) / ratio}px`;
    display.style.height = `${(display.height * scale) / ratio}px`;
    matchMedia(`(resolution: ${ratio}dppx)`).addEventListener('change', fit, { once: true });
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
    const characters = [...e.key];
    let code;
    if (e.key === 'Escape') code = 27;
    else if (characters.length === 1) code = e.key.codePointAt(0);
    else return;
    e.preventDefault();
    input('_shortstroke_key', code);
  });

  // Pointer positions in canvas pixels, whatever the page's scale.
  function at(e) {
    const box = display.getBoundingClientRect();
    return [
      Math.floor(((e.clientX - box.left) * display.width) / box.width),
      Math.floor(((e.clientY - box.top) * display.height) / box.height),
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
    button.addEventListener('click', () => input('_shortstroke_key', button.dataset.key.codePointAt(0)));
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
  function cacheSite() {
    navigator.serviceWorker
      ?.register('sw.js')
      .then((registration) => registration.update())
      .catch((error) => console.info('offline copy not updated:', error.message));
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
  fit();
  shown.then(() => createShortstroke({ onAbort: fail })).then((module) => {
    core = module;
    start();
  }, fail);
})();
