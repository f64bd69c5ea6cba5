// When a game counts as in play, the moment a continued game is handed back at: after GO, with
// no question on the pause panel and no button down, in the first game and the ones after NEW.
#include <gtest/gtest.h>

#include "shell/game_events.h"
#include "shell/game_state.h"
#include "shell/program.h"
#include "shell/random.h"
#include "tests/run_in_folder.h"
#include "tools/scripted_game.h"

namespace {

using namespace scripted;

constexpr Point kFireSpot = {300, 180};
constexpr Point kOtherSpot = {420, 120};

class GameInPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(here.Ok());
    gameListener = nullptr;
    SeedRandom(3);
  }
  testing_support::RunInFolder here{testing_support::DataFolder()};
};

TEST_F(GameInPlayTest, OnlyAfterGoAndWhileNoQuestionShowsInEveryGameOfTheRun) {
  Game game("");
  EXPECT_FALSE(GameInPlay()) << "before GO";
  Game::OneFireAt(kFireSpot);
  Game::Wait(2 * kSecond);
  EXPECT_TRUE(GameInPlay()) << "burning after GO";
  Game::Click(kStop);
  EXPECT_TRUE(GameInPlay()) << "paused, nothing asked";
  Game::Click(kNew);
  EXPECT_FALSE(GameInPlay()) << "NEW? asked";
  Game::Click(kYes);
  EXPECT_FALSE(GameInPlay()) << "the next game, before its GO";
  Game::OneFireAt(kOtherSpot);
  Game::Wait(2 * kSecond);
  EXPECT_TRUE(GameInPlay()) << "the next game burning after its GO";
  Game::Click(kStop);
  Game::Click(At(Control::Exit));
  EXPECT_FALSE(GameInPlay()) << "EXIT? asked";
}

}  // namespace
