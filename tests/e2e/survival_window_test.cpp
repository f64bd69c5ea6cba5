// A game in the real window ended from outside after GO: a logout's SIGTERM, the close button
// and an outright SIGKILL. Each leaves a replay that plays; the first two a report too.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "session/replay.h"
#include "tests/e2e/real_window.h"
#include "tests/picture_text.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using e2e::Picture;

// Counts the HTML files directly in folder. The error_code overload turns a folder that was never
// made into an empty listing, so a missing reports folder counts as 0 instead of throwing.
int ReportsIn(const fs::path& folder) {
  int reports = 0;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    reports += entry.path().extension() == ".html";
  }
  return reports;
}

enum class Ending { Terminate, CloseButton, Kill };

class SurvivalWindow : public ::testing::TestWithParam<Ending> {
 protected:
  void SetUp() override { REQUIRE_DISPLAY(display); }
  e2e::VirtualDisplay display;
  testing_support::TempFolder data;
};

TEST_P(SurvivalWindow, AGameEndedFromOutsideAfterGoLeavesAReplayThatPlays) {
  const std::string replay = data / "game.wbreplay";
  // Declared outside the block so that it outlives the game: the process object is gone before the
  // replay is read, and the exit code is still there to compare.
  std::optional<int> exitCode;
  {
    // XDG_DATA_HOME points into the test's own temporary folder, which is why the reports are
    // counted under data / "wildblaze/reports" and none from another game can slip into the count.
    e2e::GameProcess game(display, {{"XDG_DATA_HOME", data.Path()}}, WILDBLAZE_DATA_DIR,
                          {"--record", replay});
    const std::string window = game.WaitForWindow();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(e2e::WaitForMainScreen(game)) << "the main screen never showed";
    ASSERT_EQ(e2e::StartOneRandomFireIntoItsSecondMinute(game), "") << "the step that failed";
    // The recording has handed its file the minutes so far: what a kill now would leave.
    for (int look = 0; look < 20 * e2e::kPatientSeconds; ++look) {
      Replay sofar;
      std::string error;
      if (ReadReplayFile(replay, sofar, error) && sofar.minutes.size() >= 2) break;
      usleep(50000);
    }
    if (GetParam() == Ending::CloseButton) {
      game.PressCloseButton();
    } else {
      const std::string pid = e2e::RunOnDisplay(display, "xdotool getwindowpid " + window);
      // kill treats 0 and negative numbers as process groups, so the number must be positive
      // before it is used.
      ASSERT_GT(std::stoi(pid), 0);
      kill(std::stoi(pid), GetParam() == Ending::Kill ? SIGKILL : SIGTERM);
    }
    exitCode = game.WaitForExit();
    // SIGKILL cannot be caught, so a killed game has no chance to name a report and none is asked
    // for.
    if (GetParam() != Ending::Kill) {
      EXPECT_NE(game.Output().find("report: "), std::string::npos) << game.Output();
    }
  }
  const std::string said = e2e::ReplayWindowless(replay);
  switch (GetParam()) {
    case Ending::Terminate:
      // An ending by signal is expected as 128 plus its number: 128 + 15 = 143 for SIGTERM and 128
      // + 9 = 137 for SIGKILL. An exitCode left empty by a game that never ended equals neither.
      EXPECT_EQ(exitCode, 128 + SIGTERM) << "ended by the signal itself";
      EXPECT_EQ(ReportsIn(data / "wildblaze/reports"), 1);
      EXPECT_NE(said.find("exit " + std::to_string(128 + SIGTERM)), std::string::npos) << said;
      break;
    case Ending::CloseButton:
      EXPECT_EQ(exitCode, 0);
      EXPECT_EQ(ReportsIn(data / "wildblaze/reports"), 1);
      EXPECT_NE(said.find("exit 0"), std::string::npos) << said;
      break;
    // Here the recording stops without an ending of its own, so the replay must say that it was
    // cut and end with kExitReplayCut.
    case Ending::Kill:
      EXPECT_EQ(exitCode, 128 + SIGKILL);
      EXPECT_NE(said.find("where its recording was cut"), std::string::npos) << said;
      EXPECT_NE(said.find("exit " + std::to_string(kExitReplayCut)), std::string::npos) << said;
      break;
  }
  EXPECT_NE(said.find("digest: "), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Endings, SurvivalWindow,
                         ::testing::Values(Ending::Terminate, Ending::CloseButton, Ending::Kill));

}  // namespace
