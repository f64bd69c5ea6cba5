// Input points, the recorder and the player of replays, and their file format.
#include "platform/replay.h"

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

#include "platform/clock.h"
#include "platform/data_files.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine_time.h"
#include "platform/mouse.h"
#include "platform/video.h"

// The game a replay plays on: the game's rules and its screen, not the release of the program
// around it, so a release that changes neither plays every replay recorded before it.
const char* const kGameVersion = "wildblaze 2.0";

namespace {

constexpr char kMagic[] = "WILDBLAZE REPLAY\n";
// Without the terminating zero, which the file does not hold.
constexpr size_t kMagicSize = sizeof kMagic - 1;
// Format 2 holds a seeded game's seed; a game of no seed is written as format 1, which every
// earlier build reads.
constexpr uint16_t kFormatVersion = 2;
constexpr uint16_t kUnseededFormat = 1;
// Stands where an input's kind would, so no InputKind may take this value.
constexpr uint8_t kEndRecord = 0xFF;
// Far beyond any game a person plays, small enough that a hostile file cannot exhaust memory.
constexpr size_t kMostInputs = 20'000'000;
constexpr size_t kMostFiles = 256;
// Below 4 GiB as well, so a file's size fits the 32-bit field of its digest.
constexpr uint64_t kMostFileBytes = 512ull << 20;
constexpr uint64_t kMicrosPerDay = 86400ull * 1000000;

// --- Writing ---

struct Writer {
  // Numbers go out lowest byte first whatever the host's own order, so a replay moves between
  // machines.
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
  // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
  // 0x02. Small differences between inputs thus take one byte.
  void Varint(uint64_t v) {
    while (v >= 0x80) {
      U8(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    U8(static_cast<uint8_t>(v));
  }
  // One length byte comes first, so text beyond 255 bytes is cut off.
  void Text(const std::string& text) {
    U8(static_cast<uint8_t>(std::min<size_t>(text.size(), 255)));
    bytes.insert(bytes.end(), text.begin(), text.begin() + std::min<size_t>(text.size(), 255));
  }
};

// The fields carry no tags, so their order and widths must stay in step with ParseReplay, and a
// new field needs a new format number.
void WriteHeader(Writer& out, const Replay& replay) {
  out.bytes.insert(out.bytes.end(), kMagic, kMagic + kMagicSize);
  out.U16(replay.seeded ? kFormatVersion : kUnseededFormat);
  out.Text(replay.gameVersion);
  out.U32(replay.clockReadsPerSecond);
  out.U64(replay.timeOfDayMicros);
  out.U8(replay.soundCard ? 1 : 0);
  out.Text(replay.blaster);
  if (replay.seeded) out.U32(replay.seed);
  out.U16(static_cast<uint16_t>(replay.files.size()));
  for (const DataFileDigest& file : replay.files) {
    out.Text(file.name);
    out.U32(file.size);
    out.U64(file.digest);
  }
}

// Writes the distance from the input before and then moves both bases up to this one. Inputs must
// come in order, since an earlier point would wrap around in the unsigned subtraction. After a
// last point of 100, an input at 103 stores 3.
void WriteInput(Writer& out, const RecordedInput& input, uint64_t& lastPoint,
                uint64_t& lastMicros) {
  out.U8(static_cast<uint8_t>(input.event.kind));
  out.Varint(input.point - lastPoint);
  out.Varint(input.machineMicros - lastMicros);
  lastPoint = input.point;
  lastMicros = input.machineMicros;
  switch (input.event.kind) {
    case InputKind::Move:
      // A negative coordinate survives the cast, because ParseReplay turns the 16 bits back into a
      // signed number.
      out.U16(static_cast<uint16_t>(input.event.a));
      out.U16(static_cast<uint16_t>(input.event.b));
      break;
    case InputKind::Button:
      out.U8(static_cast<uint8_t>(input.event.a));
      out.U8(static_cast<uint8_t>(input.event.b));
      break;
    case InputKind::Key:
    case InputKind::ExtendedKey:
      out.U8(static_cast<uint8_t>(input.event.a));
      break;
    case InputKind::SwitchOff:
      break;
  }
}

void WriteEnd(Writer& out, const Replay& replay, uint64_t lastPoint, uint64_t lastMicros) {
  out.U8(kEndRecord);
  // Counted from the last input, or from the starting pair after the header if there was none.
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
  // Stays false once a read runs past the end, and later reads then give 0 or empty text. A parser
  // can so read several fields and check once, before it relies on them.
  bool ok = true;
  bool Has(size_t n) {
    // The position never passes the size, so the subtraction cannot wrap.
    if (bytes.size() - at < n) ok = false;
    return ok;
  }
  uint8_t U8() { return Has(1) ? bytes[at++] : 0; }
  uint16_t U16() {
    // The low half is read in a statement of its own, because the operands of | may be evaluated
    // in either order.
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
      // A failed read gives 0, which would otherwise pass for the number's last byte.
      if (!ok) return 0;
      value |= uint64_t{byte & 0x7Fu} << shift;
      if ((byte & 0x80) == 0) return value;
    }
    ok = false;  // more than ten bytes: not a number this format writes
    return 0;
  }
  std::string Text() {
    const uint8_t size = U8();
    // Also catches a missing length byte: size is then 0, but ok is already false.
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

// Returns false so that a caller can set the message and refuse in one statement.
bool Fail(std::string& error, const std::string& name, const std::string& why) {
  error = "replay " + name + ": " + why;
  return false;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char above 127 may be.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool EndsWithIgnoringCase(std::string_view name, std::string_view ending) {
  // The size test comes first, or the start of the substring would wrap around for a short name.
  return name.size() >= ending.size() &&
         SameIgnoringCase(name.substr(name.size() - ending.size()), ending);
}

// The bytes are of use only when this returns true: a file that is too large or fails half-way
// leaves a part behind.
bool ReadWholeFile(const std::string& path, uint64_t most, std::vector<uint8_t>& bytes) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) return false;
  bytes.clear();
  uint8_t block[65536];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
    // Counted as the bytes arrive, so memory stays bounded without asking for the file's size
    // first.
    if (bytes.size() + got > most) return false;
    bytes.insert(bytes.end(), block, block + got);
  }
  // A read of nothing means the end or an error, and only this tells them apart.
  return std::ferror(file.get()) == 0;
}

// --- The machine's side ---

struct Recorder {
  // An open file is what makes a recording active; resetting or replacing it closes the file.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, &std::fclose};
  Replay header;
  // Point and time of the last record written, from which WriteInput and WriteEnd take their
  // differences.
  uint64_t lastPoint = 0, lastMicros = 0;
  unsigned unflushed = 0;
};

struct Player {
  bool active = false;
  Replay replay;
  // Index of the first input not yet delivered; it equals the number of inputs when none are left.
  size_t next = 0;
};

// Input points passed since PowerOnInput. Recorded inputs are placed by this count, so a replayed
// game must pass the same points in the same order as the recorded one.
uint64_t point = 0;
Recorder recorder;
Player player;
uint64_t (*stateDigest)() = nullptr;

// Live and replayed input both end here, so the drivers get the same calls either way.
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
      // Whatever the game was doing: the picture it showed is the last one, and the program
      // ends with 0, the way a window's close button ends any program.
      SetVideoMode(VideoModeText80);
      host::Exit(0, "");
  }
}

// A failed write closes the file and the game goes on without recording. Callers learn of it by
// looking at recorder.file again.
void Append(const Writer& out) {
  if (!recorder.file) return;
  if (std::fwrite(out.bytes.data(), 1, out.bytes.size(), recorder.file.get()) != out.bytes.size()) {
    std::fprintf(stderr, "wildblaze: the replay could not be written on; it stops here\n");
    recorder.file.reset();
  }
}

}  // namespace

// --- Input points and delivery ---

void PowerOnInput() {
  point = 0;
  // A recording still open here is closed without an end record, so ParseReplay will call it cut
  // short.
  recorder = Recorder{};
  player = Player{};
}

void BeginInputPoint() {
  // Called before the inputs of a point are delivered, so that they carry the new number.
  ++point;
}

uint64_t InputPoint() {
  return point;
}

void DeliverInput(const InputEvent& event) {
  // Kept before the drivers take it: switching off ends the program, recording and all.
  if (recorder.file) {
    Writer out;
    WriteInput(out, {point, MachineMicros(), event}, recorder.lastPoint, recorder.lastMicros);
    Append(out);
    // A game killed half-way keeps what was written; the reader says it was cut short.
    if (++recorder.unflushed >= 256 && recorder.file) {
      // Append may have closed the file, hence the second test of it above. At most 255 inputs
      // wait in the stream's buffer before a flush.
      std::fflush(recorder.file.get());
      recorder.unflushed = 0;
    }
  }
  ApplyToDrivers(event);
}

// --- Recording ---

bool StartRecording(const std::string& path, std::string& error) {
  // Drops any recording still running and closes its file before the new one is opened, which may
  // have the same path.
  recorder = Recorder{};
  recorder.file.reset(std::fopen(path.c_str(), "wb"));
  if (!recorder.file) {
    error = std::strerror(errno);
    return false;
  }
  Replay& header = recorder.header;
  header.gameVersion = kGameVersion;
  // From here on the header gathers what StartReplay and SetReplayEnvironment later put back:
  // clock speed, time of day, sound setting and seed.
  header.clockReadsPerSecond = ClockReadsPerSecond();
  header.timeOfDayMicros = BiosClockStartedAt();
  const char* blaster = std::getenv("BLASTER");
  // A variable that is set but empty still counts as a sound card; only its absence means none.
  header.soundCard = blaster != nullptr;
  header.blaster = blaster != nullptr ? blaster : "";
  header.seeded = DosTimeHeld(header.seed);
  header.files = DigestDataFiles();
  // The first input's differences are taken from here, as ParseReplay starts its sums from the
  // pair written after the header.
  recorder.lastPoint = point;
  recorder.lastMicros = MachineMicros();
  Writer out;
  WriteHeader(out, header);
  // The first input's deltas count from the start: the points and time before it.
  out.Varint(point);
  out.Varint(MachineMicros());
  Append(out);
  // Append reports nothing itself; a closed file is the sign that the header did not get out.
  if (!recorder.file) {
    error = "cannot write";
    return false;
  }
  return true;
}

bool Recording() {
  return static_cast<bool>(recorder.file);
}

void FinishRecording(int32_t exitCode) {
  // Does nothing when no recording runs, so a second call is harmless.
  if (!recorder.file) return;
  // Only the end fields are filled, as WriteEnd looks at nothing else.
  Replay end;
  end.endPoint = point;
  end.endMicros = MachineMicros();
  end.exitCode = exitCode;
  end.screenDigest = ScreenDigest();
  end.stateDigest = StateDigest();
  Writer out;
  WriteEnd(out, end, recorder.lastPoint, recorder.lastMicros);
  Append(out);
  recorder.file.reset();
}

// --- Playing back ---

bool ParseReplay(const std::vector<uint8_t>& bytes, const std::string& name, Replay& replay,
                 std::string& error) {
  // Filled as the parse goes on, so after a refusal it may hold part of a replay. Use it only when
  // the result is true.
  replay = Replay{};
  Reader in{bytes};
  if (bytes.size() < kMagicSize || std::memcmp(bytes.data(), kMagic, kMagicSize) != 0) {
    return Fail(error, name, "is not a Wildblaze replay");
  }
  in.at = kMagicSize;
  const uint16_t version = in.U16();
  if (!in.ok) return Fail(error, name, "is cut short");
  if (version != kFormatVersion && version != kUnseededFormat) {
    return Fail(error, name,
                "is in replay format " + std::to_string(version) + "; this game plays format " +
                    std::to_string(kFormatVersion));
  }
  replay.gameVersion = in.Text();
  replay.clockReadsPerSecond = in.U32();
  replay.timeOfDayMicros = in.U64();
  const uint8_t soundCard = in.U8();
  replay.blaster = in.Text();
  // The format number alone says whether a seed follows; there is no flag for it in the file.
  replay.seeded = version == kFormatVersion;
  if (replay.seeded) replay.seed = in.U32();
  const uint16_t files = in.U16();
  if (!in.ok) return Fail(error, name, "is cut short");
  // Refused before any of it reaches the machine: the clock needs a speed above zero and a start
  // within one day.
  if (replay.clockReadsPerSecond == 0 || replay.clockReadsPerSecond > 1'000'000'000 ||
      replay.timeOfDayMicros >= kMicrosPerDay || soundCard > 1 || files > kMostFiles ||
      replay.seed >= kHundredthsPerDay) {
    return Fail(error, name, "is damaged (its machine is not one this game can be)");
  }
  replay.soundCard = soundCard == 1;
  for (uint16_t i = 0; i < files; ++i) {
    DataFileDigest file;
    file.name = in.Text();
    file.size = in.U32();
    file.digest = in.U64();
    // Checked for each file before its name, so a short file is called cut short and not damaged.
    if (!in.ok) return Fail(error, name, "is cut short");
    if (!PlainFileName(file.name)) return Fail(error, name, "is damaged (a data file's name)");
    replay.files.push_back(std::move(file));
  }
  // The running sums start from the pair after the header, and each record adds its differences to
  // them.
  uint64_t atPoint = in.Varint();
  uint64_t atMicros = in.Varint();
  for (;;) {
    // Only an end record ends the loop well. A recording whose program was killed runs out of
    // bytes here instead.
    if (!in.ok || in.at >= bytes.size()) return Fail(error, name, "is cut short");
    const uint8_t kind = in.U8();
    const uint64_t pointDelta = in.Varint();
    const uint64_t microsDelta = in.Varint();
    if (!in.ok) return Fail(error, name, "is cut short");
    // The complement is the room left before overflow: at 5 below the largest value a difference
    // of 6 is refused. Without wrapping, points and times can only stay or grow, which
    // DeliverReplayedInput counts on.
    if (pointDelta > ~atPoint || microsDelta > ~atMicros) {
      return Fail(error, name, "is damaged (its times run past the end of time)");
    }
    atPoint += pointDelta;
    atMicros += microsDelta;
    // Tested after the differences are read and before the kinds, as the end record has the same
    // first three fields as an input.
    if (kind == kEndRecord) {
      replay.endPoint = atPoint;
      replay.endMicros = atMicros;
      replay.exitCode = static_cast<int32_t>(in.U32());
      replay.screenDigest = in.U64();
      replay.stateDigest = in.U64();
      if (!in.ok) return Fail(error, name, "is cut short");
      if (in.at != bytes.size()) return Fail(error, name, "is damaged (bytes after its end)");
      break;
    }
    RecordedInput input{atPoint, atMicros, {}};
    switch (kind) {
      case static_cast<uint8_t>(InputKind::Move):
        // A braced list is evaluated left to right, so the first number read is a and the second
        // is b. As plain function arguments the two reads could change places.
        input.event = {InputKind::Move, static_cast<int16_t>(in.U16()),
                       static_cast<int16_t>(in.U16())};
        break;
      case static_cast<uint8_t>(InputKind::Button): {
        const uint8_t button = in.U8();
        const uint8_t down = in.U8();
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
      default:
        return Fail(error, name, "is damaged (an unknown kind of input)");
    }
    // Catches a payload that ran out in the switch, before its zeros are kept as an input.
    if (!in.ok) return Fail(error, name, "is cut short");
    if (replay.inputs.size() >= kMostInputs) return Fail(error, name, "holds too many inputs");
    replay.inputs.push_back(input);
  }
  // Tested last, so a damaged file is reported as damaged even if another version recorded it.
  if (replay.gameVersion != kGameVersion) {
    return Fail(error, name,
                "was recorded by " + Printable(replay.gameVersion) + "; this is " + kGameVersion);
  }
  return true;
}

bool ReadReplayFile(const std::string& path, Replay& replay, std::string& error) {
  std::vector<uint8_t> bytes;
  std::error_code ignored;
  // With an error code the query does not throw; a path that does not exist is left for
  // ReadWholeFile to refuse.
  if (std::filesystem::is_directory(path, ignored) || !ReadWholeFile(path, kMostFileBytes, bytes)) {
    return Fail(error, path, "cannot be read");
  }
  return ParseReplay(bytes, path, replay, error);
}

bool CheckReplayData(const Replay& replay, std::string& error) {
  // Compares in both directions, and error names the first difference found. Names must match
  // exactly, including case.
  const std::vector<DataFileDigest> here = DigestDataFiles();
  for (const DataFileDigest& recorded : replay.files) {
    const auto found = std::find_if(here.begin(), here.end(), [&](const DataFileDigest& file) {
      return file.name == recorded.name;
    });
    if (found == here.end()) {
      error = "the replay was recorded with " + recorded.name + ", which is not here";
      return false;
    }
    if (*found != recorded) {
      error = "the replay was recorded with another " + recorded.name;
      return false;
    }
  }
  // An extra file is refused too, so the two lists must name the same files.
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
  // The count of input points is not reset here. PowerOnInput does that, but also clears the
  // player, so it has to come before this call and not after.
  player = Player{};
  player.active = true;
  player.replay = std::move(replay);
  // The machine as the recording's was just after its power-on: time 0, its speed, and its
  // tick count started by one read of the clock, whatever speed this host powered on with.
  PowerOnMachineTime();
  SetClockReadsPerSecond(player.replay.clockReadsPerSecond);
  StartBiosClockAt(player.replay.timeOfDayMicros);
  // Set either way, so a held time from earlier does not carry over into a replay without a seed.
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
    // Removed rather than emptied, because StartRecording takes an empty value for a sound card.
    unsetenv("BLASTER");
  }
}

bool Replaying() {
  // Stays true after the last input has been delivered; PowerOnInput ends it.
  return player.active;
}

void DeliverReplayedInput() {
  const std::vector<RecordedInput>& inputs = player.replay.inputs;
  // Goes by points and not by time, and hands over everything due in the order of the file. With
  // inputs at points 5, 5 and 9, point 5 delivers two and leaves next at 2.
  while (player.next < inputs.size() && inputs[player.next].point <= point) {
    ApplyToDrivers(inputs[player.next].event);
    ++player.next;
  }
}

bool ReplayInputDueHere(uint64_t& machineMicros) {
  const std::vector<RecordedInput>& inputs = player.replay.inputs;
  // Leaves machineMicros as it was when nothing is due, which ReplayWaitForInput uses to keep its
  // deadline.
  if (player.next >= inputs.size() || inputs[player.next].point > point) return false;
  machineMicros = inputs[player.next].machineMicros;
  return true;
}

const Replay& CurrentReplay() {
  return player.replay;
}

bool ReplayEndedAsRecorded(int exitCode) {
  const Replay& replay = player.replay;
  // Point and machine time are compared as well as the digests, so a replay that drifted but ended
  // on the same picture still fails.
  return exitCode == replay.exitCode && point == replay.endPoint &&
         MachineMicros() == replay.endMicros && ScreenDigest() == replay.screenDigest &&
         StateDigest() == replay.stateDigest;
}

std::string DigestLine(uint64_t screenDigest, uint64_t stateDigest) {
  // The line takes 54 characters and its terminator, so 64 is enough.
  char line[64];
  std::snprintf(line, sizeof line, "digest: screen %016llx state %016llx",
                static_cast<unsigned long long>(screenDigest),
                static_cast<unsigned long long>(stateDigest));
  return line;
}

void ReplayPump() {
  // The point is counted first so that its own inputs are due. Machine time does not move here.
  BeginInputPoint();
  DeliverReplayedInput();
}

void ReplayWaitUntil(uint64_t deadlineMicros) {
  BeginInputPoint();
  // Time passes before delivery, so the drivers take the inputs with the clock already at the
  // deadline.
  PassMachineTimeTo(deadlineMicros);
  DeliverReplayedInput();
}

void ReplayWaitForInput(uint64_t deadlineMicros) {
  BeginInputPoint();
  // With a deadline of 5000, an input due here and stamped 3200 ends the wait at 3200. One stamped
  // 6000 is held to 5000, and with none due the whole wait passes.
  uint64_t arrival = deadlineMicros;
  if (ReplayInputDueHere(arrival)) arrival = std::min(arrival, deadlineMicros);
  PassMachineTimeTo(arrival);
  DeliverReplayedInput();
}

// --- Digests ---

uint64_t Fnv1a(const void* bytes, size_t size, uint64_t seed) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint64_t hash = seed;
  for (size_t i = 0; i < size; ++i) {
    hash ^= p[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::vector<DataFileDigest> DigestDataFiles() {
  std::vector<DataFileDigest> files;
  const std::vector<std::string> inPlace = NamesInPlace();
  const auto digest = [&](const std::string& name) {
    std::vector<uint8_t> bytes;
    // A file that cannot be read or is too large is left out of the list without an error.
    if (!ReadWholeFile(DataFilePath(name), kMostFileBytes, bytes)) return;
    files.push_back({name, static_cast<uint32_t>(bytes.size()), Fnv1a(bytes.data(), bytes.size())});
  };
  // A file read in place of one of the game's is what the game reads under that name.
  for (const std::string& name : inPlace) digest(name);
  std::error_code error;
  // An empty folder name means the current directory. Errors go to the code instead of throwing,
  // and a folder that cannot be listed leaves just the files read in place.
  std::filesystem::directory_iterator entry(DataFolder().empty() ? "." : DataFolder(), error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!EndsWithIgnoringCase(name, ".dat") && !EndsWithIgnoringCase(name, ".pcx") &&
        !EndsWithIgnoringCase(name, ".wav")) {
      continue;
    }
    std::error_code typeError;
    if (!entry->is_regular_file(typeError) || !PlainFileName(name)) continue;
    // Already digested above under this name; a second entry would describe a file the game does
    // not read.
    if (std::find(inPlace.begin(), inPlace.end(), name) != inPlace.end()) continue;
    digest(name);
    // Stops at the number of files ParseReplay still accepts.
    if (files.size() >= kMostFiles) break;
  }
  // Directory order is unspecified; sorting makes the list the same for the same files.
  std::sort(files.begin(), files.end(),
            [](const DataFileDigest& a, const DataFileDigest& b) { return a.name < b.name; });
  return files;
}

uint64_t ScreenDigest() {
  // Kept between calls and overwritten by each, so two threads must not call this at once.
  static auto frame = std::make_unique<ComposedFrame>();
  ComposeLastPicture(*frame);
  // The size goes in first, so the same bytes in another shape do not hash as the same input.
  uint64_t digest = Fnv1a(&frame->width, sizeof frame->width);
  digest = Fnv1a(&frame->height, sizeof frame->height, digest);
  // Row by row, which leaves out whatever a row holds beyond the picture's width.
  for (int y = 0; y < frame->height; ++y) digest = Fnv1a(frame->pixels[y], frame->width, digest);
  return Fnv1a(frame->colours, sizeof frame->colours, digest);
}

void SetStateDigest(uint64_t (*digest)()) {
  stateDigest = digest;
}

uint64_t StateDigest() {
  // Gives 0 until a function is set. A replay must therefore have one set if its recording did, or
  // the digests will differ.
  return stateDigest != nullptr ? stateDigest() : 0;
}

std::vector<uint8_t> SerializeReplay(const Replay& replay) {
  Writer out;
  WriteHeader(out, replay);
  // The starting pair is the first input's own, so its differences are 0: inputs at points 40 and
  // 45 store 40, then 0 and 5. Without inputs the end serves as the start. A live recording starts
  // from its own opening point instead, so the bytes may differ though the parsed inputs agree.
  const uint64_t firstPoint = replay.inputs.empty() ? replay.endPoint : replay.inputs[0].point;
  const uint64_t firstMicros =
      replay.inputs.empty() ? replay.endMicros : replay.inputs[0].machineMicros;
  uint64_t lastPoint = firstPoint, lastMicros = firstMicros;
  out.Varint(firstPoint);
  out.Varint(firstMicros);
  for (const RecordedInput& input : replay.inputs) WriteInput(out, input, lastPoint, lastMicros);
  WriteEnd(out, replay, lastPoint, lastMicros);
  return out.bytes;
}
