// The session's moves on the headless host, driving the whole program as RunProgram runs it:
// a kept game continued to the moment it was left, saves loaded back, a replay sought and taken
// over; each compared with the same game played straight through by the test's own loop.
#include "session/game_moves.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "machine/input_file.h"
#include "machine/machine_state.h"
#include "machine/machine_time.h"
#include "replay_minutes.h"
#include "session/host_session.h"
#include "session/output_file.h"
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
struct Moment {
  uint64_t point = 0, micros = 0, screen = 0, state = 0;
  bool operator==(const Moment&) const = default;
};

void PrintTo(const Moment& m, std::ostream* out) {
  *out << "point " << m.point << " at " << m.micros << " us, screen " << std::hex << m.screen
       << " state " << m.state << std::dec;
}

Moment Now() {
  return {InputPoint(), MachineMicros(), ScreenDigest(), StateDigest()};
}

// What the session's watcher saw at each move, as the move left the game.
struct Seen {
  std::vector<GameMove> moves;
  std::vector<Moment> at;
};
Seen seen;

void Watch(GameMove move) {
  seen.moves.push_back(move);
  seen.at.push_back(Now());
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
    WatchGameMoves(&Watch);
  }
  void TearDown() override {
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

}  // namespace
