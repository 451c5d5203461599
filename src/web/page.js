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
  let core = null;     // the program's exports: null until they have loaded, and once they have failed
  let pixels = 0;      // where its surface lies in its memory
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

  function draw() {
    const size = display.width * display.height * 4;
    const data = new Uint8ClampedArray(core.HEAPU8.buffer, pixels, size);
    context.putImageData(new ImageData(data, display.width, display.height), 0, 0);
  }

  function tick(now) {
    pending = null;
    if (!running()) return;
    if (call('_shortstroke_frame', now)) draw();
    if (!running()) return;
    // Far from the next frame the page sleeps: no callback each refresh.
    const sleep = call('_shortstroke_sleep', now);
    if (sleep > 0) pending = { timer: setTimeout(() => (pending = { frame: requestAnimationFrame(tick) }), sleep) };
    else pending = { frame: requestAnimationFrame(tick) };
  }

  function start() {
    pixels = call('_shortstroke_start');
    reflect();
    if (!running()) return;
    draw();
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

  // Pointer positions in canvas pixels, whatever the page's scale.
  function at(e) {
    const box = display.getBoundingClientRect();
    return [
      Math.floor(((e.clientX - box.left) * display.width) / box.width),
      Math.floor(((e.clientY - box.top) * display.height) / box.height),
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

  fit();
  createShortstroke({ onAbort: fail }).then((module) => {
    core = module;
    start();
  }, fail);
})();
