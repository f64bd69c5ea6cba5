// Playing in the real window: fires started with real clicks burn and the status bar counts;
// without the map file the game ends with its message.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/real_window.h"
#include "tests/picture_text.h"

namespace {

using Clock = std::chrono::steady_clock;

class RealWindowPlay : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_DISPLAY(display); }
  e2e::VirtualDisplay display;
};

struct Picture {
  std::vector<uint8_t> pixels;
  uint8_t operator()(int x, int y) const {
    if (x < 0 || x >= 640 || y < 0 || y >= 350 || pixels.size() != 640u * 350u) return 255;
    return pixels[static_cast<size_t>(y) * 640 + x];
  }
};

// The main screen shows its START button, red with black text, over the blue control area.
bool MainScreenShown(const Picture& screen) {
  return screen(16, 194) == 12 && screen(16, 20) == 4 && screen(2, 210) == 1;
}

void Pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Gets past the title picture (a key ends it) to the main screen.
bool ReachMainScreen(e2e::GameProcess& game, int timeoutSeconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  while (Clock::now() < deadline && game.Running()) {
    if (MainScreenShown({game.Screenshot()})) return true;
    game.Key("space");
    Pause(500);
  }
  return false;
}

// The number that follows label in the status bar, or -1.
long StatusNumber(const std::string& bar, const std::string& label) {
  const size_t at = bar.find(label);
  if (at == std::string::npos) return -1;
  const char* digits = bar.c_str() + at + label.size();
  char* end = nullptr;
  const long value = std::strtol(digits, &end, 10);
  return end == digits ? -1 : value;
}

TEST_F(RealWindowPlay, FiresStartedWithClicksBurnAndTheStatusBarCounts) {
  e2e::GameProcess game(display);
  const std::string window = game.WaitForWindow();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(ReachMainScreen(game, 30)) << "the main screen never showed";

  game.Click(40, 199);  // START
  Pause(300);
  for (int i = 0; i < 3; ++i) {
    game.Click(40, 315);  // # FIRES=
    Pause(300);
  }
  game.MovePointer(80, 100);  // the pointer off the texts read back
  Pause(200);
  Picture screen{game.Screenshot()};
  ASSERT_EQ(ReadText(screen, 4, 312, 9, 8), "# FIRES=3");
  game.Click(40, 291);  // RANDOM: three fires about 1.1 s apart, then GO
  game.MovePointer(80, 100);
  const auto placed = Clock::now() + std::chrono::seconds(15);
  while (Clock::now() < placed && ReadText(screen, 4, 276, 6, 4) != "    GO") {
    Pause(250);
    screen = {game.Screenshot()};
  }
  ASSERT_EQ(ReadText(screen, 4, 276, 6, 4), "    GO");
  game.Click(40, 279);  // GO

  std::string bar, clock;
  long acres = -1;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < deadline) {
    Pause(500);
    screen = {game.Screenshot()};
    bar = ReadText(screen, 2, 2, 62, 4);
    clock = ReadText(screen, 502, 2, 17, 4);
    acres = StatusNumber(bar, "ACRES ON FIRE:");
    if (clock.rfind("DAY: 1 TIME ", 0) == 0 && clock != "DAY: 1 TIME 00:01" && acres > 0) break;
  }
  EXPECT_EQ(clock.substr(0, 12), "DAY: 1 TIME ") << clock;
  EXPECT_NE(clock, "DAY: 1 TIME 00:01") << "the time moves on";
  EXPECT_GT(acres, 0) << bar;
  EXPECT_GE(StatusNumber(bar, "ACRES BURNED:"), acres) << bar;

  const std::string shot = (std::filesystem::current_path() / "play_running.png").string();
  e2e::RunOnDisplay(display, "import -window " + window + " " + shot);
  std::cout << "screenshot of the running game: " << shot << "\n";
  EXPECT_EQ(game.RepeatUntilExit([&] { game.Key("ctrl+q"); }), 0);
}

TEST_F(RealWindowPlay, WithoutTheMapFileTheGameEndsWithItsMessage) {
  // Everything the game reads but the map.
  char folder[] = "/tmp/wildblaze-nomap-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  for (const auto& entry : std::filesystem::directory_iterator(WILDBLAZE_DATA_DIR)) {
    if (entry.path().filename() == "fmap.dat") continue;
    std::filesystem::create_symlink(entry.path(),
                                    std::filesystem::path(folder) / entry.path().filename());
  }
  {
    e2e::GameProcess game(display, {}, folder);
    // A key ends the title picture; the game then finds the map missing.
    const std::optional<int> code = game.RepeatUntilExit([&] { game.Key("space"); }, 30);
    ASSERT_TRUE(code.has_value()) << "still running without its map";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(game.Output(), "Program terminated - Map file missing\n");
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
