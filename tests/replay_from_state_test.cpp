// Replays of format 5 (a game that starts from a state, or was taken over): written and read
// back, each damaged one refused with its own line; a replay resumed after a state was put in
// place, or stopped; and recordings that begin with another replay's part or with a state.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "hosts/headless.h"
#include "machine/clock.h"
#include "machine/input_file.h"
#include "machine/keyboard.h"
#include "machine/machine_state.h"
#include "machine/machine_time.h"
#include "machine/mouse.h"
#include "session/replay.h"
#include "tests/temp_folder.h"

namespace {

using testing_support::Names;
using testing_support::TempFolder;

constexpr size_t kMagicBytes = 17;

// The bytes of a state as the replay carries them: opaque to it, and every byte value in them.
std::vector<uint8_t> AState() {
  std::vector<uint8_t> state = {'S', 'T', 'A', 'T', 'E', '-', 'X', 'Y', 'Z'};
  for (int i = 0; i < 600; ++i) state.push_back(static_cast<uint8_t>(i * 7));
  return state;
}

Replay Sample() {
  Replay replay;
  replay.gameVersion = kGameVersion;
  replay.clockReadsPerSecond = 50000;
  replay.timeOfDayMicros = 9ull * 3600 * 1000000;
  replay.files = {{"fmap.dat", 37120, 7}};
  replay.minutesRecorded = true;
  replay.inputs = {{1200, 5'000'000, {InputKind::Move, 10, 20}},
                   {1300, 5'100'000, {InputKind::Button, 0, 1}},
                   {1301, 5'150'000, {InputKind::Button, 0, 0}},
                   {1500, 6'000'000, {InputKind::Key, 'q', 0}}};
  replay.minutes = {{1250, 5'050'000, {1, 0, 48}, 0x48}, {1400, 5'500'000, {1, 0, 49}, 0x49}};
  replay.endPoint = 1600;
  replay.endMicros = 6'500'000;
  replay.screenDigest = 11;
  replay.stateDigest = 12;
  return replay;
}

Replay FromState(Replay replay) {
  replay.startState = AState();
  replay.startStateDigest = MachineStateDigest(replay.startState);
  return replay;
}

Replay TakenOver(Replay replay) {
  replay.takenOver = true;
  replay.takenOverPoint = 1301;
  replay.takenOverClock = {1, 0, 48};
  return replay;
}

void ExpectSame(const Replay& a, const Replay& b) {
  EXPECT_EQ(a.gameVersion, b.gameVersion);
  EXPECT_EQ(a.clockReadsPerSecond, b.clockReadsPerSecond);
  EXPECT_EQ(a.timeOfDayMicros, b.timeOfDayMicros);
  EXPECT_EQ(a.seeded, b.seeded);
  EXPECT_EQ(a.seed, b.seed);
  EXPECT_EQ(a.files, b.files);
  EXPECT_EQ(a.minutesRecorded, b.minutesRecorded);
  EXPECT_EQ(a.minutes, b.minutes);
  ASSERT_EQ(a.inputs.size(), b.inputs.size());
  for (size_t i = 0; i < a.inputs.size(); ++i) {
    EXPECT_EQ(a.inputs[i].point, b.inputs[i].point) << i;
    EXPECT_EQ(a.inputs[i].machineMicros, b.inputs[i].machineMicros) << i;
    EXPECT_EQ(a.inputs[i].event, b.inputs[i].event) << i;
  }
  EXPECT_EQ(a.cut, b.cut);
  EXPECT_EQ(a.endPoint, b.endPoint);
  EXPECT_EQ(a.endMicros, b.endMicros);
  EXPECT_EQ(a.screenDigest, b.screenDigest);
  EXPECT_EQ(a.stateDigest, b.stateDigest);
  EXPECT_EQ(a.startState, b.startState);
  EXPECT_EQ(a.startStateDigest, b.startStateDigest);
  EXPECT_EQ(a.takenOver, b.takenOver);
  EXPECT_EQ(a.takenOverPoint, b.takenOverPoint);
  EXPECT_EQ(a.takenOverClock, b.takenOverClock);
}

TEST(ReplayFormatFive, WrittenAndReadBackIsTheSameReplay) {
  const struct {
    const char* what;
    std::function<Replay()> make;
  } cases[] = {
      {"from a state", [] { return FromState(Sample()); }},
      {"taken over", [] { return TakenOver(Sample()); }},
      {"from a state, then taken over", [] { return TakenOver(FromState(Sample())); }},
      {"taken over, seeded, and cut",
       [] {
         Replay r = TakenOver(Sample());
         r.seeded = true;
         r.seed = 4321;
         r.cut = true;
         r.endPoint = 1500;
         r.endMicros = 6'000'000;
         r.exitCode = 0;
         r.screenDigest = r.stateDigest = 0;
         return r;
       }},
      {"taken over on the last minute of a long fire",
       [] {
         Replay r = TakenOver(Sample());
         r.takenOverClock = {250, 23, 59};
         r.takenOverPoint = r.endPoint;
         return r;
       }},
  };
  for (const auto& c : cases) {
    const Replay written = c.make();
    const std::vector<uint8_t> bytes = SerializeReplay(written);
    ASSERT_GT(bytes.size(), kMagicBytes + 2);
    EXPECT_EQ(bytes[kMagicBytes], 5) << c.what;
    Replay read;
    std::string error;
    ASSERT_TRUE(ParseReplay(bytes, "five", read, error)) << c.what << ": " << error;
    EXPECT_EQ(read.format, 5) << c.what;
    ExpectSame(read, written);
  }
}

// A replay of neither kind is the replay every build since format 4 plays, whatever the format
// its Replay says: no older build is shut out of a game that needs nothing new.
TEST(ReplayFormatFive, AReplayOfNeitherKindIsWrittenAsFormatFour) {
  Replay replay = Sample();
  replay.format = kReplayFormatFromState;
  replay.takenOverClock = {3, 4, 5};  // without takenOver, it means nothing
  replay.startStateDigest = 99;       // nor a digest without its state
  Replay plain = Sample();
  EXPECT_EQ(SerializeReplay(replay), SerializeReplay(plain));
  EXPECT_EQ(SerializeReplay(plain)[kMagicBytes], 4);
}

// Where the sample's start state lies in its bytes: after its length (u32) and digest (u64).
size_t StateAt(const std::vector<uint8_t>& bytes) {
  const std::vector<uint8_t> state = AState();
  for (size_t at = 0; at + 9 <= bytes.size(); ++at) {
    if (std::equal(state.begin(), state.begin() + 9, bytes.begin() + static_cast<ptrdiff_t>(at)))
      return at;
  }
  return 0;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

TEST(ReplayFormatFive, EveryDamagedReplayIsRefusedWithItsOwnLine) {
  const auto none = [](auto&) {};
  const struct {
    const char* what;
    std::function<Replay()> make;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string message;  // after "replay NAME: "
  } cases[] = {
      {"a byte of its state changed", [] { return FromState(Sample()); },
       [](auto& b) { b[StateAt(b) + 100] ^= 1; },
       "is damaged (the state it starts from does not match its digest)"},
      {"its state's digest changed", [] { return FromState(Sample()); },
       [](auto& b) { b[StateAt(b) - 1] ^= 0x80; },
       "is damaged (the state it starts from does not match its digest)"},
      {"a state of no bytes", [] { return FromState(Sample()); },
       [](auto& b) {
         const size_t size = StateAt(b) - 12;
         b[size] = b[size + 1] = b[size + 2] = b[size + 3] = 0;
       },
       "is damaged (the state it starts from)"},
      {"a state larger than any", [] { return FromState(Sample()); },
       [](auto& b) {
         const size_t size = StateAt(b) - 12;
         b[size] = 1;
         b[size + 1] = b[size + 2] = 0;
         b[size + 3] = 0x80;  // 2 GiB and a byte
       },
       "is damaged (the state it starts from)"},
      {"cut in its state", [] { return FromState(Sample()); },
       [](auto& b) { b = Cut(b, StateAt(b) + 300); }, "is cut short"},
      {"cut before its state's digest", [] { return FromState(Sample()); },
       [](auto& b) { b = Cut(b, StateAt(b) - 5); }, "is cut short"},
      {"cut where it was taken over", [] { return TakenOver(FromState(Sample())); },
       [](auto& b) { b = Cut(b, StateAt(b) + AState().size() + 9); }, "is cut short"},
      {"taken over on day 0",
       [] {
         Replay r = TakenOver(Sample());
         r.takenOverClock.day = 0;
         return r;
       },
       none, "is damaged (where it was taken over)"},
      {"taken over in a 25th hour",
       [] {
         Replay r = TakenOver(Sample());
         r.takenOverClock.hour = 24;
         return r;
       },
       none, "is damaged (where it was taken over)"},
      {"taken over in a 61st minute",
       [] {
         Replay r = TakenOver(Sample());
         r.takenOverClock.minute = 60;
         return r;
       },
       none, "is damaged (where it was taken over)"},
      {"a whole game that ended before it was taken over",
       [] {
         Replay r = TakenOver(Sample());
         r.takenOverPoint = r.endPoint + 1;
         return r;
       },
       none, "is damaged (where it was taken over)"},
      {"a flag no game sets", [] { return TakenOver(Sample()); },
       [](auto& b) {
         // The flags: after the magic, the format, the version, speed, time of day, the card
         // and BLASTER.
         b[kMagicBytes + 2 + 1 + 13 + 4 + 8 + 1 + 1] |= 16;
       },
       "is damaged (its machine is not one this game can be)"},
      {"another game version",
       [] {
         Replay r = FromState(Sample());
         r.gameVersion = "wildblaze 1.9";
         return r;
       },
       none, std::string("was recorded by wildblaze 1.9; this is ") + kGameVersion},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = SerializeReplay(c.make());
    ASSERT_NE(StateAt(bytes) == 0, !c.make().startState.empty()) << c.what;
    c.damage(bytes);
    Replay read;
    std::string error;
    EXPECT_FALSE(ParseReplay(bytes, "g.wbreplay", read, error)) << c.what;
    EXPECT_EQ(error, "replay g.wbreplay: " + c.message) << c.what;
  }
  // A cut game may have been cut before the moment it was taken over was written out: it plays
  // up to its cut all the same.
  Replay cut = TakenOver(Sample());
  cut.takenOverPoint = cut.endPoint + 5;
  cut.cut = true;
  Replay read;
  std::string error;
  EXPECT_TRUE(ParseReplay(SerializeReplay(cut), "cut", read, error)) << error;
}

// --- Playing ---

// A replay of keys, one or two a point, that a test can follow in the keyboard's buffer.
Replay Keys() {
  Replay replay;
  replay.gameVersion = kGameVersion;
  replay.clockReadsPerSecond = 20000;
  replay.inputs = {{2, 10, {InputKind::Key, 'a', 0}},
                   {4, 20, {InputKind::Key, 'b', 0}},
                   {4, 20, {InputKind::Key, 'c', 0}},
                   {6, 30, {InputKind::Key, 'd', 0}}};
  replay.endPoint = 9;
  replay.endMicros = 40;
  return replay;
}

std::string KeysTyped() {
  std::string typed;
  while (KeyboardHasKey()) typed += static_cast<char>(KeyboardReadChar());
  return typed;
}

// A state put in place at a point has had every event up to it: the replay goes on with the
// first after it, and nothing before it comes again.
TEST(ReplayPlaying, AReplayResumedAfterAPointGivesExactlyTheEventsAfterIt) {
  const struct {
    uint64_t after;
    std::string typed;
  } cases[] = {{0, "abcd"}, {1, "abcd"}, {2, "bcd"}, {3, "bcd"},
               {4, "d"},    {5, "d"},    {6, ""},    {8, ""}};
  for (const auto& c : cases) {
    headless::Start();
    StartReplay(Keys());
    // Played to the end once, as a seek forward or a checkpoint taken late would have.
    for (int i = 0; i < 8; ++i) ReplayPump();
    KeysTyped();
    SetInputPoint(c.after);
    ReplayResumeAfter(c.after);
    while (InputPoint() < 8) ReplayPump();
    EXPECT_EQ(KeysTyped(), c.typed) << "after point " << c.after;
  }
}

// Its minutes are checked from there too: the first counted after the point is the first
// recorded after it; and a game gone another way later than the state has not gone yet.
// The clock the game shows, as a test sets it.
GameClock shownClock;
bool ShownClock(GameClock& clock) {
  clock = shownClock;
  return true;
}

TEST(ReplayPlaying, AReplayResumedChecksItsMinutesFromThere) {
  headless::Start();
  Replay replay = Keys();
  replay.minutesRecorded = true;
  SetGameClock(&ShownClock);
  StartReplay(replay);
  // The machine stands still here: every minute comes at this moment of its time.
  const uint64_t now = MachineMicros();
  replay.minutes = {{3, now, {1, 0, 6}, StateDigest()}, {5, now, {1, 0, 7}, StateDigest()}};
  StartReplay(replay);
  std::string why;
  // Counted at point 3 as 0:07 where 0:06 was recorded: gone another way there.
  for (int i = 0; i < 3; ++i) ReplayPump();
  shownClock = {1, 0, 7};
  MinuteCounted();
  ASSERT_TRUE(ReplayWentAnotherWay(why));
  EXPECT_EQ(why, "the replay went another way at 0:07 simulated: its recording counted 0:06 here");

  // Back to a state of point 2, before that minute: not gone another way yet, and its minute
  // is the first to be checked again.
  SetInputPoint(2);
  ReplayResumeAfter(2);
  EXPECT_FALSE(ReplayWentAnotherWay(why)) << why;
  ReplayPump();
  shownClock = {1, 0, 6};
  MinuteCounted();
  EXPECT_FALSE(ReplayWentAnotherWay(why)) << why;
  ReplayPump();
  ReplayPump();
  shownClock = {1, 0, 7};
  MinuteCounted();
  EXPECT_FALSE(ReplayWentAnotherWay(why)) << why;

  // Both minutes counted; back to a state of point 4, between them: the one of point 5 is
  // checked again, and nothing after it is owed.
  SetInputPoint(4);
  ReplayResumeAfter(4);
  ReplayPump();
  MinuteCounted();
  EXPECT_FALSE(ReplayWentAnotherWay(why)) << why;
  ReplayPump();
  MinuteCounted();
  ASSERT_TRUE(ReplayWentAnotherWay(why));
  EXPECT_EQ(why, "the replay went another way at 0:07 simulated: its recording had ended by then");
  SetGameClock(nullptr);
}

// Taken over: the replay gives nothing more, the devices do; the machine stands as it stood,
// and the replay is still there to begin the new recording with.
TEST(ReplayPlaying, AReplayStoppedGivesNothingMoreAndChangesNothing) {
  headless::Start();
  Replay replay = Keys();
  replay.inputs.insert(replay.inputs.begin(), {1, 5, {InputKind::Move, 123, 45}});
  StartReplay(replay);
  for (int i = 0; i < 3; ++i) ReplayPump();
  const uint64_t point = InputPoint(), micros = MachineMicros();
  StopReplay();
  EXPECT_FALSE(Replaying());
  EXPECT_EQ(InputPoint(), point);
  EXPECT_EQ(MachineMicros(), micros);
  EXPECT_EQ(MousePointer().x, 123);
  EXPECT_EQ(CurrentReplay().inputs.size(), replay.inputs.size());
  KeysTyped();
  for (int i = 0; i < 6; ++i) {
    BeginInputPoint();
    DeliverReplayedInput();
    uint64_t due = 0;
    EXPECT_FALSE(ReplayInputDueHere(due)) << InputPoint();
  }
  EXPECT_EQ(KeysTyped(), "");
  ReplayVerdict verdict;
  for (int i = 0; i < 4; ++i) BeginInputPoint();
  EXPECT_FALSE(ReplayVerdictHere(verdict))
      << "past its end, a replay no longer played says nothing";
  PowerOnInput();
}

// --- Recording ---

// A game on its main screen, as far as the recorder can tell: a clock to count minutes by.
bool OnTheMainScreen(GameClock& clock) {
  clock = {1, 0, 50};
  return true;
}

Replay ReadBack(const std::string& path) {
  Replay read;
  std::string error;
  EXPECT_TRUE(ReadReplayFile(path, read, error)) << error;
  return read;
}

// Taken over at a point: the new file holds the other replay's part up to and including it, as
// it was played, then what came after; and the recorder holds the same all along.
TEST(ReplayTakenOver, TheNewRecordingBeginsWithThePartPlayedUpToItsPoint) {
  const struct {
    const char* what;
    std::function<Replay()> begun;
    uint64_t at;
    std::vector<uint64_t> inputPoints;   // of begun's, in the new file
    std::vector<uint64_t> minutePoints;  // of begun's, in the new file
    GameClock clock;
    bool minutes;  // the new file keeps minutes
  } cases[] = {
      {"at a release", Sample, 1301, {1200, 1300, 1301}, {1250}, {1, 0, 48}, true},
      {"at a minute", Sample, 1250, {1200}, {1250}, {1, 0, 48}, true},
      {"before the first minute", Sample, 1249, {1200}, {}, {1, 0, 0}, true},
      {"before any input", Sample, 1199, {}, {}, {1, 0, 0}, true},
      {"at its last input", Sample, 1500, {1200, 1300, 1301, 1500}, {1250, 1400}, {1, 0, 49}, true},
      {"cut at its last input, which it never played",
       [] {
         Replay r = Sample();
         r.cut = true;
         r.endPoint = 1500;
         return r;
       },
       1500,
       {1200, 1300, 1301},
       {1250, 1400},
       {1, 0, 49},
       true},
      {"of format 3, whose minutes this build cannot check",
       [] {
         Replay r = Sample();
         r.format = 3;
         return r;
       },
       1500,
       {1200, 1300, 1301, 1500},
       {},
       {1, 0, 49},
       false},
      {"of format 2, which kept no minutes",
       [] {
         Replay r = Sample();
         r.format = 2;
         r.minutesRecorded = false;
         r.minutes.clear();
         return r;
       },
       1400,
       {1200, 1300, 1301},
       {},
       {1, 0, 0},
       false},
      {"that started from a state",
       [] { return FromState(Sample()); },
       1301,
       {1200, 1300, 1301},
       {1250},
       {1, 0, 48},
       true},
      {"taken over once before, of a seeded game with a sound card",
       [] {
         Replay r = TakenOver(Sample());
         r.seeded = true;
         r.seed = 4321;
         r.soundCard = true;
         r.blaster = "A220 I7 D1 T4";
         return r;
       },
       1400,
       {1200, 1300, 1301},
       {1250, 1400},
       {1, 0, 49},
       true},
  };
  for (const auto& c : cases) {
    const Replay begun = c.begun();
    TempFolder folder;
    headless::Start();
    SetGameClock(&OnTheMainScreen);
    SetInputPoint(c.at);
    PassMachineTimeTo(7'000'000);
    std::string error;
    ASSERT_TRUE(StartRecordingFromNew(begun, c.at, folder.Path(), "game", error))
        << c.what << ": " << error;
    // The player's own, after the point.
    BeginInputPoint();
    DeliverInput({InputKind::Key, 'z', 0});
    MinuteCounted();
    BeginInputPoint();
    const Replay sofar = RecordedSoFar();
    FinishRecording(0);
    const Replay read = ReadBack(folder / "game.wbreplay");

    EXPECT_EQ(read.format, 5) << c.what;
    EXPECT_TRUE(read.takenOver) << c.what;
    EXPECT_EQ(read.takenOverPoint, c.at) << c.what;
    EXPECT_EQ(read.takenOverClock, c.clock) << c.what;
    EXPECT_EQ(read.startState, begun.startState) << c.what;
    EXPECT_EQ(read.timeOfDayMicros, begun.timeOfDayMicros) << c.what;
    EXPECT_EQ(read.clockReadsPerSecond, begun.clockReadsPerSecond) << c.what;
    EXPECT_EQ(read.files, begun.files) << c.what;
    EXPECT_EQ(read.seeded, begun.seeded) << c.what;
    EXPECT_EQ(read.seed, begun.seed) << c.what;
    EXPECT_EQ(read.soundCard, begun.soundCard) << c.what;
    EXPECT_EQ(read.blaster, begun.blaster) << c.what;
    EXPECT_EQ(read.minutesRecorded, c.minutes) << c.what;
    std::vector<uint64_t> inputPoints, minutePoints;
    for (const RecordedInput& input : read.inputs) inputPoints.push_back(input.point);
    for (const RecordedMinute& minute : read.minutes) minutePoints.push_back(minute.point);
    std::vector<uint64_t> expectInputs = c.inputPoints, expectMinutes = c.minutePoints;
    expectInputs.push_back(c.at + 1);
    if (c.minutes) expectMinutes.push_back(c.at + 1);
    EXPECT_EQ(inputPoints, expectInputs) << c.what;
    EXPECT_EQ(minutePoints, expectMinutes) << c.what;
    ASSERT_FALSE(read.inputs.empty());
    EXPECT_EQ(read.inputs.back().event, (InputEvent{InputKind::Key, 'z', 0})) << c.what;
    for (size_t i = 0; i + 1 < read.inputs.size(); ++i) {
      EXPECT_EQ(read.inputs[i].machineMicros, begun.inputs[i].machineMicros) << c.what;
      EXPECT_EQ(read.inputs[i].event, begun.inputs[i].event) << c.what;
    }
    // What the recorder held just before its end is what the file holds.
    ExpectSame(sofar, read);
    EXPECT_EQ(sofar.format, 5) << c.what;
  }
  SetGameClock(nullptr);
  PowerOnInput();
}

// A recording that cannot go on from the other replay says why in one line, and leaves nothing.
TEST(ReplayTakenOver, ARecordingThatCannotBeginSaysWhyAndLeavesNothing) {
  TempFolder folder;
  const std::string path = folder / "game.wbreplay";
  const std::string notThere =
      "cannot write " + path + ": the game does not stand where the replay stood at that moment";
  const struct {
    const char* what;
    uint64_t point, micros;
    std::function<bool(std::string&)> start;
    std::string error;
  } cases[] = {
      {"a point the game has not come to", 1300, 7'000'000,
       [&](std::string& e) { return StartRecordingFrom(Sample(), 1301, path, e); }, notThere},
      {"a time the game has not come to", 1500, 5'900'000,
       [&](std::string& e) { return StartRecordingFrom(Sample(), 1500, path, e); }, notThere},
      {"a folder that is not there", 1500, 7'000'000,
       [&](std::string& e) {
         return StartRecordingFrom(Sample(), 1500, folder / "gone/game.wbreplay", e);
       },
       "cannot write " + (folder / "gone/game.wbreplay") + ": " + SystemCause(ENOENT)},
      {"a full disk", 1500, 7'000'000,
       [&](std::string& e) { return StartRecordingFrom(Sample(), 1500, "/dev/full", e); },
       "cannot write /dev/full: " + SystemCause(ENOSPC)},
      {"no state", 1500, 7'000'000,
       [&](std::string& e) { return StartRecordingFromState({}, path, e); },
       "cannot write " + path + ": there is no state to start from"},
      {"no state, under a new name", 1500, 7'000'000,
       [&](std::string& e) { return StartRecordingFromStateNew({}, folder.Path(), "game", e); },
       "cannot write " + path + ": there is no state to start from"},
  };
  for (const auto& c : cases) {
    headless::Start();
    SetGameClock(&OnTheMainScreen);
    SetInputPoint(c.point);
    PassMachineTimeTo(c.micros);
    std::string error;
    EXPECT_FALSE(c.start(error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_FALSE(Recording()) << c.what;
    EXPECT_TRUE(RecordedSoFar().gameVersion.empty()) << c.what << ": nothing recorded";
    BeginInputPoint();
    FinishRecording(0);
    EXPECT_TRUE(Names(folder.Path()).empty()) << c.what;
  }
  SetGameClock(nullptr);
  PowerOnInput();
}

// A game that goes on from a state put in place (a save loaded): its file holds the state, the
// machine it is on now, and its inputs count on from the state's point.
TEST(ReplayFromAState, TheRecordingHoldsTheStateAndCountsOnFromItsPoint) {
  TempFolder folder;
  headless::Start();
  SetGameClock(&OnTheMainScreen);
  SetClockReadsPerSecond(31250);
  HoldDosTime(360000);
  const char* blaster = std::getenv("BLASTER");
  const std::string hostBlaster = blaster != nullptr ? blaster : "";
  const bool hadBlaster = blaster != nullptr;
  setenv("BLASTER", "A240 I5 D1 T4", 1);
  SetInputPoint(777);
  PassMachineTimeTo(3'000'000);
  std::string error;
  ASSERT_TRUE(StartRecordingFromStateNew(AState(), folder.Path(), "loaded", error)) << error;
  BeginInputPoint();
  PassMachineTimeTo(3'000'100);
  DeliverInput({InputKind::Move, 5, 6});
  MinuteCounted();
  BeginInputPoint();
  const Replay sofar = RecordedSoFar();
  FinishRecording(0);
  const Replay read = ReadBack(folder / "loaded.wbreplay");
  EXPECT_EQ(read.format, 5);
  EXPECT_EQ(read.startState, AState());
  EXPECT_EQ(read.startStateDigest, MachineStateDigest(AState()));
  EXPECT_FALSE(read.takenOver);
  EXPECT_EQ(read.clockReadsPerSecond, 31250u);
  EXPECT_TRUE(read.seeded);
  EXPECT_EQ(read.seed, 360000u);
  EXPECT_TRUE(read.soundCard);
  EXPECT_EQ(read.blaster, "A240 I5 D1 T4");
  if (hadBlaster) {
    setenv("BLASTER", hostBlaster.c_str(), 1);
  } else {
    unsetenv("BLASTER");
  }
  ReleaseDosTime();
  ASSERT_EQ(read.inputs.size(), 1u);
  EXPECT_EQ(read.inputs[0].point, 778u);
  EXPECT_EQ(read.inputs[0].machineMicros, 3'000'100u);
  ASSERT_EQ(read.minutes.size(), 1u);
  EXPECT_EQ(read.minutes[0].point, 778u);
  EXPECT_EQ(read.endPoint, 779u);
  ExpectSame(sofar, read);
  SetGameClock(nullptr);
  PowerOnInput();
}

// A recording under way when another begins (a save loaded in the middle of a game) is left as a
// game killed there leaves it: everything it had, playable up to that moment.
TEST(ReplayRecording, ARecordingLeftForAnotherIsKeptCutWhereItStood) {
  TempFolder folder;
  headless::Start();
  SetClockReadsPerSecond(20000);
  SetGameClock(&OnTheMainScreen);
  std::string error;
  ASSERT_TRUE(StartRecording(folder / "first.wbreplay", error)) << error;
  for (int16_t x = 0; x < 5; ++x) {
    BeginInputPoint();
    DeliverInput({InputKind::Move, x, 100});
  }
  BeginInputPoint();
  const uint64_t leftAt = InputPoint();
  const Replay first = RecordedSoFar();
  EXPECT_EQ(first.format, 4);
  ASSERT_TRUE(StartRecordingFromState(AState(), folder / "second.wbreplay", error)) << error;
  BeginInputPoint();
  DeliverInput({InputKind::Move, 9, 9});
  FinishRecording(0);

  const Replay left = ReadBack(folder / "first.wbreplay");
  EXPECT_TRUE(left.cut);
  EXPECT_EQ(left.format, 4);
  EXPECT_EQ(left.endPoint, leftAt);
  ASSERT_EQ(left.inputs.size(), 5u);
  EXPECT_EQ(left.inputs[4].event, (InputEvent{InputKind::Move, 4, 100}));
  EXPECT_EQ(first.inputs.size(), left.inputs.size());
  const Replay second = ReadBack(folder / "second.wbreplay");
  EXPECT_FALSE(second.cut);
  ASSERT_EQ(second.inputs.size(), 1u);
  SetGameClock(nullptr);
  PowerOnInput();
}

}  // namespace
