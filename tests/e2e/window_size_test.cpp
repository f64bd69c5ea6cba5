// The window at any size: the picture fills its largest 4:3 box, and a press lands where it is
// aimed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/video.h"
#include "tests/e2e/real_window.h"
#include "tests/picture_text.h"

namespace {

void Pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The box of the window that is not black: where the picture lies.
struct Box {
  // Edges are inclusive window coordinates; -1 means no coloured pixel was found or the capture
  // failed.
  int left = -1, top = -1, right = -1, bottom = -1;
};

// Measures the picture from outside the game: xdotool tells where the window lies, and that
// rectangle is cut from the display's root window as a binary PPM and scanned. A failure at any
// step returns the empty box, whose right edge of -1 then fails the caller's comparison.
Box PictureBox(const e2e::VirtualDisplay& display, const std::string& window) {
  int x = 0, y = 0, width = 0, height = 0;
  const std::string geometry = e2e::RunOnDisplay(display, "xdotool getwindowgeometry " + window);
  const size_t position = geometry.find("Position: ");
  const size_t size = geometry.find("Geometry: ");
  if (position == std::string::npos || size == std::string::npos) return {};
  std::sscanf(geometry.c_str() + position, "Position: %d,%d", &x, &y);
  std::sscanf(geometry.c_str() + size, "Geometry: %dx%d", &width, &height);
  const std::string ppm = e2e::RunOnDisplay(
      display, "import -window root -crop " + std::to_string(width) + "x" + std::to_string(height) +
                   "+" + std::to_string(x) + "+" + std::to_string(y) + " +repage -depth 8 ppm:-");
  int w = 0, h = 0, maximum = 0, consumed = 0;
  // %n stores how many characters were read and does not add to the result, so 3 means all three
  // numbers were found.
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &maximum, &consumed) != 3) return {};
  // One whitespace byte separates the header from the pixels: for a 1000 x 700 image with maximum
  // 255 the header takes 15 characters and the pixels start at byte 16.
  const size_t start = static_cast<size_t>(consumed) + 1;
  if (ppm.size() < start + static_cast<size_t>(w) * h * 3) return {};
  Box box;
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) {
      const size_t at = start + (static_cast<size_t>(row) * w + column) * 3;
      if (ppm[at] == 0 && ppm[at + 1] == 0 && ppm[at + 2] == 0) continue;
      // Rows are scanned downwards, so the first coloured row is the top and the latest one the
      // bottom, while the columns need a true minimum and maximum.
      if (box.left < 0 || column < box.left) box.left = column;
      if (column > box.right) box.right = column;
      if (box.top < 0) box.top = row;
      box.bottom = row;
    }
  }
  return box;
}

TEST(WindowSize, ThePictureFillsTheLargestFourByThreeBoxAndAPressLandsWhereItIsAimed) {
  e2e::VirtualDisplay display;
  REQUIRE_DISPLAY(display);
  e2e::GameProcess game(display);
  const std::string window = game.WaitForWindow();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(e2e::WaitForMainScreen(game, 30)) << "the set-up screen never showed";

  // One size wider than 4:3, one exactly 4:3 and two taller, so the bars fall at the sides,
  // nowhere, or above and below.
  const int sizes[][2] = {{1000, 700}, {800, 600}, {1200, 1000}, {700, 900}};
  for (const auto& size : sizes) {
    e2e::RunOnDisplay(display, "xdotool windowsize --sync " + window + " " +
                                   std::to_string(size[0]) + " " + std::to_string(size[1]));
    Pause(700);
    int width = 0, height = 0;
    game.WindowSize(width, height);
    // The expected box is computed from this size, so the window must really have taken it.
    ASSERT_EQ(width, size[0]);
    ASSERT_EQ(height, size[1]);
    const PictureRect expected = FillPicture(width, height);
    const Box box = PictureBox(display, window);
    const std::string which = std::to_string(width) + "x" + std::to_string(height);
    // The status bar, the control column and the map's right edge are never black; the
    // screen's last two rows lie below the map's cells and are.
    EXPECT_NEAR(box.left, expected.x, 1) << which;
    EXPECT_NEAR(box.top, expected.y, 1) << which;
    EXPECT_NEAR(box.right, expected.x + expected.width - 1, 1) << which;
    const int bottom = expected.y + expected.height - 1;
    EXPECT_LE(box.bottom, bottom + 1) << which;
    // At 800 x 600 the bottom is row 599 and two screen rows are 2 * 600 / 350 = 3 window rows, so
    // the lowest coloured row may be 595 to 600.
    EXPECT_GE(box.bottom, bottom - 1 - 2 * expected.height / 350) << which;
  }

  // A press aimed at START's pixels in a window of no whole multiple takes START.
  e2e::RunOnDisplay(display, "xdotool windowsize --sync " + window + " 1000 700");
  Pause(700);
  // The picture is about 933 pixels wide here, some 1.46 window pixels to a screen column, so the
  // press has to be scaled back by a fraction.
  game.Click(40, 199);
  Pause(700);
  e2e::RunOnDisplay(display, "xdotool windowsize --sync " + window + " 1280 960");
  Pause(700);
  const std::vector<uint8_t> screen = game.Screenshot();
  ASSERT_EQ(screen.size(), 640u * 350u);
  // This box belongs to the panel START opens, so its label shows that the press landed. The
  // number after it is not read.
  EXPECT_EQ(ReadText([&](int x, int y) { return screen[static_cast<size_t>(y) * 640 + x]; }, 4, 312,
                     8, 8),
            "# FIRES=");
  game.Key("ctrl+q");
  EXPECT_EQ(game.WaitForExit(), 0);
}

}  // namespace
