// The window at any size: the picture fills its largest 4:3 box, and a press lands where it is
// aimed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "machine/video.h"
#include "presentation/picture_geometry.h"
#include "shell/controls.h"
#include "tests/e2e/real_window.h"
#include "tests/picture_text.h"

namespace {

// The box of the window that is not black: where the picture lies.
struct Box {
  // Edges are inclusive window coordinates; -1 means no coloured pixel was found or the capture
  // failed.
  int left = -1, top = -1, right = -1, bottom = -1;
};

Box PictureBox(e2e::GameProcess& game) {
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = game.WindowPixels(width, height);
  Box box;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      if (pixels[static_cast<size_t>(row) * width + column] == 0) continue;
      if (box.left < 0 || column < box.left) box.left = column;
      if (column > box.right) box.right = column;
      if (box.top < 0) box.top = row;
      box.bottom = row;
    }
  }
  return box;
}

// Whether box is where a window of width x height shows the picture: the status bar, the
// control column and the map's right edge are never black; the screen's last two rows lie
// below the map's cells and are.
bool WhereThePictureGoes(const Box& box, int width, int height) {
  const PictureRect expected = FillPicture(width, height);
  const int bottom = expected.y + expected.height - 1;
  return std::abs(box.left - expected.x) <= 1 && std::abs(box.top - expected.y) <= 1 &&
         std::abs(box.right - (expected.x + expected.width - 1)) <= 1 && box.bottom <= bottom + 1 &&
         box.bottom >= bottom - 1 - 2 * expected.height / 350;
}

// Sizes the window, then waits until the game has drawn the picture for that size; the box
// it was last seen in.
Box Resize(const e2e::VirtualDisplay& display, e2e::GameProcess& game, const std::string& window,
           int width, int height) {
  e2e::RunOnDisplay(display, "xdotool windowsize --sync " + window + " " + std::to_string(width) +
                                 " " + std::to_string(height));
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(e2e::kPatientSeconds);
  Box box = PictureBox(game);
  while (!WhereThePictureGoes(box, width, height) && std::chrono::steady_clock::now() < deadline &&
         game.Running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    box = PictureBox(game);
  }
  return box;
}

TEST(WindowSize, ThePictureFillsTheLargestFourByThreeBoxAndAPressLandsWhereItIsAimed) {
  e2e::VirtualDisplay display;
  REQUIRE_DISPLAY(display);
  e2e::GameProcess game(display);
  const std::string window = game.WaitForWindow();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(e2e::WaitForMainScreen(game)) << "the set-up screen never showed";

  const int sizes[][2] = {{1000, 700}, {800, 600}, {1200, 1000}, {700, 900}};
  for (const auto& size : sizes) {
    const Box box = Resize(display, game, window, size[0], size[1]);
    int width = 0, height = 0;
    game.WindowSize(width, height);
    ASSERT_EQ(width, size[0]);
    ASSERT_EQ(height, size[1]);
    const PictureRect expected = FillPicture(width, height);
    const std::string which = std::to_string(width) + "x" + std::to_string(height);
    // The status bar, the control column and the map's right edge are never black; the
    // screen's last two rows lie below the map's cells and are.
    EXPECT_NEAR(box.left, expected.x, 1) << which;
    EXPECT_NEAR(box.top, expected.y, 1) << which;
    EXPECT_NEAR(box.right, expected.x + expected.width - 1, 1) << which;
    const int bottom = expected.y + expected.height - 1;
    EXPECT_LE(box.bottom, bottom + 1) << which;
    EXPECT_GE(box.bottom, bottom - 1 - 2 * expected.height / 350) << which;
  }

  // A press aimed at START's pixels in a window of no whole multiple takes START.
  Resize(display, game, window, 1000, 700);
  game.Click(Control::Start);
  Resize(display, game, window, 1280, 960);
  EXPECT_TRUE(e2e::WaitForPicture(game, [](const e2e::Picture& s) {
    return ReadText(s, 4, 312, 8, 8) == "# FIRES=";
  })) << "START taken";
  EXPECT_EQ(game.RepeatUntilExit([&] { game.Key("ctrl+q"); }), 0);
}

}  // namespace
