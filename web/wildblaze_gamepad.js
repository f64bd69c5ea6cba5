// The page's gamepads for the web host, linked into the game as an emscripten library of its own: each poll reads them (the Gamepad API has no events for buttons or sticks).
//
// A pad held keeps the game's waits short: each animation frame, a pad that leans, holds a
// button or has changed since the last look wakes a wait for input, so that the pointer glides
// and a press is taken at once, as a key's event would be.
mergeInto(LibraryManager.library, {
  // Up to capacity numbers into state, four a pad: its index, its buttons held (bit n: button n
  // of the standard mapping, 0 to 15), its left stick across and down (-32767 to 32767). How
  // many numbers were written.
  JsReadGamepads: function (state, capacity) {
    const pads = navigator.getGamepads ? Array.from(navigator.getGamepads() || []) : [];
    const seen = [];
    for (const pad of pads) {
      if (!pad || pad.connected === false) continue;
      let buttons = 0;
      const held = pad.buttons || [];
      for (let i = 0; i < Math.min(held.length, 16); ++i) {
        const button = held[i];
        // Early browsers gave a button as its value alone.
        if (typeof button === 'object' ? button && button.pressed : button > 0.5) buttons |= 1 << i;
      }
      const axis = (i) => {
        const value = Number((pad.axes || [])[i]);
        return Number.isFinite(value) ? Math.round(Math.max(-1, Math.min(1, value)) * 32767) : 0;
      };
      seen.push(pad.index | 0, buttons, axis(0), axis(1));
    }
    const count = Math.min(seen.length, capacity - capacity % 4);
    for (let i = 0; i < count; ++i) HEAP32[(state >> 2) + i] = seen[i];
    // For the page's tests: the polls that have read the pads.
    Module.wbGamepadReads = (Module.wbGamepadReads || 0) + 1;
    if (!Module.wbGamepadWatch) {
      Module.wbGamepadWatch = true;
      let last = '';
      const watch = () => {
        requestAnimationFrame(watch);
        if (!Module.wbWake || !navigator.getGamepads) return;
        const now = Array.from(navigator.getGamepads() || []).filter((pad) => pad && pad.connected !== false);
        const state = JSON.stringify(now.map((pad) => [pad.index, (pad.buttons || []).map((b) => !!(b && b.pressed)), pad.axes]));
        const active = now.some((pad) => (pad.buttons || []).some((b) => b && b.pressed) ||
                                         Math.abs(Number((pad.axes || [])[0]) || 0) > 0.2 ||
                                         Math.abs(Number((pad.axes || [])[1]) || 0) > 0.2);
        if (active || state !== last) Module.wbWake();
        last = state;
      };
      requestAnimationFrame(watch);
    }
    return count;
  },
});
