// The browser page: a canvas, pointer and key events, Web Audio and waits that yield to the page.
#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "hosts/host.h"
#include "hosts/pacing.h"
#include "hosts/web_page.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/machine_time.h"
#include "machine/mouse.h"
#include "machine/video.h"
#include "presentation/palettes.h"
#include "presentation/picture_geometry.h"
#include "presentation/window_picture.h"
#include "session/output_file.h"
#include "session/replay.h"
#include "session/screenshot.h"

namespace {

// What the page queues, as its listeners in JsStart push them.
enum PageEvent {
  MouseMotion = 0,    // the mouse's movement x, y (1/256 device pixels)
  ButtonDown = 1,     // the DOM button
  ButtonUp = 2,       // the DOM button
  PointerAt = 3,      // page x, y (1/256 device pixels): where a finger or pen puts the pointer
  PageResized = 4,    // width, height (device pixels)
  CharacterKey = 5,   // the character the game reads
  ExtendedKey = 6,    // the scan code that follows a 0
  SpeedKey = 7,       // which of kSpeedUps
  PaletteKey = 8,     // the next palette
  ScreenshotKey = 9,  // F12: the screen as a picture
  PointerStep = 10,   // an arrow key: dx, dy (-1, 0 or 1), 1 when the key repeats
};

constexpr uint64_t kPollMicros = 1000;
// The longest the game may hold the page without letting it draw or take input.
constexpr uint64_t kYieldMicros = 1000000 / 60;
constexpr uint64_t kRefreshMicros = 1000000 / 60;
// The machine may run this far ahead of real time before the page is given the time back.
constexpr uint64_t kAheadMicros = 16000;
// A tab closed mid-game keeps its recording up to about this long before.
constexpr uint64_t kKeepRecordingMicros = 10000000;
// The page's own file system, in memory: what the recorder writes goes to the page from here.
constexpr char kRecordFolder[] = "/replays";
constexpr char kRecordPath[] = "/replays/current.wbreplay";

// Live: the player's input drives the game and is recorded. Replay: a recording drives it, at
// the pace of real time times the speed-up.
enum class Mode { Live, Replay };

struct WebHost {
  Mode mode = Mode::Live;
  // The frame being composed, and the one the page shows now.
  std::unique_ptr<ComposedFrame> frame, shown;
  std::vector<uint32_t> rgba;  // what the page shows, as canvas pixels
  PictureRect picture{};
  int pageWidth = 0, pageHeight = 0;
  uint64_t lastPollAt = 0;
  uint64_t lastPresentAt = 0;
  uint64_t lastYieldAt = 0;
  uint64_t lastKeptAt = 0;
  bool exposed = true;
  bool inputArrived = false;
  bool started = false;
  bool countPasses = false;
  uint64_t pumps = 0;
  uint64_t countFrom = 0;
  int events[4 * 64];  // taken from the page, not all handled yet
  int eventCount = 0, nextEvent = 0;
  unsigned pumpsSinceLook = 0;
  PaletteId palette = PaletteId::Ega;
  Pacer pacer;
  // The mouse's motion not yet a whole screen pixel, in 1/256 device pixels times the mode's
  // width (or height).
  int64_t restX = 0, restY = 0;
  int arrowHeld = 0;  // repeats of the arrow key held, for its pace
  MousePointerShape shownPointer{};
};

WebHost web;

uint64_t Now() {
  return static_cast<uint64_t>(emscripten_get_now() * 1000.0);
}

// The game has ended here: the page shows what became of it, and the program never resumes.
// Leaving the stack would throw through the page's event loop as an uncaught error.
[[noreturn]] void Halt() {
  JsHalt();
  for (;;) emscripten_sleep(1u << 30);
}

void ShowSpeedUp() {
  const unsigned speedUp = web.pacer.speedUp;
  std::string title = "WILDBLAZE 2.0";
  if (web.mode == Mode::Replay) title += " - replay";
  if (speedUp != 1) title += " - " + std::to_string(speedUp) + "x";
  if (web.palette != PaletteId::Ega) title += " - " + std::string(PaletteName(web.palette));
  JsShowSpeed(title.c_str(), static_cast<int>(speedUp), web.mode == Mode::Replay);
}

// The player's own input reaches the machine only in a live game; a replay brings its own.
void Deliver(const InputEvent& event) {
  if (web.mode == Mode::Live) DeliverInput(event);
  web.inputArrived = true;
}

[[noreturn]] void LeaveReplay() {
  host::Stop();
  std::printf("replay: left before its end\n");
  std::fflush(stdout);
  JsReplayLeft();
  Halt();
}

// A replay that cannot be played, or has gone another way: one line, on the page and its
// console, instead of a game.
[[noreturn]] void ReplayProblem(const std::string& why) {
  host::Stop();
  std::fprintf(stderr, "wildblaze: %s\n", why.c_str());
  JsReplayProblem(why.c_str());
  Halt();
}

void PlaceCanvas() {
  web.picture = FillPicture(web.pageWidth, web.pageHeight);
  JsPlaceCanvas(web.picture.x, web.picture.y, web.picture.width, web.picture.height);
  web.exposed = true;
}

int16_t ScreenCoordinate(int value) {
  return static_cast<int16_t>(std::clamp(value, -32768, 32767));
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

// The pointer goes to x, y from wherever it is: the driver keeps it in its range, and a move
// back from past an edge moves it back at once.
void MovePointerBy(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  const MousePointerShape pointer = MousePointer();
  Deliver({InputKind::Move, ScreenCoordinate(pointer.x + dx), ScreenCoordinate(pointer.y + dy)});
}

// Whole screen pixels of rest, rounded to the nearest so that motion either way is alike.
int64_t TakeWholePixels(int64_t& rest, int64_t unit) {
  const int64_t shifted = rest + unit / 2;
  const int64_t whole = shifted >= 0 ? shifted / unit : -((-shifted + unit - 1) / unit);
  rest -= whole * unit;
  return whole;
}

void MouseMovedBy(int dx, int dy) {
  const int64_t unitX = int64_t{web.picture.width} * 256, unitY = int64_t{web.picture.height} * 256;
  if (unitX <= 0 || unitY <= 0) return;
  web.restX += int64_t{dx} * VideoModeWidth();
  web.restY += int64_t{dy} * VideoModeHeight();
  const int64_t stepX = TakeWholePixels(web.restX, unitX),
                stepY = TakeWholePixels(web.restY, unitY);
  MovePointerBy(static_cast<int>(std::clamp<int64_t>(stepX, -32768, 32767)),
                static_cast<int>(std::clamp<int64_t>(stepY, -32768, 32767)));
}

// The screen pixel under page point x, y (1/256 device pixels); outside the picture gives values
// outside the screen, which the driver clamps into its range.
void PointerTo(int x, int y) {
  const int64_t width = web.picture.width, height = web.picture.height;
  if (width <= 0 || height <= 0) return;
  const auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  const int64_t screenX =
      floorDiv((x - int64_t{web.picture.x} * 256) * VideoModeWidth(), width * 256);
  const int64_t screenY =
      floorDiv((y - int64_t{web.picture.y} * 256) * VideoModeHeight(), height * 256);
  Deliver({InputKind::Move,
           ScreenCoordinate(static_cast<int>(std::clamp<int64_t>(screenX, -32768, 32767))),
           ScreenCoordinate(static_cast<int>(std::clamp<int64_t>(screenY, -32768, 32767)))});
}

// An arrow key: a pixel a tap, faster the longer it is held.
void ArrowStep(int dx, int dy, bool repeat) {
  web.arrowHeld = repeat ? std::min(web.arrowHeld + 1, 32) : 0;
  const int step = 1 + web.arrowHeld / 4;
  MovePointerBy(dx * step, dy * step);
}

void ShowPointer() {
  const MousePointerShape pointer = MousePointer();
  if (pointer.x == web.shownPointer.x && pointer.y == web.shownPointer.y &&
      web.shownPointer.visible) {
    return;
  }
  web.shownPointer = pointer;
  web.shownPointer.visible = true;
  const MouseRangeBox range = MouseRange();
  JsShowPointer(pointer.x, pointer.y, range.xMin, range.xMax, range.yMin, range.yMax);
}

// A whole file of the page's own file system; false when it cannot be read.
bool ReadPageFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes.clear();
  uint8_t block[16384];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    bytes.insert(bytes.end(), block, block + got);
  }
  const bool read = std::ferror(file) == 0;
  std::fclose(file);
  return read;
}

// F12: the screen as the page shows it, offered as a picture to download.
void OfferScreenshot() {
  ComposeFrame(*web.frame);
  ApplyPresentationPalette(*web.frame, web.palette);
  const std::vector<uint8_t> png = EncodeRgbPng(FourByThree(*web.frame));
  if (png.empty()) {
    std::fprintf(stderr, "wildblaze: no screenshot: there is no picture to save\n");
    return;
  }
  const std::string name = ScreenshotName(std::time(nullptr)) + ".png";
  JsOfferDownload(png.data(), static_cast<int>(png.size()), name.c_str(), "image/png");
  std::printf("screenshot: %s\n", name.c_str());
  std::fflush(stdout);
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
    bool button = false;
    switch (event[0]) {
      case MouseMotion:
        MouseMovedBy(a, b);
        break;
      case ButtonDown:
      case ButtonUp: {
        const int mouseButton = MouseButtonOf(a);
        button = mouseButton >= 0;
        if (button) {
          Deliver({InputKind::Button, static_cast<int16_t>(mouseButton),
                   static_cast<int16_t>(event[0] == ButtonDown)});
        }
        break;
      }
      case PointerAt:
        PointerTo(a, b);
        break;
      case PointerStep:
        ArrowStep(a, b, event[3] != 0);
        break;
      case PageResized:
        web.pageWidth = a;
        web.pageHeight = b;
        PlaceCanvas();
        break;
      case CharacterKey:
        if (a == 17 && web.mode == Mode::Replay) LeaveReplay();  // Ctrl-Q
        Deliver({InputKind::Key, static_cast<int16_t>(a & 0xFF), 0});
        break;
      case ExtendedKey:
        Deliver({InputKind::ExtendedKey, static_cast<int16_t>(a & 0xFF), 0});
        break;
      case SpeedKey:
        if (a >= 0 && a < static_cast<int>(std::size(kSpeedUps))) {
          PacerSetSpeedUp(web.pacer, kSpeedUps[a], Now(), MachineMicros());
          ShowSpeedUp();
        }
        break;
      case PaletteKey:
        web.palette = static_cast<PaletteId>((static_cast<int>(web.palette) + 1) % kPaletteCount);
        web.exposed = true;
        ShowSpeedUp();
        break;
      case ScreenshotKey:
        OfferScreenshot();
        break;
      default:
        break;
    }
    // The driver reports a press where the pointer is when the game reads it: the moves
    // queued behind a click wait for the next poll, or the click would land where they end.
    if (button) break;
  }
  // The page cannot move the player's pointer: a position the game sets holds until the mouse
  // moves on from it, and motion left over from before does not count.
  int warpX = 0, warpY = 0;
  if (MouseHostTakeWarp(warpX, warpY)) web.restX = web.restY = 0;
  ShowPointer();
  web.lastPollAt = Now();
}

bool PresentDue(uint64_t now) {
  return (videoChanged || web.exposed) && now - web.lastPresentAt >= kRefreshMicros;
}

// Presents what differs from what the page shows: the pointer composed over the picture is part
// of it, so a pointer move alone is a change. Only the changed boxes are turned into canvas
// pixels and handed over; a frame that changes nothing draws nothing, and the page only counts it.
void Present(uint64_t now) {
  videoChanged = false;
  bool whole = web.exposed;
  web.exposed = false;
  web.lastPresentAt = now;
  ComposeFrame(*web.frame);
  ApplyPresentationPalette(*web.frame, web.palette);
  const ComposedFrame& frame = *web.frame;
  const ComposedFrame& shown = *web.shown;
  whole = whole || frame.width != shown.width || frame.height != shown.height ||
          std::memcmp(frame.colours, shown.colours, sizeof frame.colours) != 0;
  const std::vector<PixelBox> changed =
      whole ? std::vector<PixelBox>{{0, 0, frame.width, frame.height}}
            : ChangedBoxes(&shown.pixels[0][0], &frame.pixels[0][0], kVideoMemoryWidth, frame.width,
                           frame.height);
  // Canvas pixels are bytes R, G, B, A in memory order, in rows of the frame's own width.
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    const uint32_t rgb = frame.colours[i];
    colours[i] = 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
  }
  int boxes[4 * kMostChangedBoxes];
  int count = 0;
  for (const PixelBox& box : changed) {
    for (int y = box.y; y < box.y + box.height; ++y) {
      uint32_t* out = web.rgba.data() + static_cast<size_t>(y) * frame.width + box.x;
      const uint8_t* in = &frame.pixels[y][box.x];
      for (int x = 0; x < box.width; ++x) out[x] = colours[in[x]];
    }
    int* at = boxes + 4 * count++;
    at[0] = box.x, at[1] = box.y, at[2] = box.width, at[3] = box.height;
  }
  const SharpScale sharp = SharpScaleFor(web.picture, frame.width, frame.height);
  JsPresent(reinterpret_cast<const uint8_t*>(web.rgba.data()), frame.width, frame.height, sharp.x,
            sharp.y, boxes, count);
  std::swap(web.frame, web.shown);
}

// Hands the recording so far (or, finished, the whole replay) to the page, which keeps it.
void HandOverRecording(bool finished) {
  std::vector<uint8_t> bytes;
  if (!ReadPageFile(kRecordPath, bytes)) return;
  JsKeepRecording(bytes.data(), static_cast<int>(bytes.size()), finished ? 1 : 0);
}

void KeepRecordingNow(uint64_t now) {
  if (!Recording() || now - web.lastKeptAt < kKeepRecordingMicros) return;
  web.lastKeptAt = now;
  HandOverRecording(false);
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

// The page's turn between passes of the machine: its events, a frame when one is due, and,
// while the machine is ahead of real time, sleep until real time has caught up. Behind it, the
// page still gets a turn now and then.
void KeepInStep() {
  uint64_t now = Now();
  if (now - web.lastPollAt >= kPollMicros) PollEvents();
  if (PresentDue(now)) Present(now);
  KeepRecordingNow(now);
  if (PacerRealAt(web.pacer, MachineMicros()) <= now + kAheadMicros) {
    PacerKeepUp(web.pacer, now, MachineMicros());
    if (now - web.lastYieldAt >= kYieldMicros) Yield();
    return;
  }
  // Asked again each time round: a speed key pressed meanwhile brings the moment nearer.
  for (uint64_t due = 0; now < (due = PacerRealAt(web.pacer, MachineMicros())); now = Now()) {
    Doze(due, true);
    PollEvents();
    if (PresentDue(Now())) Present(Now());
  }
}

// Lets the machine's time pass to deadline as real time goes by, or only until an input event
// (when wanted).
void Wait(uint64_t deadline, bool untilInput) {
  web.inputArrived = false;
  for (;;) {
    const uint64_t now = Now();
    // The machine's time goes on with real time here, so that input reaches the machine at
    // the moment of its time at which it came: a replay gives it at that moment again.
    PassMachineTimeTo(std::min(deadline, PacerMachineAt(web.pacer, now)));
    PollEvents();
    if (PresentDue(now)) Present(now);
    KeepRecordingNow(now);
    if (untilInput && web.inputArrived) return;
    if (MachineMicros() >= deadline) {
      PacerKeepUp(web.pacer, now, deadline);
      return;
    }
    Doze(PacerRealAt(web.pacer, deadline), untilInput);
  }
}

// A replay that goes on past the point where its recording ended, or whose game differs from
// its recording at a simulated minute, has gone another way; a cut one ends where it was cut.
void CheckReplayPoint() {
  ReplayVerdict verdict;
  if (ReplayVerdictHere(verdict)) ReplayProblem(verdict.message);
}

// An input point of a replayed game: the replay's own, then the page follows it. False in a
// live game, where the page's own devices bring the input.
bool AsReplayed(void (*replayedWait)(uint64_t), uint64_t deadline) {
  if (web.mode == Mode::Live) return false;
  replayedWait(deadline);
  CheckReplayPoint();
  KeepInStep();
  return true;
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

// The replay the page was given, read and checked against the data files packed into the
// page; false for a live game. A replay that cannot be played ends here with its reason.
bool TakeReplay(Replay& replay) {
  const int size = JsAwaitReplay();
  if (size == -2) return false;
  std::string error;
  if (size < 0) {
    char text[512] = {};
    JsReplayProblemText(text, static_cast<int>(sizeof text));
    ReplayProblem(text);
  }
  if (static_cast<size_t>(size) > kMostReplayBytes)
    ReplayProblem("the replay is larger than any this page plays");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  char name[256] = {};
  JsTakeReplay(bytes.data(), name, static_cast<int>(sizeof name));
  if (!ParseReplay(bytes, name, replay, error)) ReplayProblem(error);
  if (!CheckReplayData(replay, error)) ReplayProblem(error);
  return true;
}

void StartRecordingHere() {
  std::string error;
  if (!MakeFolder(kRecordFolder, error)) {
    SayNotRecorded(error);
    return;
  }
  if (!StartRecording(kRecordPath, error)) SayNotRecorded(error);
}

void ReportReplay(int exitCode) {
  const Replay& replay = CurrentReplay();
  const uint64_t screen = ScreenDigest(), state = StateDigest();
  std::printf("replay: the game ended with exit code %d after %.1f s of machine time\n", exitCode,
              static_cast<double>(MachineMicros()) / 1e6);
  const std::string digest = DigestLine(screen, state);
  // The recording's own, without the line's "digest: ".
  const std::string recorded = DigestLine(replay.screenDigest, replay.stateDigest).substr(8);
  std::printf("%s\n", digest.c_str());
  const ReplayVerdict verdict = ReplayVerdictAtExit(exitCode);
  const bool same = verdict.kind == ReplayVerdictKind::AsRecorded;
  if (same) {
    std::printf("replay: %s\n", verdict.message.c_str());
  } else {
    std::fprintf(stderr, "wildblaze: %s\n", verdict.message.c_str());
  }
  std::fflush(stdout);
  JsReplayEnded(digest.c_str(), same ? 1 : 0, recorded.c_str());
}

}  // namespace

namespace host {

void Start(const LaunchSettings& settings) {
  if (web.started) return;
  // The page's file system starts with a umask of 0777: every file written (the replay, the
  // report) would have no permissions at all, and the page itself could not read it back.
  umask(022);
  JsStart();
  web.palette = settings.palette;
  web.frame = std::make_unique<ComposedFrame>();
  web.shown = std::make_unique<ComposedFrame>();
  web.rgba.assign(static_cast<size_t>(kVideoMemoryWidth) * kVideoMemoryHeight, 0);
  web.countPasses = JsCountsPasses() != 0;
  Replay replay;
  if (TakeReplay(replay)) {
    SetReplayEnvironment(replay);
    web.mode = Mode::Replay;
  }
  web.started = true;
  PollEvents();
  MouseHostSetPresent(true);
  // A replay brings the speed of its machine, which StartReplay sets: until then the power-on
  // reads cost nothing, so that the machine starts at the recording's time, read for read, as
  // the windowless replay's does.
  const uint32_t speed = settings.clockReadsPerSecond != 0 ? settings.clockReadsPerSecond
                                                           : kDefaultClockReadsPerSecond;
  SetClockReadsPerSecond(web.mode == Mode::Replay ? 0 : speed);
  PowerOnMachine();
  PowerOnInput();
  PacerAnchor(web.pacer, Now(), MachineMicros());
  if (web.mode == Mode::Replay) {
    StartReplay(std::move(replay));
  } else {
    StartRecordingHere();
    web.lastKeptAt = Now();
  }
  ShowSpeedUp();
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
  if (web.mode == Mode::Replay) {
    ReplayPump();
    CheckReplayPoint();
  } else {
    BeginInputPoint();
  }
  if (web.countPasses) CountPass();
  // The page's events reach us only while the game yields, and asking the page for the time
  // costs more than a pass of the main loop: most calls have nothing to look at.
  if (++web.pumpsSinceLook < 16) return;
  web.pumpsSinceLook = 0;
  KeepInStep();
}

void WaitUntil(uint64_t deadlineMicros) {
  if (!web.started || AsReplayed(ReplayWaitUntil, deadlineMicros)) return;
  BeginInputPoint();
  Wait(deadlineMicros, false);
}

void WaitForInput(uint64_t deadlineMicros) {
  if (!web.started || AsReplayed(ReplayWaitForInput, deadlineMicros)) return;
  BeginInputPoint();
  Wait(deadlineMicros, true);
}

void WaitForFrame() {
  if (!web.started) return;
  const uint64_t retrace = (MachineMicros() / kRetraceMicros + 1) * kRetraceMicros;
  if (!AsReplayed(ReplayWaitUntil, retrace)) {
    BeginInputPoint();
    Wait(retrace, false);
  }
  Present(Now());
}

bool StartSound(const std::string&, const uint8_t* wav, size_t size, uint64_t) {
  if (!web.started) return false;
  StopSound();
  std::vector<float> samples;
  int frames = 0, channels = 0, rate = 0;
  if (!DecodeWav(wav, size, samples, frames, channels, rate)) return false;
  return JsStartSound(samples.data(), frames, channels, rate) != 0;
}

void StopSound() {
  JsStopSound();
}

void ReportWritten(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadPageFile(path, bytes)) {
    std::fprintf(stderr, "wildblaze: cannot read the report %s\n", path.c_str());
    return;
  }
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  JsOfferDownload(bytes.data(), static_cast<int>(bytes.size()), name.c_str(), "text/html");
}

void Exit(int exitCode, const std::string& output) {
  const bool recorded = Recording();
  FinishRecording(exitCode);
  if (recorded) HandOverRecording(true);
  Stop();
  std::fwrite(output.data(), 1, output.size(), stdout);
  std::fflush(stdout);
  if (Replaying()) {
    ReportReplay(exitCode);
  } else {
    JsGameOver(exitCode, output.c_str());
  }
  Halt();
}

}  // namespace host
