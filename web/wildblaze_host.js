// The page's side of the web host, linked into the game as an emscripten library: its events, canvas, sound, replays and downloads.
//
// Each function here is one the C++ host declares extern "C" (src/hosts/web_page.h). They keep
// what they share on Module (wbQueue, wbFrame, wbPointer, ...), where index.html and the
// browser tests also look. Events queue up here between two polls, as a window system's queue
// would; each is four numbers: kind, then three values (the kinds are PageEvent in web.cpp).
mergeInto(LibraryManager.library, {
  JsStart: function () {
    const canvas = document.getElementById('screen');
    const queue = [];
    Module.wbQueue = queue;
    Module.wbHalted = false;
    // A wait for input sleeps until the next event arrives (or its deadline).
    Module.wbWake = null;
    const push = queue.push.bind(queue);
    // Numbers queued and taken by the game so far, and how many had been taken when the last
    // frame was presented: the page's tests know from them that a frame shows their input.
    Module.wbPushed = 0;
    Module.wbTaken = 0;
    Module.wbPresentedAfter = 0;
    queue.push = (...values) => {
      // A game that has ended takes nothing more: the queue would only grow.
      if (Module.wbHalted) return queue.length;
      Module.wbPushed += values.length;
      const count = push(...values);
      if (Module.wbWake) Module.wbWake();
      return count;
    };
    const scale = () => window.devicePixelRatio || 1;
    const resized = () => queue.push(4, Math.round(window.innerWidth * scale()),
                                     Math.round(window.innerHeight * scale()), 0);
    window.addEventListener('resize', resized);
    resized();
    // The page cannot move the player's pointer, so the game's follows the mouse's motion from
    // wherever the game last put it (in 1/256 device pixels, for the slow moves of a large page).
    // Locked, the mouse never leaves the page; unlocked, the move that brings it back in carries
    // the whole way it went outside, and is left out.
    let cameIn = false;
    window.addEventListener('mouseout', (e) => { if (!e.relatedTarget) cameIn = true; });
    const buttonBits = [1, 4, 2];  // the DOM's buttons bits for buttons 0, 1 and 2
    // A finger puts the pointer where it touches; lifted again soon, it was a tap, and clicks there.
    const touches = new Map();
    const tapSlop = 10;  // CSS pixels a tapping finger may wander
    // In 1/256 device pixels: on a page smaller than the picture, a page pixel holds more than one
    // of the screen's.
    const touchAt = (e) => queue.push(3, Math.floor(e.clientX * scale() * 256),
                                      Math.floor(e.clientY * scale() * 256), 0);
    const mouse = (e) => e.pointerType === 'mouse';
    window.addEventListener('pointermove', (e) => {
      if (!mouse(e)) {
        const touch = touches.get(e.pointerId);
        if (!touch) return;
        if (Math.hypot(e.clientX - touch.x, e.clientY - touch.y) > tapSlop) touch.dragged = true;
        if (touch.dragged) touchAt(e);
        return;
      }
      if (cameIn) {
        cameIn = false;
      } else if (e.movementX || e.movementY) {
        queue.push(0, Math.round(e.movementX * scale() * 256), Math.round(e.movementY * scale() * 256), 0);
      }
      // A second button pressed or let go while another is held comes as a move.
      if (e.button >= 0 && e.button < 3) queue.push((e.buttons & buttonBits[e.button]) ? 1 : 2, e.button, 0, 0);
    });
    window.addEventListener('pointerdown', (e) => {
      Module.wbResumeAudio();
      if (!e.isPrimary) return;
      // Keep the buttons ours while held, even when the pointer leaves the canvas (a locked
      // pointer never leaves it, and refuses to be captured).
      if (e.target === canvas && !document.pointerLockElement) {
        try { canvas.setPointerCapture(e.pointerId); } catch (error) {}
      }
      if (mouse(e)) {
        queue.push(1, e.button, 0, 0);
        // Locked, the pointer goes on moving at the page's edges. Browsers grant it on a click.
        if (e.target === canvas && !document.pointerLockElement && !Module.wbReplaySource) {
          try {
            const asked = canvas.requestPointerLock();
            if (asked && asked.catch) asked.catch(() => {});
          } catch (error) {}
        }
      } else {
        touches.set(e.pointerId, {x: e.clientX, y: e.clientY, dragged: false});
        touchAt(e);
      }
      e.preventDefault();
    });
    window.addEventListener('pointerup', (e) => {
      if (mouse(e)) {
        if (e.isPrimary) queue.push(2, e.button, 0, 0);
        return;
      }
      const touch = touches.get(e.pointerId);
      touches.delete(e.pointerId);
      // A tap is a click, and a key too: a phone has no keys, and the title picture waits for
      // one. In play the game drops every key but Ctrl-Q.
      if (touch && !touch.dragged) queue.push(1, 0, 0, 0, 2, 0, 0, 0, 5, 32, 0, 0);
    });
    window.addEventListener('pointercancel', (e) => touches.delete(e.pointerId));
    window.addEventListener('contextmenu', (e) => e.preventDefault());
    // Extended keys arrive as their scan codes, as the BIOS gave them. F5 to F9 are the page's
    // own: the machine's speed, never the game's keys.
    const speeds = {F5: 0, F6: 1, F7: 2, F8: 3, F9: 4};
    const extended = {F1: 0x3B, F2: 0x3C, F3: 0x3D, F4: 0x3E, F11: 0x85,
                      Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4B, ArrowRight: 0x4D,
                      End: 0x4F, ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53};
    const control = {Enter: 13, Escape: 27, Backspace: 8, Tab: 9};
    const steps = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1]};
    // The keys that hold the left button, each true while it holds it.
    const buttonKeys = {' ': false, Enter: false};
    window.addEventListener('keydown', (e) => {
      Module.wbResumeAudio();
      let character = -1, scan = -1;
      if (e.key in speeds && !e.ctrlKey && !e.altKey && !e.metaKey) {
        e.preventDefault();
        if (!e.repeat) queue.push(7, speeds[e.key], 0, 0);
        return;
      }
      // F10 is the page's too: the next palette; and F12: a screenshot.
      if (e.key === 'F10' && !e.ctrlKey && !e.altKey && !e.metaKey) {
        e.preventDefault();
        if (!e.repeat) queue.push(8, 0, 0, 0);
        return;
      }
      if (e.key === 'F12' && !e.ctrlKey && !e.altKey && !e.metaKey) {
        e.preventDefault();
        if (!e.repeat) queue.push(9, 0, 0, 0);
        return;
      }
      if (e.ctrlKey && !e.altKey && e.key.length === 1 && /[a-z]/i.test(e.key)) {
        character = e.key.toUpperCase().charCodeAt(0) - 64;
      } else if (e.key in control) {
        character = control[e.key];
      } else if (e.key in extended) {
        scan = extended[e.key];
      } else if (e.key.length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey) {
        const code = e.key.charCodeAt(0);
        if (code >= 32 && code <= 126) character = code;
      }
      if (character < 0 && scan < 0) return;
      e.preventDefault();
      if (character >= 0) queue.push(5, character, 0, 0);
      else queue.push(6, scan, 0, 0);
      // The keys drive the pointer as well, as a mouse-keys utility does; the game has them too.
      if (e.key in steps) queue.push(10, steps[e.key][0], steps[e.key][1], e.repeat ? 1 : 0);
      if (e.key in buttonKeys && !e.repeat && !e.altKey && !e.ctrlKey && !e.metaKey) {
        buttonKeys[e.key] = true;
        queue.push(1, 0, 0, 0);
      }
    });
    window.addEventListener('keyup', (e) => {
      if (!buttonKeys[e.key]) return;
      buttonKeys[e.key] = false;
      queue.push(2, 0, 0, 0);
    });
    Module.wbAudio = null;
    Module.wbSource = null;
    Module.wbPlaying = false;
    // A running audio context keeps the browser's audio service at work even in silence: the page
    // suspends it a moment after the last sound (wbAudioIdle), and wakes it for the next one.
    Module.wbAudioIdle = false;
    let idleTimer = null;
    Module.wbAudioRest = () => {
      clearTimeout(idleTimer);
      idleTimer = setTimeout(() => {
        const context = Module.wbAudio;
        if (!context || Module.wbPlaying || context.state !== 'running') return;
        Module.wbAudioIdle = true;
        context.suspend().catch(() => {});
      }, 2000);
    };
    Module.wbAudioWake = () => {
      clearTimeout(idleTimer);
      if (!Module.wbAudioIdle) return;
      Module.wbAudioIdle = false;
      Module.wbAudio.resume().catch(() => {});
    };
    // Browsers start a context only after the player's first key or click.
    Module.wbResumeAudio = () => {
      try {
        if (!Module.wbAudio) {
          const context = Module.wbAudio = new (window.AudioContext || window.webkitAudioContext)();
          context.onstatechange = () => { if (context.state === 'running' && !Module.wbPlaying) Module.wbAudioRest(); };
          if (context.state === 'running') Module.wbAudioRest();
        }
        if (Module.wbAudio.state === 'suspended' && !Module.wbAudioIdle) Module.wbAudio.resume();
      } catch (error) {
        Module.wbAudio = null;
      }
    };
    Module.wbResumeAudio();
    Module.wbImage = null;
    Module.wbFrame = null;
  },

  JsTakeEvents: function (events, capacity) {
    const queue = Module.wbQueue;
    const count = Math.min(queue.length, capacity - capacity % 4);
    for (let i = 0; i < count; ++i) HEAP32[(events >> 2) + i] = queue[i];
    queue.splice(0, count);
    Module.wbTaken += count;
    return count;
  },

  JsPlaceCanvas: function (x, y, width, height) {
    const canvas = document.getElementById('screen');
    const s = window.devicePixelRatio || 1;
    canvas.style.left = (x / s) + 'px';
    canvas.style.top = (y / s) + 'px';
    canvas.style.width = (width / s) + 'px';
    canvas.style.height = (height / s) + 'px';
  },

  // The picture reaches the canvas at whole multiples of its pixels, copied pixel for pixel; the
  // browser's own filtering takes it the rest of the way to the canvas's size on the page (and
  // shrinks it, on a page smaller than the picture), so pixels stay crisp and rows even. Only
  // the boxes a frame changed are put into the picture and scaled onto the canvas: a burning
  // map changes a few hundred pixels a frame, and a frame that changed nothing is only counted.
  JsPresent: function (rgba, width, height, scaleX, scaleY, boxes, count) {
    Module.wbFrames = (Module.wbFrames || 0) + 1;
    Module.wbPresentedAfter = Module.wbTaken;
    if (count === 0) return;
    const canvas = document.getElementById('screen');
    let frame = Module.wbFrame;
    if (!frame || frame.width !== width || frame.height !== height) {
      frame = Module.wbFrame = document.createElement('canvas');
      frame.width = width;
      frame.height = height;
      Module.wbFrameContext = frame.getContext('2d', {willReadFrequently: true});
    }
    // The game's own pixels, seen in place: the memory is new once it has grown.
    let image = Module.wbImage;
    if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== rgba ||
        image.width !== width || image.height !== height) {
      image = Module.wbImage =
          new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
    }
    let whole = false;
    if (canvas.width !== width * scaleX || canvas.height !== height * scaleY) {
      canvas.width = width * scaleX;
      canvas.height = height * scaleY;
      whole = true;
    }
    const context = canvas.getContext('2d');
    context.imageSmoothingEnabled = false;
    const box = (i) => HEAP32.subarray((boxes >> 2) + 4 * i, (boxes >> 2) + 4 * i + 4);
    for (let i = 0; i < count; ++i) {
      const [x, y, w, h] = box(i);
      Module.wbFrameContext.putImageData(image, 0, 0, x, y, w, h);
    }
    // Drawn from the picture once it is whole: each draw after a change of the picture would
    // take a fresh copy of all of it.
    for (let i = 0; i < count && !whole; ++i) {
      const [x, y, w, h] = box(i);
      context.drawImage(frame, x, y, w, h, x * scaleX, y * scaleY, w * scaleX, h * scaleY);
    }
    // A canvas given a new size has lost what it showed.
    if (whole) context.drawImage(frame, 0, 0, canvas.width, canvas.height);
    if (!Module.wbShown) {
      Module.wbShown = true;
      if (Module.onFirstFrame) Module.onFirstFrame();
    }
  },

  // Where the driver has the pointer and the range it keeps it in, for the page's tests to read
  // back; the game never sees it.
  JsShowPointer: function (x, y, xMin, xMax, yMin, yMax) {
    Module.wbPointer = {x, y, xMin, xMax, yMin, yMax};
  },

  JsTimeOfDayMillis: function () {
    const now = new Date();
    return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 1000 +
           now.getMilliseconds();
  },

  // The waits below give the page its turn: the game's stack is put away while they wait
  // (they are ASYNCIFY_IMPORTS in web/CMakeLists.txt).
  JsSleepUntilInput__deps: ['$Asyncify'],
  JsSleepUntilInput: function (millis) {
    return Asyncify.handleAsync(() => new Promise((resolve) => {
      const timer = setTimeout(() => { Module.wbWake = null; resolve(); }, millis);
      Module.wbWake = () => { clearTimeout(timer); Module.wbWake = null; resolve(); };
    }));
  },

  // A yield that costs no more than the browser's own work: a timer would wait at least a few
  // milliseconds once nested, and the fire's pace depends on passes not lost.
  JsYield__deps: ['$Asyncify'],
  JsYield: function () {
    return Asyncify.handleAsync(() => new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = resolve;
      channel.port2.postMessage(0);
    }));
  },

  JsStartSound: function (samples, frames, channels, rate) {
    const context = Module.wbAudio;
    if (!context || (context.state !== 'running' && !Module.wbAudioIdle)) return 0;
    try {
      const buffer = context.createBuffer(channels, frames, rate);
      for (let c = 0; c < channels; ++c) {
        buffer.copyToChannel(HEAPF32.subarray((samples >> 2) + c * frames,
                                              (samples >> 2) + (c + 1) * frames), c);
      }
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(context.destination);
      source.onended = () => {
        if (Module.wbSource !== source) return;
        Module.wbPlaying = false;
        Module.wbAudioRest();
      };
      Module.wbSource = source;
      Module.wbPlaying = true;
      Module.wbAudioWake();
      source.start();
      return 1;
    } catch (error) {
      Module.wbSource = null;
      Module.wbPlaying = false;
      return 0;
    }
  },

  JsStopSound: function () {
    const source = Module.wbSource;
    Module.wbSource = null;
    Module.wbPlaying = false;
    if (source) { try { source.stop(); } catch (error) {} }
    if (Module.wbAudioRest) Module.wbAudioRest();
  },

  JsCountsPasses: function () {
    return new URLSearchParams(window.location.search).has('passes') ? 1 : 0;
  },

  JsGameOver: function (exitCode, output) {
    if (Module.onGameOver) Module.onGameOver(exitCode, UTF8ToString(output));
  },

  // Also before JsStart: a replay refused before the game opened its page.
  JsHalt: function () {
    Module.wbHalted = true;
    if (Module.wbQueue) Module.wbQueue.length = 0;
  },

  // The replay the page was given (a dropped file or ?replay=), once it has arrived: its size,
  // -1 when it could not be had (the reason in wbReplayProblem), -2 for a live game.
  JsAwaitReplay__deps: ['$Asyncify'],
  JsAwaitReplay: function () {
    return Asyncify.handleAsync(async () => {
      if (!Module.wbReplaySource) return -2;
      const given = await Module.wbReplaySource;
      if (!given) return -2;
      Module.wbReplayName = given.name;
      if (given.error) {
        Module.wbReplayProblem = given.error;
        return -1;
      }
      Module.wbReplayBytes = given.bytes;
      return given.bytes.length;
    });
  },

  JsTakeReplay: function (bytes, name, nameCapacity) {
    HEAPU8.set(Module.wbReplayBytes, bytes);
    stringToUTF8(Module.wbReplayName, name, nameCapacity);
  },

  JsReplayProblemText: function (text, capacity) {
    stringToUTF8(Module.wbReplayProblem, text, capacity);
  },

  JsShowSpeed: function (title, speedUp, replaying) {
    if (Module.onSpeed) Module.onSpeed(UTF8ToString(title), speedUp, replaying !== 0);
  },

  JsKeepRecording: function (bytes, size, finished) {
    if (Module.onRecording) Module.onRecording(HEAPU8.slice(bytes, bytes + size), finished !== 0);
  },

  JsReplayEnded: function (digest, matched, recorded) {
    if (Module.onReplayEnded) {
      Module.onReplayEnded(UTF8ToString(digest), matched !== 0, UTF8ToString(recorded));
    }
  },

  JsReplayProblem: function (message) {
    if (Module.onReplayProblem) Module.onReplayProblem(UTF8ToString(message));
  },

  // A file the page hands to the player, as a download.
  JsOfferDownload: function (bytes, size, name, type) {
    const blob = new Blob([HEAPU8.slice(bytes, bytes + size)], {type: UTF8ToString(type)});
    const url = URL.createObjectURL(blob);
    const anchor = document.createElement('a');
    anchor.href = url;
    anchor.download = UTF8ToString(name);
    anchor.style.display = 'none';
    document.body.appendChild(anchor);
    anchor.click();
    anchor.remove();
    // The download has taken its copy by the time the page next breathes.
    setTimeout(() => URL.revokeObjectURL(url), 10000);
    if (Module.onDownload) Module.onDownload(UTF8ToString(name), size);
  },

  JsReplayLeft: function () {
    if (Module.onReplayLeft) Module.onReplayLeft();
  },
});
