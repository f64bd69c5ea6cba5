// The port's layer and the picture's modes in a real window: a speed key's message shows over
// the picture and goes, and whole multiples leave bars round a picture of unmixed colours.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "presentation/picture_geometry.h"
#include "tests/e2e/real_window.h"

namespace {

using Clock = std::chrono::steady_clock;

// Looks at the window until done holds for its pixels; false after the limit.
bool WaitForWindow(e2e::GameProcess& game,
                   const std::function<bool(const std::vector<uint32_t>&, int, int)>& done) {
  const auto deadline = Clock::now() + std::chrono::seconds(e2e::kPatientSeconds);
  while (Clock::now() < deadline && game.Running()) {
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = game.WindowPixels(width, height);
    if (!pixels.empty() && done(pixels, width, height)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// As WaitForWindow, once past the title: a key pressed while the title is still coming up is
// flushed with the others, so it is pressed again at each look until the window is done. A
// letter, which the main screen reads as nothing (Space would be the left button).
bool WaitPastTitle(e2e::GameProcess& game,
                   const std::function<bool(const std::vector<uint32_t>&, int, int)>& done) {
  return WaitForWindow(game, [&](const std::vector<uint32_t>& pixels, int width, int height) {
    if (done(pixels, width, height)) return true;
    game.Key("x");
    return false;
  });
}

// The lowest eighth of the window, where messages are said.
std::vector<uint32_t> Foot(const std::vector<uint32_t>& pixels, int width, int height) {
  return {pixels.begin() + static_cast<std::ptrdiff_t>(height - height / 8) * width,
          pixels.begin() + static_cast<std::ptrdiff_t>(height) * width};
}

TEST(LayerWindow, ASpeedKeysMessageShowsOverThePictureAndGoes) {
  e2e::VirtualDisplay display;
  REQUIRE_DISPLAY(display);
  e2e::GameProcess game(display, {}, WILDBLAZE_DATA_DIR, {"--window", "1280x960"});
  ASSERT_FALSE(game.WaitForWindow().empty());
  ASSERT_TRUE(e2e::WaitForMainScreen(game));
  // The pointer rests away from the foot; before GO nothing else there moves.
  game.MovePointer(320, 100);
  std::vector<uint32_t> before;
  ASSERT_TRUE(WaitForWindow(game, [&](const std::vector<uint32_t>& pixels, int w, int h) {
    const std::vector<uint32_t> foot = Foot(pixels, w, h);
    const bool still = foot == before;
    before = foot;
    return still;
  }));
  const std::vector<uint8_t> screenBefore = game.Screenshot();

  game.Key("F7");
  EXPECT_TRUE(WaitForWindow(game, [&](const std::vector<uint32_t>& pixels, int w, int h) {
    const std::vector<uint32_t> foot = Foot(pixels, w, h);
    int changed = 0, white = 0;
    for (size_t i = 0; i < foot.size(); ++i) {
      changed += foot[i] != before[i];
      white += foot[i] == 0xFFFFFF && before[i] != 0xFFFFFF;
    }
    return changed > 1000 && white > 100;
  })) << "no message at the picture's foot";
  EXPECT_TRUE(WaitForWindow(game, [&](const std::vector<uint32_t>& pixels, int w, int h) {
    return Foot(pixels, w, h) == before;
  })) << "the message never went, or left something behind";
  EXPECT_EQ(game.Screenshot(), screenBefore) << "the game's screen changed under the message";
}

TEST(LayerWindow, WholeMultiplesLeaveBarsRoundUnmixedColoursAndSmoothMixesThem) {
  e2e::VirtualDisplay display;
  REQUIRE_DISPLAY(display);
  // 1200 x 900: one whole multiple, 640 x 480 in the middle; filtered, the whole window.
  const PictureRect whole = FitPicture(1200, 900);
  {
    e2e::GameProcess game(display, {}, WILDBLAZE_DATA_DIR,
                          {"--window", "1200x900", "--picture", "whole"});
    ASSERT_FALSE(game.WaitForWindow().empty());
    EXPECT_TRUE(WaitPastTitle(game, [&](const std::vector<uint32_t>& pixels, int w, int h) {
      if (w != 1200 || h != 900) return false;
      int barsLit = 0, pictureLit = 0;
      std::set<uint32_t> colours;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const uint32_t pixel = pixels[static_cast<size_t>(y) * w + x];
          const bool inside = x >= whole.x && x < whole.x + whole.width && y >= whole.y &&
                              y < whole.y + whole.height;
          if (!inside) {
            barsLit += pixel != 0;
          } else {
            pictureLit += pixel != 0;
            colours.insert(pixel);
          }
        }
      }
      return barsLit == 0 && pictureLit > whole.width * whole.height / 2 && colours.size() <= 16;
    })) << "bars round a picture of the screen's own colours, nearest neighbour";
  }
  {
    e2e::GameProcess game(display, {}, WILDBLAZE_DATA_DIR,
                          {"--window", "1200x900", "--picture", "smooth"});
    ASSERT_FALSE(game.WaitForWindow().empty());
    EXPECT_TRUE(WaitPastTitle(game, [&](const std::vector<uint32_t>& pixels, int w, int h) {
      std::set<uint32_t> colours(pixels.begin(), pixels.end());
      // The main screen's map reaches the window's corners: no bars.
      return w == 1200 && h == 900 && pixels[5 * w + 5] != 0 &&
             pixels[static_cast<size_t>(h - 5) * w + w - 5] != 0 && colours.size() > 64;
    })) << "the picture filtered to fill the window";
  }
}

}  // namespace
