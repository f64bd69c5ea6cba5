// The browser page: a canvas, pointer and key events, Web Audio and waits that yield to the page.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/machine_time.h"
#include "platform/mouse.h"
#include "platform/pacing.h"
#include "platform/video.h"

// The page's side, kept small. Events queue up in JavaScript between two polls, as a window
// system's queue would; each is four numbers: kind, then three values.
// clang-format off
EM_JS(void, JsStart, (), {
  const canvas = document.getElementById('screen');
  const queue = [];
  Module.wbQueue = queue;
  // A wait for input sleeps until the next event arrives (or its deadline).
  Module.wbWake = null;
  const push = queue.push.bind(queue);
  queue.push = (...values) => {
    const count = push(...values);
    if (Module.wbWake) Module.wbWake();
    return count;
  };
  const scale = () => window.devicePixelRatio || 1;
  const resized = () => queue.push(4, Math.round(window.innerWidth * scale()),
                                   Math.round(window.innerHeight * scale()), 0);
  window.addEventListener('resize', resized);
  resized();
  const pointer = (kind) => (e) => {
    const s = scale();
    queue.push(kind, Math.floor(e.clientX * s), Math.floor(e.clientY * s), e.button);
  };
  window.addEventListener('pointermove', pointer(0));
  window.addEventListener('pointerdown', (e) => {
    Module.wbResumeAudio();
    pointer(1)(e);
    // Keep the buttons ours while held, even when the pointer leaves the canvas.
    if (e.target === canvas) canvas.setPointerCapture(e.pointerId);
    e.preventDefault();
  });
  window.addEventListener('pointerup', pointer(2));
  window.addEventListener('contextmenu', (e) => e.preventDefault());
  // Extended keys arrive as their scan codes, as the BIOS gave them.
  const extended = {F1: 0x3B, F2: 0x3C, F3: 0x3D, F4: 0x3E, F5: 0x3F, F6: 0x40, F7: 0x41,
                    F8: 0x42, F9: 0x43, F10: 0x44, F11: 0x85, F12: 0x86, Home: 0x47,
                    ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4B, ArrowRight: 0x4D, End: 0x4F,
                    ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53};
  const control = {Enter: 13, Escape: 27, Backspace: 8, Tab: 9};
  window.addEventListener('keydown', (e) => {
    Module.wbResumeAudio();
    let character = -1, scan = -1;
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
  });
  Module.wbAudio = null;
  Module.wbSource = null;
  Module.wbPlaying = false;
  Module.wbResumeAudio = () => {
    try {
      if (!Module.wbAudio) Module.wbAudio = new (window.AudioContext || window.webkitAudioContext)();
      if (Module.wbAudio.state === 'suspended') Module.wbAudio.resume();
    } catch (error) {
      Module.wbAudio = null;
    }
  };
  Module.wbResumeAudio();
  Module.wbImage = null;
});

EM_JS(int, JsTakeEvents, (int* events, int capacity), {
  const queue = Module.wbQueue;
  const count = Math.min(queue.length, capacity - capacity % 4);
  for (let i = 0; i < count; ++i) HEAP32[(events >> 2) + i] = queue[i];
  queue.splice(0, count);
  return count;
});

EM_JS(void, JsPlaceCanvas, (int x, int y, int width, int height), {
  const canvas = document.getElementById('screen');
  const s = window.devicePixelRatio || 1;
  canvas.style.left = (x / s) + 'px';
  canvas.style.top = (y / s) + 'px';
  canvas.style.width = (width / s) + 'px';
  canvas.style.height = (height / s) + 'px';
});

EM_JS(void, JsPresent, (const uint8_t* rgba, int width, int height), {
  const canvas = document.getElementById('screen');
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    Module.wbImage = null;
  }
  if (!Module.wbImage) Module.wbImage = new ImageData(width, height);
  Module.wbImage.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
  canvas.getContext('2d').putImageData(Module.wbImage, 0, 0);
  if (!Module.wbShown) {
    Module.wbShown = true;
    if (Module.onFirstFrame) Module.onFirstFrame();
  }
});

EM_JS(double, JsTimeOfDayMillis, (), {
  const now = new Date();
  return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 1000 +
         now.getMilliseconds();
});

EM_ASYNC_JS(void, JsSleepUntilInput, (int millis), {
  await new Promise((resolve) => {
    const timer = setTimeout(() => { Module.wbWake = null; resolve(); }, millis);
    Module.wbWake = () => { clearTimeout(timer); Module.wbWake = null; resolve(); };
  });
});

// A yield that costs no more than the browser's own work: a timer would wait at least a few
// milliseconds once nested, and the fire's pace depends on passes not lost.
EM_ASYNC_JS(void, JsYield, (), {
  await new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = resolve;
    channel.port2.postMessage(0);
  });
});

EM_JS(int, JsStartSound, (const float* samples, int frames, int channels, int rate), {
  const context = Module.wbAudio;
  if (!context || context.state !== 'running') return 0;
  try {
    const buffer = context.createBuffer(channels, frames, rate);
    for (let c = 0; c < channels; ++c) {
      buffer.copyToChannel(HEAPF32.subarray((samples >> 2) + c * frames,
                                            (samples >> 2) + (c + 1) * frames), c);
    }
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    source.onended = () => { if (Module.wbSource === source) Module.wbPlaying = false; };
    Module.wbSource = source;
    Module.wbPlaying = true;
    source.start();
    return 1;
  } catch (error) {
    Module.wbSource = null;
    Module.wbPlaying = false;
    return 0;
  }
});

EM_JS(void, JsStopSound, (), {
  const source = Module.wbSource;
  Module.wbSource = null;
  Module.wbPlaying = false;
  if (source) { try { source.stop(); } catch (error) {} }
});

EM_JS(int, JsCountsPasses, (), {
  return new URLSearchParams(window.location.search).has('passes') ? 1 : 0;
});

EM_JS(void, JsGameOver, (int exitCode, const char* output), {
  if (Module.onGameOver) Module.onGameOver(exitCode, UTF8ToString(output));
});
// clang-format on

namespace {

// What the page queues, as its listeners in JsStart push them.
enum PageEvent {
  PointerMove = 0,  // page x, y (device pixels)
  PointerDown = 1,  // page x, y, the DOM button
  PointerUp = 2,
  PageResized = 4,   // width, height (device pixels)
  CharacterKey = 5,  // the character the game reads
  ExtendedKey = 6,   // the scan code that follows a 0
};

constexpr uint64_t kPollMicros = 1000;
// The longest the game may hold the page without letting it draw or take input.
constexpr uint64_t kYieldMicros = 1000000 / 60;
constexpr uint64_t kRefreshMicros = 1000000 / 60;
// The machine may run this far ahead of real time before the page is given the time back.
constexpr uint64_t kAheadMicros = 4000;

struct WebHost {
  std::unique_ptr<ComposedFrame> frame;
  std::vector<uint32_t> rgba;
  PictureRect picture{};
  int pageWidth = 0, pageHeight = 0;
  uint64_t lastPollAt = 0;
  uint64_t lastPresentAt = 0;
  uint64_t lastYieldAt = 0;
  bool exposed = true;
  bool inputArrived = false;
  bool started = false;
  bool countPasses = false;
  uint64_t pumps = 0;
  uint64_t countFrom = 0;
  int events[4 * 64];  // taken from the page, not all handled yet
  int eventCount = 0, nextEvent = 0;
  unsigned pumpsSinceLook = 0;
  Pacer pacer;
  bool soundPlaying = false;
  uint64_t soundEndsAt = 0;  // machine time: the machine waits for the sound, not the page
};

WebHost web;

uint64_t Now() {
  return static_cast<uint64_t>(emscripten_get_now() * 1000.0);
}

void PlaceCanvas() {
  web.picture = FitPicture(web.pageWidth, web.pageHeight);
  JsPlaceCanvas(web.picture.x, web.picture.y, web.picture.width, web.picture.height);
  web.exposed = true;
}

void PageToScreen(int pageX, int pageY, int& x, int& y) {
  ScreenFromPicture(web.picture, VideoModeWidth(), VideoModeHeight(), pageX, pageY, x, y);
}

int MouseButtonOf(int domButton) {
  switch (domButton) {
    case 0:
      return 0;
    case 2:
      return 1;
    case 1:
      return 2;
    default:
      return -1;
  }
}

void PollEvents() {
  for (;;) {
    if (web.nextEvent + 3 >= web.eventCount) {
      web.eventCount = JsTakeEvents(web.events, static_cast<int>(std::size(web.events)));
      web.nextEvent = 0;
      if (web.eventCount == 0) break;
    }
    const int* event = web.events + web.nextEvent;
    web.nextEvent += 4;
    const int a = event[1], b = event[2];
    int x = 0, y = 0;
    bool button = false;
    switch (event[0]) {
      case PointerMove:
      case PointerDown:
      case PointerUp:
        PageToScreen(a, b, x, y);
        MouseHostMovedTo(x, y);
        button = event[0] != PointerMove;
        if (button) MouseHostButton(MouseButtonOf(event[3]), event[0] == PointerDown);
        web.inputArrived = true;
        break;
      case PageResized:
        web.pageWidth = a;
        web.pageHeight = b;
        PlaceCanvas();
        break;
      case CharacterKey:
        KeyboardHostPush(static_cast<uint8_t>(a));
        web.inputArrived = true;
        break;
      case ExtendedKey:
        KeyboardHostPushExtended(static_cast<uint8_t>(a));
        web.inputArrived = true;
        break;
      default:
        break;
    }
    // The driver reports a press where the pointer is when the game reads it: the moves
    // queued behind a click wait for the next poll, or the click would land where they end.
    if (button) break;
  }
  // The page cannot move the desktop pointer; a position the game set shows as the game's own.
  int warpX = 0, warpY = 0;
  MouseHostTakeWarp(warpX, warpY);
  web.lastPollAt = Now();
}

bool PresentDue(uint64_t now) {
  return (videoChanged || web.exposed) && now - web.lastPresentAt >= kRefreshMicros;
}

void Present(uint64_t now) {
  videoChanged = false;
  web.exposed = false;
  web.lastPresentAt = now;
  ComposeFrame(*web.frame);
  const ComposedFrame& frame = *web.frame;
  // Canvas pixels are bytes R, G, B, A in memory order.
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    const uint32_t rgb = frame.colours[i];
    colours[i] = 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
  }
  uint32_t* out = web.rgba.data();
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) *out++ = colours[frame.pixels[y][x]];
  }
  JsPresent(reinterpret_cast<const uint8_t*>(web.rgba.data()), frame.width, frame.height);
}

void Yield() {
  JsYield();
  web.lastYieldAt = Now();
}

// Sleeps until real time wakeAt, the next due frame or (when wanted) an input event; the page
// runs meanwhile.
void Doze(uint64_t wakeAt, bool untilInput) {
  const uint64_t now = Now();
  if (videoChanged || web.exposed) wakeAt = std::min(wakeAt, web.lastPresentAt + kRefreshMicros);
  const uint64_t millis = wakeAt > now ? (wakeAt - now + 999) / 1000 : 0;
  if (untilInput) {
    JsSleepUntilInput(static_cast<int>(std::min<uint64_t>(millis, 1000)));
  } else {
    emscripten_sleep(static_cast<unsigned>(std::min<uint64_t>(millis, 1000)));
  }
  web.lastYieldAt = Now();
}

// Lets the machine's time pass to deadline as real time goes by, or only until an input event
// (when wanted).
void Wait(uint64_t deadline, bool untilInput) {
  web.inputArrived = false;
  for (;;) {
    PollEvents();
    const uint64_t now = Now();
    if (PresentDue(now)) Present(now);
    if (untilInput && web.inputArrived) {
      // The input reaches the machine at the moment of its time at which it came.
      PassMachineTimeTo(std::min(deadline, PacerMachineAt(web.pacer, now)));
      return;
    }
    const uint64_t due = PacerRealAt(web.pacer, deadline);
    if (now >= due) {
      PassMachineTimeTo(deadline);
      PacerKeepUp(web.pacer, now, deadline);
      return;
    }
    Doze(due, untilInput);
  }
}

void CountPass() {
  ++web.pumps;
  if ((web.pumps & 1023) != 0) return;
  const uint64_t now = Now();
  if (web.countFrom == 0) web.countFrom = now;
  if (now - web.countFrom >= 1000000) {
    // Every pass of the main loop pumps the same number of times, here as in the window.
    std::printf("pumps per second: %llu\n",
                static_cast<unsigned long long>(web.pumps * 1000000 / (now - web.countFrom)));
    std::fflush(stdout);
    web.pumps = 0;
    web.countFrom = now;
  }
}

// Samples of a checked, canonical WAV file as floats, one channel after the other.
bool DecodeWav(const uint8_t* wav, size_t size, std::vector<float>& samples, int& frames,
               int& channels, int& rate) {
  if (size < 44 || std::memcmp(wav, "RIFF", 4) != 0 || std::memcmp(wav + 36, "data", 4) != 0) {
    return false;
  }
  const auto le16 = [&](size_t at) { return static_cast<uint32_t>(wav[at] | wav[at + 1] << 8); };
  const auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
  channels = static_cast<int>(le16(22));
  rate = static_cast<int>(le32(24));
  const uint32_t bits = le16(34);
  const uint64_t dataBytes = std::min<uint64_t>(le32(40), size - 44);
  if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate <= 0) return false;
  const uint64_t frameBytes = uint64_t{bits} / 8 * static_cast<uint64_t>(channels);
  frames = static_cast<int>(dataBytes / frameBytes);
  if (frames <= 0) return false;
  samples.assign(static_cast<size_t>(frames) * static_cast<size_t>(channels), 0.0f);
  const uint8_t* data = wav + 44;
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      const size_t at =
          (static_cast<size_t>(f) * static_cast<size_t>(channels) + static_cast<size_t>(c)) *
          (bits / 8);
      const float value = bits == 8 ? (data[at] - 128) / 128.0f
                                    : static_cast<int16_t>(data[at] | data[at + 1] << 8) / 32768.0f;
      samples[static_cast<size_t>(c) * static_cast<size_t>(frames) + static_cast<size_t>(f)] =
          value;
    }
  }
  return true;
}

}  // namespace

namespace host {

void Start(const LaunchSettings&) {
  if (web.started) return;
  JsStart();
  web.frame = std::make_unique<ComposedFrame>();
  web.rgba.assign(static_cast<size_t>(kVideoMemoryWidth) * kVideoMemoryHeight, 0);
  web.countPasses = JsCountsPasses() != 0;
  web.started = true;
  PollEvents();
  MouseHostSetPresent(true);
  if (ClockReadsPerSecond() == 0) SetClockReadsPerSecond(kDefaultClockReadsPerSecond);
  PowerOnMachine();
  PacerAnchor(web.pacer, Now(), MachineMicros());
}

void Stop() {
  if (!web.started) return;
  web.started = false;
  JsStopSound();
}

uint64_t TimeOfDayMicros() {
  return static_cast<uint64_t>(JsTimeOfDayMillis() * 1000.0);
}

void Pump() {
  if (!web.started) return;
  if (web.countPasses) CountPass();
  // The page's events reach us only while the game yields, and asking the page for the time
  // costs more than a pass of the main loop: most calls have nothing to look at.
  if (++web.pumpsSinceLook < 16) return;
  web.pumpsSinceLook = 0;
  const uint64_t now = Now();
  if (now - web.lastPollAt >= kPollMicros) PollEvents();
  if (PresentDue(now)) Present(now);
  // Ahead of real time the machine sleeps, which gives the page its turn; behind it, the
  // page still gets one now and then.
  const uint64_t due = PacerRealAt(web.pacer, MachineMicros());
  if (due > now + kAheadMicros) {
    while (Now() < due) Doze(due, false);
    PollEvents();
  } else {
    PacerKeepUp(web.pacer, now, MachineMicros());
    if (now - web.lastYieldAt >= kYieldMicros) Yield();
  }
}

void WaitUntil(uint64_t deadlineMicros) {
  if (web.started) Wait(deadlineMicros, false);
}

void WaitForInput(uint64_t deadlineMicros) {
  if (web.started) Wait(deadlineMicros, true);
}

void WaitForFrame() {
  if (!web.started) return;
  Wait((MachineMicros() / kRetraceMicros + 1) * kRetraceMicros, false);
  Present(Now());
}

bool StartSound(const std::string&, const uint8_t* wav, size_t size, uint64_t lengthMicros) {
  if (!web.started) return false;
  StopSound();
  std::vector<float> samples;
  int frames = 0, channels = 0, rate = 0;
  if (!DecodeWav(wav, size, samples, frames, channels, rate)) return false;
  web.soundPlaying = JsStartSound(samples.data(), frames, channels, rate) != 0;
  web.soundEndsAt = MachineMicros() + lengthMicros;
  return web.soundPlaying;
}

bool SoundPlaying() {
  // The machine's sound ends at its length; the page, kept in step, has played it by then.
  if (web.soundPlaying && MachineMicros() >= web.soundEndsAt) web.soundPlaying = false;
  return web.soundPlaying;
}

void StopSound() {
  web.soundPlaying = false;
  JsStopSound();
}

void Exit(int exitCode, const std::string& output) {
  Stop();
  std::fwrite(output.data(), 1, output.size(), stdout);
  std::fflush(stdout);
  JsGameOver(exitCode, output.c_str());
  // Leaving the stack here would throw through the page's event loop as an uncaught error;
  // the game simply never resumes, and the page offers a fresh start.
  for (;;) emscripten_sleep(1u << 30);
}

}  // namespace host
