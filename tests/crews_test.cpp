// Crews walking cross-country: the stepper, fire lines, water, road stops, overlaps, arrival.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "crews/crew_movement.h"
#include "crews/road_following.h"
#include "crews/sprites.h"
#include "crews_world.h"
#include "machine/graphics.h"
#include "shell/game_state.h"
#include "test_machine.h"

namespace {

using test_machine::Fill;
using test_machine::SoundsPlayed;

using crews_world::ButtonCaptionShown;
using crews_world::ButtonFace;
using crews_world::kGrass;
using crews_world::StoppedInNextSound;
using Point = std::pair<int, int>;

// Walks crews over small painted grounds and checks where they end, what they leave on the map and
// how their buttons signal it. PutCrew places a crew, SendCrew gives it a route, and Tick or
// WalkToEnd carries it along. The screen itself is the map: pixel colours decide what is road,
// water or fire line, so a test paints its ground before the walk and reads pixels after it.
// Positions, targets and flags are read from the shared game state, and SetUp is called again
// wherever a loop needs a fresh field.
class CrewsTest : public crews_world::CrewsWorld {};

// For the route 4 across and 2 down the slope is 0.5, so the running sum reaches one on the second
// and fourth steps and y goes 100, 101, 101, 102. StepLine changes only stepX and stepY and does
// not look for the target, which is why the route onto its own start simply walks away from it.
TEST_F(CrewsTest, TheStepperMovesTheMajorAxisEveryStepAndTheMinorOneAsTheSumPassesOne) {
  struct Case {
    const char* name;
    Point from, to;
    std::vector<Point> path;
  } cases[] = {
      {"east", {100, 100}, {104, 100}, {{101, 100}, {102, 100}, {103, 100}, {104, 100}}},
      {"north", {100, 100}, {100, 97}, {{100, 99}, {100, 98}, {100, 97}}},
      {"south-east diagonal", {100, 100}, {103, 103}, {{101, 101}, {102, 102}, {103, 103}}},
      {"two to one, x major",
       {100, 100},
       {104, 102},
       {{101, 100}, {102, 101}, {103, 101}, {104, 102}}},
      {"two to one, west and up", {100, 100}, {96, 98}, {{99, 100}, {98, 99}, {97, 99}, {96, 98}}},
      {"four to one, y major",
       {100, 100},
       {101, 104},
       {{100, 101}, {100, 102}, {100, 103}, {101, 104}}},
      // The slope of exactly 1 takes the unit one pixel up and left of where it stands.
      {"onto its own start", {100, 100}, {100, 100}, {{99, 99}}},
  };
  for (const Case& c : cases) {
    SetRoute(1, static_cast<int16_t>(c.from.first), static_cast<int16_t>(c.from.second),
             static_cast<int16_t>(c.to.first), static_cast<int16_t>(c.to.second));
    for (size_t i = 0; i < c.path.size(); ++i) {
      StepLine(1);
      EXPECT_EQ(Point(game.stepX[1], game.stepY[1]), c.path[i]) << c.name << ", step " << i + 1;
    }
  }
}

TEST_F(CrewsTest, AHorizontalRouteKeepsItsRowAndPutsTheCrewOnTheTargetFromOnePixelShort) {
  PutCrew(1, 100, 100);
  SendCrew(1, 110, 100);
  std::vector<int> xs;
  // The limit of 50 positions ends the loop if the crew never arrives, so that the test fails
  // instead of hanging.
  while (game.crewMoving[1] && xs.size() < 50) {
    // A cross-country crew steps on every second tick, so two ticks make one entry in the list.
    Tick();
    Tick();
    EXPECT_EQ(game.unitY[1], 100);
    xs.push_back(game.unitX[1]);
  }
  // 109 is missing because the step from 108 leaves the crew one pixel short, and the move onto
  // 110 follows within the same tick.
  EXPECT_EQ(xs, (std::vector<int>{101, 102, 103, 104, 105, 106, 107, 108, 110}));
  EXPECT_EQ(Point(game.unitPrevX[1], game.unitPrevY[1]), Point(109, 100))
      << "the last pixel is taken in the same tick as the step before it";
  EXPECT_EQ(GetPixel(110, 100), 3) << "the sprite stands on the target";
}

TEST_F(CrewsTest, ARouteOntoItsOwnStartStepsAwayAndBackInOneTick) {
  PutCrew(1, 200, 150);
  SendCrew(1, 200, 150);
  Tick();
  EXPECT_FALSE(game.crewMoving[1]);
  EXPECT_EQ(Point(game.unitX[1], game.unitY[1]), Point(200, 150));
  // The stepper first takes the crew to 199,149. That is one pixel short of the target on both
  // axes, so the arrival rule puts it back on 200,150 at once.
  EXPECT_EQ(Point(game.unitPrevX[1], game.unitPrevY[1]), Point(199, 149));
}

TEST_F(CrewsTest, CrewsStepOnlyWhenTheCrewClockChangesAndCrossCountryOnEverySecondTick) {
  PutCrew(1, 200, 100);
  PutCrew(2, 200, 200);
  SendCrew(1, 300, 100);
  SendCrew(2, 300, 200);
  CrewTick();
  EXPECT_EQ(game.unitX[1], 200) << "the clock has not moved since the last tick";
  // What counts is that the two clocks are equal, not their value: with both at 41 the tick again
  // does nothing.
  game.lastCrewClock = 41;
  game.crewClock = 41;
  CrewTick();
  EXPECT_EQ(game.unitX[1], 200);
  for (int tick = 1; tick <= 6; ++tick) {
    Tick();
    // The steps fall on the odd ticks: x is 201 after ticks 1 and 2, 202 after 3 and 4, and 203
    // after 5 and 6.
    EXPECT_EQ(game.unitX[1], 200 + (tick + 1) / 2) << "tick " << tick;
    EXPECT_EQ(game.unitX[2], game.unitX[1]) << "all cross-country crews step together";
  }
}

TEST_F(CrewsTest, WaterStopsTheCrewWhereItStandsButARiverIsCrossed) {
  // A crew held back by water moves onto its own pixel: it never stood in the lake.
  struct Case {
    uint8_t water;
    int endX, prevX;
  } cases[] = {{1, 204, 204}, {9, 220, 219}};
  for (const Case& c : cases) {
    SetUp();
    // Three columns of water right across the route, so the crew cannot pass beside them. Colour 1
    // holds it at 204, the last dry column, while colour 9 lets it through to 220.
    Fill(205, 90, 207, 110, c.water);
    PutCrew(1, 200, 100);
    SendCrew(1, 220, 100);
    WalkToEnd(1);
    EXPECT_FALSE(game.crewMoving[1]) << int{c.water};
    EXPECT_EQ(Point(game.unitX[1], game.unitY[1]), Point(c.endX, 100)) << int{c.water};
    // Stopping early also pulls the target in to where the crew stands, so no unfinished route is
    // left behind.
    EXPECT_EQ(Point(game.targetX[1], game.targetY[1]), Point(c.endX, 100)) << int{c.water};
    EXPECT_EQ(game.unitPrevX[1], c.prevX) << int{c.water};
  }
}

TEST_F(CrewsTest, AFireLineTurnsEverythingButRoadsAndWaterLightGrey) {
  struct Ground {
    int x, y;
    // Expected results fall into three groups: the road colours 15 and 0 become 0, the water
    // colours 1 and 9 become 1, and the rest become 7.
    uint8_t colour, marked;
  } strip[] = {{210, 100, 15, 0}, {214, 100, 0, 0},  {218, 101, 1, 1}, {222, 100, 9, 1},
               {226, 100, 12, 7}, {230, 100, 14, 7}, {234, 100, 6, 7}, {238, 100, 5, 7},
               {242, 100, 13, 7}, {246, 100, 10, 7}, {250, 100, 8, 7}, {254, 101, kGrass, 7}};
  // The lake pixel lies under the lower half of the band: the crew's own row stays dry.
  for (const Ground& g : strip) PutPixel(g.x, g.y, g.colour);
  PutCrew(1, 200, 100);
  SendCrew(1, 270, 100, true);
  WalkToEnd(1);
  ASSERT_EQ(game.unitX[1], 270);
  for (const Ground& g : strip) {
    EXPECT_EQ(GetPixel(g.x, g.y), g.marked) << "colour " << int{g.colour} << " at " << g.x;
  }
  // The line is two rows high, the crew's own row 100 and row 101 below it, so rows 99 and 102
  // must stay grass. The loop ends at 263 because the sprite standing at 270 covers columns 265 to
  // 275.
  for (int x = 200; x < 264; ++x) {
    for (int y : {99, 102}) ASSERT_EQ(GetPixel(x, y), kGrass) << x << "," << y << " is outside";
  }
}

TEST_F(CrewsTest, ALineAlongADiagonalLeavesNoGapTheFireCouldSlipThrough) {
  // Three true diagonals in different directions and one shallow route of 30 by 15, where the
  // minor axis moves only on some of the steps.
  for (const Point& to : {Point{240, 140}, Point{160, 140}, Point{240, 60}, Point{230, 115}}) {
    SetUp();
    PutCrew(1, 200, 100);
    SendCrew(1, to.first, to.second, true);
    WalkToEnd(1);
    ASSERT_EQ(Point(game.unitX[1], game.unitY[1]), to);
    // The sprite's own pixels would otherwise count as open ground or hide part of the line at its
    // end.
    EraseSprite(1);
    // Flood the unmarked ground on one side of the line, eight ways as the fire spreads, inside
    // the box the line crosses from corner to corner; the far corner must stay dry.
    const int x1 = std::min(200, to.first) + 1, x2 = std::max(200, to.first) - 1;
    const int y1 = std::min(100, to.second) + 1, y2 = std::max(100, to.second) - 1;
    // True when the line runs from bottom left to top right on the screen, where y grows
    // downwards. The seed then goes in the top left corner and the far side in the bottom right.
    // For the target 240,140 it is false: the seed is 203,137 and the far side 237,103.
    const bool rising = (to.first > 200) != (to.second > 100);
    const Point seed{x1 + 2, rising ? y1 + 2 : y2 - 2};
    const Point farSide{x2 - 2, rising ? y2 - 2 : y1 + 2};
    std::vector<Point> todo{seed};
    std::vector<std::vector<bool>> seen(kScreenWidth, std::vector<bool>(kScreenHeight));
    while (!todo.empty()) {
      const auto [x, y] = todo.back();
      todo.pop_back();
      // The box test has to come first, since it keeps the indexes into seen and the GetPixel call
      // within range.
      if (x < x1 || x > x2 || y < y1 || y > y2 || seen[x][y] || GetPixel(x, y) == 7) continue;
      seen[x][y] = true;
      for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) todo.push_back({x + dx, y + dy});
      }
    }
    // Without this check a seed that happened to lie on the line would end the flood at once, and
    // the far side would stay dry for the wrong reason.
    EXPECT_TRUE(seen[seed.first][seed.second]) << to.first << "," << to.second;
    EXPECT_FALSE(seen[farSide.first][farSide.second]) << to.first << "," << to.second;
  }
}

TEST_F(CrewsTest, ReturnStopsOnTheFirstRoadPixelAndOpensItsDirections) {
  // Both road colours must stop the crew.
  for (uint8_t road : {uint8_t{15}, uint8_t{0}}) {
    SetUp();
    Fill(220, 60, 220, 140, road);  // a north-south road across the route
    PutCrew(1, 200, 100);
    // Set before the crew is sent, as this flag is what makes the walk end at a road instead of
    // crossing it to 240.
    game.stopAtRoad[1] = true;
    SendCrew(1, 240, 100);
    WalkToEnd(1);
    EXPECT_EQ(Point(game.unitX[1], game.unitY[1]), Point(220, 100)) << int{road};
    EXPECT_FALSE(game.stopAtRoad[1]);
    // The crew only stands on the road: it has no heading yet, just the two ways open along the
    // column.
    EXPECT_EQ(game.roadHeading[1], 0);
    EXPECT_TRUE(game.roadOpen[1][RoadN] && game.roadOpen[1][RoadS]) << int{road};
    EXPECT_FALSE(game.roadOpen[1][RoadE] || game.roadOpen[1][RoadW]) << int{road};
    EXPECT_EQ(GetPixel(220, 100), 3) << "the sprite is back on the road";
  }
}

TEST_F(CrewsTest, ReturnWithNoRoadOnTheWayWalksToTheTargetAndOpensNothing) {
  PutCrew(1, 200, 100);
  // A way left open from an earlier stop; it must be closed by the end of the walk, as there is no
  // road at the target.
  game.roadOpen[1][RoadN] = true;
  game.stopAtRoad[1] = true;
  SendCrew(1, 240, 120);
  WalkToEnd(1);
  EXPECT_EQ(Point(game.unitX[1], game.unitY[1]), Point(240, 120));
  for (int d = RoadE; d <= RoadN; ++d) EXPECT_FALSE(game.roadOpen[1][d]) << d;
}

TEST_F(CrewsTest, AStopRequestEndsTheRouteAfterOneMoreStep) {
  PutCrew(1, 200, 100);
  SendCrew(1, 260, 100);
  Tick();
  Tick();
  // The first tick took the crew to 201 and the second was a waiting one. The third still makes
  // its step, to 202, before the request ends the route.
  game.stopRequested[1] = true;
  Tick();
  EXPECT_FALSE(game.crewMoving[1]);
  EXPECT_EQ(game.unitX[1], 202);
  EXPECT_EQ(Point(game.targetX[1], game.targetY[1]), Point(202, 100));
}

// A sprite's box is 11 columns by 9 rows, so centres 10 columns and 8 rows apart still share one
// corner pixel, while 11 columns or 9 rows apart share nothing. The answer must not depend on the
// order of the two units.
TEST_F(CrewsTest, SpritesOverlapWhileTheirBoxesShareAPixel) {
  struct Case {
    int dx, dy;
    bool overlap;
  } cases[] = {{0, 0, true},    {10, 8, true}, {-10, -8, true}, {11, 0, false},
               {-11, 0, false}, {0, 9, false}, {0, -9, false},  {10, -9, false}};
  for (const Case& c : cases) {
    game.unitX[1] = 300;
    game.unitY[1] = 200;
    game.unitX[5] = static_cast<int16_t>(300 + c.dx);
    game.unitY[5] = static_cast<int16_t>(200 + c.dy);
    EXPECT_EQ(SpritesOverlap(1, 5), c.overlap) << c.dx << "," << c.dy;
    EXPECT_EQ(SpritesOverlap(5, 1), c.overlap) << c.dx << "," << c.dy;
  }
}

TEST_F(CrewsTest, AMovingCrewTakesAnOverlappedSpriteOffAndPutsItBackWhenPast) {
  PutCrew(2, 320, 105);
  PutCrew(1, 300, 100);
  SendCrew(1, 345, 100);
  for (int step = 0; step < 100 && game.crewMoving[1]; ++step) {
    Tick();
    Tick();
    // The rows are 5 apart, less than the height of a box, so the columns alone decide: crew 2 is
    // hidden while crew 1 is between x 310 and 330.
    const bool overlapped = std::abs(game.unitX[1] - 320) <= 10;
    EXPECT_EQ(game.spriteHidden[2], overlapped) << "crew 1 at " << game.unitX[1];
    // Crew 1's box ends one row above crew 2's centre.
    EXPECT_EQ(GetPixel(320, 105) == 3, !overlapped) << "crew 1 at " << game.unitX[1];
  }
  ASSERT_FALSE(game.crewMoving[1]) << "crew 1 never reached 345,100";
  EXPECT_EQ(GetPixel(320, 105), 3);

  // While a command waits for a target, nothing is taken off.
  SendCrew(1, 300, 100);
  // The route back passes crew 2 again, so it would be hidden on the way if the wait for a target
  // did not prevent it.
  game.awaitingTarget = true;
  WalkToEnd(1);
  EXPECT_FALSE(game.spriteHidden[2]);
}

TEST_F(CrewsTest, TheArrivalBlinksTheButtonThreeTimesAndLeavesItLightRed) {
  PutCrew(1, 200, 100);
  SendCrew(1, 203, 100);
  // Three ticks are enough for three pixels: the first goes to 201, the second waits, and the
  // third goes to 202 and on to the target.
  Tick();
  Tick();
  Tick();
  ASSERT_FALSE(game.crewMoving[1]);
  ASSERT_TRUE(game.crewActive[1]);
  HearSounds();
  // The tick after arrival starts the signal with an empty face; every tick turns it over.
  EXPECT_EQ(CaptionsWhileTicking(1, 8),
            (std::vector<bool>{false, true, false, true, false, true, true, true}));
  // One ding for each empty face, none when the caption returns.
  EXPECT_EQ(SoundsPlayed(), (std::vector<std::string>{"ding.wav", "ding.wav", "ding.wav"}));
  // The count runs down from 6 to 0 over the six turns of the face, after which the caption stays.
  EXPECT_EQ(game.blinkCount[1], 0);
  EXPECT_TRUE(game.crewActive[1]) << "the signal stays until the crew gets an order";
}

TEST_F(CrewsTest, WhileEachDingOfTheArrivalRingsTheCrewsSpriteIsOffTheMap) {
  for (size_t ding = 1; ding <= 3; ++ding) {
    // Each ding gets a fresh arrival, because the screen is examined in the middle of a tick and
    // the signal is not carried on from there.
    SetUp();
    PutCrew(1, 200, 100);
    SendCrew(1, 203, 100);
    WalkToEnd(1);
    // Recording starts after the walk, so that only the sounds of the arrival signal are counted.
    HearSounds();
    size_t heard = 0;
    for (int tick = 0; tick < 10 && heard < ding - 1; ++tick) {
      Tick();
      heard = SoundsPlayed().size();
    }
    ASSERT_EQ(heard, ding - 1) << "the dings before ding " << ding;
    bool rang = false;
    // Dings are two ticks apart, so three tries are enough to meet the next one.
    for (int tick = 0; tick < 3 && !rang; ++tick) rang = StoppedInNextSound(Tick);
    ASSERT_TRUE(rang) << "ding " << ding << " never came";
    EXPECT_EQ(SoundsPlayed().back(), "ding.wav");
    EXPECT_EQ(ButtonFace(1), 12) << "ding " << ding;
    EXPECT_FALSE(ButtonCaptionShown(1)) << "ding " << ding << " rings over an empty face";
    // The whole box of a sprite centred on 203,100: five columns to each side and four rows above
    // and below.
    for (int y = 96; y <= 104; ++y) {
      for (int x = 198; x <= 208; ++x) {
        ASSERT_EQ(GetPixel(x, y), kGrass)
            << "ding " << ding << ": sprite left at " << x << "," << y;
      }
    }
  }
}

TEST_F(CrewsTest, AStopByRequestRestoresTheButtonOnlyOnceItsPanelIsSelected) {
  PutCrew(1, 200, 100);
  SendCrew(1, 260, 100);
  Tick();
  // The request comes after the step to 201; the next tick waits and the one after it steps to 202
  // and stops.
  game.stopRequested[1] = true;
  Tick();
  Tick();
  ASSERT_FALSE(game.crewMoving[1]);
  for (int tick = 0; tick < 6; ++tick) Tick();
  EXPECT_TRUE(game.crewActive[1]);
  EXPECT_EQ(game.blinkCount[1], 6) << "no arrival signal after a stop by request";
  // A pixel inside the button of crew 1. This screen starts without drawn buttons, so grass here
  // means that nothing has painted one.
  EXPECT_EQ(GetPixel(12 + 20, 15 + 9), kGrass) << "the button was not touched";

  game.selectedPanel = 1;
  // A single tick with the panel selected both repaints the button and clears the crew's active
  // flag.
  Tick();
  EXPECT_FALSE(game.crewActive[1]);
  EXPECT_EQ(GetPixel(12 + 20, 15 + 9), 4) << "the button in its normal red";
}

TEST_F(CrewsTest, MarksBecomeFireLineForCrewsAndRetardantForDroppingTankers) {
  for (int c = 0; c < 16; ++c) {
    const uint8_t road = c == 0 || c == 15, water = c == 1 || c == 9;
    const uint8_t colour = static_cast<uint8_t>(c);
    EXPECT_EQ(LineColour(colour, false), road ? 0 : water ? 1 : 7) << c;
    // The second argument changes only the mark on ordinary ground, from 7 to 13; roads and water
    // come out the same for crews and tankers.
    EXPECT_EQ(LineColour(colour, true), road ? 0 : water ? 1 : 13) << c;
  }

  // A tanker marks only on its drop leg and only while its drop lasts.
  struct Case {
    uint8_t leg, used;
    // The drop lasts up to and including a used count of 64; at 65, or on a leg other than 1,
    // nothing is marked.
    bool marks;
  } cases[] = {{1, 0, true}, {1, 64, true}, {1, 65, false}, {0, 0, false}, {2, 0, false}};
  for (const Case& c : cases) {
    SetUp();
    game.flightLeg[5] = c.leg;
    game.dropUsed[5] = c.used;
    game.unitX[5] = 400;
    game.unitY[5] = 200;
    // MoveUnit is called directly, so the leg and the used count are exactly those of the case
    // when the marks are made.
    MoveUnit(5, 401, 200);
    // The old position, the new one and the row below are sampled, since the mark is two rows high
    // and covers both ends of the step.
    EXPECT_EQ(GetPixel(400, 200) == 13 && GetPixel(401, 200) == 13 && GetPixel(400, 201) == 13,
              c.marks)
        << int{c.leg} << "," << int{c.used};
  }
}

}  // namespace
