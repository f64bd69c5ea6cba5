// Playing in the real window: fires started with real clicks burn and the status bar counts;
// without the map file the game ends with its message.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "shell/controls.h"
#include "tests/e2e/real_window.h"
#include "tests/picture_text.h"

namespace {

class RealWindowPlay : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_DISPLAY(display); }
  e2e::VirtualDisplay display;
};

using e2e::ClickAndWait;
using e2e::Picture;
using e2e::WaitForPicture;

// The number that follows label in the status bar, or -1.
long StatusNumber(const std::string& bar, const std::string& label) {
  return harness::NumberAfter(bar, label);
}

TEST_F(RealWindowPlay, FiresStartedWithClicksBurnAndTheStatusBarCounts) {
  e2e::GameProcess game(display);
  const std::string window = game.WaitForWindow();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(e2e::WaitForMainScreen(game)) << "the main screen never showed";

  ASSERT_TRUE(ClickAndWait(game, Control::Start, [](const Picture& s) {
    return ReadText(s, 4, 312, 8, 8) == "# FIRES=";
  })) << "START: the fire start panel";
  for (const char* fires : {"# FIRES=1", "# FIRES=2", "# FIRES=3"}) {
    ASSERT_TRUE(ClickAndWait(game, Control::FireCount, [&](const Picture& s) {
      return ReadText(s, 4, 312, 9, 8) == fires;
    })) << fires;
  }
  // RANDOM: three fires about 1.1 s apart, then GO.
  ASSERT_TRUE(ClickAndWait(game, Control::RandomStart, [](const Picture& s) {
    return ReadText(s, 4, 276, 6, 4) == "    GO";
  })) << "GO was never offered";
  ASSERT_TRUE(ClickAndWait(game, Control::Go, [](const Picture& s) { return s(16, 194) == 4; }))
      << "GO: the button reads STOP on red";

  std::string bar, clock;
  long acres = -1;
  WaitForPicture(game, [&](const Picture& screen) {
    bar = ReadText(screen, 2, 2, 62, 4);
    clock = ReadText(screen, 502, 2, 17, 4);
    acres = StatusNumber(bar, "ACRES ON FIRE:");
    return clock.rfind("DAY: 1 TIME ", 0) == 0 && clock != "DAY: 1 TIME 00:01" && acres > 0;
  });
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
    const std::optional<int> code = game.RepeatUntilExit([&] { game.Key("space"); });
    ASSERT_TRUE(code.has_value()) << "still running without its map";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(game.Output(), "Program terminated - Map file missing\n");
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
