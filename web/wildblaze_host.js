// The page's side of the web host, linked into the game as an emscripten library: its events, canvas, the port's layer, menu and settings, sound, replays and downloads.
//
// Each function here is one the C++ host declares extern "C" (src/hosts/web_page.h). They keep
// what they share on Module (wbQueue, wbFrame, wbPointer, ...), where index.html and the
// browser tests also look. Events queue up here between two polls, as a window system's queue
// would; each is four numbers: kind, then three values (the kinds are PageEvent in web_input.cpp).
mergeInto(LibraryManager.library, {
  JsStart: function () {
    if (Module.wbVolume === undefined) Module.wbVolume = 1;
    Module.wbFullscreenWanted = false;
    Module.wbFullscreenOnGesture = false;
    Module.wbRequestFullscreen = () => {
      if (document.fullscreenElement) return;
      Module.wbFullscreenWanted = true;
      const refused = (error) => {
        Module.wbFullscreenWanted = false;
        console.warn('wildblaze: full screen: the browser refuses (' + (error && error.message) + ')');
      };
      try {
        const asked = document.documentElement.requestFullscreen();
        if (asked && asked.catch) asked.catch(refused);
      } catch (error) {
        refused(error);
      }
    };
    Module.wbGesture = () => {
      if (!Module.wbFullscreenOnGesture) return;
      Module.wbFullscreenOnGesture = false;
      Module.wbRequestFullscreen();
    };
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
    // The page is what the player sees of it: on a phone the visual viewport, which the
    // browser's own bars and keyboard leave.
    const viewport = window.visualViewport;
    const resized = () => queue.push(4, Math.round((viewport ? viewport.width : window.innerWidth) * scale()),
                                     Math.round((viewport ? viewport.height : window.innerHeight) * scale()), 0);
    window.addEventListener('resize', resized);
    if (viewport) viewport.addEventListener('resize', resized);
    resized();
    // Away from the page (another tab, another window) the game is held, if the player keeps
    // that setting; the session decides.
    let focused = true;
    const focusIs = (now) => {
      if (now === focused) return;
      focused = now;
      queue.push(12, now ? 1 : 0, 0, 0);
    };
    window.addEventListener('blur', () => focusIs(false));
    window.addEventListener('focus', () => focusIs(document.visibilityState === 'visible'));
    document.addEventListener('visibilitychange', () => focusIs(document.visibilityState === 'visible' && document.hasFocus()));
    // The port's menu, while open, has the pointer and the keys; the game has none of them.
    Module.wbMenuOpen = false;
    // A replay (until it is taken over) has no use for the player's pointer locked.
    Module.wbReplaying = !!Module.wbReplaySource;
    const menuPoint = (e, pressed) => queue.push(9, Math.round(e.clientX * scale()), Math.round(e.clientY * scale()), pressed ? 1 : 0);
    const menuMoves = {ArrowUp: 0, ArrowDown: 1, ArrowLeft: 2, ArrowRight: 3, Enter: 4, Escape: 5};
    // The page's own buttons (the menu, the report) take their clicks themselves.
    const pageButton = (e) => e.target instanceof Element && e.target.closest('button, a') !== null;
    Module.wbAskMenu = () => queue.push(8, 0, 0, 0);
    Module.wbTakeContinue = () => queue.push(13, 0, 0, 0);
    // A replay's timeline on the layer takes the pointer's presses, at the page's device pixels.
    Module.wbTimeline = false;
    const layerClick = (e) => queue.push(14, Math.round(e.clientX * scale()), Math.round(e.clientY * scale()), 0);
    // The page cannot move the player's pointer, so the game's follows the mouse's motion from
    // wherever the game last put it (in 1/256 device pixels, for the slow moves of a large page).
    // Locked, the mouse never leaves the page; unlocked, the move that brings it back in carries
    // the whole way it went outside, and is left out.
    let cameIn = false;
    window.addEventListener('mouseout', (e) => { if (!e.relatedTarget) cameIn = true; });
    const buttonBits = [1, 4, 2];  // the DOM's buttons bits for buttons 0, 1 and 2
    // The mouse's buttons the game has down: one let go while the menu is open is let go in
    // the game as the menu closes, or the game would wait for it for ever.
    const heldButtons = new Set();
    const button = (down, which) => {
      queue.push(down ? 1 : 2, which, 0, 0);
      if (down) heldButtons.add(which); else heldButtons.delete(which);
    };
    // A finger puts the pointer where it touches; lifted again soon, it was a tap, and clicks there.
    const touches = new Map();
    let gestureDragged = false;
    const tapSlop = 10;  // CSS pixels a tapping finger may wander
    // In 1/256 device pixels: on a page smaller than the picture, a page pixel holds more than one
    // of the screen's.
    const touchAt = (e) => queue.push(3, Math.floor(e.clientX * scale() * 256),
                                      Math.floor(e.clientY * scale() * 256), 0);
    const mouse = (e) => e.pointerType === 'mouse';
    window.addEventListener('pointermove', (e) => {
      if (Module.wbMenuOpen) {
        if (mouse(e)) menuPoint(e, false);
        return;
      }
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
      if (e.button >= 0 && e.button < 3) button((e.buttons & buttonBits[e.button]) !== 0, e.button);
    });
    window.addEventListener('pointerdown', (e) => {
      Module.wbResumeAudio();
      Module.wbGesture();
      if (pageButton(e)) return;
      if (Module.wbMenuOpen) {
        if (e.isPrimary && e.button === 0) menuPoint(e, true);
        e.preventDefault();
        return;
      }
      // A replay takes none of the player's input: a press or a tap is the timeline's.
      if (Module.wbTimeline && e.isPrimary && e.button === 0) {
        layerClick(e);
        e.preventDefault();
        return;
      }
      // A second finger down makes a gesture of them: two fingers tapped ask for the menu, and
      // neither clicks. A first finger starts afresh, whatever was missed of the last ones.
      if (!mouse(e) && e.isPrimary) {
        touches.clear();
        gestureDragged = false;
      }
      if (!mouse(e) && !e.isPrimary && touches.size > 0) {
        for (const held of touches.values()) held.twoFingers = true;
        touches.set(e.pointerId, {x: e.clientX, y: e.clientY, dragged: false, twoFingers: true});
        e.preventDefault();
        return;
      }
      if (!e.isPrimary) return;
      // Keep the buttons ours while held, even when the pointer leaves the canvas (a locked
      // pointer never leaves it, and refuses to be captured).
      if (e.target === canvas && !document.pointerLockElement) {
        try { canvas.setPointerCapture(e.pointerId); } catch (error) {}
      }
      if (mouse(e)) {
        button(true, e.button);
        // Locked, the pointer goes on moving at the page's edges. Browsers grant it on a click.
        if (e.target === canvas && !document.pointerLockElement && !Module.wbReplaying) {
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
        if (e.isPrimary && !Module.wbMenuOpen) button(false, e.button);
        return;
      }
      const touch = touches.get(e.pointerId);
      touches.delete(e.pointerId);
      if (touch && touch.twoFingers) {
        gestureDragged = gestureDragged || touch.dragged;
        if (touches.size === 0) {
          if (!gestureDragged && !Module.wbMenuOpen) Module.wbAskMenu();
          gestureDragged = false;
        }
        return;
      }
      if (Module.wbMenuOpen) return;
      // A tap is a click, and a key too: a phone has no keys, and the title picture waits for
      // one. In play the game drops every key but Ctrl-Q.
      if (touch && !touch.dragged) queue.push(1, 0, 0, 0, 2, 0, 0, 0, 5, 32, 0, 0);
    });
    window.addEventListener('pointercancel', (e) => {
      touches.delete(e.pointerId);
      if (touches.size === 0) gestureDragged = false;
    });
    window.addEventListener('contextmenu', (e) => e.preventDefault());
    // Extended keys arrive as their scan codes, as the BIOS gave them. The function keys are
    // the port's, never the game's: the session does what the player chose each one for.
    const extended = {Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4B, ArrowRight: 0x4D,
                      End: 0x4F, ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53};
    const control = {Enter: 13, Escape: 27, Backspace: 8, Tab: 9};
    const steps = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1]};
    // The keys that hold the left button, each true while it holds it.
    const buttonKeys = {' ': false, Enter: false};
    window.addEventListener('keydown', (e) => {
      Module.wbResumeAudio();
      Module.wbGesture();
      let character = -1, scan = -1;
      const functionKey = /^F([1-9]|1[0-2])$/.exec(e.key);
      if (functionKey && !e.ctrlKey && !e.altKey && !e.metaKey) {
        e.preventDefault();
        if (!e.repeat) queue.push(7, Number(functionKey[1]) - 1, 0, 0);
        return;
      }
      if (Module.wbMenuOpen) {
        if (e.key in menuMoves && !e.ctrlKey && !e.altKey && !e.metaKey) {
          e.preventDefault();
          queue.push(11, menuMoves[e.key], 0, 0);
        }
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
      if (Module.wbMenuOpen) return;
      if (!buttonKeys[e.key]) return;
      buttonKeys[e.key] = false;
      queue.push(2, 0, 0, 0);
    });
    Module.wbLetGoHeld = () => {
      for (const which of [...heldButtons]) button(false, which);
      for (const key in buttonKeys) {
        if (!buttonKeys[key]) continue;
        buttonKeys[key] = false;
        queue.push(2, 0, 0, 0);
      }
    };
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
      if (!Module.wbAudioIdle || Module.wbSoundHeld) return;
      Module.wbAudioIdle = false;
      Module.wbAudio.resume().catch(() => {});
    };
    // Browsers start a context only after the player's first key or click.
    Module.wbResumeAudio = () => {
      try {
        if (!Module.wbAudio) {
          const context = Module.wbAudio = new (window.AudioContext || window.webkitAudioContext)();
          // Every sound goes through the player's volume.
          Module.wbGain = context.createGain();
          Module.wbGain.gain.value = Module.wbVolume;
          Module.wbGain.connect(context.destination);
          context.onstatechange = () => { if (context.state === 'running' && !Module.wbPlaying) Module.wbAudioRest(); };
          if (context.state === 'running') Module.wbAudioRest();
        }
        if (Module.wbAudio.state === 'suspended' && !Module.wbAudioIdle && !Module.wbSoundHeld) Module.wbAudio.resume();
      } catch (error) {
        Module.wbAudio = null;
      }
    };
    Module.wbResumeAudio();
    Module.wbImage = null;
    // Full screen, when the player keeps it, waits for the first key or click: browsers grant
    // it only then.
    document.addEventListener('fullscreenchange', () => { Module.wbFullscreenWanted = document.fullscreenElement !== null; });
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
    if (Module.onCanvasPlaced) Module.onCanvasPlaced({x: x / s, y: y / s, width: width / s, height: height / s});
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
      source.connect(Module.wbGain || context.destination);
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
    Module.wbReplaying = replaying !== 0;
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

  // The port's layer, over the picture's canvas on a canvas of its own at the page's device
  // pixels: only the box it covers is put, and what it covered before is cleared.
  JsPresentLayer: function (rgba, x, y, width, height, outputWidth, outputHeight) {
    const canvas = document.getElementById('layer');
    if (!canvas) return;
    const s = window.devicePixelRatio || 1;
    if (canvas.width !== outputWidth || canvas.height !== outputHeight) {
      canvas.width = outputWidth;
      canvas.height = outputHeight;
      canvas.style.width = (outputWidth / s) + 'px';
      canvas.style.height = (outputHeight / s) + 'px';
      Module.wbLayerBox = null;
    }
    const context = canvas.getContext('2d');
    const last = Module.wbLayerBox;
    if (last) context.clearRect(last.x, last.y, last.width, last.height);
    Module.wbLayerDraws = (Module.wbLayerDraws || 0) + 1;
    if (width <= 0 || height <= 0) {
      Module.wbLayerBox = null;
      return;
    }
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    context.putImageData(new ImageData(pixels, width, height), x, y);
    Module.wbLayerBox = {x, y, width, height};
  },

  JsPortMenu: function (open) {
    Module.wbMenuOpen = open !== 0;
    document.body.classList.toggle('menu-open', Module.wbMenuOpen);
    // The menu is pointed at with the player's own pointer.
    if (Module.wbMenuOpen && document.pointerLockElement) document.exitPointerLock();
    if (!Module.wbMenuOpen && Module.wbLetGoHeld) Module.wbLetGoHeld();
    if (Module.onMenu) Module.onMenu(Module.wbMenuOpen);
  },

  JsSetVolume: function (percent) {
    Module.wbVolume = Math.min(Math.max(percent, 0), 100) / 100;
    if (Module.wbGain) Module.wbGain.gain.value = Module.wbVolume;
  },

  // The game held: what plays stops where it is and goes on from there after.
  JsHoldSound: function (held) {
    Module.wbSoundHeld = held !== 0;
    const context = Module.wbAudio;
    if (!context) return;
    if (Module.wbSoundHeld) {
      if (context.state === 'running') context.suspend().catch(() => {});
    } else if (context.state === 'suspended' && !Module.wbAudioIdle) {
      context.resume().catch(() => {});
    }
  },

  // Browsers go full screen only at the player's key or click: asked at any other time, it
  // waits for the next one.
  JsSetFullscreen: function (fullscreen) {
    if (fullscreen === 0) {
      Module.wbFullscreenOnGesture = false;
      Module.wbFullscreenWanted = false;
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      return;
    }
    if (navigator.userActivation && !navigator.userActivation.isActive) {
      Module.wbFullscreenOnGesture = true;
      Module.wbFullscreenWanted = true;
      return;
    }
    Module.wbRequestFullscreen();
  },

  JsFullscreen: function () {
    return document.fullscreenElement || Module.wbFullscreenWanted ? 1 : 0;
  },

  // The settings live in the page's storage under one name, as text; a storage that refuses
  // (a private window, storage turned off) keeps nothing, and the game plays on.
  JsLoadSettings: function (text, capacity) {
    let kept;
    try {
      kept = window.localStorage.getItem('wildblaze-settings');
    } catch (error) {
      stringToUTF8(String(error && error.message || error), text, capacity);
      return -2;
    }
    if (kept === null) return -1;
    const size = lengthBytesUTF8(kept);
    if (size < capacity) stringToUTF8(kept, text, capacity);
    return size;
  },

  JsSaveSettings: function (text, keepAside, error, capacity) {
    try {
      const storage = window.localStorage;
      if (keepAside) {
        const damaged = storage.getItem('wildblaze-settings');
        if (damaged !== null) storage.setItem('wildblaze-settings.damaged', damaged);
      }
      storage.setItem('wildblaze-settings', UTF8ToString(text));
      return 1;
    } catch (cause) {
      stringToUTF8('this browser keeps nothing for the page (' + String(cause && cause.message || cause) + ')', error, capacity);
      return 0;
    }
  },

  // The report of a game, offered with a button beside the picture; only the player's click
  // (or the key that opens the last report) hands it over.
  JsOfferReport: function (bytes, size, name) {
    if (Module.wbReport) URL.revokeObjectURL(Module.wbReport.url);
    const blob = new Blob([HEAPU8.slice(bytes, bytes + size)], {type: 'text/html'});
    Module.wbReport = {url: URL.createObjectURL(blob), name: UTF8ToString(name), size};
    if (Module.onReport) Module.onReport(Module.wbReport);
  },

  JsOpenReport: function () {
    if (!Module.wbReport) return 0;
    if (Module.onOpenReport) Module.onOpenReport(Module.wbReport);
    return 1;
  },

  // The page keeps the last games itself (index.html); the menu lists and plays them.
  JsLastReplays: function (names, capacity) {
    const kept = Module.wbLastReplays ? Module.wbLastReplays() : [];
    stringToUTF8(kept.join('\n'), names, capacity);
  },

  JsWatchReplay: function (name) {
    if (Module.wbWatchReplay) Module.wbWatchReplay(UTF8ToString(name));
  },

  // The menu's save slots are kept in the browser's IndexedDB, each slot one record of the
  // save's bytes: a save is a few hundred kilobytes, eight of them as text would take most of
  // what localStorage allows a page, where the last games are kept. A record is written in one
  // transaction, so a storage that is full (or that refuses) leaves what the slot held.
  $wbSaveStore: {
    opened: null,
    cause: (error) => {
      const name = error && error.name;
      if (name === 'QuotaExceededError') return "this browser's storage for the page is full";
      return 'this browser keeps nothing for the page (' + String(error && error.message || error) + ')';
    },
    open: () => {
      if (wbSaveStore.opened) return wbSaveStore.opened;
      wbSaveStore.opened = new Promise((resolve, reject) => {
        if (!window.indexedDB) throw new Error('no IndexedDB');
        const asked = window.indexedDB.open('wildblaze', 1);
        asked.onupgradeneeded = () => asked.result.createObjectStore('saves');
        asked.onsuccess = () => resolve(asked.result);
        asked.onerror = () => reject(asked.error);
        asked.onblocked = () => reject(new Error('the storage is held by another page of the game'));
      });
      // A refusal now may not be one later (another tab let go of it).
      wbSaveStore.opened.catch(() => { wbSaveStore.opened = null; });
      return wbSaveStore.opened;
    },
    // The transaction's end: its request's answer once it is written (or read) whole.
    run: async (mode, act) => {
      const db = await wbSaveStore.open();
      return new Promise((resolve, reject) => {
        const transaction = db.transaction('saves', mode, {durability: 'strict'});
        const request = act(transaction.objectStore('saves'));
        transaction.oncomplete = () => resolve(request.result);
        transaction.onabort = transaction.onerror = () =>
          reject(transaction.error || request.error || new Error('the storage gave up'));
      });
    },
  },

  // 1 when the slot holds these bytes, else 0 with the cause in error.
  JsWriteSaveSlot__deps: ['$Asyncify', '$wbSaveStore'],
  JsWriteSaveSlot: function (slot, bytes, size, error, capacity) {
    const data = HEAPU8.slice(bytes, bytes + size);
    return Asyncify.handleAsync(async () => {
      try {
        await wbSaveStore.run('readwrite', (saves) => saves.put(data, slot));
        return 1;
      } catch (cause) {
        stringToUTF8(wbSaveStore.cause(cause), error, capacity);
        return 0;
      }
    });
  },

  // The slot's size in bytes, its bytes then taken by JsTakeSaveSlot; -1 for a slot never
  // used; -2 when the storage refuses (the cause in error).
  JsReadSaveSlot__deps: ['$Asyncify', '$wbSaveStore'],
  JsReadSaveSlot: function (slot, error, capacity) {
    return Asyncify.handleAsync(async () => {
      let kept;
      try {
        kept = await wbSaveStore.run('readonly', (saves) => saves.get(slot));
      } catch (cause) {
        stringToUTF8(wbSaveStore.cause(cause), error, capacity);
        return -2;
      }
      if (kept === undefined) return -1;
      // Anything else kept under the slot's name is no save: it reads as one that is damaged.
      Module.wbSlotBytes = kept instanceof Uint8Array ? kept : kept instanceof ArrayBuffer ? new Uint8Array(kept) : new Uint8Array(0);
      return Module.wbSlotBytes.length;
    });
  },

  JsTakeSaveSlot: function (bytes) {
    HEAPU8.set(Module.wbSlotBytes, bytes);
    Module.wbSlotBytes = null;
  },

  // The games the page keeps but its own, newest first, as lines of a name, 1 (finished) or 0
  // (left as the tab closed) and when it was last kept, into text; and the bytes of one of
  // them: its size (-1: no longer kept), then JsTakeKeptGame.
  JsKeptGames: function (text, capacity) {
    const kept = Module.wbKeptGames ? Module.wbKeptGames() : [];
    stringToUTF8(kept.map((e) => e.name + ' ' + (e.finished ? 1 : 0) + ' ' + Math.floor(e.keptAt / 1000)).join('\n'), text, capacity);
  },

  JsKeptGameSize: function (name) {
    const bytes = Module.wbKeptGame ? Module.wbKeptGame(UTF8ToString(name)) : null;
    Module.wbKeptBytes = bytes;
    return bytes ? bytes.length : -1;
  },

  JsTakeKeptGame: function (bytes) {
    HEAPU8.set(Module.wbKeptBytes, bytes);
    Module.wbKeptBytes = null;
  },

  // The game the page was loaded again to continue (CONTINUE, or the menu's offer): its size,
  // -1 when it is no longer kept (its name in text), -2 when none was asked for.
  JsContinueAsked: function (text, capacity) {
    const name = Module.wbContinueName;
    if (!name) return -2;
    stringToUTF8(name, text, capacity);
    return Module.wbContinueBytes ? Module.wbContinueBytes.length : -1;
  },

  JsTakeContinued: function (bytes) {
    HEAPU8.set(Module.wbContinueBytes, bytes);
  },

  // Loads the page again on the kept game, which it continues, once the game has yielded.
  JsContinueGame: function (name, error, capacity) {
    const refused = Module.wbContinueGame ? Module.wbContinueGame(UTF8ToString(name)) : 'the page has no kept games';
    if (!refused) return 1;
    stringToUTF8(refused, error, capacity);
    return 0;
  },

  // A kept game can be continued (1, with what the button says of it) or no longer (0).
  JsOfferContinue: function (offered, text) {
    if (Module.onContinueOffer) Module.onContinueOffer(offered !== 0, offered ? UTF8ToString(text) : '');
  },

  // A replay is watched with its timeline on the layer (1) or not (0): the pointer's presses
  // go to it then, at the page's device pixels.
  JsTimelineShown: function (shown) {
    Module.wbTimeline = shown !== 0;
    // The timeline is pointed at with the player's own pointer, as the menu is.
    document.body.classList.toggle('pointing', Module.wbTimeline);
  },

  JsTimeline: function (shown, minute, lastMinute, left) {
    Module.wbTimelineShown = shown ? {minute, lastMinute, left: UTF8ToString(left)} : null;
  },

  // The menu's lines as text, where a reader of the screen hears the one chosen.
  JsMenuPanel: function (title, lines, chosen) {
    const all = UTF8ToString(lines).split('\n').slice(0, -1);
    Module.wbPanel = all.length ? {title: UTF8ToString(title), lines: all, chosen} : null;
    if (Module.onSaid && Module.wbPanel && chosen >= 0 && chosen < all.length) Module.onSaid([all[chosen].replace('\t', ': ')]);
  },

  JsMoment: function (what, digest) {
    Module.wbMoments = Module.wbMoments || {};
    Module.wbMoments[UTF8ToString(what)] = UTF8ToString(digest);
  },

  JsSaidOnScreen: function (lines) {
    Module.wbSaid = UTF8ToString(lines).split('\n').slice(0, -1);
    if (Module.onSaid) Module.onSaid(Module.wbSaid);
  },
});
