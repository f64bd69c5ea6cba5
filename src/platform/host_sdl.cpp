// The real window: SDL2 video, input and pacing behind the host calls.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/machine_time.h"
#include "platform/mouse.h"
#include "platform/pacing.h"
#include "platform/video.h"

namespace {

// Asking the window system for events costs a round trip to it: a few times a frame is enough.
constexpr uint64_t kPollMicros = 4000;
// The machine may run this far ahead of real time before the host sleeps: a sleep costs a
// system call and a wake-up, and the player cannot see 4 ms.
constexpr uint64_t kAheadMicros = 4000;

struct SdlHost {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  std::unique_ptr<ComposedFrame> frame;
  std::vector<uint32_t> argb;
  PictureRect picture{};  // where the picture lands in the window
  uint64_t lastPollAt = 0;
  uint64_t lastPresentAt = 0;
  uint64_t refreshMicros = 1000000 / 60;
  bool exposed = true;  // the window needs a fresh present whatever the game drew
  bool inputArrived = false;
  bool started = false;
  Pacer pacer;
};

SdlHost sdl;

// The sound device, opened at the first sound. A device that cannot be opened is not asked
// for again: the game is silent from then on.
struct SdlAudio {
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec deviceFormat{};
  bool unavailable = false;
  bool playing = false;
  uint64_t endsAt = 0;  // machine time: the machine waits for the sound, not the device
};

SdlAudio audio;

// A converted sound larger than this is not queued (about six minutes at 48 kHz stereo).
constexpr uint64_t kMaxQueuedBytes = 64u << 20;

uint64_t Now() {
  static const uint64_t frequency = SDL_GetPerformanceFrequency();
  const uint64_t counter = SDL_GetPerformanceCounter();
  return counter / frequency * 1000000 + counter % frequency * 1000000 / frequency;
}

void UpdatePictureRect() {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(sdl.renderer, &width, &height);
  sdl.picture = FitPicture(width, height);
}

void UpdateRefreshRate() {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(sdl.window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    sdl.refreshMicros = 1000000 / static_cast<uint64_t>(mode.refresh_rate);
  }
}

// Window pixels to screen pixels of the current mode; outside the picture gives values
// outside the screen, which the mouse driver clamps into its range.
void WindowToScreen(int windowX, int windowY, int& x, int& y) {
  int outputWidth = 0, outputHeight = 0, windowWidth = 0, windowHeight = 0;
  SDL_GetRendererOutputSize(sdl.renderer, &outputWidth, &outputHeight);
  SDL_GetWindowSize(sdl.window, &windowWidth, &windowHeight);
  // Output and window sizes differ on high-density displays.
  const int64_t outX = windowWidth > 0 ? int64_t{windowX} * outputWidth / windowWidth : windowX;
  const int64_t outY = windowHeight > 0 ? int64_t{windowY} * outputHeight / windowHeight : windowY;
  ScreenFromPicture(sdl.picture, VideoModeWidth(), VideoModeHeight(), static_cast<int>(outX),
                    static_cast<int>(outY), x, y);
}

void MoveDesktopPointer(int x, int y) {
  const bool focused = SDL_GetMouseFocus() == sdl.window || SDL_GetKeyboardFocus() == sdl.window;
  if (!focused) return;  // never pull the pointer away from another program
  int outputX = 0, outputY = 0, outputWidth = 0, outputHeight = 0, windowWidth = 0,
      windowHeight = 0;
  PictureFromScreen(sdl.picture, VideoModeWidth(), VideoModeHeight(), x, y, outputX, outputY);
  SDL_GetRendererOutputSize(sdl.renderer, &outputWidth, &outputHeight);
  SDL_GetWindowSize(sdl.window, &windowWidth, &windowHeight);
  if (outputWidth > 0 && outputHeight > 0) {
    outputX = static_cast<int>(int64_t{outputX} * windowWidth / outputWidth);
    outputY = static_cast<int>(int64_t{outputY} * windowHeight / outputHeight);
  }
  SDL_WarpMouseInWindow(sdl.window, outputX, outputY);
}

void ToggleFullscreen() {
  const bool fullscreen = SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(sdl.window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  sdl.exposed = true;
}

// Keys the game reads as characters: control codes, Ctrl + letter, and the extended keys as
// their scan codes. Printable characters come through text input, in the keyboard's layout.
void KeyDown(const SDL_KeyboardEvent& key) {
  const SDL_Keycode code = key.keysym.sym;
  const uint16_t modifiers = key.keysym.mod;
  if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (modifiers & KMOD_ALT)) {
    if (!key.repeat) ToggleFullscreen();
    return;
  }
  if ((modifiers & KMOD_CTRL) && code >= SDLK_a && code <= SDLK_z) {
    KeyboardHostPush(static_cast<uint8_t>(code - SDLK_a + 1));
    return;
  }
  switch (code) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      KeyboardHostPush(13);
      return;
    case SDLK_ESCAPE:
      KeyboardHostPush(27);
      return;
    case SDLK_BACKSPACE:
      KeyboardHostPush(8);
      return;
    case SDLK_TAB:
      KeyboardHostPush(9);
      return;
    default:
      break;
  }
  struct Extended {
    SDL_Keycode code;
    uint8_t scan;
  };
  static constexpr Extended kExtended[] = {
      {SDLK_F1, 0x3B},     {SDLK_F2, 0x3C},     {SDLK_F3, 0x3D},     {SDLK_F4, 0x3E},
      {SDLK_F5, 0x3F},     {SDLK_F6, 0x40},     {SDLK_F7, 0x41},     {SDLK_F8, 0x42},
      {SDLK_F9, 0x43},     {SDLK_F10, 0x44},    {SDLK_F11, 0x85},    {SDLK_F12, 0x86},
      {SDLK_HOME, 0x47},   {SDLK_UP, 0x48},     {SDLK_PAGEUP, 0x49}, {SDLK_LEFT, 0x4B},
      {SDLK_RIGHT, 0x4D},  {SDLK_END, 0x4F},    {SDLK_DOWN, 0x50},   {SDLK_PAGEDOWN, 0x51},
      {SDLK_INSERT, 0x52}, {SDLK_DELETE, 0x53},
  };
  for (const Extended& extended : kExtended) {
    if (extended.code == code) {
      KeyboardHostPushExtended(extended.scan);
      return;
    }
  }
}

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // The close button is the player's Ctrl-Q.
      KeyboardHostPush(17);
      sdl.inputArrived = true;
      break;
    case SDL_KEYDOWN:
      KeyDown(event.key);
      sdl.inputArrived = true;
      break;
    case SDL_TEXTINPUT:
      for (const char* c = event.text.text; *c != '\0'; ++c) {
        const auto character = static_cast<unsigned char>(*c);
        if (character >= 32 && character <= 126) KeyboardHostPush(character);
      }
      sdl.inputArrived = true;
      break;
    case SDL_MOUSEMOTION: {
      int x = 0, y = 0;
      WindowToScreen(event.motion.x, event.motion.y, x, y);
      MouseHostMovedTo(x, y);
      sdl.inputArrived = true;
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int x = 0, y = 0;
      WindowToScreen(event.button.x, event.button.y, x, y);
      MouseHostMovedTo(x, y);
      const int button = event.button.button == SDL_BUTTON_LEFT     ? 0
                         : event.button.button == SDL_BUTTON_RIGHT  ? 1
                         : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                    : -1;
      MouseHostButton(button, event.type == SDL_MOUSEBUTTONDOWN);
      sdl.inputArrived = true;
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SHOWN ||
          event.window.event == SDL_WINDOWEVENT_MOVED) {
        UpdatePictureRect();
        UpdateRefreshRate();
        sdl.exposed = true;
      }
      break;
    default:
      break;
  }
}

void PollEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  int x = 0, y = 0;
  if (MouseHostTakeWarp(x, y)) MoveDesktopPointer(x, y);
  sdl.lastPollAt = Now();
}

bool PresentDue(uint64_t now) {
  return (videoChanged || sdl.exposed) && now - sdl.lastPresentAt >= sdl.refreshMicros;
}

void Present(uint64_t now) {
  videoChanged = false;
  sdl.exposed = false;
  sdl.lastPresentAt = now;
  ComposeFrame(*sdl.frame);
  if (sdl.frame->width != sdl.textureWidth || sdl.frame->height != sdl.textureHeight) {
    if (sdl.texture != nullptr) SDL_DestroyTexture(sdl.texture);
    sdl.texture =
        SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                          sdl.frame->width, sdl.frame->height);
    sdl.textureWidth = sdl.frame->width;
    sdl.textureHeight = sdl.frame->height;
  }
  FrameToArgb(*sdl.frame, sdl.argb.data(), kVideoMemoryWidth);
  SDL_UpdateTexture(sdl.texture, nullptr, sdl.argb.data(),
                    kVideoMemoryWidth * static_cast<int>(sizeof(uint32_t)));
  SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(sdl.renderer);
  const SDL_Rect target{sdl.picture.x, sdl.picture.y, sdl.picture.width, sdl.picture.height};
  SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, &target);
  SDL_RenderPresent(sdl.renderer);
}

// Sleeps until real time wakeAt, an event or the next due frame, whichever comes first.
void Doze(uint64_t wakeAt) {
  const uint64_t now = Now();
  if (videoChanged || sdl.exposed) wakeAt = std::min(wakeAt, sdl.lastPresentAt + sdl.refreshMicros);
  if (wakeAt > now) {
    const uint64_t millis = (wakeAt - now + 999) / 1000;
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<uint64_t>(millis, 1000)));
  }
}

// Lets the machine's time pass to deadline as real time goes by, or only until an input event
// (when wanted), keeping the window alive meanwhile.
void Wait(uint64_t deadline, bool untilInput) {
  sdl.inputArrived = false;
  for (;;) {
    PollEvents();
    const uint64_t now = Now();
    if (PresentDue(now)) Present(now);
    if (untilInput && sdl.inputArrived) {
      // The input reaches the machine at the moment of its time at which it came.
      PassMachineTimeTo(std::min(deadline, PacerMachineAt(sdl.pacer, now)));
      return;
    }
    const uint64_t due = PacerRealAt(sdl.pacer, deadline);
    if (now >= due) {
      PassMachineTimeTo(deadline);
      PacerKeepUp(sdl.pacer, now, deadline);
      return;
    }
    Doze(due);
  }
}

// The machine has run ahead of real time: sleep until real time has caught up.
void KeepInStep(uint64_t now) {
  const uint64_t due = PacerRealAt(sdl.pacer, MachineMicros());
  if (due <= now + kAheadMicros) {
    PacerKeepUp(sdl.pacer, now, MachineMicros());
    return;
  }
  while (now < due) {
    Doze(due);
    PollEvents();
    now = Now();
    if (PresentDue(now)) Present(now);
  }
}

bool OpenAudio() {
  if (audio.device != 0) return true;
  if (audio.unavailable) return false;
  audio.unavailable = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = 22050;  // the rate of our own sounds: most play without conversion
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;
  audio.device =
      SDL_OpenAudioDevice(nullptr, 0, &wanted, &audio.deviceFormat,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (audio.device == 0 || audio.deviceFormat.freq <= 0) {
    if (audio.device != 0) SDL_CloseAudioDevice(audio.device);
    audio.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  audio.unavailable = false;
  SDL_PauseAudioDevice(audio.device, 0);
  return true;
}

void CloseAudio() {
  if (audio.device != 0) SDL_CloseAudioDevice(audio.device);
  audio = SdlAudio{};
}

// Queues a WAV file in the device's format; false when SDL cannot read or convert it.
bool QueueWav(const uint8_t* wav, size_t size) {
  SDL_RWops* source = SDL_RWFromConstMem(wav, static_cast<int>(size));
  if (source == nullptr) return false;
  SDL_AudioSpec format{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV_RW(source, 1, &format, &samples, &length) == nullptr) return false;
  SDL_AudioCVT cvt;
  const int needed = SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq,
                                       audio.deviceFormat.format, audio.deviceFormat.channels,
                                       audio.deviceFormat.freq);
  bool queued = false;
  if (needed == 0) {
    queued = SDL_QueueAudio(audio.device, samples, length) == 0;
  } else if (needed > 0 && uint64_t{length} * cvt.len_mult <= kMaxQueuedBytes) {
    std::vector<Uint8> work(static_cast<size_t>(length) * cvt.len_mult);
    std::copy_n(samples, length, work.begin());
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    queued = SDL_ConvertAudio(&cvt) == 0 &&
             SDL_QueueAudio(audio.device, work.data(), static_cast<Uint32>(cvt.len_cvt)) == 0;
  }
  SDL_FreeWAV(samples);
  return queued;
}

// The window starts at the largest whole multiple of 640 x 480 that fits the desktop well.
void InitialWindowSize(int& width, int& height) {
  int scale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    while (640 * (scale + 1) <= usable.w * 9 / 10 && 480 * (scale + 1) <= usable.h * 9 / 10) {
      ++scale;
    }
  }
  width = 640 * scale;
  height = 480 * scale;
}

}  // namespace

namespace host {

void Start() {
  if (sdl.started) return;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Ctrl-C in the terminal or a kill ends the program at once, as for any other program;
  // SDL would turn them into a close request, which the title screen takes for a key.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "wildblaze: cannot open the display: %s\n", SDL_GetError());
    std::exit(1);
  }
  int width = 0, height = 0;
  InitialWindowSize(width, height);
  sdl.window = SDL_CreateWindow("WILDBLAZE 2.0", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                width, height, SDL_WINDOW_RESIZABLE);
  if (sdl.window != nullptr) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
  if (sdl.renderer == nullptr) {
    std::fprintf(stderr, "wildblaze: cannot open a window: %s\n", SDL_GetError());
    SDL_Quit();
    std::exit(1);
  }
  SDL_SetWindowMinimumSize(sdl.window, 320, 240);
  SDL_ShowCursor(SDL_DISABLE);  // over our window the game draws its own pointer
  SDL_StartTextInput();
  sdl.frame = std::make_unique<ComposedFrame>();
  sdl.argb.assign(static_cast<size_t>(kVideoMemoryWidth) * kVideoMemoryHeight, 0);
  UpdatePictureRect();
  UpdateRefreshRate();
  sdl.started = true;
  MouseHostSetPresent(true);
  if (ClockReadsPerSecond() == 0) SetClockReadsPerSecond(kDefaultClockReadsPerSecond);
  PowerOnMachine();
  PacerAnchor(sdl.pacer, Now(), MachineMicros());
}

void Stop() {
  if (!sdl.started) return;
  sdl.started = false;
  CloseAudio();
  if (sdl.texture != nullptr) SDL_DestroyTexture(sdl.texture);
  SDL_DestroyRenderer(sdl.renderer);
  SDL_DestroyWindow(sdl.window);
  sdl.texture = nullptr;
  sdl.renderer = nullptr;
  sdl.window = nullptr;
  SDL_Quit();
}

uint64_t TimeOfDayMicros() {
  timespec precise{};
  clock_gettime(CLOCK_REALTIME, &precise);
  tm local{};
  localtime_r(&precise.tv_sec, &local);
  return (static_cast<uint64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) *
             1000000 +
         static_cast<uint64_t>(precise.tv_nsec / 1000);
}

void Pump() {
  if (!sdl.started) return;
  const uint64_t now = Now();
  if (now - sdl.lastPollAt >= kPollMicros) PollEvents();
  if (PresentDue(now)) Present(now);
  KeepInStep(now);
}

void WaitUntil(uint64_t deadlineMicros) {
  if (sdl.started) Wait(deadlineMicros, false);
}

void WaitForInput(uint64_t deadlineMicros) {
  if (sdl.started) Wait(deadlineMicros, true);
}

void WaitForFrame() {
  if (!sdl.started) return;
  Wait((MachineMicros() / kRetraceMicros + 1) * kRetraceMicros, false);
  Present(Now());
}

bool StartSound(const std::string&, const uint8_t* wav, size_t size, uint64_t lengthMicros) {
  if (!sdl.started || !OpenAudio()) return false;
  StopSound();
  if (!QueueWav(wav, size)) return false;
  audio.playing = true;
  audio.endsAt = MachineMicros() + lengthMicros;
  return true;
}

bool SoundPlaying() {
  // The machine's sound ends at its length; the device, kept in step, has played it by then.
  if (audio.playing && MachineMicros() >= audio.endsAt) audio.playing = false;
  return audio.playing;
}

void StopSound() {
  if (audio.device != 0) SDL_ClearQueuedAudio(audio.device);
  audio.playing = false;
}

void Exit(int exitCode, const std::string& output) {
  Stop();
  std::fwrite(output.data(), 1, output.size(), stdout);
  std::fflush(stdout);
  std::exit(exitCode);
}

}  // namespace host
