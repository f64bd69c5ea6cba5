// A whole game recorded on the headless host and played back from its file: the same end, and
// another end when one input of it is changed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/replay.h"
#include "shell/game_state.h"
#include "shell/random.h"
#include "tests/run_in_folder.h"
#include "tools/scripted_game.h"

namespace scripted {
void PrintTo(const End& end, std::ostream* out) {
  *out << "exit " << end.exitCode << " at point " << end.point << ", " << end.micros
       << " us, screen " << std::hex << end.screen << " state " << end.state << std::dec;
}
}  // namespace scripted

namespace {

using namespace scripted;

constexpr Point kFireSpot = {300, 180};

// Fire, a crew cutting a line, a tanker drop and wind changes, then NEW and a second game.
void PlayAWholeGame() {
  Game::Click(kManualWind);
  Game::Click(kFromWest);
  for (int i = 0; i < 4; ++i) Game::Click(kSpeedUp);
  Game::OneFireAt(kFireSpot);
  Game::Wait(15 * kSecond);
  const Point crew = {game.unitX[1], game.unitY[1]};
  const Point offRoad = Game::CrewGroundNear(crew.x + 8, crew.y + 8);
  Game::CutFireLine(1, offRoad, Game::CrewGroundNear(offRoad.x - 50, offRoad.y + 30));
  Game::TankerDrop({kFireSpot.x - 15, kFireSpot.y}, {kFireSpot.x + 15, kFireSpot.y + 5});
  Game::Click(kFromSouthEast);
  Game::Wait(40 * kSecond);
  Game::Click(kStop);
  Game::Click(kNew);
  Game::Click(kYes);
  ASSERT_FALSE(game.simulationStarted) << "NEW starts afresh";
  Game::RandomFires(2);
  Game::Wait(20 * kSecond);
}

class ReplayScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.Ok());
    char name[] = "/tmp/wildblaze-scenario-XXXXXX.wbreplay";
    const int fd = mkstemps(name, 9);
    ASSERT_GE(fd, 0);
    close(fd);
    path = name;
    // Each game of this process must start the generator alike: no power-on of the machine
    // resets it, so it would carry on from the test before.
    SeedRandom(1);
    Game recording(path);
    PlayAWholeGame();
    ended = Game::Quit();
    std::string error;
    ASSERT_TRUE(ReadReplayFile(path, replay, error)) << error;
  }
  void TearDown() override { std::remove(path.c_str()); }

  static End Played(const Replay& replay) {
    SeedRandom(1);
    return PlayBack(replay);
  }

  testing_support::RunInFolder folder{testing_support::DataFolder()};
  std::string path;
  headless::ProgramEnded ended{};
  Replay replay;
};

TEST_F(ReplayScenario, AWholeGamePlayedBackFromItsFileEndsAsItsRecordingDid) {
  EXPECT_EQ(ended.exitCode, 0);
  EXPECT_EQ(ended.output, "");
  const End recorded = RecordedEnd(replay);
  EXPECT_EQ(recorded.exitCode, 0);
  EXPECT_GT(recorded.micros, 80 * kSecond) << "the whole game is in it";
  EXPECT_EQ(recorded.state, GameStateDigest()) << "the end record holds the game as it ended";

  EXPECT_EQ(Played(replay), recorded);
}

TEST_F(ReplayScenario, OneInputChangedEndsTheGameAnotherWay) {
  // The press that placed the fire lands a little further east.
  Replay changed = replay;
  bool found = false;
  for (RecordedInput& input : changed.inputs) {
    if (input.event == InputEvent{InputKind::Move, kFireSpot.x, kFireSpot.y}) {
      input.event.a = kFireSpot.x + 40;
      found = true;
      break;
    }
  }
  ASSERT_TRUE(found) << "the fire's place is among the inputs";
  const End recorded = RecordedEnd(replay), played = Played(changed);
  EXPECT_NE(played.screen, recorded.screen);
  EXPECT_NE(played.state, recorded.state);
}

}  // namespace
