// Crews on roads: one pixel a tick, straight over crossings, stops at side roads and dead ends,
// and the panel and the button's signal when a walk ends.
#include "crews/road_following.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "crews/sprites.h"
#include "crews/targeting.h"
#include "crews_world.h"
#include "machine/graphics.h"
#include "map/load_map.h"
#include "shell/game_state.h"
#include "test_machine.h"

namespace {

using harness::ReadText;

using crews_world::ArrowColours;
using crews_world::ButtonCaptionShown;
using crews_world::ButtonFace;
using test_machine::Fill;
using test_machine::SoundsSince;

using Arrows = std::array<uint8_t, 4>;
using Point = std::pair<int, int>;

class RoadFollowingTest : public crews_world::CrewsWorld {
 protected:
  // Crew 1 on an east-west road along y 100, come from the west, its panel selected.
  void SetUpEastbound(uint8_t road = 15, int roadEnd = 400) {
    Fill(150, 100, roadEnd, 100, road);
    PutCrew(1, 200, 100, 199, 100);
    game.selectedPanel = 1;
  }

  static void Send(uint8_t direction) {
    game.running = true;
    CommandRoadDirection(direction);
  }

  static Point At() { return {game.unitX[1], game.unitY[1]}; }

  // Ticks until crew 1, walking east, stands at x; a failure if it never gets there.
  static void WalkTo(int x) {
    for (int tick = 0; tick < 1000 && game.unitX[1] < x && game.roadHeading[1] != 0; ++tick) {
      Tick();
    }
    ASSERT_EQ(game.unitX[1], x) << "crew 1 never walked east to x " << x;
  }

  // Ticks until crew u stops on the road; a failure if it walks on for ever.
  static void WalkToStop(int u) {
    for (int tick = 0; tick < 1000 && game.roadHeading[u] != 0; ++tick) Tick();
    ASSERT_EQ(game.roadHeading[u], 0) << "crew " << u << " never stopped on its road";
  }

  static uint8_t OpenDirections() {
    uint8_t bits = 0;
    for (int d = RoadE; d <= RoadN; ++d) bits |= game.roadOpen[1][d] << (d - 1);
    return bits;
  }
  static constexpr uint8_t kE = 1, kW = 2, kS = 4, kN = 8;
};

TEST_F(RoadFollowingTest, ACrewWalksAStraightRoadOnePixelEveryTickWhiteOrBlack) {
  for (uint8_t road : {uint8_t{15}, uint8_t{0}}) {
    SetUp();
    SetUpEastbound(road);
    Send(RoadE);
    EXPECT_EQ(OpenDirections(), 0) << "directions are closed while a road is followed";
    for (int tick = 1; tick <= 12; ++tick) {
      Tick();
      EXPECT_EQ(At(), Point(200 + tick, 100)) << "road " << int{road} << ", tick " << tick;
    }
    EXPECT_EQ(game.roadHeading[1], RoadE);
    EXPECT_EQ(GetPixel(200, 100), road) << "the road the crew walked is as it was";
  }
}

TEST_F(RoadFollowingTest, AtACrossingTheCrewStepsOnAndStopsWithAllFourWaysOpen) {
  // Two roads crossing at (300, 150); each case starts 20 pixels out on one arm.
  struct Case {
    uint8_t heading;
    Point start, cameFrom;
  } cases[] = {{RoadE, {280, 150}, {279, 150}},
               {RoadW, {320, 150}, {321, 150}},
               {RoadS, {300, 130}, {300, 129}},
               {RoadN, {300, 170}, {300, 171}}};
  for (const Case& c : cases) {
    SetUp();
    Fill(200, 150, 400, 150, 15);
    Fill(300, 50, 300, 250, 15);
    PutCrew(1, c.start.first, c.start.second, c.cameFrom.first, c.cameFrom.second);
    game.selectedPanel = 1;
    Send(c.heading);
    WalkToStop(1);
    EXPECT_EQ(At(), Point(300, 150)) << int{c.heading};
    EXPECT_EQ(OpenDirections(), kE | kW | kS | kN) << int{c.heading};
    EXPECT_EQ(GetPixel(300, 150), 3) << int{c.heading};
    // The N arrow reaches up into the blanks of the heading.
    EXPECT_EQ(ReadText(2, 227, 4, 15) + ReadText(50, 227, 4, 15), "ROADDIR.") << int{c.heading};
    EXPECT_EQ(ArrowColours(), (Arrows{15, 15, 15, 15})) << "the panel offers all four ways";
  }
}

TEST_F(RoadFollowingTest, AtADeadEndTheCrewStopsOnTheLastPixelWithTheWayBackOpen) {
  SetUpEastbound(15, 260);
  Send(RoadE);
  EXPECT_EQ(ArrowColours(), (Arrows{4, 4, 4, 14})) << "only the road followed shows";
  WalkToStop(1);
  EXPECT_EQ(At(), Point(260, 100));
  EXPECT_EQ(OpenDirections(), kW);
  EXPECT_EQ(ArrowColours(), (Arrows{4, 4, 15, 4})) << "the panel offers the way back";
}

TEST_F(RoadFollowingTest, AtTheEndOfAWalkTheButtonBlinksThreeTimesWithADingEach) {
  HearSounds();
  SetUpEastbound(15, 260);
  Send(RoadE);
  size_t heard = 0;
  SoundsSince(heard);
  WalkToStop(1);
  // The stop and the first blink come in the same tick: the panel is redrawn, then it rings.
  EXPECT_EQ(SoundsSince(heard), (std::vector<std::string>{"clik.wav", "ding.wav"}));
  EXPECT_EQ(ButtonFace(1), 12);
  EXPECT_FALSE(ButtonCaptionShown(1));
  EXPECT_EQ(CaptionsWhileTicking(1, 7),
            (std::vector<bool>{true, false, true, false, true, true, true}));
  EXPECT_EQ(SoundsSince(heard), (std::vector<std::string>{"ding.wav", "ding.wav"}));
  EXPECT_EQ(At(), Point(260, 100)) << "the crew waits at the road's end";
}

TEST_F(RoadFollowingTest, AStopIsTakenAtOnceOnAPlainRoadButOnlyAfterTheStepOverAFork) {
  // A branch leaves the road to the south-east at x 231: at x 230 two pixels lie ahead, neither
  // in the crew's column, so the crew goes straight on.
  SetUpEastbound();
  for (int i = 1; i <= 20; ++i) PutPixel(230 + i, 100 + i, 15);
  Send(RoadE);
  WalkTo(210);
  game.stopRequested[1] = true;
  Tick();
  EXPECT_EQ(At(), Point(210, 100)) << "one road pixel ahead: the stop is taken";
  EXPECT_EQ(game.roadHeading[1], 0);
  EXPECT_EQ(OpenDirections(), kE | kW) << "stopped as at a dead end, both ways are found";

  Send(RoadE);
  WalkTo(230);
  game.stopRequested[1] = true;
  Tick();
  EXPECT_EQ(At(), Point(231, 100)) << "at the fork the crew goes straight on";
  Tick();
  EXPECT_EQ(At(), Point(231, 100));
  EXPECT_EQ(game.roadHeading[1], 0);
  EXPECT_EQ(OpenDirections(), kE | kW | kS);
}

TEST_F(RoadFollowingTest, AStopAskedBeforeTheFirstStepIsForgotten) {
  SetUpEastbound();
  game.stopRequested[1] = true;
  Send(RoadE);
  for (int tick = 0; tick < 5; ++tick) Tick();
  EXPECT_EQ(At(), Point(205, 100));
}

TEST_F(RoadFollowingTest, TheFirstStepGoesTheChosenWayEvenOffTheRoad) {
  SetUpEastbound();
  Send(RoadN);
  Tick();
  EXPECT_EQ(At(), Point(200, 99));
  // Road on both diagonals behind, none ahead: straight on once more, then nothing is left.
  Tick();
  EXPECT_EQ(At(), Point(200, 98));
  Tick();
  EXPECT_EQ(At(), Point(200, 98));
  EXPECT_EQ(game.roadHeading[1], 0);
  EXPECT_EQ(OpenDirections(), 0);
}

TEST_F(RoadFollowingTest, ALostCrewOnARoadTakesNoStep) {
  SetUpEastbound();
  Send(RoadE);
  Tick();
  game.unitLost[1] = true;
  for (int tick = 0; tick < 5; ++tick) Tick();
  EXPECT_EQ(At(), Point(201, 100));
}

TEST_F(RoadFollowingTest, TheSearchListsRoadAroundTheCrewButNotWhereItCameFrom) {
  // Drawn before the crew is placed: its sprite keeps the ground under it.
  PutPixel(199, 99, 0);
  PutPixel(201, 101, 15);
  PutPixel(200, 101, 14);
  SetUpEastbound();
  FindRoadPixels(1);
  ASSERT_EQ(roadCandidateCount, 3);
  EXPECT_EQ(Point(roadCandidateX[1], roadCandidateY[1]), Point(199, 99));
  EXPECT_EQ(Point(roadCandidateX[2], roadCandidateY[2]), Point(201, 100));
  EXPECT_EQ(Point(roadCandidateX[3], roadCandidateY[3]), Point(201, 101));
  EXPECT_EQ(GetPixel(200, 100), 15) << "the sprite stays off for the caller";

  // At the edge of the screen the road simply ends.
  PutCrew(2, 639, 200, 638, 200);
  FindRoadPixels(2);
  EXPECT_EQ(roadCandidateCount, 0);
}

TEST_F(RoadFollowingTest, EveryCrewSentNorthFromHomeWalksNorthAlongItsRoad) {
  ASSERT_EQ(LoadMapFile(WILDBLAZE_SOURCE_DIR "/data/fmap.dat"), MapLoad::Drawn);
  for (int u = 1; u <= kCrewCount; ++u) {
    const UnitHome& home = unitHome[u];
    PutCrew(u, home.homeX, home.homeY, home.homePrevX, home.homePrevY);
  }
  game.running = true;
  for (int u = 1; u <= kCrewCount; ++u) {
    game.selectedPanel = static_cast<uint8_t>(u);
    CommandRoadDirection(RoadN);
    for (int tick = 1; tick <= 8; ++tick) {
      Tick();
      EXPECT_EQ(Point(game.unitX[u], game.unitY[u]),
                Point(unitHome[u].homeX, unitHome[u].homeY - tick))
          << "crew " << u;
    }
    for (int tick = 0; tick < 1000 && game.roadHeading[u] != 0; ++tick) Tick();
    EXPECT_EQ(game.roadHeading[u], 0) << "crew " << u << " stops at a junction or a road's end";
    EXPECT_EQ(GetPixel(game.unitX[u], game.unitY[u]), 3) << "crew " << u;
  }
}

}  // namespace
