// The headless host: the game on virtual time with scripted input, for tests and tools.
#include "hosts/headless.h"

#include <algorithm>
#include <memory>

#include "hosts/host.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/machine_time.h"
#include "machine/mouse.h"
#include "machine/video.h"
#include "session/host_session.h"
#include "session/png_image.h"
#include "session/replay.h"

namespace {

// Runs the game without a window by answering the session's host calls from one shared record of
// options, scripted events, logs and counters. The functions of the headless namespace fill that
// record and read it back, while the backend, which holds no data of its own, works from it as the
// session polls, waits, draws and plays sounds. A scheduled event stays queued until a poll finds
// the virtual clock at or past its time. Start comes before any scheduling, because it replaces
// the whole record. A run that cannot go on leaves by exception, so the caller gets control back
// instead of the process exiting.
enum class EventKind { Move, Press, Release, Key, Close };

struct ScriptEvent {
  // Microseconds on the machine's virtual clock, compared directly with MachineMicros.
  uint64_t at;
  EventKind kind;
  // Move uses both as x and y; Press and Release put the button in a, Key the character; Close
  // uses neither.
  int a, b;
};

struct HeadlessState {
  headless::Options options;
  uint64_t lastFrameAt = 0;
  int framesPresented = 0;
  std::vector<ScriptEvent> script;  // in time order; equal times keep their order
  // Index of the first event not yet delivered. Delivered events stay in the vector before it, so
  // the script is used up by moving this index, not by erasing.
  size_t nextEvent = 0;
  std::vector<headless::SoundRequest> soundLog;
  std::string lastReport;
  headless::PortCalls port;
};

HeadlessState state;

void Schedule(uint64_t at, EventKind kind, int a = 0, int b = 0) {
  // The search starts at nextEvent, so a new event never lands among those already delivered; one
  // dated in the past goes to the front of the pending ones and is due at the next poll.
  // upper_bound places it after its equals: with 100, 200 and 200 pending, another 200 goes last.
  const auto position = std::upper_bound(
      state.script.begin() + static_cast<ptrdiff_t>(state.nextEvent), state.script.end(), at,
      [](uint64_t time, const ScriptEvent& event) { return time < event.at; });
  state.script.insert(position, ScriptEvent{at, kind, a, b});
}

// The script plays the part of the player's devices: what it gives is delivered (and recorded,
// when a recording is made) like input from a window.
void Apply(const ScriptEvent& event) {
  const auto a = static_cast<int16_t>(event.a), b = static_cast<int16_t>(event.b);
  switch (event.kind) {
    case EventKind::Move:
      DeliverHostInput({InputKind::Move, a, b});
      break;
    case EventKind::Press:
      DeliverHostInput({InputKind::Button, a, 1});
      break;
    case EventKind::Release:
      DeliverHostInput({InputKind::Button, a, 0});
      break;
    case EventKind::Key:
      DeliverHostInput({InputKind::Key, a, 0});
      break;
    case EventKind::Close:
      DeliverHostInput({InputKind::SwitchOff, 0, 0});
      break;
  }
}

bool EventDue() {
  // The bounds test must come first, as nextEvent equals the size once the script is used up. An
  // event timed exactly now counts as due.
  return state.nextEvent < state.script.size() &&
         state.script[state.nextEvent].at <= MachineMicros();
}

// Virtual time: the session jumps each wait to its end, or to the script's next event.
class HeadlessBackend final : public HostBackend {
 public:
  HostTime Time() const override { return HostTime::Virtual; }
  uint64_t Now() override { return MachineMicros(); }
  uint64_t TimeOfDayMicros() override { return state.options.timeOfDayMicros + MachineMicros(); }
  // Starts with default options, so options and events set before this call are gone after it.
  void Open(const LaunchSettings&) override { headless::Start(); }
  void Close() override {}
  // The index moves on before the event is applied, so an event whose delivery throws still counts
  // as delivered.
  void PollInput() override {
    while (EventDue()) Apply(state.script[state.nextEvent++]);
  }
  // There is no desktop pointer to move.
  void MovePointer(int, int) override {}
  bool PresentDue(uint64_t now) override {
    // An unchanged picture is never due, and changed ones are at least kRetraceMicros apart;
    // several changes within that time make one frame.
    return videoChanged && now - state.lastFrameAt >= kRetraceMicros;
  }
  void Present(uint64_t now) override {
    videoChanged = false;
    state.lastFrameAt = now;
    ++state.framesPresented;
  }
  void Doze(uint64_t, bool) override {}
  bool StartSound(const std::string& fileName, const uint8_t*, size_t,
                  uint64_t lengthMicros) override {
    // A refused sound is not logged, so the log holds just the accepted ones.
    if (!state.options.audioDevicePresent) return false;
    state.soundLog.push_back({fileName, lengthMicros, MachineMicros()});
    return true;
  }
  void StopSound() override {}
  void ReportWritten(const std::string& path) override { state.lastReport = path; }
  bool NextInputAt(uint64_t& machineMicros) override {
    // On false, machineMicros is left as it was.
    if (state.nextEvent >= state.script.size()) return false;
    machineMicros = state.script[state.nextEvent].at;
    return true;
  }
  void WillPassTo(uint64_t machineMicros) override {
    // Checked against the target before the clock moves, so the exception carries the time
    // reached, not the one asked for. A wait ending exactly at the limit is allowed.
    if (machineMicros > state.options.virtualTimeLimitMicros) {
      throw headless::ScriptExhausted{MachineMicros()};
    }
  }
  void SetFullscreen(bool fullscreen) override {
    state.port.fullscreen = fullscreen;
    state.port.calls.push_back(fullscreen ? "full screen on" : "full screen off");
  }
  bool Fullscreen() override { return state.port.fullscreen; }
  void PortSettingsChanged() override { state.port.calls.push_back("settings changed"); }
  void HoldSound(bool held) override {
    state.port.calls.push_back(held ? "sound held" : "sound goes on");
  }
  void OpenLastReport() override { state.port.calls.push_back("report opened"); }
  void TakeScreenshot() override { state.port.calls.push_back("screenshot"); }
  bool SaveSettings(const PortSettings& kept, bool, std::string& error) override {
    // A set saveError makes every save fail, with nothing added to saved, until the caller clears
    // it.
    if (!state.port.saveError.empty()) {
      error = state.port.saveError;
      return false;
    }
    state.port.saved.push_back(kept);
    return true;
  }
  std::vector<std::string> LastReplays() override { return state.port.replays; }
  void WatchReplay(const std::string& name) override {
    state.port.calls.push_back("watch " + name);
  }
  [[noreturn]] void InputRanOut() override { throw headless::ScriptExhausted{MachineMicros()}; }
  [[noreturn]] void End(int exitCode, const std::string& output) override {
    throw headless::ProgramEnded{exitCode, output};
  }
};

}  // namespace

// The window's host defines this same function, so a program links one host or the other.
HostBackend& TheHostBackend() {
  static HeadlessBackend backend;
  return backend;
}

namespace headless {

void Start(const Options& options) {
  // The record is cleared before the options are stored in it; the other order would lose them.
  state = HeadlessState{};
  state.options = options;
  StartVirtualSession();
  SetMicrosPerClockRead(options.microsPerClockRead);
  MouseHostSetPresent(options.mousePresent);
  PowerOnMachine();
  PowerOnInput();
}

uint64_t Now() {
  return MachineMicros();
}

void Advance(uint64_t micros) {
  // Time moves first, so that the pump finds the events that have just come due.
  PassMachineTimeTo(MachineMicros() + micros);
  host::Pump();
}

void SetMicrosPerClockRead(uint64_t micros) {
  // The stored option is kept in step with the machine. The leading :: below picks the machine's
  // function; without it this one would call itself.
  state.options.microsPerClockRead = micros;
  ::SetMicrosPerClockRead(micros);
}

void MoveMouse(uint64_t at, int x, int y) {
  Schedule(at, EventKind::Move, x, y);
}
void PressButton(uint64_t at, int button) {
  Schedule(at, EventKind::Press, button);
}
void ReleaseButton(uint64_t at, int button) {
  Schedule(at, EventKind::Release, button);
}

void Click(uint64_t at, int x, int y) {
  // Move and press share one time and rely on Schedule keeping equal times in call order, so the
  // pointer is in place before the button goes down. Click at 1000000 releases at 1050000.
  MoveMouse(at, x, y);
  PressButton(at);
  ReleaseButton(at + 50000);
}

void TypeKey(uint64_t at, uint8_t character) {
  Schedule(at, EventKind::Key, character);
}
void CloseWindow(uint64_t at) {
  Schedule(at, EventKind::Close);
}
bool ReplayVerdictSeen(ReplayVerdict& verdict) {
  return VirtualReplayVerdict(verdict);
}

void PlayReplay(const ::Replay& replay) {
  SetReplayEnvironment(replay);
  StartReplay(replay);
}

const std::string& LastReportPath() {
  return state.lastReport;
}

bool ScriptFinished() {
  // True once the last event is delivered, and for an empty script.
  return state.nextEvent >= state.script.size();
}

Frame CaptureFrame() {
  // A composed frame is 300 kB: keep it off the stack.
  static auto composed = std::make_unique<ComposedFrame>();
  // Composing here bypasses Present, so a capture does not add to framesPresented.
  ComposeFrame(*composed);
  Frame frame;
  frame.width = composed->width;
  frame.height = composed->height;
  frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
  // Copied row by row to pack the rows at exactly width pixels, the layout Frame::At indexes. The
  // frame owns its copy, so a later capture leaves it unchanged.
  for (int y = 0; y < frame.height; ++y) {
    std::copy_n(composed->pixels[y], frame.width,
                frame.pixels.begin() + static_cast<ptrdiff_t>(y) * frame.width);
  }
  std::copy_n(composed->colours, 256, frame.colours);
  return frame;
}

const std::vector<SoundRequest>& SoundLog() {
  return state.soundLog;
}

PortCalls& Port() {
  // Returned for writing too: the caller sets replays and saveError here before the game asks for
  // them.
  return state.port;
}

int FramesPresented() {
  return state.framesPresented;
}

IndexedImage CapturePicture() {
  const Frame frame = CaptureFrame();
  IndexedImage image;
  image.width = frame.width;
  image.height = frame.height;
  image.pixels = frame.pixels;
  // Just the first 16 colours are kept, while pixel values are copied unchanged.
  image.colours.assign(frame.colours, frame.colours + 16);
  return image;
}

bool WriteFramePng(const Frame& frame, const std::string& path) {
  IndexedImage image;
  image.width = frame.width;
  image.height = frame.height;
  image.pixels = frame.pixels;
  const uint8_t highest =
      frame.pixels.empty() ? 0 : *std::max_element(frame.pixels.begin(), frame.pixels.end());
  // The palette must reach the highest pixel value, with 16 entries at least: a highest value of 5
  // gives 16 entries, 200 gives 201 and 255 gives all 256. The sum is an int, so 255 + 1 does not
  // wrap to 0.
  image.colours.assign(frame.colours, frame.colours + std::max<int>(16, highest + 1));
  return WriteIndexedPng(image, path);
}

}  // namespace headless
