// Crews and a wind-driven fire on a small field: a fire line that holds, a crew caught.
#include <gtest/gtest.h>

#include <algorithm>

#include "crews/crew_movement.h"
#include "crews/crew_panel.h"
#include "crews/road_following.h"
#include "crews/targeting.h"
#include "crews_world.h"
#include "fire/simulation_clock.h"
#include "fire/spread.h"
#include "hosts/headless.h"
#include "machine/graphics.h"
#include "shell/game_state.h"
#include "shell/random.h"
#include "test_machine.h"

namespace {

using test_machine::Fill;
using test_machine::SoundsPlayed;

// A field of grass on burnt ground, the wind from the west at 15 knots, a fire at its west end.
constexpr int kFieldLeft = 90, kFieldRight = 400, kFieldTop = 30, kFieldBottom = 200;
constexpr int kFireX = 120, kFireY = 115;

class CrewFireTest : public crews_world::CrewsWorld {
 protected:
  void SetUp() override {
    CrewsWorld::SetUp();
    Fill(0, 0, kScreenWidth - 1, kScreenHeight - 1, 7);
    Fill(kFieldLeft, kFieldTop, kFieldRight, kFieldBottom, 2);
    Fill(0, 205, 88, 330, 2);  // the ground the panel pictures were taken on, out of the fire's way
    SeedRandom(7);
    test_machine::PrepareFire();
    game.windSpeed = 15;
    game.running = true;
    ShowMouse();
    headless::SetMicrosPerClockRead(50);
  }

  static void Light() { IgniteCell(kFireX, kFireY, FindFreeBurningSlot(), 12); }

  // What the main loop does while the simulation runs, as far as fire and crews go.
  static void RunPasses(long passes) {
    for (long pass = 0; pass < passes && game.acresOnFire > 0; ++pass) {
      NextBurningEntry();
      SpreadFire(game.scanCursor);
      ReadClock();
      CrewTick();
    }
  }

  // The order given and its target pressed on the map, as the player would.
  static void Order(void (*command)(), int x, int y) {
    game.selectedPanel = 1;
    command();
    test_machine::Press(x, y);
    ASSERT_TRUE(game.crewMoving[1]) << "the target " << x << "," << y << " was refused";
  }

  static int BurntIn(int x1, int x2) {
    int burnt = 0;
    for (int y = kFieldTop; y <= kFieldBottom; ++y) {
      for (int x = x1; x <= x2; ++x) burnt += GetPixel(x, y) != 2;
    }
    return burnt;
  }
};

TEST_F(CrewFireTest, ALineCutAcrossTheFiresPathStopsIt) {
  // From below the field to above it. A sprite burns like grass, so the crew ends far enough
  // off the field that the fire cannot reach it and cross the line through it.
  PutCrew(1, 250, kFieldBottom + 10);
  ASSERT_NO_FATAL_FAILURE(Order(CommandFireLine, 250, kFieldTop - 10));
  Light();
  RunPasses(50'000'000);
  ASSERT_EQ(game.acresOnFire, 0) << "the fire burns out";
  EXPECT_FALSE(game.unitLost[1]);
  EXPECT_EQ(game.unitY[1], kFieldTop - 10);
  for (int y = kFieldTop; y <= kFieldBottom; ++y) {
    ASSERT_EQ(GetPixel(250, y), 7) << y;
    ASSERT_EQ(GetPixel(251, y), 7) << y;
  }
  EXPECT_GT(BurntIn(240, 249), 1000) << "the fire came up to the line";
  EXPECT_EQ(BurntIn(252, kFieldRight), 0) << "and not a pixel beyond it";
}

TEST_F(CrewFireTest, ACrewTheFireReachesIsLostWithItsSpriteAndPanelAndMovesNoMore) {
  HearSounds();
  PutCrew(2, 200, kFireY);
  game.selectedPanel = 2;
  Light();
  for (long pass = 0; pass < 50'000'000 && !game.unitLost[2] && game.acresOnFire > 0; ++pass) {
    RunPasses(1);
  }
  ASSERT_TRUE(game.unitLost[2]);
  EXPECT_TRUE(game.stopRequested[2]);
  // The sprite is taken off at once, burning or not, and the ground it kept comes back.
  for (int y = kFireY - 4; y <= kFireY + 4; ++y) {
    for (int x = 195; x <= 205; ++x) {
      const uint8_t c = GetPixel(x, y);
      ASSERT_TRUE(c != 3 && c != 4 && c != 11) << "sprite left at " << x << "," << y;
    }
  }
  const std::vector<std::string> sounds = SoundsPlayed();
  ASSERT_GE(sounds.size(), 2u);
  EXPECT_EQ(sounds.back(), "clik.wav") << "the panel is drawn after the taps";
  EXPECT_EQ(sounds.end()[-2], "taps.wav");
  crews_world::ExpectGoldenPanel("crew_panel_lost");

  // Whatever it was doing, a lost crew takes no further step.
  SendCrew(2, 300, kFireY);
  game.roadHeading[2] = RoadE;
  for (int tick = 0; tick < 20; ++tick) Tick();
  EXPECT_EQ(game.unitX[2], 200);
}

}  // namespace
