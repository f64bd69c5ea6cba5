// Whole games on the headless host taken over from their replay, or gone on from a state, and
// recorded: each new replay plays back from its start to the end its game came to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "machine/machine_state.h"
#include "machine/machine_time.h"
#include "replay_minutes.h"
#include "session/replay.h"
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
constexpr uint64_t kKeepAlive = 20ull * 3600 * kSecond;

// Passes of the program to where it ends, or to past the replay's end; where it came to.
End PassesToTheEnd(const Replay& replay) {
  try {
    while (InputPoint() <= replay.endPoint) Game::Pass();
  } catch (const headless::ProgramEnded& ended) {
    return {ended.exitCode, InputPoint(), headless::Now(), ScreenDigest(), StateDigest()};
  } catch (const headless::ScriptExhausted&) {
  }
  return {-1, InputPoint(), headless::Now(), ScreenDigest(), StateDigest()};
}

ReplayVerdictKind VerdictKind() {
  ReplayVerdict verdict;
  EXPECT_TRUE(headless::ReplayVerdictSeen(verdict));
  return verdict.kind;
}

class TakeOverScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(here.Ok());
    // The game's own parts of a state, as the program adds them.
    AddGameStateParts();
    gameListener = nullptr;
    ListenForReplayMinutes();
    // A first game, recorded: one fire, the wind turned, then a while of burning.
    SeedRandom(1);
    Game recording(folder / "first.wbreplay");
    Game::OneFireAt(kFireSpot);
    Game::Click(kManualWind);
    Game::Click(kFromWest);
    Game::Wait(40 * kSecond);
    Game::Quit();
    std::string error;
    ASSERT_TRUE(ReadReplayFile(folder / "first.wbreplay", first, error)) << error;
    ASSERT_GT(first.minutes.size(), 12u);
  }
  void TearDown() override {
    SetGameClock(nullptr);
    gameListener = nullptr;
  }

  testing_support::RunInFolder here{testing_support::DataFolder()};
  testing_support::TempFolder folder;
  Replay first;
};

TEST_F(TakeOverScenario, AGameTakenOverFromItsReplayIsRecordedWholeAndPlaysBackToItsEnd) {
  // The first game played back to a moment in play after its tenth minute.
  SeedRandom(1);
  harness::PowerOn();
  SetStateDigest(&GameStateDigest);
  headless::PlayReplay(first);
  StartUp();
  const uint64_t tenth = first.minutes[9].point;
  while (!(InputPoint() > tenth && GameInPlay())) {
    ASSERT_LT(InputPoint(), first.endPoint) << "never in play after the tenth minute";
    Game::Pass();
  }
  const uint64_t at = InputPoint();
  ASSERT_TRUE(Replaying());
  StopReplay();
  std::string error;
  ASSERT_TRUE(StartRecordingFrom(first, at, folder / "second.wbreplay", error)) << error;
  // From here the player plays: the wind from the north, and a while longer.
  headless::MoveMouse(headless::Now() + kKeepAlive, 320, 175);
  Game::Click(kFromNorth);
  Game::Wait(20 * kSecond);
  Game::Quit();

  Replay second;
  ASSERT_TRUE(ReadReplayFile(folder / "second.wbreplay", second, error)) << error;
  EXPECT_EQ(second.format, 5);
  EXPECT_TRUE(second.takenOver);
  EXPECT_EQ(second.takenOverPoint, at);
  EXPECT_EQ(second.takenOverClock, first.minutes[9].clock);
  EXPECT_TRUE(second.startState.empty());
  // The first game's part, as it was, then only the player's own.
  size_t part = 0;
  while (part < first.inputs.size() && first.inputs[part].point <= at) ++part;
  ASSERT_GT(second.inputs.size(), part);
  for (size_t i = 0; i < part; ++i) {
    EXPECT_EQ(second.inputs[i].point, first.inputs[i].point) << i;
    EXPECT_EQ(second.inputs[i].machineMicros, first.inputs[i].machineMicros) << i;
    EXPECT_EQ(second.inputs[i].event, first.inputs[i].event) << i;
  }
  for (size_t i = part; i < second.inputs.size(); ++i) EXPECT_GT(second.inputs[i].point, at) << i;
  ASSERT_GE(second.minutes.size(), 10u);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(second.minutes[i], first.minutes[i]) << i;
  EXPECT_NE(second.stateDigest, first.stateDigest) << "the player played another game";

  // Played from its start, the whole of it goes as it went: its first game's part and the rest.
  SeedRandom(1);
  const End played = PlayBack(second);
  EXPECT_EQ(played, RecordedEnd(second));
  EXPECT_EQ(VerdictKind(), ReplayVerdictKind::AsRecorded);
}

TEST_F(TakeOverScenario, AGameThatWentOnFromAStateIsRecordedFromItAndPlaysBackToItsEnd) {
  // The first game played to a moment in play, and its state taken there.
  SeedRandom(1);
  harness::PowerOn();
  SetStateDigest(&GameStateDigest);
  headless::PlayReplay(first);
  StartUp();
  while (!(InputPoint() > first.minutes[5].point && GameInPlay())) {
    ASSERT_LT(InputPoint(), first.endPoint) << "never in play after the sixth minute";
    Game::Pass();
  }
  const uint64_t at = InputPoint();
  const std::vector<uint8_t> state = SaveMachineState();
  StopReplay();
  std::string error;
  ASSERT_TRUE(StartRecordingFromState(state, folder / "loaded.wbreplay", error)) << error;
  headless::MoveMouse(headless::Now() + kKeepAlive, 320, 175);
  Game::Click(kFromSouthEast);
  Game::Wait(20 * kSecond);
  Game::Quit();

  Replay loaded;
  ASSERT_TRUE(ReadReplayFile(folder / "loaded.wbreplay", loaded, error)) << error;
  EXPECT_EQ(loaded.format, 5);
  EXPECT_FALSE(loaded.takenOver);
  EXPECT_EQ(loaded.startState, state);
  ASSERT_FALSE(loaded.inputs.empty());
  EXPECT_GT(loaded.inputs.front().point, at) << "none of the first game's inputs";

  // Played back as the program plays it: the game screen opened, the state put in place at the
  // first rest, and the replay on from its point. Another seed here: the state brings its own.
  SeedRandom(77);
  harness::PowerOn();
  SetStateDigest(&GameStateDigest);
  headless::PlayReplay(loaded);
  OpenGameScreen();
  std::string why;
  ASSERT_TRUE(RestoreMachineState(loaded.startState, why)) << why;
  ASSERT_EQ(InputPoint(), at) << "the state brings the point it was taken at";
  ReplayResumeAfter(InputPoint());
  EXPECT_EQ(PassesToTheEnd(loaded), RecordedEnd(loaded));
  EXPECT_EQ(VerdictKind(), ReplayVerdictKind::AsRecorded);
}

}  // namespace
