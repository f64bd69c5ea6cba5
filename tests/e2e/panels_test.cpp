// The options and pause panels in the real window: a choice made before GO, and STOP with EXIT
// or NEW confirmed by YES.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/real_window.h"
#include "tests/picture_text.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Picture {
  std::vector<uint8_t> pixels;
  uint8_t operator()(int x, int y) const {
    if (x < 0 || x >= 640 || y < 0 || y >= 350 || pixels.size() != 640u * 350u) return 255;
    return pixels[static_cast<size_t>(y) * 640 + x];
  }
};

void Pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

class RealWindowPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY(display);
    game.emplace(display);
    ASSERT_FALSE(game->WaitForWindow().empty());
    // A key ends the title picture; keys that come too early are flushed, so repeat it.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline && game->Running() && !SetUpScreen({game->Screenshot()})) {
      game->Key("space");
      Pause(500);
    }
    ASSERT_TRUE(SetUpScreen({game->Screenshot()})) << "the set-up screen never showed";
  }

  // The set-up screen: START in light red, and the welcome in the control area.
  static bool SetUpScreen(const Picture& screen) {
    return screen(16, 194) == 12 && ReadText(screen, 4, 214, 10, 4) == "WELCOME TO";
  }

  // Screenshots until shown holds for one of them; false after the timeout.
  bool WaitUntil(const std::function<bool(const Picture&)>& shown, int seconds = 15) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline && game->Running()) {
      screen = {game->Screenshot()};
      if (shown(screen)) return true;
      Pause(200);
    }
    return false;
  }

  // START, one fire, RANDOM, then GO once it is offered.
  void StartOneFire() {
    game->Click(40, 199);
    ASSERT_TRUE(
        WaitUntil([](const Picture& s) { return ReadText(s, 4, 312, 8, 8) == "# FIRES="; }));
    game->Click(40, 315);
    Pause(300);
    game->Click(40, 291);
    ASSERT_TRUE(WaitUntil([](const Picture& s) { return ReadText(s, 4, 276, 6, 4) == "    GO"; }))
        << "GO was never offered";
    game->Click(40, 279);
    ASSERT_TRUE(WaitUntil([](const Picture& s) { return s(16, 194) == 4; })) << "no red STOP";
  }

  // A second of fire, then STOP and the pause panel.
  void Stop() {
    Pause(1000);
    game->Click(40, 199);
    ASSERT_TRUE(WaitUntil([](const Picture& s) { return ReadText(s, 4, 238, 7, 8) == "   EXIT"; }))
        << "no pause panel";
  }

  e2e::VirtualDisplay display;
  std::optional<e2e::GameProcess> game;
  Picture screen;
};

TEST_F(RealWindowPanels, OptionHumidityLowBeforeGoIsListed) {
  game->Click(40, 178);  // OPTION
  ASSERT_TRUE(
      WaitUntil([](const Picture& s) { return ReadText(s, 2, 274, 10, 14) == "HU> NORMAL"; }));
  game->Click(40, 217);  // HUMIDITY
  ASSERT_TRUE(WaitUntil([](const Picture& s) { return ReadText(s, 4, 312, 7, 8) == "   LOW "; }));
  game->Click(70, 315);  // LOW
  game->MovePointer(80, 100);
  EXPECT_TRUE(WaitUntil([](const Picture& s) {
    return ReadText(s, 2, 274, 10, 14) == "HU> LOW   ";
  })) << ReadText(screen, 2, 274, 10, 14);
  EXPECT_EQ(game->RepeatUntilExit([&] { game->Key("ctrl+q"); }), 0);
}

TEST_F(RealWindowPanels, AfterGoStopExitYesEndsTheProgramWithCodeZero) {
  ASSERT_NO_FATAL_FAILURE(StartOneFire());
  ASSERT_NO_FATAL_FAILURE(Stop());
  game->Click(40, 241);  // EXIT
  ASSERT_TRUE(WaitUntil([](const Picture& s) { return ReadText(s, 2, 302, 8, 8) == "   SURE?"; }));
  game->Click(20, 317);  // YES
  const std::optional<int> code = game->WaitForExit();
  ASSERT_TRUE(code.has_value()) << "still running after YES";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(game->Output(), "");
}

TEST_F(RealWindowPanels, AfterGoStopNewYesShowsTheSetUpScreenAgain) {
  ASSERT_NO_FATAL_FAILURE(StartOneFire());
  ASSERT_NO_FATAL_FAILURE(Stop());
  game->Click(40, 229);  // NEW
  ASSERT_TRUE(
      WaitUntil([](const Picture& s) { return ReadText(s, 2, 272, 10, 8) == "SIMULATION"; }));
  game->Click(20, 317);  // YES
  EXPECT_TRUE(WaitUntil(SetUpScreen)) << "no set-up screen after NEW";
  EXPECT_EQ(ReadText(screen, 21, 196, 5, 0), "START") << "START offered again";
  EXPECT_TRUE(game->Running());
  EXPECT_EQ(game->RepeatUntilExit([&] { game->Key("ctrl+q"); }), 0);
}

}  // namespace
