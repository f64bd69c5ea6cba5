// The replay file: written and read back, every damaged file refused with its own line, and
// the data files a replay asks for.
#include "session/replay.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hosts/headless.h"
#include "machine/machine_time.h"
#include "machine/mouse.h"
#include "session/output_file.h"
#include "tests/run_in_folder.h"

namespace {

// A replay of every input kind, with values that need every byte the format gives them.
Replay Sample() {
  Replay replay;
  replay.gameVersion = kGameVersion;
  replay.clockReadsPerSecond = 20000;
  replay.timeOfDayMicros = 86'399'999'999;
  replay.soundCard = true;
  replay.blaster = "A220 I5 D1 T4";
  replay.files = {{"clik.wav", 1234, 0x0123456789abcdefull}, {"fmap.dat", 38400, 42}};
  replay.inputs = {
      {3, 100, {InputKind::Move, -5, 349}},
      {3, 100, {InputKind::Button, 2, 1}},
      {70000, 5'000'000'000ull, {InputKind::Button, 0, 0}},
      {70001, 5'000'000'001ull, {InputKind::Key, 255, 0}},
      {70002, 5'000'000'002ull, {InputKind::ExtendedKey, 0x86, 0}},
      {70003, 5'000'000'003ull, {InputKind::Move, 32767, -32768}},
      {70003, 5'000'000'003ull, {InputKind::Signal, 15, 0}},
  };
  replay.minutesRecorded = true;
  // The first minute before any input, one after the inputs of the same point, and the last.
  replay.minutes = {
      {2, 90, {1, 0, 1}, 0x1111},
      {3, 100, {1, 0, 2}, 0xffffffffffffffffull},
      {70002, 5'000'000'002ull, {250, 23, 59}, 7},
  };
  // One point and one microsecond after the last input: the end record is 23 bytes.
  replay.endPoint = 70004;
  replay.endMicros = 5'000'000'004ull;
  replay.exitCode = -1;
  replay.screenDigest = 0xfedcba9876543210ull;
  replay.stateDigest = 1;
  return replay;
}
constexpr size_t kEndRecordBytes = 23;
constexpr size_t kMagicBytes = 17;
// The flags byte: after the magic, the format, the game version, speed, time of day, sound card
// and BLASTER of the sample.
constexpr size_t kFlagsAt = kMagicBytes + 2 + 1 + 13 + 4 + 8 + 1 + 1 + 13;

void ExpectSame(const Replay& a, const Replay& b) {
  EXPECT_EQ(a.gameVersion, b.gameVersion);
  EXPECT_EQ(a.clockReadsPerSecond, b.clockReadsPerSecond);
  EXPECT_EQ(a.timeOfDayMicros, b.timeOfDayMicros);
  EXPECT_EQ(a.soundCard, b.soundCard);
  EXPECT_EQ(a.blaster, b.blaster);
  EXPECT_EQ(a.files, b.files);
  EXPECT_EQ(a.seeded, b.seeded);
  EXPECT_EQ(a.seed, b.seed);
  EXPECT_EQ(a.minutesRecorded, b.minutesRecorded);
  EXPECT_EQ(a.minutes, b.minutes);
  EXPECT_EQ(a.cut, b.cut);
  ASSERT_EQ(a.inputs.size(), b.inputs.size());
  for (size_t i = 0; i < a.inputs.size(); ++i) {
    EXPECT_EQ(a.inputs[i].point, b.inputs[i].point) << i;
    EXPECT_EQ(a.inputs[i].machineMicros, b.inputs[i].machineMicros) << i;
    EXPECT_EQ(a.inputs[i].event, b.inputs[i].event) << i;
  }
  EXPECT_EQ(a.endPoint, b.endPoint);
  EXPECT_EQ(a.endMicros, b.endMicros);
  EXPECT_EQ(a.exitCode, b.exitCode);
  EXPECT_EQ(a.screenDigest, b.screenDigest);
  EXPECT_EQ(a.stateDigest, b.stateDigest);
}

TEST(ReplayFile, WrittenAndReadBackIsTheSameReplay) {
  for (const int variant : {0, 1, 2, 3}) {
    Replay sample = Sample();
    if (variant == 1) sample.inputs.clear();
    if (variant == 2) sample.minutes.clear();
    if (variant == 3) {
      sample.seeded = true;
      sample.seed = 8'639'999;
    }
    Replay read;
    std::string error;
    ASSERT_TRUE(ParseReplay(SerializeReplay(sample), "sample", read, error)) << error;
    ExpectSame(read, sample);
  }
}

// A damaged sample: a change to the replay before it is written, then to its bytes.
struct Damage {
  const char* what;
  // Runs before SerializeReplay, which therefore has to write bad values as they are and leave the
  // refusal to ParseReplay.
  std::function<void(Replay&)> replay;
  // Runs on the finished bytes, for damage that no Replay value can express, such as a cut or a
  // trailing byte.
  std::function<void(std::vector<uint8_t>&)> bytes;
  std::string message;  // after "replay NAME: "
};

// keep must not exceed the size, or resize would pad with zeros instead of cutting.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

TEST(ReplayFile, EveryDamagedFileIsRefusedWithItsOwnLine) {
  const auto none = [](auto&) {};
  const std::vector<Damage> damages = {
      {"another file", none, [](auto& b) { b[0] = 'w'; }, "is not a Wildblaze replay"},
      {"less than the magic", none, [](auto& b) { b = Cut(b, 10); }, "is not a Wildblaze replay"},
      {"empty", none, [](auto& b) { b.clear(); }, "is not a Wildblaze replay"},
      {"cut in the header", none, [](auto& b) { b = Cut(b, kMagicBytes + 5); }, "is cut short"},
      {"cut in the file list", none, [](auto& b) { b = Cut(b, 70); }, "is cut short"},
      {"cut before its first record", none, [](auto& b) { b = Cut(b, 78); }, "is cut short"},
      {"a later format", none, [](auto& b) { b[kMagicBytes] = 6; },
       "is in replay format 6; this game plays formats 1 to 5"},
      {"a format of the far future", none, [](auto& b) { b[kMagicBytes + 1] = 1; },
       "is in replay format 260; this game plays formats 1 to 5"},
      {"format 0", none, [](auto& b) { b[kMagicBytes] = 0; },
       "is in replay format 0; this game plays formats 1 to 5"},
      {"format 5 of a game that neither starts from a state nor was taken over", none,
       [](auto& b) { b[kMagicBytes] = 5; },
       "is damaged (format 5, yet neither from a state nor taken over)"},
      {"a flag of format 5 in format 4", none, [](auto& b) { b[kFlagsAt] |= 8; },
       "is damaged (its machine is not one this game can be)"},
      {"a flag no game sets", none, [](auto& b) { b[kFlagsAt] |= 4; },
       "is damaged (its machine is not one this game can be)"},
      {"a seed without the flag for one",
       [](Replay& r) {
         r.seeded = true;
         r.seed = 5;
       },
       [](auto& b) { b[kFlagsAt] &= ~1; }, "is damaged (its machine is not one this game can be)"},
      {"a minute without the flag for minutes", none, [](auto& b) { b[kFlagsAt] &= ~2; },
       "is damaged (a simulated minute)"},
      {"a minute of day 0", [](Replay& r) { r.minutes[0].clock.day = 0; }, none,
       "is damaged (a simulated minute)"},
      {"a 25th hour", [](Replay& r) { r.minutes[1].clock.hour = 24; }, none,
       "is damaged (a simulated minute)"},
      {"a 61st minute", [](Replay& r) { r.minutes[2].clock.minute = 60; }, none,
       "is damaged (a simulated minute)"},
      {"signal 0", [](Replay& r) { r.inputs.back().event.a = 0; }, none, "is damaged (a signal)"},
      {"an input after the minute of its point", none,
       [](auto& b) {
         // The first input's point delta, just after the first minute: now that minute's point.
         const size_t firstMinute = kFlagsAt + 1 + 4 + 2 + 2 * (1 + 8 + 4 + 8) + 1 + 1;
         ASSERT_EQ(b[firstMinute], 0x10);
         ASSERT_EQ(b[firstMinute + 14 + 1], 1);
         b[firstMinute + 14 + 1] = 0;
       },
       "is damaged (an input after the minute of its point)"},
      {"a signal beyond any", [](Replay& r) { r.inputs.back().event.a = 65; }, none,
       "is damaged (a signal)"},
      {"another game version", [](Replay& r) { r.gameVersion = "wildblaze 1.9"; }, none,
       std::string("was recorded by wildblaze 1.9; this is ") + kGameVersion},
      {"another game version, told on one line",
       [](Replay& r) { r.gameVersion = "wildblaze\n\x1b[2J3.0"; }, none,
       std::string("was recorded by wildblaze??[2J3.0; this is ") + kGameVersion},
      {"an unknown kind of input",
       [](Replay& r) { r.inputs.back().event.kind = static_cast<InputKind>(9); }, none,
       "is damaged (an unknown kind of input)"},
      {"a fourth mouse button", [](Replay& r) { r.inputs[1].event.a = 3; }, none,
       "is damaged (a mouse button)"},
      {"a button half down", [](Replay& r) { r.inputs[1].event.b = 2; }, none,
       "is damaged (a mouse button)"},
      {"bytes after the end", none, [](auto& b) { b.push_back(0); },
       "is damaged (bytes after its end)"},
      {"a machine of no speed", [](Replay& r) { r.clockReadsPerSecond = 0; }, none,
       "is damaged (its machine is not one this game can be)"},
      {"a machine beyond any speed", [](Replay& r) { r.clockReadsPerSecond = 2'000'000'000; }, none,
       "is damaged (its machine is not one this game can be)"},
      {"a seed of a whole day",
       [](Replay& r) {
         r.seeded = true;
         r.seed = 8'640'000;
       },
       none, "is damaged (its machine is not one this game can be)"},
      {"a day of more than 24 hours", [](Replay& r) { r.timeOfDayMicros = 86'400'000'000ull; },
       none, "is damaged (its machine is not one this game can be)"},
      {"a data file in another folder", [](Replay& r) { r.files[1].name = "maps/fmap.dat"; }, none,
       "is damaged (a data file's name)"},
      {"a data file up the tree", [](Replay& r) { r.files[1].name = ".."; }, none,
       "is damaged (a data file's name)"},
      {"a data file by Windows path", [](Replay& r) { r.files[1].name = "..\\fmap.dat"; }, none,
       "is damaged (a data file's name)"},
  };
  for (const Damage& damage : damages) {
    Replay sample = Sample();
    damage.replay(sample);
    std::vector<uint8_t> bytes = SerializeReplay(sample);
    damage.bytes(bytes);
    Replay read;
    std::string error;
    EXPECT_FALSE(ParseReplay(bytes, "game.wbreplay", read, error)) << damage.what;
    EXPECT_EQ(error, "replay game.wbreplay: " + damage.message) << damage.what;
  }
}

TEST(ReplayFile, TimesThatRunPastTheEndOfTimeAreRefused) {
  // A delta that takes the machine's time past 2^64 microseconds.
  std::vector<uint8_t> bytes = SerializeReplay(Sample());
  // Where the end record starts; everything before it stays valid.
  const size_t end = bytes.size() - kEndRecordBytes;
  std::vector<uint8_t> huge = {0xFF, 0x01};  // end record, point delta 1
  // Nine bytes of seven set bits give 63 ones and the final 0x01 adds the 64th, so the delta is
  // 2^64 - 1. Added to the last input's 5'000'000'003 it would wrap round to 5'000'000'002.
  for (int i = 0; i < 9; ++i) huge.push_back(0xFF);
  huge.push_back(0x01);
  bytes.resize(end);
  bytes.insert(bytes.end(), huge.begin(), huge.end());
  // Zeros for the exit code and both digests complete the record, so the file cannot be refused as
  // cut short instead.
  bytes.resize(bytes.size() + 20, 0);
  Replay read;
  std::string error;
  EXPECT_FALSE(ParseReplay(bytes, "r", read, error));
  EXPECT_EQ(error, "replay r: is damaged (its times run past the end of time)");
}

TEST(ReplayFile, AFileThatCannotBeReadSaysSo) {
  Replay read;
  std::string error;
  const std::string folder = std::filesystem::temp_directory_path().string();
  EXPECT_FALSE(ReadReplayFile(folder, read, error));
  EXPECT_EQ(error, "cannot read " + folder + ": it is a folder, not a file");
  EXPECT_FALSE(ReadReplayFile(folder + "/no-such-wildblaze.wbreplay", read, error));
  EXPECT_EQ(error,
            "cannot read " + folder + "/no-such-wildblaze.wbreplay: No such file or directory");
  // Larger than any game's replay: refused before a byte of it is read (the file is sparse).
  char name[] = "/tmp/wildblaze-large-XXXXXX.wbreplay";
  const int fd = mkstemps(name, 9);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kMostReplayBytes) + 1), 0);
  close(fd);
  EXPECT_FALSE(ReadReplayFile(name, read, error));
  EXPECT_NE(error.find("larger than " + std::to_string(kMostReplayBytes)), std::string::npos)
      << error;
  std::remove(name);
}

// A game killed outright leaves its file without an end: it plays up to its last whole record,
// and what is cut off there (even part of that point's input) is never played.
TEST(ReplayFile, AFileCutAfterItsFirstRecordPlaysUpToItsLastWholeRecord) {
  const std::vector<uint8_t> whole = SerializeReplay(Sample());
  struct Case {
    const char* what;
    size_t cutOff;  // bytes taken off the end
    size_t inputs, minutes;
    uint64_t endPoint, endMicros;
  } cases[] = {
      {"within the end record", 1, 7, 3, 70003, 5'000'000'003ull},
      {"the end record", kEndRecordBytes, 7, 3, 70003, 5'000'000'003ull},
      {"within the signal", kEndRecordBytes + 1, 6, 3, 70003, 5'000'000'003ull},
      {"the signal and the move", kEndRecordBytes + 3 + 7, 5, 3, 70002, 5'000'000'002ull},
  };
  for (const Case& c : cases) {
    Replay read;
    std::string error;
    ASSERT_TRUE(ParseReplay(Cut(whole, whole.size() - c.cutOff), "cut", read, error)) << c.what;
    EXPECT_TRUE(read.cut) << c.what;
    EXPECT_EQ(read.inputs.size(), c.inputs) << c.what;
    EXPECT_EQ(read.minutes.size(), c.minutes) << c.what;
    EXPECT_EQ(read.endPoint, c.endPoint) << c.what;
    EXPECT_EQ(read.endMicros, c.endMicros) << c.what;
    // Written again, it is the same cut replay.
    Replay again;
    ASSERT_TRUE(ParseReplay(SerializeReplay(read), "again", again, error)) << c.what;
    ExpectSame(again, read);
  }
}

// Played, a cut replay gives every input before its cut point and stops there: what its
// recording kept of that point may be only part of it, and none of it is given.
TEST(ReplayFile, ACutReplayGivesNothingOfThePointItWasCutAt) {
  Replay cut = Sample();
  cut.inputs = {{2, 10, {InputKind::Move, 100, 50}}, {4, 30, {InputKind::Move, 200, 60}}};
  cut.minutes.clear();
  cut.cut = true;
  cut.endPoint = 4;
  cut.endMicros = 30;
  headless::Start();
  StartReplay(cut);
  for (int point = 1; point <= 4; ++point) {
    BeginInputPoint();
    EXPECT_EQ(ReplayCutHere(), point == 4) << point;
    DeliverReplayedInput();
    if (point >= 2) {
      EXPECT_EQ(MousePointer().x, 100) << point;
    }
  }
}

// Replays kept by earlier builds: format 1 (a game of no seed) and format 2 (a seeded game),
// as those builds wrote them, still read as the games they were.
TEST(ReplayFile, TheEarlierFormatsAreStillRead) {
  for (const int format : {1, 2}) {
    const std::string path = std::string(WILDBLAZE_SOURCE_DIR) + "/tests/replays/format" +
                             std::to_string(format) + "/sample.wbreplay";
    Replay read;
    std::string error;
    ASSERT_TRUE(ReadReplayFile(path, read, error)) << error;
    Replay expected = Sample();
    expected.inputs.back().event = {InputKind::SwitchOff, 0, 0};
    expected.minutesRecorded = false;
    expected.minutes.clear();
    expected.seeded = format == 2;
    expected.seed = format == 2 ? 4321 : 0;
    ExpectSame(read, expected);
    EXPECT_EQ(read.format, format);
    EXPECT_EQ(read.seeded, expected.seeded);
    EXPECT_EQ(read.seed, expected.seed);
    // Cut short, an earlier format is refused: it has no marks of how far its game came.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadInputFile(path, kMostReplayBytes, bytes, error));
    EXPECT_FALSE(ParseReplay(Cut(bytes, bytes.size() - 1), "old", read, error));
    EXPECT_EQ(error, "replay old: is cut short");
  }
}

// Format 3 has every record format 4 has; only its state digests were taken otherwise, so it
// reads as the same replay and says which format it came in.
TEST(ReplayFile, FormatThreeReadsAsFormatFourDoesAndSaysItsFormat) {
  std::vector<uint8_t> bytes = SerializeReplay(Sample());
  Replay read;
  std::string error;
  ASSERT_TRUE(ParseReplay(bytes, "new", read, error)) << error;
  EXPECT_EQ(read.format, 4);
  bytes[kMagicBytes] = 3;
  ASSERT_TRUE(ParseReplay(bytes, "old", read, error)) << error;
  EXPECT_EQ(read.format, 3);
  ExpectSame(read, Sample());
  // Cut, it plays up to its last whole record as a file of format 4 does.
  ASSERT_TRUE(ParseReplay(Cut(bytes, bytes.size() - 1), "old", read, error)) << error;
  EXPECT_TRUE(read.cut);
}

uint64_t ValuesDigest() {
  return 0x4444;
}
uint64_t RecordDigest() {
  return 0x3333;
}

// A replay is checked with the state digest its file keeps: the record's bytes for the formats
// before 4, the game's values for format 4 and for a game recorded now.
TEST(ReplayDigests, EachFormatIsCheckedWithTheDigestItKeeps) {
  headless::Start();
  SetStateDigest(&ValuesDigest);
  SetRecordStateDigest(&RecordDigest);
  EXPECT_EQ(StateDigest(), 0x4444u) << "no replay: the digest a recording keeps";
  SetGameClock([](GameClock& clock) {
    clock = {1, 0, 1};
    return true;
  });
  const struct {
    uint16_t format;
    uint64_t digest;
  } cases[] = {{1, 0x3333}, {2, 0x3333}, {3, 0x3333}, {4, 0x4444}};
  for (const auto& c : cases) {
    Replay replay = Sample();
    replay.format = c.format;
    StartReplay(replay);
    EXPECT_EQ(StateDigest(), c.digest) << "format " << c.format;
    // Its minutes and its end are checked with it.
    replay.minutes = {{InputPoint(), MachineMicros(), {1, 0, 1}, c.digest}};
    replay.endPoint = InputPoint();
    replay.endMicros = MachineMicros();
    replay.screenDigest = ScreenDigest();
    replay.stateDigest = c.digest;
    replay.exitCode = 0;
    replay.inputs.clear();
    StartReplay(replay);
    MinuteCounted();
    std::string why;
    EXPECT_FALSE(ReplayWentAnotherWay(why)) << "format " << c.format << ": " << why;
    EXPECT_TRUE(ReplayEndedAsRecorded(0)) << "format " << c.format;
  }
  SetGameClock(nullptr);
  // A program that gives no digest of the record checks every format with the one it gives.
  SetRecordStateDigest(nullptr);
  Replay old = Sample();
  old.format = 3;
  StartReplay(old);
  EXPECT_EQ(StateDigest(), 0x4444u);
  SetStateDigest(nullptr);
  PowerOnInput();
}

// A folder of data files the test can change, made current for the test.
class ReplayData : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the real name in place of the X's.
    char name[] = "/tmp/wildblaze-replay-data-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
    Write("fmap.dat", "a map");
    Write("CLIK.WAV", "a click");
    Write("title.pcx", "a picture");
    Write("notes.txt", "not read by the game");
    here.emplace(folder);
    ASSERT_TRUE(here->Ok());
    // DigestDataFiles is given no folder, so it has to run after the files are written and the
    // folder is current.
    recorded.files = DigestDataFiles();
  }
  void TearDown() override {
    // Goes back to the previous directory before the folder is deleted, so the process is not left
    // in one that is gone.
    here.reset();
    std::filesystem::remove_all(folder);
  }
  void Write(const std::string& name, const std::string& text) {
    // Replaces an existing file. The temporary stream closes at the end of the statement, so the
    // bytes are in the file before the next check reads it.
    std::ofstream(folder + "/" + name, std::ios::binary) << text;
  }
  std::string folder;
  // Optional so that it can start after the folder exists and end before the folder is removed.
  std::optional<testing_support::RunInFolder> here;
  // Just its files are filled in; the other fields keep their defaults.
  Replay recorded;
};

TEST_F(ReplayData, TheDataFilesMustBeTheRecordedOnesExactly) {
  std::string error;
  ASSERT_EQ(recorded.files.size(), 3u) << "the map, the picture and the sound, whatever case";
  EXPECT_TRUE(CheckReplayData(recorded, error)) << error;

  struct Case {
    const char* what;
    // Changes the folder, while recorded stays as SetUp left it.
    std::function<void()> change;
    // Empty when the change must be accepted.
    std::string message;
  };
  // "a map!" is a byte longer than "a map", but "A map" has the same five bytes in length, so the
  // size alone cannot tell it apart.
  const std::vector<Case> cases = {
      {"more notes", [&] { Write("notes.txt", "a game never reads these"); }, ""},
      {"another map", [&] { Write("fmap.dat", "a map!"); },
       "the replay was recorded with another fmap.dat"},
      {"the same size, other bytes", [&] { Write("fmap.dat", "A map"); },
       "the replay was recorded with another fmap.dat"},
      {"a missing sound", [&] { std::filesystem::remove(folder + "/CLIK.WAV"); },
       "the replay was recorded with CLIK.WAV, which is not here"},
      {"an extra sound", [&] { Write("ding.wav", "ding"); },
       "the replay was recorded without ding.wav, which is here"},
  };
  for (const Case& c : cases) {
    c.change();
    // The accepted case expects an empty error, so text from an earlier check must not linger.
    error.clear();
    EXPECT_EQ(CheckReplayData(recorded, error), c.message.empty()) << c.what;
    EXPECT_EQ(error, c.message) << c.what;
    // Back to the recorded folder for the next case.
    std::filesystem::remove(folder + "/ding.wav");
    // The changed notes.txt is not put back, as it takes no part in the check.
    Write("fmap.dat", "a map");
    Write("CLIK.WAV", "a click");
  }
}

// Every way a replay can end, and what every host says of it and exits with.
TEST(ReplayVerdict, EachEndingHasItsOneLineAndItsExitCode) {
  Replay recorded;
  recorded.screenDigest = 0x0123456789abcdefull;
  recorded.stateDigest = 0xfedcba9876543210ull;
  const std::string minute =
      "the replay went another way at 0:07 simulated: the game is not as it was recorded";
  struct Case {
    const char* what;
    ReplayEndingSeen seen;
    ReplayVerdict verdict;
  } cases[] = {
      {"ended as recorded",
       {ReplayEnding::ProgramEnded, 0, true, ""},
       {ReplayVerdictKind::AsRecorded, "it ended as its recording did", 0}},
      {"ended as recorded with the game's own code",
       {ReplayEnding::ProgramEnded, 1, true, ""},
       {ReplayVerdictKind::AsRecorded, "it ended as its recording did", 1}},
      {"ended by a signal as recorded",
       {ReplayEnding::ProgramEnded, 128 + 15, true, ""},
       {ReplayVerdictKind::AsRecorded, "it ended as its recording did", 143}},
      {"ended unlike its recording",
       {ReplayEnding::ProgramEnded, 0, false, ""},
       {ReplayVerdictKind::WentAnotherWay,
        "the replay went another way: it ended unlike its recording (screen 0123456789abcdef "
        "state fedcba9876543210)",
        2}},
      {"ended by a signal unlike its recording",
       {ReplayEnding::ProgramEnded, 129, false, ""},
       {ReplayVerdictKind::WentAnotherWay,
        "the replay went another way: it ended unlike its recording (screen 0123456789abcdef "
        "state fedcba9876543210)",
        2}},
      {"a minute differed",
       {ReplayEnding::MinuteDiffered, 0, false, minute},
       {ReplayVerdictKind::WentAnotherWay, minute, 2}},
      {"cut",
       {ReplayEnding::CutReached, 0, false, ""},
       {ReplayVerdictKind::Cut,
        "the replay ends here, where its recording was cut: its game was killed, or the file "
        "broken off",
        3}},
      {"past the recording's end",
       {ReplayEnding::PastRecordedEnd, 0, false, ""},
       {ReplayVerdictKind::WentAnotherWay,
        "the replay went another way: the game did not end where its recording did", 2}},
  };
  for (const Case& c : cases) {
    const ReplayVerdict verdict = ReplayVerdictOf(c.seen, recorded);
    EXPECT_EQ(static_cast<int>(verdict.kind), static_cast<int>(c.verdict.kind)) << c.what;
    EXPECT_EQ(verdict.message, c.verdict.message) << c.what;
    EXPECT_EQ(verdict.exitCode, c.verdict.exitCode) << c.what;
  }
}

// A cut replay stops at the point it was cut at; a whole one has gone another way at the first
// point past its end, and not one point before.
TEST(ReplayVerdict, AReplayEndsAtTheFirstPointItHasNoRecordOf) {
  struct Case {
    bool cut;
    uint64_t quietPoints;
    ReplayVerdictKind kind;
  } cases[] = {{true, 4, ReplayVerdictKind::Cut}, {false, 5, ReplayVerdictKind::WentAnotherWay}};
  for (const Case& c : cases) {
    Replay replay;
    replay.gameVersion = kGameVersion;
    replay.clockReadsPerSecond = 20000;
    replay.cut = c.cut;
    replay.endPoint = 5;
    headless::Start();
    headless::PlayReplay(replay);
    ReplayVerdict verdict;
    for (uint64_t i = 1; i <= c.quietPoints; ++i) {
      BeginInputPoint();
      ASSERT_FALSE(ReplayVerdictHere(verdict)) << c.cut << " at point " << i;
    }
    BeginInputPoint();
    ASSERT_TRUE(ReplayVerdictHere(verdict)) << c.cut;
    EXPECT_EQ(static_cast<int>(verdict.kind), static_cast<int>(c.kind)) << c.cut;
  }
}

// What the recorder had to say, through the sayer the program hands it.
std::vector<std::string> recorderSaid;

// The recorder never says a failure itself: where one happens while the game runs, the program's
// sayer gets its one line, once, and the game plays on.
TEST(ReplayRecording, AFailureIsHandedToTheProgramsSayerOnceAndNeverPrinted) {
  headless::Start();
  recorderSaid.clear();
  SetRecordingSayer([](const std::string& line) { recorderSaid.push_back(line); });
  char name[] = "/tmp/wildblaze-record-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string path = std::string(name) + "/game.wbreplay";
  std::string error;
  ASSERT_TRUE(StartRecording(path, error)) << error;
  // The folder goes before the file takes its name there.
  std::filesystem::remove_all(name);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  for (int16_t x = 0; x < 40; ++x) {
    BeginInputPoint();
    DeliverInput({InputKind::Move, x, 100});
    headless::Advance(100'000);
  }
  FinishRecording(0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(RecordingFailed());
  EXPECT_FALSE(Recording());
  EXPECT_EQ(recorderSaid,
            std::vector<std::string>{"this game is not being recorded: cannot write " + path +
                                     ": No such file or directory"});
  // A start the program was told of is said in the same one line.
  recorderSaid.clear();
  EXPECT_FALSE(StartRecording("/dev/full", error));
  SayNotRecorded(error);
  EXPECT_EQ(recorderSaid, std::vector<std::string>{
                              "this game is not being recorded: cannot write /dev/full: No space "
                              "left on device"});
  // A program that gives no sayer hears nothing, and the recorder goes on.
  SetRecordingSayer(nullptr);
  SayNotRecorded(error);
  PowerOnInput();
}

}  // namespace
