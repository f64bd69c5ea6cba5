// A crew in the real window: after GO, CREW 1 and its N arrow send the crew north on its road.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "shell/controls.h"
#include "tests/e2e/real_window.h"
#include "tests/picture_text.h"

namespace {

constexpr int kHomeX = 470, kHomeY = 165;  // crew 1's home, on a road running north

using e2e::ClickAndWait;
using e2e::Picture;
using e2e::WaitForPicture;

// The row of crew 1's symbol on the column of its road: its centre marker between red sides.
int CrewRow(const Picture& screen) {
  for (int y = 20; y < 200; ++y) {
    if (screen(kHomeX, y) == 3 && screen(kHomeX - 5, y) == 4 && screen(kHomeX + 5, y) == 4) {
      return y;
    }
  }
  return -1;
}

class RealWindowCrew : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_DISPLAY(display); }
  e2e::VirtualDisplay display;
};

TEST_F(RealWindowCrew, TheNorthArrowSendsCrewOneNorthAlongItsRoad) {
  e2e::GameProcess game(display);
  ASSERT_FALSE(game.WaitForWindow().empty());
  ASSERT_TRUE(e2e::WaitForMainScreen(game)) << "the main screen never showed";
  ASSERT_EQ(CrewRow({game.Screenshot()}), kHomeY) << "crew 1 at home";

  ASSERT_TRUE(ClickAndWait(game, Control::Start, [](const Picture& s) {
    return ReadText(s, 4, 312, 8, 8) == "# FIRES=";
  })) << "START";
  ASSERT_TRUE(ClickAndWait(game, Control::FireCount, [](const Picture& s) {
    return ReadText(s, 4, 312, 9, 8) == "# FIRES=1";
  })) << "one fire";
  ASSERT_TRUE(ClickAndWait(game, Control::RandomStart, [](const Picture& s) {
    return ReadText(s, 4, 276, 6, 4) == "    GO";
  })) << "RANDOM places the fire and offers GO";
  ASSERT_TRUE(ClickAndWait(game, Control::Go, [](const Picture& s) { return s(16, 194) == 4; }))
      << "GO: the button reads STOP on red";
  // The white N arrow stands between the two words.
  ASSERT_TRUE(ClickAndWait(game, Control::Crew1, [](const Picture& s) {
    return ReadText(s, 2, 227, 4, 15) + ReadText(s, 50, 227, 4, 15) == "ROADDIR.";
  })) << "crew 1's panel, on its road";
  game.Click(Control::RoadN);  // the N arrow; the pointer stays there, far from the crew

  // Two pixels or so a second, one pixel a crew tick, straight up its road.
  std::vector<int> rows;
  const std::optional<Picture> screen = WaitForPicture(game, [&](const Picture& s) {
    const int row = CrewRow(s);
    if (row != -1) rows.push_back(row);
    return row != -1 && row <= kHomeY - 8;
  });
  ASSERT_FALSE(rows.empty()) << "crew 1 left its road";
  EXPECT_LE(rows.back(), kHomeY - 8) << "crew 1 walked north";
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i], rows[i - 1]) << "never south";
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ((*screen)(kHomeX, kHomeY), 15) << "the road shows again where the crew stood";
  EXPECT_EQ(game.RepeatUntilExit([&] { game.Key("ctrl+q"); }), 0);
}

}  // namespace
