// A game in the real window killed outright after GO, then continued with --continue: the kept
// replay plays to where the kill left it, the player plays on, and the new replay (the whole
// game) plays windowless to the end the continued game came to.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "session/replay.h"
#include "tests/e2e/real_window.h"
#include "tests/temp_folder.h"

namespace {

// The replay as its file holds it now; false while it cannot be read.
bool ReadNow(const std::string& path, Replay& replay) {
  std::string error;
  return ReadReplayFile(path, replay, error);
}

TEST(ContinueWindow, AGameKilledAfterGoIsContinuedAndItsWholeReplayPlaysToTheContinuedEnd) {
  e2e::VirtualDisplay display;
  REQUIRE_DISPLAY(display);
  testing_support::TempFolder data;
  const std::string kept = data / "kept.wbreplay", continued = data / "continued.wbreplay";
  {
    e2e::GameProcess game(display, {{"XDG_DATA_HOME", data.Path()}}, WILDBLAZE_DATA_DIR,
                          {"--record", kept});
    const std::string window = game.WaitForWindow();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(e2e::WaitForMainScreen(game)) << "the main screen never showed";
    ASSERT_EQ(e2e::StartOneRandomFireIntoItsSecondMinute(game), "") << "the step that failed";
    ASSERT_TRUE(e2e::PollUntil([&] {
      Replay sofar;
      return ReadNow(kept, sofar) && sofar.minutes.size() >= 2;
    })) << "the recording never held two minutes";
    const std::string pid = e2e::RunOnDisplay(display, "xdotool getwindowpid " + window);
    ASSERT_GT(std::stoi(pid), 0);
    kill(std::stoi(pid), SIGKILL);
    EXPECT_EQ(game.WaitForExit(), 128 + SIGKILL);
  }
  Replay left;
  ASSERT_TRUE(ReadNow(kept, left));
  ASSERT_TRUE(left.cut) << "a kill leaves a cut replay";
  const std::string keptBytes = testing_support::Contents(kept);

  {
    e2e::GameProcess game(display, {{"XDG_DATA_HOME", data.Path()}}, WILDBLAZE_DATA_DIR,
                          {"--continue", kept, "--record", continued});
    ASSERT_FALSE(game.WaitForWindow().empty());
    // Handed over: the new recording has begun with the kept game's part.
    Replay sofar;
    ASSERT_TRUE(e2e::PollUntil([&] { return ReadNow(continued, sofar) && sofar.takenOver; }))
        << "the game was never handed over: " << game.Output();
    EXPECT_FALSE(sofar.minutes.empty());
    game.Click(Control::CompassN);
    EXPECT_EQ(game.RepeatUntilExit([&] { game.Key("ctrl+q"); }), 0) << game.Output();
  }
  EXPECT_EQ(testing_support::Contents(kept), keptBytes) << "the kept game's file is untouched";
  Replay whole;
  ASSERT_TRUE(ReadNow(continued, whole));
  EXPECT_FALSE(whole.cut);
  EXPECT_TRUE(whole.takenOver);
  EXPECT_GE(whole.minutes.size(), left.minutes.size()) << "it holds the whole game";
  const std::string said = e2e::ReplayWindowless(continued);
  EXPECT_NE(said.find("exit 0"), std::string::npos) << said;
  EXPECT_NE(said.find("digest: "), std::string::npos) << said;
}

// The title offers the newest kept game; taken from the menu, the program starts again on it
// (the same process, this program with --continue), plays it to where it was left and hands it
// over, recorded anew among the kept games, the kept file untouched.
TEST(ContinueWindow, TheTitlesOfferTakenFromTheMenuStartsTheProgramAgainContinuingIt) {
  e2e::VirtualDisplay display;
  REQUIRE_DISPLAY(display);
  testing_support::TempFolder data;
  const std::string replays = data / "wildblaze/replays";
  std::filesystem::create_directories(replays);
  const std::string kept = replays + "/2027-01-01_10-00-00.wbreplay";
  std::filesystem::copy_file(WILDBLAZE_SOURCE_DIR "/tests/replays/crews_and_tanker.wbreplay", kept);
  const std::string keptBytes = testing_support::Contents(kept);
  e2e::GameProcess game(display, {{"XDG_DATA_HOME", data.Path()}});
  const std::string window = game.WaitForWindow();
  ASSERT_FALSE(window.empty());
  const std::string pid = e2e::RunOnDisplay(display, "xdotool getwindowpid " + window);
  ASSERT_GT(std::stoi(pid), 0);
  // The menu's first line is the offer: F1 opens it, Enter takes it.
  game.Key("F1");
  usleep(300000);
  game.Key("Return");
  std::string continued;
  ASSERT_TRUE(e2e::PollUntil([&] {
    for (const std::string& name : testing_support::Names(replays)) {
      Replay replay;
      if (replays + "/" + name != kept && ReadNow(replays + "/" + name, replay) &&
          replay.takenOver) {
        continued = replays + "/" + name;
        return true;
      }
    }
    return false;
  })) << "no game was continued: "
      << game.Output();
  kill(std::stoi(pid), SIGTERM);
  EXPECT_EQ(game.WaitForExit(), 128 + SIGTERM) << "the same process, ended by the signal";
  EXPECT_EQ(testing_support::Contents(kept), keptBytes) << "the kept game's file is untouched";
  Replay whole;
  ASSERT_TRUE(ReadNow(continued, whole));
  Replay golden;
  ASSERT_TRUE(ReadNow(kept, golden));
  EXPECT_EQ(whole.inputs.front().point, golden.inputs.front().point);
  const std::string said = e2e::ReplayWindowless(continued);
  EXPECT_NE(said.find("exit " + std::to_string(128 + SIGTERM)), std::string::npos) << said;
}

}  // namespace
