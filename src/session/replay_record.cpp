// Input points and their delivery, the recorder of replays, the simulated minutes and the
// digests of the machine's screen and of the game's state.
#include <cstdlib>
#include <memory>
#include <string>

#include "machine/backend.h"
#include "machine/clock.h"
#include "machine/keyboard.h"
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
  Replay header;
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

void DeliverInput(const InputEvent& event) {
  // Kept before the drivers take it: switching off ends the program, recording and all.
  if (recorder.active) {
    WriteInput(recorder.pending, {point, MachineMicros(), event}, recorder.lastPoint,
               recorder.lastMicros);
  }
  ApplyToDrivers(event);
}

// --- Recording ---

namespace {

bool BeginRecording(std::string& error) {
  Replay& header = recorder.header;
  header.gameVersion = kGameVersion;
  header.clockReadsPerSecond = ClockReadsPerSecond();
  header.timeOfDayMicros = BiosClockStartedAt();
  const char* blaster = std::getenv("BLASTER");
  header.soundCard = blaster != nullptr;
  header.blaster = blaster != nullptr ? blaster : "";
  header.seeded = DosTimeHeld(header.seed);
  header.minutesRecorded = gameClock != nullptr;
  header.files = DigestDataFiles();
  recorder.lastPoint = point;
  recorder.lastMicros = MachineMicros();
  WriteHeader(recorder.pending, header);
  // The first record's deltas count from the start: the points and time before it.
  recorder.pending.Varint(point);
  recorder.pending.Varint(MachineMicros());
  recorder.active = true;
  // The header at once: a full disk is known before the game starts.
  std::string ignored;
  if (!recorder.file.Write(recorder.pending.bytes.data(), recorder.pending.bytes.size(), error)) {
    recorder = Recorder{};
    return false;
  }
  recorder.pending.bytes.clear();
  recorder.handedAt = MachineMicros();
  return true;
}

}  // namespace

bool StartRecording(const std::string& path, std::string& error) {
  recorder = Recorder{};
  if (!recorder.file.Create(path, error)) return false;
  return BeginRecording(error);
}

bool StartRecordingNew(const std::string& folder, const std::string& stem, std::string& error) {
  recorder = Recorder{};
  if (!recorder.file.CreateNew(folder, stem, ".wbreplay", error)) return false;
  return BeginRecording(error);
}

bool Recording() {
  return recorder.active;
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
    WriteMinute(recorder.pending, now, recorder.lastPoint, recorder.lastMicros);
    return;
  }
  CheckMinute(now);
}

// --- Digests ---

uint64_t ScreenDigest() {
  static auto frame = std::make_unique<ComposedFrame>();
  ComposeLastPicture(*frame);
  uint64_t digest = Fnv1a(&frame->width, sizeof frame->width);
  digest = Fnv1a(&frame->height, sizeof frame->height, digest);
  for (int y = 0; y < frame->height; ++y) digest = Fnv1a(frame->pixels[y], frame->width, digest);
  return Fnv1a(frame->colours, sizeof frame->colours, digest);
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

// (Being built.)
bool StartRecordingFrom(const Replay&, uint64_t, const std::string& path, std::string& error) {
  error = "cannot write " + path + ": not yet";
  return false;
}

bool StartRecordingFromNew(const Replay&, uint64_t, const std::string& folder, const std::string&,
                           std::string& error) {
  error = "cannot write in " + folder + ": not yet";
  return false;
}

bool StartRecordingFromState(const std::vector<uint8_t>&, const std::string& path,
                             std::string& error) {
  error = "cannot write " + path + ": not yet";
  return false;
}

bool StartRecordingFromStateNew(const std::vector<uint8_t>&, const std::string& folder,
                                const std::string&, std::string& error) {
  error = "cannot write in " + folder + ": not yet";
  return false;
}

Replay RecordedSoFar() {
  return {};
}
