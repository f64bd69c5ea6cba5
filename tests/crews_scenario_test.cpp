// A whole game on the headless machine: a crew cuts a fire line across a wind-driven fire.
#include <gtest/gtest.h>

#include <string>

#include "crews/sprites.h"
#include "hosts/headless.h"
#include "machine/graphics.h"
#include "shell/game_state.h"
#include "shell/program.h"
#include "sound_card.h"
#include "test_machine.h"
#include "tests/run_in_folder.h"

namespace {

using harness::kSecond;
using harness::ReadText;

using test_machine::ClickAt;

// A field of grass on burnt ground, clear of every unit's box; the line is cut along x 320.
constexpr int kFieldLeft = 220, kFieldRight = 450, kFieldTop = 60, kFieldBottom = 230;
constexpr int kLineX = 320;

class CrewsScenario : public test_machine::GameInDataTest {
 protected:
  // The map painted over, and every unit placed again on what now lies under it.
  static void PaintTheField() {
    SetFillStyle(SolidFill, 7);
    Bar(87, 11, 639, 327);
    SetFillStyle(SolidFill, 2);
    Bar(kFieldLeft, kFieldTop, kFieldRight, kFieldBottom);
    for (int u = 1; u <= kUnitCount; ++u) PlaceSprite(u, game.unitX[u], game.unitY[u]);
  }

  static int BurntIn(int x1, int x2) {
    int burnt = 0;
    for (int y = kFieldTop; y <= kFieldBottom; ++y) {
      for (int x = x1; x <= x2; ++x) burnt += GetPixel(x, y) != 2;
    }
    return burnt;
  }

  SoundCardAnnounced soundCard{false};
};

TEST_F(CrewsScenario, AFireLineAcrossTheWindDrivenFireStopsIt) {
  PaintTheField();
  ClickAt(Control::ManualWind);  // MANUAL wind
  ClickAt(Control::CompassW);    // from the west
  for (int press = 0; press < 60 && game.windSpeed > 15; ++press) ClickAt(Control::SpeedDown);
  ASSERT_LE(game.windSpeed, 15) << "the down arrow never brought the wind to 15 knots";
  ASSERT_EQ(game.windDirection, 3);

  ClickAt(Control::Start);        // START
  ClickAt(Control::FireCount);    // one fire
  ClickAt(Control::ManualStart);  // MANUAL
  ClickAt(240, 145);
  ClickAt(Control::Go);  // GO
  ASSERT_TRUE(game.running);

  // Crew 2 stands on its road, where it may not cut a line: it walks off it first.
  ClickAt(Control::Crew2);   // CREW 2
  ClickAt(Control::Return);  // "  RETURN" is refused on the road
  EXPECT_FALSE(game.awaitingTarget);
  ClickAt(Control::GoSector);  // GO SECTOR
  ASSERT_TRUE(game.awaitingTarget);
  ClickAt(kLineX, kFieldBottom + 15);
  ASSERT_TRUE(game.crewMoving[2]);
  EXPECT_EQ(ReadText(2, 225, 10, 14), "PROCEEDING");
  // The panel says so at the crew tick after the arrival.
  ASSERT_TRUE(test_machine::RunUntil([] { return !game.crewMoving[2] && !game.panelRefresh[2]; },
                                     600 * kSecond));
  ASSERT_EQ(game.unitX[2], kLineX);
  ASSERT_EQ(game.unitY[2], kFieldBottom + 15);
  EXPECT_EQ(ReadText(2, 225, 8, 14), " STOPPED");

  ClickAt(Control::FireLine);  // FIRE LINE
  ASSERT_TRUE(game.awaitingTarget);
  ClickAt(kLineX, kFieldTop - 15);
  ASSERT_TRUE(game.cuttingLine[2]);
  EXPECT_EQ(ReadText(2, 255, 8, 14), " CUTTING");
  ASSERT_TRUE(test_machine::RunUntil([] { return !game.crewMoving[2]; }, 1200 * kSecond));
  ASSERT_EQ(game.unitY[2], kFieldTop - 15);
  EXPECT_EQ(BurntIn(kLineX + 2, kFieldRight), 0) << "the line was ready in time";
  EXPECT_GT(game.acresOnFire, 0);

  ASSERT_TRUE(test_machine::RunUntil([] { return game.fireOut; }, 3600 * kSecond));
  EXPECT_FALSE(game.unitLost[2]);
  for (int y = kFieldTop; y <= kFieldBottom; ++y) {
    ASSERT_EQ(GetPixel(kLineX, y), 7) << y;
    ASSERT_EQ(GetPixel(kLineX + 1, y), 7) << y;
  }
  EXPECT_GT(BurntIn(kLineX - 10, kLineX - 1), 1000) << "the fire came up to the line";
  EXPECT_EQ(BurntIn(kLineX + 2, kFieldRight), 0) << "and burnt nothing beyond it";
}

}  // namespace
