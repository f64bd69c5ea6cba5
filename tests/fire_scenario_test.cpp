// Whole fires on a small field in virtual time: the wind, a lake, a road and PRO MODE.
#include <gtest/gtest.h>

#include "fire/simulation_clock.h"
#include "fire/spread.h"
#include "hosts/headless.h"
#include "machine/graphics.h"
#include "machine/video.h"
#include "shell/game_state.h"
#include "shell/random.h"
#include "test_machine.h"

namespace {

using test_machine::Paint;

// Two lanes of grass on burnt ground, a fire in each, the wind from the west: a lake across
// the upper lane and a road across the lower one, both at x = 220.
constexpr int kFieldLeft = 90;
constexpr int kFieldRight = 330;
constexpr int kBarrier = 220;
constexpr int kLakeWidth = 10;
constexpr int kStartX = 150;

struct Lane {
  int top, bottom, startY;
};
constexpr Lane kLakeLane = {30, 70, 50};
constexpr Lane kRoadLane = {110, 150, 130};

struct Extent {
  int west = kScreenWidth, east = -1;
  int burntBeyond = 0;  // pixels east of the barrier that burnt
  int roadLeft = 0;     // road pixels still white
};

Extent Survey(const Lane& lane, int beyond) {
  Extent extent;
  for (int y = lane.top; y <= lane.bottom; ++y) {
    for (int x = kFieldLeft; x <= kFieldRight; ++x) {
      const uint8_t c = GetPixel(x, y);
      if (x == kBarrier && c == 15) ++extent.roadLeft;
      if (x < kBarrier && c != 2) {
        extent.west = std::min(extent.west, x);
        extent.east = std::max(extent.east, x);
      }
      if (x >= beyond && c != 2) ++extent.burntBeyond;
    }
  }
  return extent;
}

class FireScenarioTest : public ::testing::Test {
 protected:
  void Burn(int knots, bool pro) {
    test_machine::StartFireGround();
    SeedRandom(2024);
    game.windSpeed = static_cast<int8_t>(knots);
    game.proMode = pro;

    Paint(0, 0, kScreenWidth - 1, kScreenHeight - 1, 7);
    for (const Lane& lane : {kLakeLane, kRoadLane}) {
      Paint(kFieldLeft, lane.top, kFieldRight, lane.bottom, 2);
    }
    Paint(kBarrier, kLakeLane.top, kBarrier + kLakeWidth - 1, kLakeLane.bottom, 1);
    Paint(kBarrier, kRoadLane.top, kBarrier, kRoadLane.bottom, 15);
    for (const Lane& lane : {kLakeLane, kRoadLane}) {
      IgniteCell(kStartX, static_cast<int16_t>(lane.startY), FindFreeBurningSlot(), 12);
    }

    // About two thousand passes to a clock unit: every burning cell is visited promptly.
    headless::SetMicrosPerClockRead(50);
    for (long pass = 0; pass < 50'000'000 && game.acresOnFire > 0; ++pass) {
      NextBurningEntry();
      SpreadFire(game.scanCursor);
    }
    ASSERT_EQ(game.acresOnFire, 0) << "the fire burns out";
  }
};

TEST_F(FireScenarioTest, BelowTwentyKnotsTheFireRunsEastAndStopsAtTheLakeAndTheRoad) {
  Burn(15, false);
  const Extent lake = Survey(kLakeLane, kBarrier + kLakeWidth);
  const Extent road = Survey(kRoadLane, kBarrier + 1);
  for (const Extent& lane : {lake, road}) {
    EXPECT_EQ(lane.east, kBarrier - 1) << "reaches the barrier";
    EXPECT_GT(lane.east - kStartX, kStartX - lane.west) << "further east than west";
    EXPECT_EQ(lane.burntBeyond, 0);
  }
  EXPECT_EQ(road.roadLeft, kRoadLane.bottom - kRoadLane.top + 1);
}

TEST_F(FireScenarioTest, AtTwentyFiveKnotsTheFireJumpsTheRoadButNotTheLake) {
  Burn(25, false);
  EXPECT_EQ(Survey(kLakeLane, kBarrier + kLakeWidth).burntBeyond, 0);
  const Extent road = Survey(kRoadLane, kBarrier + 1);
  EXPECT_GT(road.burntBeyond, 1000);
  EXPECT_LT(road.roadLeft, kRoadLane.bottom - kRoadLane.top + 1);
  EXPECT_EQ(GetPixel(kFieldRight, kRoadLane.startY), 7) << "burns on to the end of the field";
}

TEST_F(FireScenarioTest, InProModeOnlyEmbersCrossTheRoad) {
  Burn(55, true);
  EXPECT_EQ(Survey(kLakeLane, kBarrier + kLakeWidth).burntBeyond, 0)
      << "a 10-pixel lake is too wide to jump";
  const Extent road = Survey(kRoadLane, kBarrier + 1);
  EXPECT_GT(road.burntBeyond, 1000);
  EXPECT_EQ(road.roadLeft, kRoadLane.bottom - kRoadLane.top + 1) << "the road itself never burns";
}

}  // namespace
