// Input points, the recorder and the player of replays, and their file format.
#include "session/replay.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "machine/backend.h"
#include "machine/clock.h"
#include "machine/data_files.h"
#include "machine/keyboard.h"
#include "machine/machine_time.h"
#include "machine/mouse.h"
#include "machine/system.h"
#include "machine/video.h"
#include "session/output_file.h"

// The game a replay plays on: the game's rules and its screen, not the release of the program
// around it, so a release that changes neither plays every replay recorded before it.
const char* const kGameVersion = "wildblaze 2.0";

namespace {

constexpr char kMagic[] = "WILDBLAZE REPLAY\n";
constexpr size_t kMagicSize = sizeof kMagic - 1;
// Format 3 keeps the game's state at each simulated minute, its flags and a record the recorder
// leaves every second. Formats 1 (no seed) and 2 (a seed) are what earlier builds wrote, and
// are still played.
constexpr uint16_t kFormatVersion = 3;
constexpr uint16_t kSeededFormat = 2;
constexpr uint16_t kUnseededFormat = 1;
constexpr uint8_t kFlagSeeded = 1;
constexpr uint8_t kFlagMinutes = 2;
constexpr uint8_t kMinuteRecord = 0x10;
constexpr uint8_t kMarkRecord = 0x11;
constexpr uint8_t kEndRecord = 0xFF;
constexpr size_t kMostFiles = 256;
// A data file the game reads is far smaller (a map is 37,120 bytes).
constexpr uint64_t kMostFileBytes = 64u << 20;
constexpr uint64_t kMicrosPerDay = 86400ull * 1000000;
// What a game killed outright may lose of its replay: the recorder hands its file what it
// holds at least this often in machine time.
constexpr uint64_t kWriteEveryMicros = 1000000;

// --- Writing ---

struct Writer {
  std::vector<uint8_t> bytes;
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void Varint(uint64_t v) {
    while (v >= 0x80) {
      U8(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    U8(static_cast<uint8_t>(v));
  }
  void Text(const std::string& text) {
    U8(static_cast<uint8_t>(std::min<size_t>(text.size(), 255)));
    bytes.insert(bytes.end(), text.begin(), text.begin() + std::min<size_t>(text.size(), 255));
  }
};

void WriteHeader(Writer& out, const Replay& replay) {
  out.bytes.insert(out.bytes.end(), kMagic, kMagic + kMagicSize);
  out.U16(kFormatVersion);
  out.Text(replay.gameVersion);
  out.U32(replay.clockReadsPerSecond);
  out.U64(replay.timeOfDayMicros);
  out.U8(replay.soundCard ? 1 : 0);
  out.Text(replay.blaster);
  out.U8(static_cast<uint8_t>((replay.seeded ? kFlagSeeded : 0) |
                              (replay.minutesRecorded ? kFlagMinutes : 0)));
  out.U32(replay.seeded ? replay.seed : 0);
  out.U16(static_cast<uint16_t>(replay.files.size()));
  for (const DataFileDigest& file : replay.files) {
    out.Text(file.name);
    out.U32(file.size);
    out.U64(file.digest);
  }
}

void WriteInput(Writer& out, const RecordedInput& input, uint64_t& lastPoint,
                uint64_t& lastMicros) {
  out.U8(static_cast<uint8_t>(input.event.kind));
  out.Varint(input.point - lastPoint);
  out.Varint(input.machineMicros - lastMicros);
  lastPoint = input.point;
  lastMicros = input.machineMicros;
  switch (input.event.kind) {
    case InputKind::Move:
      out.U16(static_cast<uint16_t>(input.event.a));
      out.U16(static_cast<uint16_t>(input.event.b));
      break;
    case InputKind::Button:
      out.U8(static_cast<uint8_t>(input.event.a));
      out.U8(static_cast<uint8_t>(input.event.b));
      break;
    case InputKind::Key:
    case InputKind::ExtendedKey:
    case InputKind::Signal:
      out.U8(static_cast<uint8_t>(input.event.a));
      break;
    case InputKind::SwitchOff:
      break;
  }
}

void WriteMinute(Writer& out, const RecordedMinute& minute, uint64_t& lastPoint,
                 uint64_t& lastMicros) {
  out.U8(kMinuteRecord);
  out.Varint(minute.point - lastPoint);
  out.Varint(minute.machineMicros - lastMicros);
  lastPoint = minute.point;
  lastMicros = minute.machineMicros;
  out.U8(minute.clock.day);
  out.U8(minute.clock.hour);
  out.U8(minute.clock.minute);
  out.U64(minute.stateDigest);
}

void WriteEnd(Writer& out, const Replay& replay, uint64_t lastPoint, uint64_t lastMicros) {
  out.U8(kEndRecord);
  out.Varint(replay.endPoint - lastPoint);
  out.Varint(replay.endMicros - lastMicros);
  out.U32(static_cast<uint32_t>(replay.exitCode));
  out.U64(replay.screenDigest);
  out.U64(replay.stateDigest);
}

// --- Reading ---

struct Reader {
  const std::vector<uint8_t>& bytes;
  size_t at = 0;
  bool ok = true;
  bool Has(size_t n) {
    if (bytes.size() - at < n) ok = false;
    return ok;
  }
  uint8_t U8() { return Has(1) ? bytes[at++] : 0; }
  uint16_t U16() {
    const uint16_t low = U8();
    return static_cast<uint16_t>(low | U8() << 8);
  }
  uint32_t U32() {
    const uint32_t low = U16();
    return low | uint32_t{U16()} << 16;
  }
  uint64_t U64() {
    const uint64_t low = U32();
    return low | uint64_t{U32()} << 32;
  }
  uint64_t Varint() {
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t byte = U8();
      if (!ok) return 0;
      value |= uint64_t{byte & 0x7Fu} << shift;
      if ((byte & 0x80) == 0) return value;
    }
    ok = false;  // more than ten bytes: not a number this format writes
    return 0;
  }
  std::string Text() {
    const uint8_t size = U8();
    if (!Has(size)) return {};
    std::string text(bytes.begin() + static_cast<ptrdiff_t>(at),
                     bytes.begin() + static_cast<ptrdiff_t>(at + size));
    at += size;
    return text;
  }
};

// A plain file name in the game's folder: the digests never name a path.
bool PlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return c != '/' && c != '\\' && c != '\0' && static_cast<unsigned char>(c) >= 32;
  });
}

// Text from the file as a message may show it: a control character in it would break the one
// line a refusal is, or speak to the terminal.
std::string Printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
  }
  return text;
}

bool Fail(std::string& error, const std::string& name, const std::string& why) {
  error = "replay " + name + ": " + why;
  return false;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool EndsWithIgnoringCase(std::string_view name, std::string_view ending) {
  return name.size() >= ending.size() &&
         SameIgnoringCase(name.substr(name.size() - ending.size()), ending);
}

// --- The machine's side ---

struct Recorder {
  bool active = false;  // a file is being written
  bool failed = false;  // one was begun and could not be written whole
  OutputFile file;
  Replay header;
  Writer pending;  // records not yet handed to the file
  uint64_t lastPoint = 0, lastMicros = 0;
  uint64_t handedAt = 0;  // machine time the file was last given what the recorder held
};

struct Player {
  bool active = false;
  Replay replay;
  size_t next = 0;
  size_t nextMinute = 0;
  std::string wentAnotherWay;
};

uint64_t point = 0;
Recorder recorder;
Player player;
uint64_t (*stateDigest)() = nullptr;
bool (*gameClock)(GameClock&) = nullptr;

bool GameShown() {
  GameClock ignored;
  return gameClock == nullptr || gameClock(ignored);
}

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

}  // namespace

// --- Input points and delivery ---

void PowerOnInput() {
  point = 0;
  recorder = Recorder{};
  player = Player{};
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

bool RecordingFailed() {
  return recorder.failed;
}

void SayNotRecorded(const std::string& why) {
  std::fprintf(stderr, "wildblaze: this game is not being recorded: %s\n", why.c_str());
  std::fflush(stderr);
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

// --- Playing back ---

bool ParseReplay(const std::vector<uint8_t>& bytes, const std::string& name, Replay& replay,
                 std::string& error) {
  replay = Replay{};
  Reader in{bytes};
  if (bytes.size() < kMagicSize || std::memcmp(bytes.data(), kMagic, kMagicSize) != 0) {
    return Fail(error, name, "is not a Wildblaze replay");
  }
  in.at = kMagicSize;
  const uint16_t version = in.U16();
  if (!in.ok) return Fail(error, name, "is cut short");
  if (version != kFormatVersion && version != kSeededFormat && version != kUnseededFormat) {
    return Fail(error, name,
                "is in replay format " + std::to_string(version) +
                    "; this game plays formats 1 to " + std::to_string(kFormatVersion));
  }
  replay.gameVersion = in.Text();
  replay.clockReadsPerSecond = in.U32();
  replay.timeOfDayMicros = in.U64();
  const uint8_t soundCard = in.U8();
  replay.blaster = in.Text();
  uint8_t flags = version == kSeededFormat ? kFlagSeeded : 0;
  if (version == kFormatVersion) flags = in.U8();
  replay.seeded = (flags & kFlagSeeded) != 0;
  replay.minutesRecorded = (flags & kFlagMinutes) != 0;
  if (version != kUnseededFormat) replay.seed = in.U32();
  const uint16_t files = in.U16();
  if (!in.ok) return Fail(error, name, "is cut short");
  if (replay.clockReadsPerSecond == 0 || replay.clockReadsPerSecond > 1'000'000'000 ||
      replay.timeOfDayMicros >= kMicrosPerDay || soundCard > 1 || files > kMostFiles ||
      replay.seed >= kHundredthsPerDay || (flags & ~(kFlagSeeded | kFlagMinutes)) != 0 ||
      (!replay.seeded && replay.seed != 0)) {
    return Fail(error, name, "is damaged (its machine is not one this game can be)");
  }
  replay.soundCard = soundCard == 1;
  for (uint16_t i = 0; i < files; ++i) {
    DataFileDigest file;
    file.name = in.Text();
    file.size = in.U32();
    file.digest = in.U64();
    if (!in.ok) return Fail(error, name, "is cut short");
    if (!PlainFileName(file.name)) return Fail(error, name, "is damaged (a data file's name)");
    replay.files.push_back(std::move(file));
  }
  uint64_t atPoint = in.Varint();
  uint64_t atMicros = in.Varint();
  if (!in.ok) return Fail(error, name, "is cut short");
  // Where the last whole record left the game: a file cut after it plays up to there.
  uint64_t wholePoint = atPoint, wholeMicros = atMicros;
  bool ended = false;
  for (;;) {
    if (in.at >= bytes.size()) break;
    const uint8_t kind = in.U8();
    const uint64_t pointDelta = in.Varint();
    const uint64_t microsDelta = in.Varint();
    if (!in.ok) break;
    if (pointDelta > ~atPoint || microsDelta > ~atMicros) {
      return Fail(error, name, "is damaged (its times run past the end of time)");
    }
    atPoint += pointDelta;
    atMicros += microsDelta;
    if (kind == kEndRecord) {
      replay.endPoint = atPoint;
      replay.endMicros = atMicros;
      replay.exitCode = static_cast<int32_t>(in.U32());
      replay.screenDigest = in.U64();
      replay.stateDigest = in.U64();
      if (!in.ok) break;
      if (in.at != bytes.size()) return Fail(error, name, "is damaged (bytes after its end)");
      ended = true;
      break;
    }
    if (version == kFormatVersion && kind == kMarkRecord) {
      wholePoint = atPoint;
      wholeMicros = atMicros;
      continue;
    }
    if (version == kFormatVersion && kind == kMinuteRecord) {
      RecordedMinute minute{atPoint, atMicros, {in.U8(), in.U8(), in.U8()}, in.U64()};
      if (!in.ok) break;
      if (!replay.minutesRecorded || minute.clock.day == 0 || minute.clock.hour > 23 ||
          minute.clock.minute > 59) {
        return Fail(error, name, "is damaged (a simulated minute)");
      }
      replay.minutes.push_back(minute);
      wholePoint = atPoint;
      wholeMicros = atMicros;
      continue;
    }
    RecordedInput input{atPoint, atMicros, {}};
    switch (kind) {
      case static_cast<uint8_t>(InputKind::Move):
        input.event = {InputKind::Move, static_cast<int16_t>(in.U16()),
                       static_cast<int16_t>(in.U16())};
        break;
      case static_cast<uint8_t>(InputKind::Button): {
        const uint8_t button = in.U8();
        const uint8_t down = in.U8();
        if (!in.ok) break;
        if (button > 2 || down > 1) return Fail(error, name, "is damaged (a mouse button)");
        input.event = {InputKind::Button, button, down};
        break;
      }
      case static_cast<uint8_t>(InputKind::Key):
        input.event = {InputKind::Key, in.U8(), 0};
        break;
      case static_cast<uint8_t>(InputKind::ExtendedKey):
        input.event = {InputKind::ExtendedKey, in.U8(), 0};
        break;
      case static_cast<uint8_t>(InputKind::SwitchOff):
        input.event = {InputKind::SwitchOff, 0, 0};
        break;
      case static_cast<uint8_t>(InputKind::Signal):
        if (version != kFormatVersion)
          return Fail(error, name, "is damaged (an unknown kind of input)");
        input.event = {InputKind::Signal, in.U8(), 0};
        if (in.ok && (input.event.a < 1 || input.event.a > 64)) {
          return Fail(error, name, "is damaged (a signal)");
        }
        break;
      default:
        return Fail(error, name, "is damaged (an unknown kind of input)");
    }
    if (!in.ok) break;
    // A point's input reaches the machine before the game can count a minute at it.
    if (!replay.minutes.empty() && replay.minutes.back().point == atPoint) {
      return Fail(error, name, "is damaged (an input after the minute of its point)");
    }
    replay.inputs.push_back(input);
    wholePoint = atPoint;
    wholeMicros = atMicros;
  }
  if (!ended) {
    // Cut short: an earlier format wrote a killed game's records only now and then, with no
    // marks of how far it had come; this one's file plays up to its last whole record.
    if (version != kFormatVersion) return Fail(error, name, "is cut short");
    replay.cut = true;
    replay.endPoint = wholePoint;
    replay.endMicros = wholeMicros;
    replay.exitCode = 0;
    replay.screenDigest = replay.stateDigest = 0;
  }
  if (replay.gameVersion != kGameVersion) {
    return Fail(error, name,
                "was recorded by " + Printable(replay.gameVersion) + "; this is " + kGameVersion);
  }
  return true;
}

bool ReadReplayFile(const std::string& path, Replay& replay, std::string& error) {
  std::vector<uint8_t> bytes;
  // The bytes and the inputs read from them stay within a few times this bound.
  if (!ReadInputFile(path, kMostReplayBytes, bytes, error)) return false;
  return ParseReplay(bytes, path, replay, error);
}

bool CheckReplayData(const Replay& replay, std::string& error) {
  const std::vector<DataFileDigest> here = DigestDataFiles();
  for (const DataFileDigest& recorded : replay.files) {
    const auto found = std::find_if(here.begin(), here.end(), [&](const DataFileDigest& file) {
      return file.name == recorded.name;
    });
    // Named by the file the game reads under that name: --map puts another in its place.
    const std::string path = DataFilePath(recorded.name);
    if (found == here.end()) {
      error = "the replay was recorded with " + recorded.name + ", and " + path + " is not here";
      if (path == recorded.name)
        error = "the replay was recorded with " + path + ", which is not here";
      return false;
    }
    if (*found != recorded) {
      error = "the replay was recorded with another " + recorded.name;
      if (path != recorded.name) error += " than " + path;
      return false;
    }
  }
  for (const DataFileDigest& file : here) {
    const bool recorded =
        std::any_of(replay.files.begin(), replay.files.end(),
                    [&](const DataFileDigest& other) { return other.name == file.name; });
    if (!recorded) {
      error = "the replay was recorded without " + file.name + ", which is here";
      return false;
    }
  }
  return true;
}

void StartReplay(Replay replay) {
  player = Player{};
  player.active = true;
  player.replay = std::move(replay);
  // The machine as the recording's was just after its power-on: time 0, its speed, and its
  // tick count started by one read of the clock, whatever speed this host powered on with.
  PowerOnMachineTime();
  SetClockReadsPerSecond(player.replay.clockReadsPerSecond);
  StartBiosClockAt(player.replay.timeOfDayMicros);
  if (player.replay.seeded) {
    HoldDosTime(player.replay.seed);
  } else {
    ReleaseDosTime();
  }
}

void SetReplayEnvironment(const Replay& replay) {
  if (replay.soundCard) {
    setenv("BLASTER", replay.blaster.c_str(), 1);
  } else {
    unsetenv("BLASTER");
  }
}

bool Replaying() {
  return player.active;
}

void DeliverReplayedInput() {
  const std::vector<RecordedInput>& inputs = player.replay.inputs;
  // Where a cut replay stops, what its recording kept of that point may be only part of it.
  if (ReplayCutHere()) return;
  while (player.next < inputs.size() && inputs[player.next].point <= point) {
    ApplyToDrivers(inputs[player.next].event);
    ++player.next;
  }
}

bool ReplayInputDueHere(uint64_t& machineMicros) {
  const std::vector<RecordedInput>& inputs = player.replay.inputs;
  if (ReplayCutHere() || player.next >= inputs.size() || inputs[player.next].point > point)
    return false;
  machineMicros = inputs[player.next].machineMicros;
  return true;
}

const Replay& CurrentReplay() {
  return player.replay;
}

bool ReplayEndedAsRecorded(int exitCode) {
  const Replay& replay = player.replay;
  return exitCode == replay.exitCode && point == replay.endPoint &&
         MachineMicros() == replay.endMicros && ScreenDigest() == replay.screenDigest &&
         StateDigest() == replay.stateDigest;
}

bool ReplayWentAnotherWay(std::string& why) {
  if (!player.active || player.wentAnotherWay.empty()) return false;
  why = player.wentAnotherWay;
  return true;
}

bool ReplayCutHere() {
  return player.active && player.replay.cut && point >= player.replay.endPoint;
}

ReplayVerdict ReplayVerdictOf(const ReplayEndingSeen& seen, const Replay& recorded) {
  switch (seen.ending) {
    case ReplayEnding::ProgramEnded:
      if (seen.asRecorded) {
        return {ReplayVerdictKind::AsRecorded, "it ended as its recording did", seen.exitCode};
      }
      // The recording's own digests, without the line's "digest: ".
      return {ReplayVerdictKind::WentAnotherWay,
              "the replay went another way: it ended unlike its recording (" +
                  DigestLine(recorded.screenDigest, recorded.stateDigest).substr(8) + ")",
              2};
    case ReplayEnding::MinuteDiffered:
      return {ReplayVerdictKind::WentAnotherWay, seen.why, 2};
    case ReplayEnding::CutReached:
      return {ReplayVerdictKind::Cut,
              "the replay ends here, where its recording was cut: its game was killed, or the "
              "file broken off",
              kExitReplayCut};
    case ReplayEnding::PastRecordedEnd:
      break;
  }
  return {ReplayVerdictKind::WentAnotherWay,
          "the replay went another way: the game did not end where its recording did", 2};
}

bool ReplayVerdictHere(ReplayVerdict& verdict) {
  if (!player.active) return false;
  ReplayEndingSeen seen;
  if (ReplayWentAnotherWay(seen.why)) {
    seen.ending = ReplayEnding::MinuteDiffered;
  } else if (ReplayCutHere()) {
    seen.ending = ReplayEnding::CutReached;
  } else if (point > player.replay.endPoint) {
    seen.ending = ReplayEnding::PastRecordedEnd;
  } else {
    return false;
  }
  verdict = ReplayVerdictOf(seen, player.replay);
  return true;
}

ReplayVerdict ReplayVerdictAtExit(int exitCode) {
  ReplayEndingSeen seen;
  seen.exitCode = exitCode;
  seen.asRecorded = ReplayEndedAsRecorded(exitCode);
  return ReplayVerdictOf(seen, player.replay);
}

std::string ClockText(const GameClock& clock) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", clock.hour, clock.minute);
  return clock.day > 1 ? "day " + std::to_string(clock.day) + " " + text : text;
}

std::string DigestLine(uint64_t screenDigest, uint64_t stateDigest) {
  char line[64];
  std::snprintf(line, sizeof line, "digest: screen %016llx state %016llx",
                static_cast<unsigned long long>(screenDigest),
                static_cast<unsigned long long>(stateDigest));
  return line;
}

void ReplayPump() {
  BeginInputPoint();
  DeliverReplayedInput();
}

void ReplayWaitUntil(uint64_t deadlineMicros) {
  BeginInputPoint();
  PassMachineTimeTo(deadlineMicros);
  DeliverReplayedInput();
}

void ReplayWaitForInput(uint64_t deadlineMicros) {
  BeginInputPoint();
  uint64_t arrival = deadlineMicros;
  if (ReplayInputDueHere(arrival)) arrival = std::min(arrival, deadlineMicros);
  PassMachineTimeTo(arrival);
  DeliverReplayedInput();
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
  if (!player.active || !player.replay.minutesRecorded || !player.wentAnotherWay.empty()) return;
  const std::vector<RecordedMinute>& minutes = player.replay.minutes;
  const std::string at = "the replay went another way at " + ClockText(clock) + " simulated: ";
  if (player.nextMinute >= minutes.size()) {
    // A cut replay's recording may have been killed before it wrote this minute.
    if (!player.replay.cut) player.wentAnotherWay = at + "its recording had ended by then";
    return;
  }
  const RecordedMinute& recorded = minutes[player.nextMinute++];
  if (recorded.clock != clock) {
    player.wentAnotherWay = at + "its recording counted " + ClockText(recorded.clock) + " here";
  } else if (recorded.point != now.point || recorded.machineMicros != now.machineMicros) {
    char when[96];
    std::snprintf(when, sizeof when, "the minute came at %.6f s of machine time, not at %.6f s",
                  static_cast<double>(now.machineMicros) / 1e6,
                  static_cast<double>(recorded.machineMicros) / 1e6);
    player.wentAnotherWay = at + when;
  } else if (recorded.stateDigest != now.stateDigest) {
    player.wentAnotherWay = at + "the game is not as it was recorded";
  }
}

// --- Digests ---

std::vector<DataFileDigest> DigestDataFiles() {
  std::vector<DataFileDigest> files;
  const std::vector<std::string> inPlace = NamesInPlace();
  const auto digest = [&](const std::string& name) {
    std::vector<uint8_t> bytes;
    std::string ignored;
    if (!ReadInputFile(DataFilePath(name), kMostFileBytes, bytes, ignored)) return;
    files.push_back({name, static_cast<uint32_t>(bytes.size()), Fnv1a(bytes.data(), bytes.size())});
  };
  // A file read in place of one of the game's is what the game reads under that name.
  for (const std::string& name : inPlace) digest(name);
  std::error_code error;
  std::filesystem::directory_iterator entry(DataFolder().empty() ? "." : DataFolder(), error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!EndsWithIgnoringCase(name, ".dat") && !EndsWithIgnoringCase(name, ".pcx") &&
        !EndsWithIgnoringCase(name, ".wav")) {
      continue;
    }
    std::error_code typeError;
    if (!entry->is_regular_file(typeError) || !PlainFileName(name)) continue;
    if (std::find(inPlace.begin(), inPlace.end(), name) != inPlace.end()) continue;
    digest(name);
    if (files.size() >= kMostFiles) break;
  }
  std::sort(files.begin(), files.end(),
            [](const DataFileDigest& a, const DataFileDigest& b) { return a.name < b.name; });
  return files;
}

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

uint64_t StateDigest() {
  return stateDigest != nullptr ? stateDigest() : 0;
}

std::vector<uint8_t> SerializeReplay(const Replay& replay) {
  Writer out;
  WriteHeader(out, replay);
  // Inputs and minutes in the order they came: a minute is counted after the inputs of its point.
  const bool anyInput = !replay.inputs.empty(), anyMinute = !replay.minutes.empty();
  const bool inputFirst =
      anyInput && (!anyMinute || replay.inputs[0].point <= replay.minutes[0].point);
  const uint64_t firstPoint = inputFirst  ? replay.inputs[0].point
                              : anyMinute ? replay.minutes[0].point
                                          : replay.endPoint;
  const uint64_t firstMicros = inputFirst  ? replay.inputs[0].machineMicros
                               : anyMinute ? replay.minutes[0].machineMicros
                                           : replay.endMicros;
  uint64_t lastPoint = firstPoint, lastMicros = firstMicros;
  out.Varint(firstPoint);
  out.Varint(firstMicros);
  size_t input = 0, minute = 0;
  while (input < replay.inputs.size() || minute < replay.minutes.size()) {
    if (minute >= replay.minutes.size() ||
        (input < replay.inputs.size() &&
         replay.inputs[input].point <= replay.minutes[minute].point)) {
      WriteInput(out, replay.inputs[input++], lastPoint, lastMicros);
    } else {
      WriteMinute(out, replay.minutes[minute++], lastPoint, lastMicros);
    }
  }
  if (replay.cut) {
    // Up to where it was cut: a mark there, and no end.
    if (replay.endPoint != lastPoint || replay.endMicros != lastMicros) {
      out.U8(kMarkRecord);
      out.Varint(replay.endPoint - lastPoint);
      out.Varint(replay.endMicros - lastMicros);
    }
    return out.bytes;
  }
  WriteEnd(out, replay, lastPoint, lastMicros);
  return out.bytes;
}
