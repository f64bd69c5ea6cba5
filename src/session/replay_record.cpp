// Input points and their delivery, the recorder of replays, the simulated minutes and the
// digests of the machine's screen and of the game's state.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "machine/backend.h"
#include "machine/clock.h"
#include "machine/keyboard.h"
#include "machine/machine_state.h"
#include "machine/machine_time.h"
#include "machine/mouse.h"
#include "machine/system.h"
#include "machine/video.h"
#include "session/output_file.h"
#include "session/replay.h"
#include "session/replay_internal.h"

using namespace replay_internal;

namespace {

// What a game killed outright may lose of its replay: the recorder hands its file what it
// holds at least this often in machine time.
constexpr uint64_t kWriteEveryMicros = 1000000;

struct Recorder {
  bool active = false;  // a file is being written
  bool failed = false;  // one was begun and could not be written whole
  OutputFile file;
  // The header and every record so far: what RecordedSoFar gives.
  Replay sofar;
  // The minutes are kept: not for a game taken over from a replay whose minutes this build
  // cannot check (formats 1 to 3), whose part would then differ at its first minute.
  bool keepMinutes = true;
  Writer pending;  // records not yet handed to the file
  uint64_t lastPoint = 0, lastMicros = 0;
  uint64_t handedAt = 0;  // machine time the file was last given what the recorder held
};

uint64_t point = 0;
Recorder recorder;
uint64_t (*stateDigest)() = nullptr;
uint64_t (*recordStateDigest)() = nullptr;
bool (*gameClock)(GameClock&) = nullptr;
void (*recordingSayer)(const std::string& line) = nullptr;

void RecordingFailedWith(const std::string& why) {
  recorder.active = false;
  recorder.failed = true;
  recorder.pending.bytes.clear();
  // Published, what it holds plays up to where it stopped; before that, nothing is left.
  recorder.file.Abandon();
  SayNotRecorded(why);
}

// The file is given what the recorder holds, and takes its name once the game is on its main
// screen: a start that never gets there leaves no replay.
void HandOver() {
  if (!recorder.active) return;
  recorder.handedAt = MachineMicros();
  std::string error;
  if (!recorder.pending.bytes.empty()) {
    if (!recorder.file.Write(recorder.pending.bytes.data(), recorder.pending.bytes.size(), error)) {
      RecordingFailedWith(error);
      return;
    }
    recorder.pending.bytes.clear();
  }
  if (!recorder.file.Published() && GameShown() && !recorder.file.Publish(error)) {
    RecordingFailedWith(error);
  }
}

// At least every second of machine time: a mark of how far the game has come, and the file.
void HandOverWhenDue() {
  if (!recorder.active) return;
  // The moment the main screen is up, the replay takes its name: a kill from then on leaves it.
  if (!recorder.file.Published() && GameShown()) {
    HandOver();
    return;
  }
  if (MachineMicros() - recorder.handedAt < kWriteEveryMicros) return;
  recorder.pending.U8(kMarkRecord);
  recorder.pending.Varint(point - recorder.lastPoint);
  recorder.pending.Varint(MachineMicros() - recorder.lastMicros);
  recorder.lastPoint = point;
  recorder.lastMicros = MachineMicros();
  HandOver();
}

[[noreturn]] void EndAsExitWould(int exitCode) {
  // The listener beside the game hears of the end as at EXIT, before the screen goes: a game
  // after GO gets its report, and its figures go to standard output.
  const std::string said = ProgramEndingText();
  // Whatever the game was doing: the picture it showed is the last one.
  SetVideoMode(VideoModeText80);
  host::Exit(exitCode, said);
}

}  // namespace

namespace replay_internal {

uint64_t Point() {
  return point;
}

bool GameShown() {
  GameClock ignored;
  return gameClock == nullptr || gameClock(ignored);
}

void ApplyToDrivers(const InputEvent& event) {
  switch (event.kind) {
    case InputKind::Move:
      MouseHostMovedTo(event.a, event.b);
      break;
    case InputKind::Button:
      MouseHostButton(event.a, event.b != 0);
      break;
    case InputKind::Key:
      KeyboardHostPush(static_cast<uint8_t>(event.a));
      break;
    case InputKind::ExtendedKey:
      KeyboardHostPushExtended(static_cast<uint8_t>(event.a));
      break;
    case InputKind::SwitchOff:
      // The close button ends the program with 0, the way it ends any program.
      EndAsExitWould(0);
    case InputKind::Signal:
      // As a shell reports a program its signal ended; a live host raises it once it is closed.
      EndAsExitWould(128 + event.a);
  }
}

}  // namespace replay_internal

// --- Input points and delivery ---

void PowerOnInput() {
  point = 0;
  recorder = Recorder{};
  ResetPlayer();
}

void BeginInputPoint() {
  ++point;
  HandOverWhenDue();
}

uint64_t InputPoint() {
  return point;
}

void SetInputPoint(uint64_t at) {
  point = at;
}

void DeliverInput(const InputEvent& event) {
  // Kept before the drivers take it: switching off ends the program, recording and all.
  if (recorder.active) {
    const RecordedInput input{point, MachineMicros(), event};
    WriteInput(recorder.pending, input, recorder.lastPoint, recorder.lastMicros);
    recorder.sofar.inputs.push_back(input);
  }
  ApplyToDrivers(event);
}

// --- Recording ---

namespace {

// The machine's environment as a recording's header keeps it.
Replay HeaderOfThisMachine() {
  Replay header;
  header.gameVersion = kGameVersion;
  header.clockReadsPerSecond = ClockReadsPerSecond();
  header.timeOfDayMicros = BiosClockStartedAt();
  const char* blaster = std::getenv("BLASTER");
  header.soundCard = blaster != nullptr;
  header.blaster = blaster != nullptr ? blaster : "";
  header.seeded = DosTimeHeld(header.seed);
  header.minutesRecorded = gameClock != nullptr;
  header.files = DigestDataFiles();
  return header;
}

// A recording under way when another starts is left as a game killed there leaves it: all it
// holds, a mark of how far it came, synced; it plays up to here, and is never made to say that
// the program ended.
void LeaveRecordingCut() {
  if (!recorder.active) return;
  if (!recorder.file.Published() && !GameShown()) return;
  recorder.pending.U8(kMarkRecord);
  recorder.pending.Varint(point - recorder.lastPoint);
  recorder.pending.Varint(MachineMicros() - recorder.lastMicros);
  std::string error;
  if (!recorder.file.Write(recorder.pending.bytes.data(), recorder.pending.bytes.size(), error) ||
      !recorder.file.Close(error)) {
    RecordingFailedWith(error);
  }
}

// The file is begun (recorder.file created); header and records are written at once, the
// records counted on from startPoint and startMicros: a full disk is known before the game
// goes on.
bool BeginWith(Replay header, uint64_t startPoint, uint64_t startMicros, std::string& error) {
  recorder.sofar = std::move(header);
  recorder.lastPoint = startPoint;
  recorder.lastMicros = startMicros;
  WriteHeader(recorder.pending, recorder.sofar);
  // The first record's deltas count from the start: the points and time before it.
  recorder.pending.Varint(startPoint);
  recorder.pending.Varint(startMicros);
  WriteRecords(recorder.pending, recorder.sofar.inputs, recorder.sofar.minutes, recorder.lastPoint,
               recorder.lastMicros);
  recorder.active = true;
  if (!recorder.file.Write(recorder.pending.bytes.data(), recorder.pending.bytes.size(), error)) {
    recorder = Recorder{};
    return false;
  }
  recorder.pending.bytes.clear();
  recorder.handedAt = MachineMicros();
  return true;
}

bool BeginRecording(std::string& error) {
  return BeginWith(HeaderOfThisMachine(), point, MachineMicros(), error);
}

// begun's header and its records up to point, as a header for the game that goes on from it.
bool TakenOverHeader(const Replay& begun, uint64_t at, Replay& header, std::string& error) {
  header = Replay{};
  header.gameVersion = begun.gameVersion;
  header.clockReadsPerSecond = begun.clockReadsPerSecond;
  header.timeOfDayMicros = begun.timeOfDayMicros;
  header.soundCard = begun.soundCard;
  header.blaster = begun.blaster;
  header.seeded = begun.seeded;
  header.seed = begun.seed;
  header.files = begun.files;
  header.startState = begun.startState;
  header.startStateDigest = begun.startStateDigest;
  header.format = kReplayFormatFromState;
  header.takenOver = true;
  header.takenOverPoint = at;
  header.takenOverClock = {1, 0, 0};  // GO's own minute, before the first one is counted
  recorder.keepMinutes =
      gameClock != nullptr && begun.format >= kFormatVersion && begun.minutesRecorded;
  header.minutesRecorded = recorder.keepMinutes;
  // What was played of begun: a cut replay's last point never was.
  const auto played = [&](uint64_t recordPoint) {
    return recordPoint <= at && (!begun.cut || recordPoint < begun.endPoint);
  };
  for (const RecordedInput& input : begun.inputs) {
    if (played(input.point)) header.inputs.push_back(input);
  }
  for (const RecordedMinute& minute : begun.minutes) {
    if (!played(minute.point)) continue;
    header.takenOverClock = minute.clock;
    if (recorder.keepMinutes) header.minutes.push_back(minute);
  }
  // Records after this moment would run its points or its time backwards.
  uint64_t lastMicros = 0;
  if (!header.inputs.empty()) lastMicros = header.inputs.back().machineMicros;
  if (!header.minutes.empty())
    lastMicros = std::max(lastMicros, header.minutes.back().machineMicros);
  if (at > point || lastMicros > MachineMicros()) {
    error = "the game does not stand where the replay stood at that moment";
    return false;
  }
  return true;
}

// The first record's point and time (or now, with none): the records count on from there.
void StartOf(const Replay& header, uint64_t& startPoint, uint64_t& startMicros) {
  startPoint = point;
  startMicros = MachineMicros();
  const bool anyInput = !header.inputs.empty(), anyMinute = !header.minutes.empty();
  if (anyInput && (!anyMinute || header.inputs[0].point <= header.minutes[0].point)) {
    startPoint = header.inputs[0].point;
    startMicros = header.inputs[0].machineMicros;
  } else if (anyMinute) {
    startPoint = header.minutes[0].point;
    startMicros = header.minutes[0].machineMicros;
  }
}

bool BeginFrom(const Replay& begun, uint64_t at, std::string& error) {
  Replay header;
  if (!TakenOverHeader(begun, at, header, error)) {
    const std::string why = error;
    error = "cannot write " + recorder.file.Path() + ": " + why;
    recorder = Recorder{};
    return false;
  }
  uint64_t startPoint = 0, startMicros = 0;
  StartOf(header, startPoint, startMicros);
  return BeginWith(std::move(header), startPoint, startMicros, error);
}

bool BeginFromState(const std::vector<uint8_t>& state, std::string& error) {
  if (state.empty()) {
    error = "cannot write " + recorder.file.Path() + ": there is no state to start from";
    recorder = Recorder{};
    return false;
  }
  Replay header = HeaderOfThisMachine();
  header.format = kReplayFormatFromState;
  header.startState = state;
  header.startStateDigest = MachineStateDigest(state);
  return BeginWith(std::move(header), point, MachineMicros(), error);
}

// A fresh recorder whose file is begun at path, or under a new name in folder: the recording
// under way, if any, left cut where it stands.
bool CreateAt(const std::string& path, std::string& error) {
  LeaveRecordingCut();
  recorder = Recorder{};
  return recorder.file.Create(path, error);
}

bool CreateNewIn(const std::string& folder, const std::string& stem, std::string& error) {
  LeaveRecordingCut();
  recorder = Recorder{};
  return recorder.file.CreateNew(folder, stem, ".wbreplay", error);
}

}  // namespace

bool StartRecording(const std::string& path, std::string& error) {
  return CreateAt(path, error) && BeginRecording(error);
}

bool StartRecordingNew(const std::string& folder, const std::string& stem, std::string& error) {
  return CreateNewIn(folder, stem, error) && BeginRecording(error);
}

bool Recording() {
  return recorder.active;
}

void LeaveRecording() {
  LeaveRecordingCut();
  const bool failed = recorder.failed;
  recorder = Recorder{};
  recorder.failed = failed;
}

std::string RecordingPath() {
  return recorder.active ? recorder.file.Path() : std::string();
}

bool RecordingFailed() {
  return recorder.failed;
}

void SetRecordingSayer(void (*say)(const std::string& line)) {
  recordingSayer = say;
}

void SayNotRecorded(const std::string& why) {
  if (recordingSayer != nullptr) recordingSayer("this game is not being recorded: " + why);
}

void FinishRecording(int32_t exitCode) {
  if (!recorder.active) return;
  if (!recorder.file.Published() && !GameShown()) {
    // The start never reached the main screen: there is no game to keep.
    recorder = Recorder{};
    return;
  }
  Replay end;
  end.endPoint = point;
  end.endMicros = MachineMicros();
  end.exitCode = exitCode;
  end.screenDigest = ScreenDigest();
  end.stateDigest = StateDigest();
  WriteEnd(recorder.pending, end, recorder.lastPoint, recorder.lastMicros);
  std::string error;
  if (!recorder.file.Write(recorder.pending.bytes.data(), recorder.pending.bytes.size(), error) ||
      !recorder.file.Close(error)) {
    RecordingFailedWith(error);
    return;
  }
  const bool failed = recorder.failed;
  recorder = Recorder{};
  recorder.failed = failed;
}

// --- Simulated minutes ---

void SetGameClock(bool (*clock)(GameClock&)) {
  gameClock = clock;
}

void MinuteCounted() {
  GameClock clock;
  if (gameClock == nullptr || !gameClock(clock)) return;
  const RecordedMinute now{point, MachineMicros(), clock, StateDigest()};
  if (recorder.active) {
    if (!recorder.keepMinutes) return;
    WriteMinute(recorder.pending, now, recorder.lastPoint, recorder.lastMicros);
    recorder.sofar.minutes.push_back(now);
    return;
  }
  CheckMinute(now);
}

// --- Digests ---

namespace {

uint64_t FrameDigest(const ComposedFrame* frame) {
  uint64_t digest = Fnv1a(&frame->width, sizeof frame->width);
  digest = Fnv1a(&frame->height, sizeof frame->height, digest);
  for (int y = 0; y < frame->height; ++y) digest = Fnv1a(frame->pixels[y], frame->width, digest);
  return Fnv1a(frame->colours, sizeof frame->colours, digest);
}

}  // namespace

uint64_t ScreenDigest() {
  static auto frame = std::make_unique<ComposedFrame>();
  ComposeLastPicture(*frame);
  return FrameDigest(frame.get());
}

uint64_t ScreenDigestNow() {
  static auto frame = std::make_unique<ComposedFrame>();
  ComposeFrame(*frame);
  return FrameDigest(frame.get());
}

void SetStateDigest(uint64_t (*digest)()) {
  stateDigest = digest;
}

void SetRecordStateDigest(uint64_t (*digest)()) {
  recordStateDigest = digest;
}

uint64_t StateDigest() {
  // A replay is checked with the digest its file keeps: the earlier formats kept the record's
  // bytes, and a file of theirs gives the verdict it always gave.
  if (Replaying() && CurrentReplay().format < kFormatVersion && recordStateDigest != nullptr) {
    return recordStateDigest();
  }
  return stateDigest != nullptr ? stateDigest() : 0;
}

bool StartRecordingFrom(const Replay& begun, uint64_t at, const std::string& path,
                        std::string& error) {
  return CreateAt(path, error) && BeginFrom(begun, at, error);
}

bool StartRecordingFromNew(const Replay& begun, uint64_t at, const std::string& folder,
                           const std::string& stem, std::string& error) {
  return CreateNewIn(folder, stem, error) && BeginFrom(begun, at, error);
}

bool StartRecordingFromState(const std::vector<uint8_t>& state, const std::string& path,
                             std::string& error) {
  return CreateAt(path, error) && BeginFromState(state, error);
}

bool StartRecordingFromStateNew(const std::vector<uint8_t>& state, const std::string& folder,
                                const std::string& stem, std::string& error) {
  return CreateNewIn(folder, stem, error) && BeginFromState(state, error);
}

Replay RecordedSoFar() {
  if (!recorder.active) return {};
  Replay replay = recorder.sofar;
  replay.format =
      replay.startState.empty() && !replay.takenOver ? kFormatVersion : kReplayFormatFromState;
  // As if the program ended here, and whole.
  replay.cut = false;
  replay.endPoint = point;
  replay.endMicros = MachineMicros();
  replay.exitCode = 0;
  replay.screenDigest = ScreenDigest();
  replay.stateDigest = StateDigest();
  return replay;
}
