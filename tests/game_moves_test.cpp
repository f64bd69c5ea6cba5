// The session's moves on the headless host, driving the whole program as RunProgram runs it:
// a kept game continued to the moment it was left, saves loaded back, a replay sought and taken
// over; each compared with the same game played straight through by the test's own loop.
#include "session/game_moves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "machine/input_file.h"
#include "machine/machine_state.h"
#include "machine/machine_time.h"
#include "replay_minutes.h"
#include "report/game_report.h"
#include "session/checkpoint_cache.h"
#include "session/host_session.h"
#include "session/output_file.h"
#include "session/port.h"
#include "session/replay.h"
#include "session/save_file.h"
#include "shell/game_events.h"
#include "shell/game_state.h"
#include "shell/game_state_parts.h"
#include "shell/program.h"
#include "shell/random.h"
#include "tests/run_in_folder.h"
#include "tests/temp_folder.h"
#include "tools/scripted_game.h"

namespace {

using namespace scripted;

constexpr Point kFireSpot = {300, 180};
constexpr Point kExit = OnColumnLine(Control::Exit);

// The game at one rest: where it stood and what it showed.
// screen: the last picture a mode set cleared away (what a replay's end is judged by); shown:
// the picture on the monitor now, which is the game's own screen while it plays.
struct Moment {
  uint64_t point = 0, micros = 0, screen = 0, state = 0, shown = 0;
  bool operator==(const Moment&) const = default;
};

void PrintTo(const Moment& m, std::ostream* out) {
  *out << "point " << m.point << " at " << m.micros << " us, screen " << std::hex << m.screen
       << " state " << m.state << " shown " << m.shown << std::dec;
}

Moment Now() {
  return {InputPoint(), MachineMicros(), ScreenDigest(), StateDigest(), ScreenDigestNow()};
}

// What the session's watcher saw at each move, as the move left the game.
struct Seen {
  std::vector<GameMove> moves;
  std::vector<Moment> at;
};
Seen seen;

// What a test does at a move, where the player would do it (seek again, take over).
std::function<void(GameMove)> atMove;

void Watch(GameMove move) {
  seen.moves.push_back(move);
  seen.at.push_back(Now());
  if (atMove) atMove(move);
}

// Every moment a move was seen at, in order.
std::vector<Moment> AllSeenAt(GameMove move) {
  std::vector<Moment> all;
  for (size_t i = 0; i < seen.moves.size(); ++i) {
    if (seen.moves[i] == move) all.push_back(seen.at[i]);
  }
  return all;
}

// What the layer was told since `from` lines had been said.
std::vector<std::string> SaidSince(size_t from) {
  const std::vector<std::string>& said = SaidOnScreen();
  return {said.begin() + static_cast<ptrdiff_t>(std::min(from, said.size())), said.end()};
}

// Where the moment of a move was seen; a move never seen fails the test.
Moment SeenAt(GameMove move) {
  for (size_t i = 0; i < seen.moves.size(); ++i) {
    if (seen.moves[i] == move) return seen.at[i];
  }
  ADD_FAILURE() << "the move " << static_cast<int>(move) << " was never made";
  return {};
}

enum class Left { Exit, New, CtrlQ, CloseButton, Signal, Cut };

const char* NameOf(Left how) {
  switch (how) {
    case Left::Exit:
      return "EXIT";
    case Left::New:
      return "NEW";
    case Left::CtrlQ:
      return "Ctrl-Q";
    case Left::CloseButton:
      return "the close button";
    case Left::Signal:
      return "a signal";
    case Left::Cut:
      return "a kill (the file cut)";
  }
  return "?";
}

class GameMovesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.Ok());
    ASSERT_FALSE(files.Path().empty());
    gameListener = nullptr;
    ListenForReplayMinutes();
    AddGameStateParts();
    seen = {};
    atMove = nullptr;
    WatchGameMoves(&Watch);
  }
  void TearDown() override {
    atMove = nullptr;
    WatchGameMoves(nullptr);
    SetGameClock(nullptr);
    SetSessionGameClock(nullptr);
    gameListener = nullptr;
  }

  // The part of a game every case plays: a fire, a crew cutting a line, the wind turned.
  static void PlayTheFirstMinutes() {
    Game::Click(kManualWind);
    Game::Click(kFromWest);
    for (int i = 0; i < 4; ++i) Game::Click(kSpeedUp);
    Game::OneFireAt(kFireSpot);
    Game::Wait(15 * kSecond);
    const Point crew = {game.unitX[1], game.unitY[1]};
    const Point offRoad = Game::CrewGroundNear(crew.x + 8, crew.y + 8);
    Game::CutFireLine(1, offRoad, Game::CrewGroundNear(offRoad.x - 50, offRoad.y + 30));
    Game::Click(kFromSouthEast);
    // Minutes go by with no click at all: the game is left long after its last order.
    Game::Wait(25 * kSecond);
  }

  // A game recorded into path and left as how leaves it; its replay as the file holds it.
  Replay RecordLeft(Left how, const std::string& path) {
    SeedRandom(1);
    Game recording(path);
    PlayTheFirstMinutes();
    std::vector<uint8_t> cutBytes;
    try {
      switch (how) {
        case Left::Exit:
          Game::Click(kStop);
          Game::Click(kExit);
          Game::Click(kYes);
          break;
        case Left::New:
          Game::Click(kStop);
          Game::Click(kNew);
          Game::Click(kYes);
          Game::Wait(5 * kSecond);
          Game::Quit();
          return ReadBack(path);
        case Left::CtrlQ:
          Game::Quit();
          return ReadBack(path);
        case Left::CloseButton:
          headless::CloseWindow(headless::Now() + 20 * kMilli);
          Game::Wait(5 * kSecond);
          break;
        case Left::Signal:
          DeliverInput({InputKind::Signal, 15, 0});
          break;
        case Left::Cut: {
          // What a kill leaves: the file as the recorder last handed it over.
          std::string error;
          EXPECT_TRUE(ReadInputFile(path, kMostReplayBytes, cutBytes, error)) << error;
          Game::Wait(3 * kSecond);
          Game::Quit();
          EXPECT_TRUE(WriteWholeFile(path, std::string(cutBytes.begin(), cutBytes.end()), error))
              << error;
          return ReadBack(path);
        }
      }
      ADD_FAILURE() << NameOf(how) << " did not end the program";
    } catch (const headless::ProgramEnded&) {
    }
    return ReadBack(path);
  }

  static Replay ReadBack(const std::string& path) {
    Replay replay;
    std::string error;
    EXPECT_TRUE(ReadReplayFile(path, replay, error)) << error;
    return replay;
  }

  // The kept game played back by the test's own loop: the last rest at which it was in play,
  // before its end.
  static Moment LastRestInPlay(const Replay& replay) {
    // Once to find the rest, once more to look at the game there (a digest of the screen at
    // every rest would take minutes).
    uint64_t lastPoint = 0;
    PlayBackUntil(replay, [&] {
      if (GameInPlay()) lastPoint = InputPoint();
      return false;
    });
    Moment last;
    PlayBackUntil(replay, [&] {
      if (InputPoint() != lastPoint) return false;
      last = Now();
      return true;
    });
    return last;
  }

  // The replay played from power-on by the test's own loop, looked at before every pass, up
  // to its end or until done.
  static void PlayBackUntil(const Replay& replay, const std::function<bool()>& done) {
    SeedRandom(1);
    harness::PowerOn();
    SetStateDigest(&GameStateDigest);
    headless::PlayReplay(replay);
    try {
      StartUp();
      while (InputPoint() < replay.endPoint && !done()) Game::Pass();
    } catch (const headless::ProgramEnded&) {
    } catch (const headless::ScriptExhausted&) {
    }
  }

  // The session started on the virtual host as the command line would start it, then the
  // program run as main runs it, to its end.
  static harness::ProgramRun RunWith(const LaunchSettings& settings,
                                     const std::function<void()>& script = {}) {
    SeedRandom(1);
    ResetGameState();
    host::Start(settings);
    if (script) script();
    return harness::RunTheProgram();
  }

  // Passes with the program's rests between them, as RunProgram takes them.
  static void RestsFor(uint64_t micros) {
    const uint64_t until = headless::Now() + micros;
    while (headless::Now() < until) {
      ProgramAtRest();
      Game::Pass();
    }
  }

  // The same few moves from any moment: the game where they leave it.
  static Moment PlayOn() {
    Game::Wait(10 * kSecond);
    Game::Click(kFromNorth);
    Game::Wait(15 * kSecond);
    return Now();
  }

  // A game with a fire well under way, past its first minutes, at a rest.
  static void StartAFire() {
    Game::Click(kManualWind);
    Game::Click(kFromWest);
    for (int i = 0; i < 4; ++i) Game::Click(kSpeedUp);
    Game::OneFireAt(kFireSpot);
    Game::Wait(12 * kSecond);
  }

  // A fresh game with a fire under way, not recorded, saved into slot (in files/saves) at a
  // rest: the moment it was saved.
  Moment SaveAFireInSlot(int slot) {
    SeedRandom(1);
    Game playing("");
    LaunchSettings settings;
    settings.saveFolder = files / "saves";
    UseVirtualSettings(settings);
    StartAFire();
    SaveToSlot(slot);
    ProgramAtRest();
    return Now();
  }

  // A game recorded into playedInto, saved into slot 1, played on a while, then loaded back
  // from the slot (recorded as --record recordPath asks) and played on to its end there.
  Moment SaveThenLoadBack(const std::string& playedInto, const std::string& recordPath) {
    SeedRandom(1);
    Game playing(playedInto);
    LaunchSettings settings;
    settings.saveFolder = files / "saves";
    settings.recordPath = recordPath;
    UseVirtualSettings(settings);
    StartAFire();
    SaveToSlot(1);
    ProgramAtRest();
    Game::Wait(8 * kSecond);
    LoadFromSlot(1);
    ProgramAtRest();
    PlayOn();
    Game::Quit();
    return Now();
  }

  // A recording of a long game, to seek in: a fire burning for a quarter of an hour simulated.
  Replay RecordALongGame(const std::string& path) {
    SeedRandom(1);
    {
      Game recording(path);
      StartAFire();
      EXPECT_TRUE(
          Game::WaitFor([] { return game.simHour * 60 + game.simMinute >= 16; }, 1200 * kSecond));
      Game::Click(kFromSouthEast);
      Game::Wait(3 * kSecond);
      Game::Quit();
    }
    return ReadBack(path);
  }

  // The first rest at or after the point the replay's game counted the minute, played straight
  // there by the test's own loop.
  static Moment StraightTo(const Replay& replay, uint32_t minute) {
    uint64_t point = 0;
    for (const RecordedMinute& m : replay.minutes) {
      if (m.clock.hour * 60u + m.clock.minute == minute) {
        point = m.point;
        break;
      }
    }
    EXPECT_GT(point, 0u) << "the replay counts minute " << minute;
    Moment there;
    PlayBackUntil(replay, [&] {
      if (InputPoint() < point) return false;
      there = Now();
      return true;
    });
    return there;
  }

  testing_support::RunInFolder folder{testing_support::DataFolder()};
  testing_support::TempFolder files;
};

// A game left in any way after GO is continued: its replay is played to the last rest at
// which it was in play, the player plays on from there, and the new recording (the old one's
// inputs up to that moment, then the player's) plays back to the end the continued game had.
TEST_F(GameMovesTest, AGameLeftInAnyWayIsContinuedWhereItWasLeftAndItsNewReplayPlaysToItsEnd) {
  for (const Left how :
       {Left::Exit, Left::New, Left::CtrlQ, Left::CloseButton, Left::Signal, Left::Cut}) {
    SCOPED_TRACE(NameOf(how));
    const std::string kept = files / "kept.wbreplay", continued = files / "continued.wbreplay";
    const Replay left = RecordLeft(how, kept);
    ASSERT_FALSE(left.minutes.empty());
    EXPECT_EQ(left.cut, how == Left::Cut);
    const std::string keptBytes = testing_support::Contents(kept);
    const Moment last = LastRestInPlay(left);
    ASSERT_GT(last.point, 0u) << "the kept game was in play";

    seen = {};
    LaunchSettings settings;
    settings.continueGame = true;
    settings.continuePath = kept;
    settings.recordPath = continued;
    Moment ended;
    const harness::ProgramRun run = RunWith(settings, [&] {
      // The player's own moves, after the moment the game is handed over at.
      headless::Click(last.micros + 2 * kSecond, kFromNorth.x, kFromNorth.y);
      headless::TypeKey(last.micros + 20 * kSecond, kCtrlQ);
    });
    ended = Now();
    ASSERT_TRUE(run.ended) << run.why;
    EXPECT_EQ(SeenAt(GameMove::HandedOver), last) << "handed over where it was left";
    EXPECT_EQ(testing_support::Contents(kept), keptBytes) << "the kept game's file is untouched";

    Replay replay;
    std::string error;
    ASSERT_TRUE(ReadReplayFile(continued, replay, error)) << error;
    EXPECT_EQ(replay.format, kReplayFormatFromState);
    EXPECT_TRUE(replay.takenOver);
    EXPECT_EQ(replay.takenOverPoint, last.point);
    EXPECT_FALSE(replay.cut);
    EXPECT_EQ(replay.screenDigest, ended.screen);
    EXPECT_EQ(replay.stateDigest, ended.state);
    // Its beginning is the kept game's, up to the moment it was handed over.
    size_t before = 0;
    while (before < left.inputs.size() && left.inputs[before].point <= last.point) ++before;
    ASSERT_GT(replay.inputs.size(), before) << "the player's own inputs follow";
    EXPECT_TRUE(std::equal(left.inputs.begin(), left.inputs.begin() + before, replay.inputs.begin(),
                           [](const RecordedInput& a, const RecordedInput& b) {
                             return a.point == b.point && a.machineMicros == b.machineMicros &&
                                    a.event == b.event;
                           }));
    EXPECT_GT(replay.inputs[before].point, last.point);
    SeedRandom(1);
    EXPECT_EQ(PlayBack(replay), RecordedEnd(replay)) << "the whole game replays to its end";
  }
}

// With --record FILE, the game a save is loaded over keeps FILE as it was left, and the loaded
// game is recorded beside it, FILE-2: a load never writes over the game it left.
TEST_F(GameMovesTest, AGameLoadedOverOneRecordedIntoAFileAskedForGoesBesideIt) {
  const std::string asked = files / "asked.wbreplay", beside = files / "asked-2.wbreplay";
  SaveThenLoadBack(asked, asked);
  const Replay left = ReadBack(asked);
  EXPECT_TRUE(left.cut) << "the game left is kept as it stood";
  EXPECT_TRUE(left.startState.empty()) << "FILE holds the game played from its start";
  const Replay loaded = ReadBack(beside);
  EXPECT_FALSE(loaded.startState.empty()) << "the loaded game starts from its save";
}

// A game saved into a slot and loaded back later is where it was saved, and goes on as it did:
// the machine, the game, and the input point its replay counts by.
TEST_F(GameMovesTest, AGameSavedAndLoadedBackGoesOnAsIfItHadNeverBeenLeft) {
  SeedRandom(1);
  Game playing("");
  LaunchSettings settings;
  settings.saveFolder = files / "saves";
  UseVirtualSettings(settings);
  StartAFire();
  const size_t said = SaidOnScreen().size();
  SaveToSlot(3);
  ProgramAtRest();
  const Moment saved = Now();
  EXPECT_EQ(SeenAt(GameMove::Saved), saved);
  ASSERT_EQ(SaidSince(said).size(), 1u);
  EXPECT_EQ(SaidSince(said)[0].rfind("saved in slot 3 at 0:", 0), 0u) << SaidSince(said)[0];
  const Moment straight = PlayOn();
  ASSERT_NE(straight, saved);

  LoadFromSlot(3);
  ProgramAtRest();
  EXPECT_EQ(Now(), saved) << "the game is back where it was saved";
  EXPECT_EQ(PlayOn(), straight) << "and goes on as it did";

  const std::vector<SaveSlot> slots = SaveSlots();
  ASSERT_EQ(slots.size(), static_cast<size_t>(kSaveSlots));
  for (int slot = 1; slot <= kSaveSlots; ++slot) {
    EXPECT_EQ(slots[slot - 1].used, slot == 3) << slot;
  }
  EXPECT_GE(slots[2].clock.day, 1);
  EXPECT_FALSE(slots[2].savedAt.empty());
}

// A game loaded in place of one being recorded leaves that recording as a killed game leaves
// it, and is recorded from its state on: that replay plays from the state to the same end.
TEST_F(GameMovesTest, ALoadedGameIsRecordedFromItsStateAndItsReplayPlaysToItsEnd) {
  const std::string first = files / "first.wbreplay", loaded = files / "loaded.wbreplay";
  const Moment ended = SaveThenLoadBack(first, loaded);
  const Replay left = ReadBack(first);
  EXPECT_TRUE(left.cut) << "the game left for the save is kept as a killed one is";
  const Replay replay = ReadBack(loaded);
  EXPECT_EQ(replay.format, kReplayFormatFromState);
  ASSERT_FALSE(replay.startState.empty());
  SavedGame save;
  std::string error;
  ASSERT_TRUE(ReadSaveFile(SaveSlotPath(files / "saves", 1), save, error)) << error;
  EXPECT_EQ(replay.startState, save.state);
  EXPECT_EQ(replay.stateDigest, ended.state);

  // Played by the session as --replay plays it: from the state, to the end it was recorded with.
  LaunchSettings watch;
  watch.replayPath = loaded;
  const harness::ProgramRun run = RunWith(watch);
  ASSERT_TRUE(run.ended) << run.why;
  ReplayVerdict verdict;
  ASSERT_TRUE(VirtualReplayVerdict(verdict));
  EXPECT_EQ(verdict.kind, ReplayVerdictKind::AsRecorded) << verdict.message;
  EXPECT_EQ(AllSeenAt(GameMove::StartedFromState).size(), 1u);

  // Continued in its turn, it goes on from its state and its last rest in play, and the game
  // that goes on is recorded whole: the state it started from, then every input.
  seen = {};
  LaunchSettings carryOn;
  carryOn.continueGame = true;
  carryOn.continuePath = loaded;
  carryOn.recordPath = files / "carried-on.wbreplay";
  const harness::ProgramRun continued =
      RunWith(carryOn, [&] { headless::TypeKey(ended.micros + 10 * kSecond, kCtrlQ); });
  ASSERT_TRUE(continued.ended) << continued.why;
  EXPECT_EQ(AllSeenAt(GameMove::HandedOver).size(), 1u);
  const Replay carried = ReadBack(carryOn.recordPath);
  EXPECT_EQ(carried.startState, save.state);
  EXPECT_TRUE(carried.takenOver);
  watch.replayPath = carryOn.recordPath;
  ASSERT_TRUE(RunWith(watch).ended);
  ASSERT_TRUE(VirtualReplayVerdict(verdict));
  EXPECT_EQ(verdict.kind, ReplayVerdictKind::AsRecorded) << verdict.message;
}

// --load FILE starts the program from the saved game, as loading it from the menu does; a file
// that is no save of this game is refused in one line with 2, before anything starts.
TEST_F(GameMovesTest, LoadAtTheStartPutsTheSaveInPlaceOrRefusesABadFile) {
  const Moment saved = SaveAFireInSlot(2);
  const std::string path = SaveSlotPath(files / "saves", 2);
  LaunchSettings load;
  load.loadPath = path;
  load.recordPath = files / "loaded.wbreplay";
  const harness::ProgramRun run =
      RunWith(load, [&] { headless::TypeKey(saved.micros + 5 * kSecond, kCtrlQ); });
  ASSERT_TRUE(run.ended) << run.why;
  EXPECT_EQ(SeenAt(GameMove::StartedFromState), saved);
  EXPECT_EQ(ReadBack(files / "loaded.wbreplay").startState.empty(), false);

  testing_support::Put(files / "not-a-save", "WILDBLAZE REPLAY\nhello");
  for (const std::string& bad : {files / "not-a-save", files / "missing.wbsave"}) {
    LaunchSettings refused;
    refused.loadPath = bad;
    testing::internal::CaptureStderr();
    try {
      RunWith(refused);
      ADD_FAILURE() << bad << " was loaded";
    } catch (const headless::ProgramEnded& ended) {
      EXPECT_EQ(ended.exitCode, 2) << bad;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(bad), std::string::npos) << err;
  }
}

// A slot that holds no save this game can take is refused in one line, and the game is left
// exactly as it was.
TEST_F(GameMovesTest, ASaveThatCannotBeLoadedIsSaidInOneLineAndChangesNothing) {
  SeedRandom(1);
  Game playing("");
  LaunchSettings settings;
  settings.saveFolder = files / "saves";
  UseVirtualSettings(settings);
  StartAFire();
  SaveToSlot(1);
  ProgramAtRest();
  Game::Wait(3 * kSecond);
  const std::vector<uint8_t> good = [&] {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(ReadInputFile(SaveSlotPath(files / "saves", 1), kMostSaveBytes, bytes, error));
    return bytes;
  }();
  SavedGame save;
  std::string error;
  ASSERT_TRUE(ParseSave(good, "slot 1", save, error)) << error;
  const auto changed = [&](const std::function<void(SavedGame&)>& change) {
    SavedGame other = save;
    change(other);
    return SerializeSave(other);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // empty: the slot holds nothing
    std::string said;            // how the line begins
  } cases[] = {
      {"an empty slot", {}, "not loaded: slot 4 is empty"},
      {"a save cut short", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),
       "not loaded: slot 4"},
      {"another version of the game", changed([](SavedGame& s) { s.gameVersion = "0.9"; }),
       "not loaded: slot 4: a save of 0.9, this is "},
      {"other data files", changed([](SavedGame& s) { s.files.at(0).digest ^= 1; }),
       "not loaded: slot 4 was saved with another "},
      {"a state no game can have",
       changed([](SavedGame& s) { s.state.resize(s.state.size() / 3); }), "not loaded: slot 4: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string slot = SaveSlotPath(files / "saves", 4);
    std::remove(slot.c_str());
    if (!c.bytes.empty()) {
      ASSERT_TRUE(WriteWholeFile(slot, std::string(c.bytes.begin(), c.bytes.end()), error));
    }
    const Moment before = Now();
    const size_t said = SaidOnScreen().size();
    seen = {};
    LoadFromSlot(4);
    ProgramAtRest();
    EXPECT_EQ(Now(), before) << "nothing changed";
    EXPECT_TRUE(seen.moves.empty());
    const std::vector<std::string> lines = SaidSince(said);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(c.said, 0), 0u) << lines[0];
  }
}

// A save is refused, in one line and with its cause, before GO and where it cannot be written;
// nothing is left half written.
TEST_F(GameMovesTest, ASaveBeforeGoOrIntoAFolderThatCannotBeIsRefused) {
  SeedRandom(1);
  Game playing("");
  testing_support::Put(files / "plain", "a file, not a folder");
  LaunchSettings settings;
  settings.saveFolder = files / "saves";
  UseVirtualSettings(settings);
  size_t said = SaidOnScreen().size();
  SaveToSlot(1);
  RestsFor(3 * kSecond);
  EXPECT_EQ(SaidSince(said), std::vector<std::string>{"not saved: nothing to save before GO"});
  EXPECT_FALSE(std::filesystem::exists(files / "saves"));

  StartAFire();
  settings.saveFolder = files / "plain/saves";
  UseVirtualSettings(settings);
  said = SaidOnScreen().size();
  SaveToSlot(1);
  ProgramAtRest();
  const std::vector<std::string> lines = SaidSince(said);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("not saved: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("Not a directory"), std::string::npos) << lines[0];
  EXPECT_TRUE(AllSeenAt(GameMove::Saved).empty());
}

// Seeking back and forth in a replay being watched lands each time on the game as playing
// straight to that minute leaves it, whether from a checkpoint or from where it stands; and the
// replay still ends as it was recorded.
TEST_F(GameMovesTest, SeekingBackAndForthLandsWherePlayingStraightThereDoes) {
  const std::string path = files / "long.wbreplay";
  const Replay replay = RecordALongGame(path);
  // Each minute gone to, in turn; the last two by a step on from the one before.
  const uint32_t minutes[] = {12, 3, 7, 15, 14, 15, 16};
  const size_t steps = 2;
  uint32_t recordedLast = 0;
  for (const RecordedMinute& m : replay.minutes) {
    recordedLast = std::max<uint32_t>(recordedLast, m.clock.hour * 60u + m.clock.minute);
  }
  ASSERT_GT(recordedLast, 16u);
  std::vector<Moment> straight;
  for (const uint32_t minute : minutes) straight.push_back(StraightTo(replay, minute));

  size_t next = 1;
  std::vector<std::vector<uint32_t>> marks;
  std::vector<std::string> saidPastTheEnd;
  atMove = [&](GameMove move) {
    if (move != GameMove::Sought) return;
    const ReplayTimeline timeline = Timeline();
    marks.push_back(timeline.marks);
    EXPECT_TRUE(timeline.shown && timeline.paused && !timeline.seeking);
    EXPECT_EQ(timeline.minute, minutes[next - 1]);
    EXPECT_EQ(timeline.lastMinute, recordedLast);
    if (next == 2) {
      // A minute past the recording's end is said, and the replay stays where it is.
      const size_t said = SaidOnScreen().size();
      SeekReplay(recordedLast + 1);
      saidPastTheEnd = SaidSince(said);
      EXPECT_FALSE(Timeline().seeking);
    }
    if (next < std::size(minutes) - steps) {
      SeekReplay(minutes[next++]);
    } else if (next < std::size(minutes)) {
      ++next;
      StepReplay();
    }
  };
  LaunchSettings settings;
  settings.replayPath = path;
  settings.seekAt = true;
  settings.seekMinute = minutes[0];
  const harness::ProgramRun run = RunWith(settings);
  ASSERT_TRUE(run.ended) << run.why;
  EXPECT_EQ(AllSeenAt(GameMove::Sought), straight);
  ASSERT_FALSE(marks.empty());
  EXPECT_EQ(marks[0], (std::vector<uint32_t>{0, 5, 10})) << "a checkpoint every five minutes";
  ASSERT_EQ(saidPastTheEnd.size(), 1u);
  EXPECT_EQ(saidPastTheEnd[0], "the replay ends at 0:" + std::to_string(recordedLast) +
                                   " simulated: no 0:" + std::to_string(recordedLast + 1));
  ReplayVerdict verdict;
  ASSERT_TRUE(VirtualReplayVerdict(verdict));
  EXPECT_EQ(verdict.kind, ReplayVerdictKind::AsRecorded) << verdict.message;

  // A minute past the recording's end: --at refuses it before anything starts.
  settings.seekMinute = 120;
  testing::internal::CaptureStderr();
  try {
    RunWith(settings);
    ADD_FAILURE() << "--at 2:00 went ahead";
  } catch (const headless::ProgramEnded& ended) {
    EXPECT_EQ(ended.exitCode, 2);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("--at 2:00 is past the end of"), std::string::npos) << err;
}

// Taken over at a minute of a replay, the game is the player's from there, and its recording
// (the replay's part, then the player's) plays to the end the game came to.
TEST_F(GameMovesTest, AReplayTakenOverIsRecordedWithItsPartAndPlaysToTheSameEnd) {
  const std::string path = files / "long.wbreplay", taken = files / "taken.wbreplay";
  const Replay watched = RecordALongGame(path);
  const Moment there = StraightTo(watched, 7);
  atMove = [&](GameMove move) {
    if (move == GameMove::Sought) TakeOver();
    if (move == GameMove::TakenOver) {
      headless::Click(headless::Now() + 2 * kSecond, kFromNorth.x, kFromNorth.y);
      headless::TypeKey(headless::Now() + 10 * kSecond, kCtrlQ);
    }
  };
  LaunchSettings settings;
  settings.replayPath = path;
  settings.seekAt = true;
  settings.seekMinute = 7;
  settings.recordPath = taken;
  const harness::ProgramRun run = RunWith(settings);
  ASSERT_TRUE(run.ended) << run.why;
  const Moment ended = Now();
  const Moment at = SeenAt(GameMove::TakenOver);
  EXPECT_GE(at.point, there.point) << "taken over at the next rest after the minute";
  GameClock clock;
  ASSERT_TRUE(TakenOverAt(clock));
  EXPECT_EQ(ClockText(clock), "0:07");
  EXPECT_FALSE(ContinuedAt(clock));

  const Replay replay = ReadBack(taken);
  EXPECT_TRUE(replay.takenOver);
  EXPECT_EQ(replay.takenOverPoint, at.point);
  EXPECT_EQ(replay.stateDigest, ended.state);
  EXPECT_EQ(replay.screenDigest, ended.screen);
  SeedRandom(1);
  EXPECT_EQ(PlayBack(replay), RecordedEnd(replay));
}

// A replay only watched is a game already reported: it writes none. Taken over, it is the
// player's game from there on, and its end is reported, saying where it was taken over.
TEST_F(GameMovesTest, AReplayTakenOverIsReportedAndOneOnlyWatchedIsNot) {
  const std::string path = files / "long.wbreplay", reports = files / "reports";
  RecordALongGame(path);
  for (const bool takeOver : {false, true}) {
    SCOPED_TRACE(takeOver ? "taken over" : "only watched");
    std::filesystem::remove_all(reports);
    LaunchSettings settings;
    settings.replayPath = path;
    settings.seekAt = true;
    settings.seekMinute = 7;
    settings.takenOverReportFolder = reports;
    settings.takenOverFolder = files / "replays";
    GameReports listener(settings, [](const std::string& line) { ADD_FAILURE() << line; });
    gameListener = &listener;
    atMove = [&](GameMove move) {
      if (move == GameMove::Sought) {
        if (takeOver) {
          TakeOver();
        } else {
          PauseReplay(false);
        }
      }
      if (move == GameMove::TakenOver) {
        headless::TypeKey(headless::Now() + 10 * kSecond, kCtrlQ);
      }
    };
    const harness::ProgramRun run = RunWith(settings);
    gameListener = nullptr;
    ASSERT_TRUE(run.ended) << run.why;
    const std::set<std::string> written = std::filesystem::exists(reports)
                                              ? testing_support::Names(reports)
                                              : std::set<std::string>{};
    if (!takeOver) {
      EXPECT_TRUE(written.empty()) << *written.begin();
      continue;
    }
    ASSERT_EQ(written.size(), 1u);
    const std::string html = testing_support::Contents(reports + "/" + *written.begin());
    EXPECT_NE(html.find("0:07"), std::string::npos) << "where it was taken over";
    EXPECT_NE(run.end.output.find("report: " + reports), std::string::npos) << run.end.output;
  }
}

// A game recorded live keeps checkpoints as it goes, and hands them to the cache as it ends:
// the first seek in its replay starts from one of them, and lands where playing straight there
// does; a seek of any replay leaves its checkpoints for the next run too.
TEST_F(GameMovesTest, CheckpointsKeptFromARunMakeTheNextRunsSeekStartNearItsMinute) {
  const std::string path = files / "live.wbreplay", cache = files / "checkpoints";
  uint32_t seekTo = 0;
  SeedRandom(1);
  {
    Game recording(path);
    LaunchSettings live;
    live.checkpointFolder = cache;
    UseVirtualSettings(live);
    StartAFire();
    // The program's own rests, where the live game keeps them, for a quarter of an hour more.
    const int from = game.simHour * 60 + game.simMinute;
    while (game.simHour * 60 + game.simMinute < from + 15) {
      ProgramAtRest();
      Game::Pass();
    }
    seekTo = static_cast<uint32_t>(from + 12);
    Game::Quit();
  }
  const Replay replay = ReadBack(path);
  const std::vector<CachedCheckpoint> kept = ReadCachedCheckpoints(cache, replay);
  ASSERT_GE(kept.size(), 2u) << "kept while the game was recorded";
  EXPECT_GE(kept.back().minute, seekTo - 5);
  const Moment there = StraightTo(replay, seekTo);

  // Watched with the cache: the marks of the kept checkpoints stand before the replay has
  // played so far, and the minute sought is where playing straight there comes.
  std::vector<uint32_t> marksAtFirst;
  Moment arrived;
  atMove = [&](GameMove move) {
    if (move == GameMove::TakenOver) headless::TypeKey(headless::Now() + 10 * kSecond, kCtrlQ);
    if (move != GameMove::Sought) return;
    arrived = Now();
    TakeOver();
  };
  LaunchSettings watch;
  watch.replayPath = path;
  watch.seekAt = true;
  watch.seekMinute = seekTo;
  watch.checkpointFolder = cache;
  watch.takenOverFolder = files / "replays";
  const harness::ProgramRun run = RunWith(watch, [&] { marksAtFirst = Timeline().marks; });
  ASSERT_TRUE(run.ended) << run.why;
  EXPECT_TRUE(std::any_of(marksAtFirst.begin(), marksAtFirst.end(), [&](uint32_t minute) {
    return minute + 5 >= seekTo;
  })) << "the cached checkpoints are the replay's from its start";
  EXPECT_EQ(arrived, there);
}

// --replay FILE --headless --at H:MM plays to the minute and says the game's digest there, as
// seeking to it in the window finds it.
TEST_F(GameMovesTest, AWindowlessReplayAtAMinuteSaysTheDigestThereAndEnds) {
  const std::string path = files / "long.wbreplay";
  const Replay replay = RecordALongGame(path);
  const Moment there = StraightTo(replay, 9);
  LaunchSettings settings;
  settings.replayPath = path;
  settings.windowless = true;
  settings.seekAt = true;
  settings.seekMinute = 9;
  testing::internal::CaptureStdout();
  const harness::ProgramRun run = RunWith(settings);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(run.ended) << run.why;
  EXPECT_EQ(run.end.exitCode, 0);
  EXPECT_NE(out.find("replay: at 0:09 simulated"), std::string::npos) << out;
  EXPECT_NE(out.find(DigestLine(there.shown, there.state)), std::string::npos) << out;
}

// With no file, --continue takes the newest kept game that was played after GO (the title offers
// the same one); with none, or one that cannot be continued, it says so in one line and ends
// with 2 before anything starts.
TEST_F(GameMovesTest, TheNewestGamePlayedAfterGoIsTheOneContinuedAndOffered) {
  const std::string replays = files / "replays";
  std::filesystem::create_directories(replays);
  const auto refused = [&](const LaunchSettings& settings) {
    testing::internal::CaptureStderr();
    int code = -1;
    try {
      RunWith(settings);
    } catch (const headless::ProgramEnded& ended) {
      code = ended.exitCode;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    return code == 2 ? err : "went ahead with " + std::to_string(code) + ": " + err;
  };
  LaunchSettings settings;
  settings.continueGame = true;
  settings.replayFolder = replays;
  EXPECT_EQ(refused(settings), "wildblaze: there is no kept game to continue\n");

  // A game played after GO, and a newer one that never came to GO.
  const std::string played = replays + "/2027-01-01_10-00-00.wbreplay";
  RecordLeft(Left::CtrlQ, played);
  const std::string title = replays + "/2027-01-02_10-00-00.wbreplay";
  {
    SeedRandom(1);
    Game recording(title);
    Game::Wait(2 * kSecond);
    Game::Quit();
  }
  const auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(played, now - std::chrono::hours(2));
  std::filesystem::last_write_time(title, now - std::chrono::hours(1));
  // And the same game kept earlier still: the newer of two is the one.
  const std::string older = replays + "/2026-12-31_10-00-00.wbreplay";
  std::filesystem::copy_file(played, older);
  std::filesystem::last_write_time(older, now - std::chrono::hours(3));
  ASSERT_TRUE(ReadBack(title).minutes.empty());

  UseVirtualSettings(settings);
  const ContinueOffer offer = OfferedContinue();
  EXPECT_TRUE(offer.offered);
  EXPECT_EQ(offer.path, played);
  EXPECT_EQ(offer.clock, ReadBack(played).minutes.back().clock);
  EXPECT_FALSE(offer.when.empty());

  settings.recordPath = files / "continued.wbreplay";
  const harness::ProgramRun run =
      RunWith(settings, [] { headless::TypeKey(3600 * kSecond, kCtrlQ); });
  ASSERT_TRUE(run.ended) << run.why;
  EXPECT_EQ(AllSeenAt(GameMove::HandedOver).size(), 1u);
  GameClock clock;
  EXPECT_TRUE(ContinuedAt(clock));
  EXPECT_EQ(ReadBack(settings.recordPath).inputs.front().point,
            ReadBack(played).inputs.front().point)
      << "the game played after GO was the one continued";

  settings.continuePath = title;
  EXPECT_EQ(refused(settings),
            "wildblaze: " + title + " cannot be continued: its game was never played after GO\n");
  testing_support::Put(files / "broken.wbreplay", "WILDBLAZE REPLAY\n\x04");
  settings.continuePath = files / "broken.wbreplay";
  EXPECT_NE(refused(settings).find("broken.wbreplay"), std::string::npos);
}

// A save loaded while a replay is watched ends the watching: the loaded game is the player's,
// recorded from its state among the kept games.
TEST_F(GameMovesTest, ASaveLoadedWhileWatchingAReplayIsPlayedAndRecordedFromItsState) {
  const std::string path = files / "long.wbreplay";
  RecordALongGame(path);
  const Moment saved = SaveAFireInSlot(5);
  seen = {};
  atMove = [&](GameMove move) {
    if (move == GameMove::Sought) LoadFromSlot(5);
    if (move == GameMove::Loaded) {
      EXPECT_FALSE(Timeline().shown) << "no replay is watched any more";
      headless::TypeKey(headless::Now() + 5 * kSecond, kCtrlQ);
    }
  };
  LaunchSettings settings;
  settings.replayPath = path;
  settings.seekAt = true;
  settings.seekMinute = 6;
  settings.saveFolder = files / "saves";
  settings.takenOverFolder = files / "kept";
  const harness::ProgramRun run = RunWith(settings);
  ASSERT_TRUE(run.ended) << run.why;
  EXPECT_EQ(SeenAt(GameMove::Loaded), saved);
  const std::set<std::string> kept = testing_support::Names(files / "kept");
  ASSERT_EQ(kept.size(), 1u);
  const Replay replay = ReadBack(files / "kept" + "/" + *kept.begin());
  EXPECT_FALSE(replay.startState.empty());
  EXPECT_FALSE(replay.cut);
}

// A kept game continued is never touched, not even by the room made among the kept games for
// the game that goes on from it, though it is the oldest of them.
TEST_F(GameMovesTest, TheKeptGameContinuedStaysThoughItIsTheOldestKept) {
  const std::string replays = files / "replays";
  std::filesystem::create_directories(replays);
  const std::string played = replays + "/2020-01-01_10-00-00.wbreplay";
  RecordLeft(Left::CtrlQ, played);
  const auto now = std::filesystem::file_time_type::clock::now();
  for (int i = 1; i < kKeptReplays; ++i) {
    const std::string other = replays + "/2021-01-" + std::to_string(10 + i) + ".wbreplay";
    std::filesystem::copy_file(played, other);
    std::filesystem::last_write_time(other, now - std::chrono::minutes(100 - i));
  }
  std::filesystem::last_write_time(played, now - std::chrono::hours(5));
  LaunchSettings settings;
  settings.continueGame = true;
  settings.continuePath = played;
  settings.replayFolder = replays;
  const harness::ProgramRun run =
      RunWith(settings, [] { headless::TypeKey(3600 * kSecond, kCtrlQ); });
  ASSERT_TRUE(run.ended) << run.why;
  EXPECT_TRUE(std::filesystem::exists(played));
  EXPECT_EQ(testing_support::Names(replays).size(), static_cast<size_t>(kKeptReplays) + 1);
}

// A replay that goes another way while it is sought is said at the minute it differs, as when
// it is watched.
TEST_F(GameMovesTest, AReplayThatGoesAnotherWayWhileSoughtIsSaidAtItsMinute) {
  const std::string path = files / "long.wbreplay", changed = files / "changed.wbreplay";
  Replay replay = RecordALongGame(path);
  ASSERT_GT(replay.minutes.size(), 12u);
  replay.minutes[9].stateDigest ^= 1;  // 0:10
  const std::vector<uint8_t> bytes = SerializeReplay(replay);
  std::string error;
  ASSERT_TRUE(WriteWholeFile(changed, std::string(bytes.begin(), bytes.end()), error)) << error;
  LaunchSettings settings;
  settings.replayPath = changed;
  settings.seekAt = true;
  settings.seekMinute = 12;
  RunWith(settings);
  ReplayVerdict verdict;
  ASSERT_TRUE(VirtualReplayVerdict(verdict));
  EXPECT_EQ(verdict, (ReplayVerdict{ReplayVerdictKind::WentAnotherWay,
                                    "the replay went another way at 0:10 simulated: the game is "
                                    "not as it was recorded",
                                    2}));
}

}  // namespace
