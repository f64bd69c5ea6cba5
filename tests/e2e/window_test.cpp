// The game in a real window: it opens, and Ctrl-Q or the close button end it cleanly.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/real_window.h"

namespace {

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display.Ready()) GTEST_SKIP() << "Xvfb could not be started";
  }
  e2e::VirtualDisplay display;
};

TEST_F(RealWindow, OpensAtFourByThreeWithTheGraphicsScreen) {
  e2e::GameProcess game(display);
  ASSERT_FALSE(game.WaitForWindow().empty()) << "no window titled WILDBLAZE 2.0";
  int width = 0, height = 0;
  game.WindowSize(width, height);
  EXPECT_EQ(width * 3, height * 4) << width << "x" << height;
  const std::vector<uint8_t> screen = game.Screenshot();
  ASSERT_EQ(screen.size(), 640u * 350u);
  EXPECT_EQ(std::count(screen.begin(), screen.end(), 255), 0)
      << "every pixel shows one of the 16 colours";
}

TEST_F(RealWindow, CtrlQEndsTheProgramWithCodeZeroAndNoOutput) {
  e2e::GameProcess game(display);
  ASSERT_FALSE(game.WaitForWindow().empty());
  const std::optional<int> code = game.RepeatUntilExit([&] { game.Key("ctrl+q"); });
  ASSERT_TRUE(code.has_value()) << "still running after Ctrl-Q";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(game.Output(), "");
}

TEST_F(RealWindow, TheCloseButtonEndsTheProgram) {
  e2e::GameProcess game(display);
  ASSERT_FALSE(game.WaitForWindow().empty());
  const std::optional<int> code = game.RepeatUntilExit([&] { game.PressCloseButton(); });
  ASSERT_TRUE(code.has_value()) << "still running after the close button";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(game.Output(), "");
}

}  // namespace
