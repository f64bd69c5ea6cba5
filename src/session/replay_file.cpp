// The replay file: written, read and checked, and the data files it is recorded with.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "machine/clock.h"
#include "machine/data_files.h"
#include "machine/digest.h"
#include "machine/input_file.h"
#include "machine/machine_state.h"
#include "session/replay.h"
#include "session/replay_internal.h"

// The game a replay plays on: the game's rules and its screen, not the release of the program
// around it, so a release that changes neither plays every replay recorded before it.
const char* const kGameVersion = "wildblaze 2.0";

namespace replay_internal {

void Writer::Text(const std::string& text) {
  U8(static_cast<uint8_t>(std::min<size_t>(text.size(), 255)));
  bytes.insert(bytes.end(), text.begin(), text.begin() + std::min<size_t>(text.size(), 255));
}

void WriteHeader(Writer& out, const Replay& replay) {
  out.bytes.insert(out.bytes.end(), kMagic, kMagic + kMagicSize);
  // A replay read from an earlier format keeps the record's digests: written again, it says so
  // in the one format of those that holds everything theirs did. Only a replay that starts from
  // a state or was taken over needs format 5; any other is written for every build since 4.
  const bool fromState = !replay.startState.empty();
  const bool fifth = fromState || replay.takenOver;
  out.U16(fifth                             ? kReplayFormatFromState
          : replay.format >= kFormatVersion ? kFormatVersion
                                            : kMinutesFormat);
  out.Text(replay.gameVersion);
  out.U32(replay.clockReadsPerSecond);
  out.U64(replay.timeOfDayMicros);
  out.U8(replay.soundCard ? 1 : 0);
  out.Text(replay.blaster);
  out.U8(static_cast<uint8_t>(
      (replay.seeded ? kFlagSeeded : 0) | (replay.minutesRecorded ? kFlagMinutes : 0) |
      (fromState ? kFlagStartState : 0) | (replay.takenOver ? kFlagTakenOver : 0)));
  out.U32(replay.seeded ? replay.seed : 0);
  out.U16(static_cast<uint16_t>(replay.files.size()));
  for (const DataFileDigest& file : replay.files) {
    out.Text(file.name);
    out.U32(file.size);
    out.U64(file.digest);
  }
  if (fromState) {
    out.U32(static_cast<uint32_t>(replay.startState.size()));
    // Always the state's own digest: a replay never names a state it does not hold.
    out.U64(MachineStateDigest(replay.startState));
    out.bytes.insert(out.bytes.end(), replay.startState.begin(), replay.startState.end());
  }
  if (replay.takenOver) {
    out.U64(replay.takenOverPoint);
    out.U8(replay.takenOverClock.day);
    out.U8(replay.takenOverClock.hour);
    out.U8(replay.takenOverClock.minute);
  }
}

void WriteRecords(Writer& out, const std::vector<RecordedInput>& inputs,
                  const std::vector<RecordedMinute>& minutes, uint64_t& lastPoint,
                  uint64_t& lastMicros) {
  // In the order they came: a minute is counted after the inputs of its point.
  size_t input = 0, minute = 0;
  while (input < inputs.size() || minute < minutes.size()) {
    if (minute >= minutes.size() ||
        (input < inputs.size() && inputs[input].point <= minutes[minute].point)) {
      WriteInput(out, inputs[input++], lastPoint, lastMicros);
    } else {
      WriteMinute(out, minutes[minute++], lastPoint, lastMicros);
    }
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

// A plain file name in the game's folder: the digests never name a path.
bool PlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return c != '/' && c != '\\' && c != '\0' && static_cast<unsigned char>(c) >= 32;
  });
}

}  // namespace replay_internal

using namespace replay_internal;

namespace {

// A data file the game reads is far smaller (a map is 37,120 bytes).
constexpr uint64_t kMostFileBytes = 64u << 20;
constexpr uint64_t kMicrosPerDay = 86400ull * 1000000;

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

}  // namespace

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
  if (version < kUnseededFormat || version > kReplayFormatFromState) {
    return Fail(error, name,
                "is in replay format " + std::to_string(version) +
                    "; this game plays formats 1 to " + std::to_string(kReplayFormatFromState));
  }
  replay.format = version;
  replay.gameVersion = in.Text();
  replay.clockReadsPerSecond = in.U32();
  replay.timeOfDayMicros = in.U64();
  const uint8_t soundCard = in.U8();
  replay.blaster = in.Text();
  uint8_t flags = version == kSeededFormat ? kFlagSeeded : 0;
  // From format 3 on the flags say it; format 2 was always seeded, format 1 never.
  const bool minutesFormat = version >= kMinutesFormat;
  if (minutesFormat) flags = in.U8();
  replay.seeded = (flags & kFlagSeeded) != 0;
  replay.minutesRecorded = (flags & kFlagMinutes) != 0;
  if (version != kUnseededFormat) replay.seed = in.U32();
  const uint16_t files = in.U16();
  if (!in.ok) return Fail(error, name, "is cut short");
  const bool fifth = version == kReplayFormatFromState;
  const uint8_t known = kFlagSeeded | kFlagMinutes | (fifth ? kFlagStartState | kFlagTakenOver : 0);
  if (replay.clockReadsPerSecond == 0 || replay.clockReadsPerSecond > 1'000'000'000 ||
      replay.timeOfDayMicros >= kMicrosPerDay || soundCard > 1 || files > kMostFiles ||
      replay.seed >= kHundredthsPerDay || (flags & ~known) != 0 ||
      (!replay.seeded && replay.seed != 0)) {
    return Fail(error, name, "is damaged (its machine is not one this game can be)");
  }
  // Format 5 is written only for a game that starts from a state or was taken over.
  if (fifth && (flags & (kFlagStartState | kFlagTakenOver)) == 0) {
    return Fail(error, name, "is damaged (format 5, yet neither from a state nor taken over)");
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
  if ((flags & kFlagStartState) != 0) {
    const uint32_t size = in.U32();
    replay.startStateDigest = in.U64();
    if (!in.ok) return Fail(error, name, "is cut short");
    if (size == 0 || size > kMostStateBytes) {
      return Fail(error, name, "is damaged (the state it starts from)");
    }
    if (!in.Has(size)) return Fail(error, name, "is cut short");
    replay.startState.assign(bytes.begin() + static_cast<ptrdiff_t>(in.at),
                             bytes.begin() + static_cast<ptrdiff_t>(in.at + size));
    in.at += size;
    if (MachineStateDigest(replay.startState) != replay.startStateDigest) {
      return Fail(error, name, "is damaged (the state it starts from does not match its digest)");
    }
  }
  if ((flags & kFlagTakenOver) != 0) {
    replay.takenOver = true;
    replay.takenOverPoint = in.U64();
    replay.takenOverClock = {in.U8(), in.U8(), in.U8()};
    if (!in.ok) return Fail(error, name, "is cut short");
    const GameClock& clock = replay.takenOverClock;
    if (clock.day == 0 || clock.hour > 23 || clock.minute > 59) {
      return Fail(error, name, "is damaged (where it was taken over)");
    }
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
    if (minutesFormat && kind == kMarkRecord) {
      wholePoint = atPoint;
      wholeMicros = atMicros;
      continue;
    }
    if (minutesFormat && kind == kMinuteRecord) {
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
        if (!minutesFormat) return Fail(error, name, "is damaged (an unknown kind of input)");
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
    if (!minutesFormat) return Fail(error, name, "is cut short");
    replay.cut = true;
    replay.endPoint = wholePoint;
    replay.endMicros = wholeMicros;
    replay.exitCode = 0;
    replay.screenDigest = replay.stateDigest = 0;
  }
  // A whole game ends at or after the point it was taken over at.
  if (replay.takenOver && !replay.cut && replay.endPoint < replay.takenOverPoint) {
    return Fail(error, name, "is damaged (where it was taken over)");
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

// --- The data files' digests ---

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
  WriteRecords(out, replay.inputs, replay.minutes, lastPoint, lastMicros);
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
