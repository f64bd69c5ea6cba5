// AIR 1 in the real window: a drop entered with two clicks, flown, laid and landed from.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "crews/crew_movement.h"
#include "shell/controls.h"
#include "tests/e2e/real_window.h"
#include "tests/picture_text.h"

namespace {

constexpr int kHomeX = 102, kHomeY = 309;  // AIR 1's airport
// The two clicks span 130 pixels, far more than the 32 footprints cover, so the load runs out well
// before the end point and the last check has untouched ground to look at.
constexpr int kDropY = 280, kDropStartX = 170, kDropEndX = 300;
// One footprint marks one pixel column on two rows: x from 170 to 201 on y 280 and 281, 64 pixels
// in all.
constexpr int kFootprints = 32;  // at the normal drop time

using e2e::ClickAndWait;
using e2e::Picture;
using e2e::WaitForPicture;

TEST(TankerWindow, AfterGoAir1FliesToItsDropLaysRetardantAndLandsAgain) {
  e2e::VirtualDisplay display;
  REQUIRE_DISPLAY(display);
  e2e::GameProcess game(display);
  ASSERT_FALSE(game.WaitForWindow().empty());

  ASSERT_TRUE(e2e::WaitForMainScreen(game)) << "the main screen never showed";

  ASSERT_TRUE(ClickAndWait(game, Control::Start, [](const Picture& s) { return s(80, 316) == 13; }))
      << "START: the fire start panel with its # FIRES= box";
  ASSERT_TRUE(ClickAndWait(game, Control::FireCount, [](const Picture& s) {
    return ReadText(s, 4, 312, 9, 8) == "# FIRES=1";
  }));
  ASSERT_TRUE(ClickAndWait(game, Control::RandomStart, [](const Picture& s) {
    return ReadText(s, 4, 276, 6, 4) == "    GO";
  })) << "RANDOM places the fire and offers GO";
  ASSERT_TRUE(ClickAndWait(game, Control::Go, [](const Picture& s) { return s(16, 194) == 4; }))
      << "GO: the button reads STOP on red";

  // Text and button colour must hold in the same picture; either alone could be seen while the
  // panel is still being drawn.
  ASSERT_TRUE(ClickAndWait(game, Control::Air1, [](const Picture& s) {
    return ReadText(s, 4, 227, 7, 4) == "  ENTER" && s(16, 107) == 11;
  })) << "AIR 1 ready, offering a drop";
  game.Click(Control::AirEnter);
  // This picture is kept as the ground before the drop. The retardant check derives its expected
  // colours from it, so it has to be taken before the tanker flies.
  const std::optional<Picture> before =
      WaitForPicture(game, [](const Picture& s) { return ReadText(s, 2, 270, 5, 0) == "START"; });
  ASSERT_TRUE(before.has_value()) << "the drop start is asked for";
  game.Click(kDropStartX, kDropY);
  ASSERT_TRUE(
      WaitForPicture(game, [](const Picture& s) { return ReadText(s, 2, 270, 3, 0) == "END"; }));
  game.Click(kDropEndX, kDropY);  // the pointer stays there, beyond what is read

  // Colour 3 at the airport's pixel stands for the parked tanker, so its absence there shows that
  // it has left; the landing check below waits for the same pixel to turn 3 again.
  EXPECT_TRUE(WaitForPicture(game, [](const Picture& s) {
    return ReadText(s, 2, 225, 10, 8) == "PROCEEDING" && s(16, 107) == 3 && s(kHomeX, kHomeY) != 3;
  })) << "AIR 1's button turns cyan and the tanker leaves its airport for the drop start";

  // The track is marked as retardant marks whatever ground it finds.
  const auto marked = [&](const Picture& s) {
    int count = 0;
    for (int x = kDropStartX; x < kDropStartX + kFootprints; ++x) {
      for (int y = kDropY; y <= kDropY + 1; ++y) {
        // The expected colour depends on what lay under the pixel, so it is worked out from the
        // earlier picture for that very pixel instead of being one fixed colour.
        count += s(x, y) == LineColour((*before)(x, y), true);
      }
    }
    return count;
  };
  // The full 2 * 32 = 64 pixels are wanted in the same picture as RETURNING, so a track still
  // being laid does not pass.
  EXPECT_TRUE(WaitForPicture(game, [&](const Picture& s) {
    return ReadText(s, 2, 222, 9, 8) == "RETURNING" && marked(s) == 2 * kFootprints;
  })) << "the drop laid, the tanker turns home";

  const std::optional<Picture> landed = WaitForPicture(game, [](const Picture& s) {
    return s(kHomeX, kHomeY) == 3 && s(kHomeX - 5, kHomeY) == 11 &&
           ReadText(s, 2, 222, 9, 8) == "REFUELING";
  });
  EXPECT_TRUE(landed.has_value()) << "parked at its airport again, refuelling";
  if (landed) {
    // 170 + 32 + 3 = 205: past the last marked column, 201, and still short of the end click at
    // 300, so a drop that ran on would show here.
    const int beyond = kDropStartX + kFootprints + 3;
    EXPECT_EQ((*landed)(beyond, kDropY + 1), (*before)(beyond, kDropY + 1))
        << "the load spent, nothing marked beyond";
  }

  // An empty result, from a game that did not end, is not equal to 0 and fails as well.
  EXPECT_EQ(game.RepeatUntilExit([&] { game.Key("ctrl+q"); }), 0);
}

}  // namespace
