// The fire's rules: the clock, the delay tables, the neighbour classes and thresholds, the list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fire/simulation_clock.h"
#include "fire/spot_fire.h"
#include "fire/spread.h"
#include "hosts/headless.h"
#include "machine/clock.h"
#include "machine/graphics.h"
#include "machine/video.h"
#include "shell/game_state.h"
#include "shell/random.h"
#include "test_machine.h"

namespace {

using test_machine::Paint;

// The first microsecond of the day at which the tick count reaches ticks.
uint64_t MicrosOfTick(uint64_t ticks) {
  // Adding kPitHertz - 1 rounds the division up. Rounded down, the time could fall just before the
  // tick, and a clock started there would still show the tick before.
  return (ticks * kPitDivisor * 1000000 + kPitHertz - 1) / kPitHertz;
}

// A little more than one clock unit (16 ticks) of virtual time.
constexpr uint64_t kUnitMicros = 16 * kPitDivisor * 1000000 / kPitHertz + 1;

// The burning cell the scenes are built around, entry 1.
constexpr int kX = 100;
constexpr int kY = 100;

struct Offset {
  int dx, dy;
  // The ordering lets std::set hold offsets, so that whole sets of landing places can be compared.
  auto operator<=>(const Offset&) const = default;
};

Offset NeighbourOffset(int n) {
  // Neighbours are numbered 1 to 9 row by row from the top left, with 5 the cell itself. For n = 6
  // this gives (5 % 3 - 1, 5 / 3 - 1) = (1, 0), the pixel to the right.
  return {(n - 1) % 3 - 1, (n - 1) / 3 - 1};
}

class FireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_machine::StartFireGround();
    game.windSpeed = 10;
    // Moving 40 units on leaves room for the ages of up to 20 units used below; at clock 0, now -
    // age would wrap round in 16 bits.
    headless::Advance(40 * kUnitMicros);
    now = ReadClock();
  }

  // Clears the list and the ground around (kX, kY) to burnt grass, gives neighbour n its colour
  // and makes (kX, kY) entry 1, lit age clock units ago.
  void Scene(int n, uint8_t colour, int age) {
    ResetBurningList();
    Paint(kX - 4, kY - 4, kX + 4, kY + 4, 7);
    PutPixel(kX, kY, 12);
    const Offset at = NeighbourOffset(n);
    // Drawn after the burning pixel on purpose: with n = 5 both are the same pixel, and the
    // neighbour's colour must be the one that stays.
    PutPixel(kX + at.dx, kY + at.dy, colour);
    Light(1, kX, kY, age);
  }

  void Light(int slot, int x, int y, int age) {
    // The fields go in the order y, x, time of ignition. A y other than 0 is what marks an entry
    // as live, so tests free one by setting y to 0.
    game.burningCells[slot] = {static_cast<int16_t>(y), static_cast<int16_t>(x),
                               static_cast<uint16_t>(now - age)};
    game.burnOutColour[slot] = 8;
    if (slot > game.burningHighWater) game.burningHighWater = static_cast<int16_t>(slot);
    // Both counters start at 1 for the cell itself, so after a visit acresBurned == 1 means
    // nothing new was lit and 2 means one ignition.
    game.acresOnFire = 1;
    game.acresBurned = 1;
    game.fireOut = false;
  }

  uint16_t now = 0;
};

TEST_F(FireTest, DelayTablePutsSevenDownwindEightOnTheFlanksForEveryHumidity) {
  // Round the cell from its top left; a wind from direction k drives the fire to ring[k].
  constexpr int ring[8] = {1, 2, 3, 6, 9, 8, 7, 4};
  for (const uint8_t h : {8, 7, 6}) {
    BuildSpreadDelays(h);
    EXPECT_EQ(game.humidity, h);
    for (int direction = 0; direction < 8; ++direction) {
      for (int n = 1; n <= 9; ++n) {
        int expected = h + 4;
        if (n == ring[direction]) expected = h;
        // Adding 7 steps one place back round the ring without going below 0. Direction 3 drives
        // the fire to ring[3] = 6 with neighbours 9 and 3 on its flanks, so at humidity 7 these
        // get 7, 8 and 8 and the others 11.
        if (n == ring[(direction + 1) % 8] || n == ring[(direction + 7) % 8]) expected = h + 1;
        EXPECT_EQ(game.spreadDelay[direction][n], expected)
            << "humidity " << int{h} << " direction " << direction << " neighbour " << n;
      }
    }
  }
  BuildSpreadDelays(7);
  for (int direction = 0; direction < 8; ++direction) {
    for (int n = 1; n <= 9; ++n) {
      // The base table counts neighbours from 0 and the one in use from 1, hence n - 1.
      EXPECT_EQ(game.spreadDelay[direction][n], baseSpreadDelay[direction][n - 1]);
    }
  }
}

// Over many random draws: every clock offset after t at which one visit of the cell first
// lights the neighbour, and the colour it is lit in.
struct Ignitions {
  std::set<int> offsets;
  std::set<int> colours;
};

class ThresholdTest : public FireTest {
 protected:
  Ignitions Probe(int n, uint8_t colour) {
    Ignitions seen;
    const Offset at = NeighbourOffset(n);
    for (uint64_t seed = 1; seed <= 300; ++seed) {
      // Ages rise from 0 and the scene and the seed are set afresh for each, so the first age that
      // lights the neighbour is the threshold for that seed. Over 300 seeds the set collects the
      // thresholds the random draws can produce.
      for (int age = 0; age <= 20; ++age) {
        Scene(n, colour, age);
        SeedRandom(seed);
        SpreadFire(1);
        if (game.acresBurned == 1) continue;
        seen.offsets.insert(age);
        // The cell itself, lit again, is painted over by its own burn-out.
        if (n != 5) seen.colours.insert(GetPixel(kX + at.dx, kY + at.dy));
        break;
      }
    }
    return seen;
  }
};

TEST_F(ThresholdTest, NeighbourClassesLightAtTheirThresholdsOrNever) {
  // Grass with delay 7 loses a draw of 0 or 1, giving {6, 7}; off the wind a second chance can
  // take one more, so the flank's 8 gives {6, 7, 8}. Yellow and the discount for wind speed go
  // with a delay of exactly 7, not with the direction: under HIGH the downwind delay is 8 and
  // burns red, while under LOW the flank has 7 and burns yellow.
  struct Case {
    const char* what;
    uint8_t direction;
    int n;
    uint8_t colour;
    int knots;
    bool pro;
    uint8_t humidity;
    std::set<int> offsets;
    int litColour;
  } cases[] = {
      {"grass downwind, light wind", 3, 6, 2, 10, false, 7, {6, 7}, 14},
      {"grass downwind, wind from SE", 0, 1, 2, 19, false, 7, {6, 7}, 14},
      // The wind takes one unit off for each band it reaches: 20, 30, 40 and 50 knots.
      {"grass downwind at 20 knots", 3, 6, 2, 20, false, 7, {5, 6}, 14},
      {"grass downwind at 29 knots", 3, 6, 2, 29, false, 7, {5, 6}, 14},
      {"grass downwind at 30 knots", 3, 6, 2, 30, false, 7, {4, 5}, 14},
      {"grass downwind at 39 knots", 3, 6, 2, 39, false, 7, {4, 5}, 14},
      {"grass downwind at 40 knots", 3, 6, 2, 40, false, 7, {3, 4}, 14},
      {"grass downwind at 49 knots", 3, 6, 2, 49, false, 7, {3, 4}, 14},
      {"grass downwind at 50 knots", 5, 8, 2, 50, false, 7, {2, 3}, 14},
      {"grass on the flank", 3, 9, 2, 10, false, 7, {6, 7, 8}, 12},
      {"grass upwind", 3, 4, 2, 10, false, 7, {9, 10, 11}, 12},
      {"grass across the wind", 3, 2, 2, 60, false, 7, {9, 10, 11}, 12},
      {"crew number downwind", 3, 6, 11, 10, false, 7, {6, 7}, 14},
      {"forest speck downwind", 3, 6, 10, 10, false, 7, {5, 6}, 14},
      {"structure downwind at 35 knots", 3, 6, 5, 35, false, 7, {3}, 14},
      {"structure on the flank", 3, 3, 6, 10, false, 7, {5, 6}, 12},
      {"road at 19 knots", 3, 6, 15, 19, false, 7, {}, 0},
      {"road downwind at 20 knots", 3, 6, 15, 20, false, 7, {7}, 14},
      {"road downwind at 25 knots", 3, 6, 15, 25, false, 7, {7}, 14},
      {"road on the flank at 20 knots", 3, 3, 15, 20, false, 7, {8, 9}, 12},
      {"road in PRO MODE", 3, 6, 15, 60, true, 7, {}, 0},
      {"river at 39 knots", 3, 6, 9, 39, false, 7, {}, 0},
      {"river downwind at 40 knots", 3, 6, 9, 40, false, 7, {6}, 14},
      {"river in PRO MODE", 3, 6, 9, 60, true, 7, {}, 0},
      {"HIGH: no wind-driven ignition", 3, 6, 2, 60, false, 8, {6, 7, 8}, 12},
      {"LOW: downwind is red", 3, 6, 2, 10, false, 6, {4, 5, 6}, 12},
      {"LOW: the flank is wind-driven", 3, 3, 2, 30, false, 6, {4, 5}, 14},
      {"the cell itself, grass again", 3, 5, 2, 10, false, 7, {9, 10, 11}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.windDirection = c.direction;
    game.windSpeed = static_cast<int8_t>(c.knots);
    game.proMode = c.pro;
    BuildSpreadDelays(c.humidity);
    const Ignitions seen = Probe(c.n, c.colour);
    EXPECT_EQ(seen.offsets, c.offsets);
    // A litColour of 0 is a filler in rows where nothing lights or where the cell itself is
    // probed, so those rows skip the colour check.
    if (!c.offsets.empty() && c.n != 5) {
      EXPECT_EQ(seen.colours, std::set<int>{c.litColour});
    }
  }
  // Direction 3, humidity 7 and PRO MODE off carry over from the last case, so neighbour 6 lies
  // downwind at the strongest wind and these colours still must not light.
  game.windSpeed = 60;
  for (const uint8_t colour : {0, 1, 7, 8, 12, 13, 14}) {
    EXPECT_TRUE(Probe(6, colour).offsets.empty()) << "colour " << int{colour};
  }
}

TEST_F(FireTest, RandomDrawsComeOnlyForFuelAndTheRedDelayOnlyOffTheWind) {
  // Wind from W at 10 knots: 7 downwind (6), 8 on the flanks (3, 9), 11 elsewhere. Expected:
  // grass at 1 and forest at 2 draw d and the red chance, the structure at 3 only the red
  // chance, grass at 6 only d, the road, the river and burnt ground nothing, the structure at 9
  // the red chance.
  const uint8_t ground[10] = {0, 2, 10, 5, 7, 12, 2, 15, 9, 6};
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    // At age 0 no neighbour is due, so no ignition adds draws of its own. The loop below then
    // paints the nine pixels, the cell included, from ground[1] to ground[9].
    Scene(5, 12, 0);
    for (int n = 1; n <= 9; ++n) {
      const Offset at = NeighbourOffset(n);
      PutPixel(kX + at.dx, kY + at.dy, ground[n]);
    }
    game.pendingBurnOutColour = 99;
    SeedRandom(seed);
    SpreadFire(1);
    // The next two draws serve as a fingerprint of how far the generator has moved. Braces fix
    // their order from left to right, which parentheses would not. Replaying the expected bounds
    // from the same seed must lead to the same pair.
    const std::pair<int, int> after{Random(60000), Random(60000)};
    EXPECT_EQ(game.pendingBurnOutColour, 13) << "the last fuel was the structure at 9";

    SeedRandom(seed);
    for (const uint16_t bound : {2, 10, 2, 10, 10, 2, 10}) Random(bound);
    EXPECT_EQ(after, (std::pair<int, int>{Random(60000), Random(60000)})) << seed;
  }
}

TEST_F(FireTest, EveryNeighbourReadsTheClockAndEveryIgnitionOnceMore) {
  struct Case {
    int x, y, age, grass, reads;
  } cases[] = {
      {kX, kY, 0, 3, 9},    {kX, kY, 20, 0, 9},   {kX, kY, 20, 3, 12},
      {639, 349, 20, 0, 9}, {634, 200, 20, 0, 9}, {1, 1, 20, 0, 9},
  };
  for (const Case& c : cases) {
    ResetBurningList();
    Paint(c.x - 2, c.y - 2, c.x + 2, c.y + 2, 7);
    // The strip starts at y - 1 and ends at y - 2 + grass: 3 covers the whole right-hand side of
    // the cell, while 0 puts the end above the start.
    Paint(c.x + 1, c.y - 1, c.x + 1, c.y - 2 + c.grass, 2);
    Light(1, c.x, c.y, c.age);
    // Each clock read now moves virtual time on by one microsecond, so the time that passes equals
    // the number of reads. The cell at (639, 349) still costs 9, though some of its neighbours are
    // off the screen.
    headless::SetMicrosPerClockRead(1);
    const uint64_t before = headless::Now();
    SpreadFire(1);
    headless::SetMicrosPerClockRead(0);
    EXPECT_EQ(headless::Now() - before, static_cast<uint64_t>(c.reads)) << c.x << "," << c.y;
  }
}

TEST_F(FireTest, NeighboursOutsideTheSpreadAreaNeverBurn) {
  // The pairs straddle the limits: fire enters column 634 but not 635, and row 348 but not 349.
  // Column 0 and row 1 still burn. An age of 20 is past the longest delay of 11, so a pixel that
  // stays green was excluded by its place.
  struct Case {
    int x, y;    // the burning cell
    int gx, gy;  // grass beside it
    bool burns;
  } cases[] = {
      {633, 100, 634, 100, true}, {634, 100, 635, 100, false}, {638, 100, 639, 100, false},
      {100, 347, 100, 348, true}, {100, 348, 100, 349, false}, {1, 100, 0, 100, true},
      {100, 2, 100, 1, true},
  };
  game.windSpeed = 60;
  for (const Case& c : cases) {
    ResetBurningList();
    Paint(c.x - 1, c.y - 1, c.x + 1, c.y + 1, 7);
    PutPixel(c.gx, c.gy, 2);
    Light(1, c.x, c.y, 20);
    SpreadFire(1);
    EXPECT_EQ(GetPixel(c.gx, c.gy) != 2, c.burns) << c.gx << "," << c.gy;
    EXPECT_EQ(game.acresBurned == 2, c.burns);
  }
}

TEST_F(FireTest, BurntGroundTakesTheColourOfWhatBurnt) {
  struct Case {
    uint8_t colour;
    int knots;
    uint8_t burnt;
  } cases[] = {
      {2, 10, 7},  {3, 10, 7},  {4, 10, 7},  {11, 10, 7}, {10, 10, 8},
      {5, 10, 13}, {6, 10, 13}, {15, 20, 0}, {9, 40, 1},
  };
  for (const Case& c : cases) {
    game.windSpeed = static_cast<int8_t>(c.knots);
    Scene(6, c.colour, 20);
    SpreadFire(1);
    ASSERT_EQ(game.acresBurned, 2) << "colour " << int{c.colour};
    // At age 20 the cell lights its neighbour and burns out in the same visit. It ends in 8, the
    // colour Light gave its entry, while the neighbour in entry 2 takes the colour of its own
    // fuel.
    EXPECT_EQ(GetPixel(kX, kY), 8) << "a fire start keeps the colour pending when it was lit";
    EXPECT_EQ(game.burningCells[1].y, 0);
    game.burningCells[2].ignitedAt = static_cast<uint16_t>(now - 9);
    // With the count already at 0, the burn-out in the next visit has nothing left to take off and
    // must not push it to -1.
    game.acresOnFire = 0;
    SpreadFire(2);
    EXPECT_EQ(GetPixel(kX + 1, kY), c.burnt) << "colour " << int{c.colour};
    EXPECT_EQ(game.acresOnFire, 0) << "never below 0";
  }
  // Nothing around it to burn: the cell waits out its nine units, then burns out.
  Scene(6, 7, 8);
  SpreadFire(1);
  EXPECT_EQ(GetPixel(kX, kY), 12);
  EXPECT_NE(game.burningCells[1].y, 0);
  game.burningCells[1].ignitedAt = static_cast<uint16_t>(now - 9);
  SpreadFire(1);
  EXPECT_EQ(GetPixel(kX, kY), 8);
  EXPECT_EQ(game.burningCells[1].y, 0);
  EXPECT_EQ(game.acresOnFire, 0);
}

TEST_F(FireTest, NoClassLeavesThePendingColourUnlessItCanBurn) {
  struct Case {
    uint8_t colour;
    int knots;
    bool pro;
    uint8_t pending;
  } cases[] = {
      {15, 19, false, 99}, {15, 20, false, 0}, {15, 60, true, 99}, {9, 39, false, 99},
      {9, 40, false, 1},   {1, 60, false, 99}, {10, 10, false, 8}, {5, 10, false, 13},
  };
  for (const Case& c : cases) {
    game.windSpeed = static_cast<int8_t>(c.knots);
    game.proMode = c.pro;
    // 99 is no screen colour, so it survives only if nothing was assigned. At age 0 nothing
    // lights, so a changed value shows that the colour is set as soon as the fuel can burn, before
    // any ignition.
    game.pendingBurnOutColour = 99;
    Scene(6, c.colour, 0);
    SpreadFire(1);
    EXPECT_EQ(game.pendingBurnOutColour, c.pending) << "colour " << int{c.colour};
  }
}

TEST_F(FireTest, SpreadFireDoesNothingWhenTheFireIsOutOrTheEntryFree) {
  for (const bool fireOut : {true, false}) {
    Scene(6, 2, 20);
    game.fireOut = fireOut;
    if (!fireOut) game.burningCells[1].y = 0;
    const BurningCell before = game.burningCells[1];
    headless::SetMicrosPerClockRead(1);
    const uint64_t time = headless::Now();
    SeedRandom(7);
    SpreadFire(1);
    // Comparing this draw with the first one after a fresh seed shows whether the visit took any
    // random number, even one that left no trace on the screen.
    const uint16_t draw = Random(60000);
    headless::SetMicrosPerClockRead(0);
    EXPECT_EQ(headless::Now(), time) << "no clock read";
    EXPECT_EQ(GetPixel(kX + 1, kY), 2);
    EXPECT_EQ(GetPixel(kX, kY), 12);
    EXPECT_EQ(game.burningCells[1].y, before.y);
    EXPECT_EQ(game.acresBurned, 1);
    SeedRandom(7);
    EXPECT_EQ(draw, Random(60000)) << "no random draw";
  }
}

TEST_F(FireTest, UnitsOnAPositionPixelThatCatchesFireAreLost) {
  game.unitX[2] = kX + 1, game.unitY[2] = kY;
  game.unitX[5] = kX + 1, game.unitY[5] = kY;
  game.unitX[3] = kX + 1, game.unitY[3] = kY + 1;
  Scene(6, 3, 20);
  // Units are matched by position: 2 and 5 share the pixel that burns, (101, 100), and both are
  // lost, while 3 stands one row below and is spared.
  SpreadFire(1);
  for (int k = 1; k <= kUnitCount; ++k) {
    const bool lost = k == 2 || k == 5;
    EXPECT_EQ(game.unitLost[k], lost) << k;
    EXPECT_EQ(game.stopRequested[k], lost) << k;
  }
  EXPECT_EQ(game.structuresLost, 0);
}

TEST_F(FireTest, AStructureCountsWhenItsMarkerCatchesFire) {
  // Both colours can burn and both are old enough here, so a total of 1 shows that 5 adds to the
  // count and 6 does not.
  for (const uint8_t colour : {6, 5}) {
    Scene(6, colour, 20);
    SpreadFire(1);
  }
  EXPECT_EQ(game.structuresLost, 1);
}

TEST_F(FireTest, StructuresSpritesAndLostUnitsAreHeardAsTheyCatchFire) {
  const std::filesystem::path saved = std::filesystem::current_path();
  const std::string blaster = std::getenv("BLASTER") ? std::getenv("BLASTER") : "";
  std::filesystem::current_path(std::filesystem::path(WILDBLAZE_SOURCE_DIR) / "data");
  setenv("BLASTER", "A220 I5 D1 T4", 1);
  game.unitX[1] = kX + 1, game.unitY[1] = kY;
  game.unitX[6] = kX + 1, game.unitY[6] = kY;
  struct Case {
    uint8_t colour;
    bool unitsThere;
    std::vector<std::string> heard;
  } cases[] = {
      {5, false, {"sbeep.wav"}},           {6, false, {}}, {4, false, {"sclik.wav"}},
      {11, false, {"sclik.wav"}},          {2, false, {}}, {3, false, {}},
      {3, true, {"taps.wav", "taps.wav"}},
  };
  for (const Case& c : cases) {
    // A new machine for each case gives an empty sound log, so sounds do not carry over. Its clock
    // starts again too, and now has to be read anew before Scene works out ages from it.
    headless::Start();
    SetVideoMode(VideoModeEga16);
    now = ReadClock();
    game.unitY[1] = game.unitY[6] = c.unitsThere ? kY : kY + 2;
    Scene(6, c.colour, 20);
    SpreadFire(1);
    std::vector<std::string> heard;
    for (const headless::SoundRequest& sound : headless::SoundLog())
      heard.push_back(sound.fileName);
    EXPECT_EQ(heard, c.heard) << "colour " << int{c.colour};
  }
  unsetenv("BLASTER");
  std::filesystem::current_path(saved);
}

TEST_F(FireTest, FreeSlotIsTheLowestAndRaisesTheHighWaterMark) {
  for (const int i : {1, 2, 4}) game.burningCells[i].y = 50;
  // Entry 4 is live although the high water mark was not raised for it, since y was set by hand.
  // The search therefore returns 3, the first gap, and lifts the mark to 3.
  EXPECT_EQ(FindFreeBurningSlot(), 3);
  EXPECT_EQ(game.burningHighWater, 3);
  game.burningHighWater = 9;
  EXPECT_EQ(FindFreeBurningSlot(), 3);
  EXPECT_EQ(game.burningHighWater, 9) << "never lowered";
}

TEST_F(FireTest, AFullListLightsNothingAndOverwritesNoEntry) {
  game.windSpeed = 10;
  // Age 8 is past the 5 units the marker needs but short of the 9 at which the cell burns out, so
  // the cell stays live and can try again once there is room.
  Scene(6, 5, 8);  // a structure marker downwind is due from 5 units on
  for (int i = 2; i <= kBurningListSize; ++i)
    game.burningCells[i] = {200, static_cast<int16_t>(i % 600), 3};
  game.burningHighWater = kBurningListSize;
  game.acresOnFire = kBurningListSize;
  game.acresBurned = kBurningListSize;

  EXPECT_EQ(FindFreeBurningSlot(), 0);
  // The slot is 0 because the list is full, and an ignition with slot 0 must change nothing.
  IgniteCell(300, 300, FindFreeBurningSlot(), 12);
  SpreadFire(1);
  EXPECT_EQ(GetPixel(300, 300), 0);
  EXPECT_EQ(GetPixel(kX + 1, kY), 5) << "waits for room";
  EXPECT_EQ(game.acresOnFire, kBurningListSize);
  EXPECT_EQ(game.acresBurned, kBurningListSize);
  EXPECT_EQ(game.structuresLost, 0);
  EXPECT_EQ(game.burningCells[kBurningListSize].x, kBurningListSize % 600);
  EXPECT_EQ(game.burningCells[kBurningListSize].ignitedAt, 3);

  game.burningCells[77].y = 0;
  SpreadFire(1);
  EXPECT_EQ(game.burningCells[77].x, kX + 1) << "lit as soon as an entry is free";
  EXPECT_EQ(GetPixel(kX + 1, kY), 14);
  EXPECT_EQ(game.structuresLost, 1);
  EXPECT_EQ(game.acresBurned, kBurningListSize + 1);
}

TEST_F(FireTest, IgniteCellRefusesALiveEntryAndRowZero) {
  Scene(6, 7, 0);
  IgniteCell(50, 50, 1, 12);
  EXPECT_EQ(game.burningCells[1].x, kX);
  // A y of 0 means a free entry, so a cell in row 0 could not be told from an empty one. The
  // refusal leaves entry 2 free, and the next ignition takes it.
  IgniteCell(50, 0, FindFreeBurningSlot(), 12);
  EXPECT_EQ(GetPixel(50, 0), 0);
  EXPECT_EQ(game.acresBurned, 1);
  game.fireOut = true;
  IgniteCell(50, 50, FindFreeBurningSlot(), 14);
  EXPECT_EQ(game.burningCells[2].y, 50);
  EXPECT_EQ(game.burningCells[2].ignitedAt, now);
  EXPECT_EQ(GetPixel(50, 50), 14);
  EXPECT_EQ(game.acresOnFire, 2);
  EXPECT_EQ(game.acresBurned, 2);
  EXPECT_FALSE(game.fireOut);
}

TEST_F(FireTest, NextEntryGoesRoundTheLiveEntriesOnlyAndStaysPutWithNone) {
  struct Case {
    std::set<int> live;
    int highWater, cursor;
    std::vector<int> visits;
  } cases[] = {
      {{}, 5, 3, {3, 3}},        {{}, 0, 0, {1}},  // the program-start state: no hang
      {{4}, 7, 1, {4, 4, 4}},    {{4}, 7, 4, {4, 4}},
      {{2, 5}, 6, 5, {2, 5, 2}}, {{1, 6000}, 6000, 3, {6000, 1, 6000}},
  };
  for (const Case& c : cases) {
    ResetBurningList();
    for (const int i : c.live) game.burningCells[i].y = 10;
    game.burningHighWater = static_cast<int16_t>(c.highWater);
    game.scanCursor = static_cast<int16_t>(c.cursor);
    // The visits are made in a row, each going on from the cursor the last one left. From 5 with a
    // mark of 6, entry 6 is free, so the cursor comes round to 2, then goes to 5 and to 2 again.
    for (const int expected : c.visits) {
      NextBurningEntry();
      EXPECT_EQ(game.scanCursor, expected) << "high water " << c.highWater;
    }
  }
}

TEST(SimulationClockTest, ReadsTheShiftedLowWordAgainstTheBase) {
  // The clock is the low 16 bits of the ticks divided by 16, less the base, with 4095 added when
  // that falls below 0: 5 - 4090 + 4095 = 10 and 99 - 100 + 4095 = 4094. The crew and air clocks
  // divide the low word itself by their speeds and ignore the base: 800 / 8 = 100 and 800 / 2 =
  // 400. In the row with 3 * 65536 the high word drops out and 800 is left.
  struct Case {
    uint32_t ticks;
    uint16_t base;
    uint8_t crewSpeed, airSpeed;
    uint16_t clock, crewClock, airClock;
  } cases[] = {
      {5 << 4, 4096 - 6, 8, 2, 10, 10, 40},     {100 << 4, 100, 8, 2, 0, 200, 800},
      {99 << 4, 100, 8, 2, 4094, 198, 792},     {800, 0, 8, 2, 50, 100, 400},
      {3 * 65536 + 800, 0, 10, 3, 50, 80, 266}, {65535, 0, 6, 1, 4095, 10922, 65535},
      {800, 0, 0, 0, 50, 1234, 4321},  // no divisor before the first set-up: left as they were
  };
  for (const Case& c : cases) {
    headless::Start({.timeOfDayMicros = MicrosOfTick(c.ticks)});
    ResetGameState();
    game.clockBase = c.base;
    game.crewSpeed = c.crewSpeed;
    game.airSpeed = c.airSpeed;
    game.crewClock = 1234;
    game.airClock = 4321;
    EXPECT_EQ(ReadClock(), c.clock) << c.ticks;
    EXPECT_EQ(game.elapsedClock, c.clock);
    EXPECT_EQ(game.crewClock, c.crewClock);
    EXPECT_EQ(game.airClock, c.airClock);
    // Spoiling the values between two reads at the same time shows that they are worked out again
    // even when the tick has not changed.
    game.crewClock = 1234;
    game.airClock = 4321;
    ReadClock();
    EXPECT_EQ(game.crewClock, c.crewClock) << "refreshed by every read, also within a tick";
    EXPECT_EQ(game.airClock, c.airClock);
  }
}

TEST(SimulationClockTest, StartsFromTheLowWordAtDayOneMidnight) {
  headless::Start({.timeOfDayMicros = MicrosOfTick(3 * 65536 + 0x1234)});
  ResetGameState();
  game.simDay = 4, game.simHour = 5, game.simMinute = 6;
  StartClock();
  // The three full turns of the low word drop out, and 0x1234 shifted right by 4 is 0x123.
  EXPECT_EQ(game.clockBase, 0x123);
  EXPECT_EQ(game.simDay, 1);
  EXPECT_EQ(game.simHour, 0);
  EXPECT_EQ(game.simMinute, 0);
  EXPECT_EQ(ReadClock(), 0);
  headless::Advance(5 * kUnitMicros);
  EXPECT_EQ(ReadClock(), 5);
}

TEST_F(FireTest, CellsLitJustBeforeTheClockTurnsOverStillSpreadAndBurnOut) {
  // Set up almost an hour of ticks ago: the clock is about to come round to 0.
  headless::Start({.timeOfDayMicros = MicrosOfTick(1000 * 16)});
  SetVideoMode(VideoModeEga16);
  StartClock();
  ASSERT_EQ(game.clockBase, 1000);
  // Past the tick count's own wrap, 3 units before the clock is back at its base.
  headless::Advance(MicrosOfTick(65536 + 997 * 16 + 8) - MicrosOfTick(1000 * 16));
  // The low word is now 997 * 16 + 8, so the clock shows 997 - 1000 + 4095 = 4092, and the strip
  // has to burn across the turn to 0.
  ASSERT_EQ(ReadClock(), 4092);
  Paint(kX - 2, kY - 2, kX + 12, kY + 2, 7);
  Paint(kX, kY, kX + 9, kY, 2);
  game.windSpeed = 10;
  IgniteCell(kX, kY, FindFreeBurningSlot(), 12);
  // Reading the clock has to cost time here: nothing else in the loop moves the virtual clock, so
  // the cells would not age.
  headless::SetMicrosPerClockRead(100);
  bool wrapped = false;
  // The cap on passes makes a fire that does not die out fail the checks below where an uncapped
  // loop would hang.
  for (int pass = 0; pass < 10'000'000 && game.acresOnFire > 0; ++pass) {
    NextBurningEntry();
    SpreadFire(game.scanCursor);
    wrapped = wrapped || game.spreadClock < 4092;
  }
  EXPECT_TRUE(wrapped);
  EXPECT_EQ(game.acresOnFire, 0);
  EXPECT_EQ(game.acresBurned, 10) << "the whole strip burnt";
  // The first cell is left out: it was lit directly, so it burns out in the colour pending at that
  // moment, not in one taken from grass.
  for (int x = kX + 1; x <= kX + 9; ++x) EXPECT_EQ(GetPixel(x, kY), 7) << x;
}

class SpotFireTest : public FireTest {
 protected:
  // Every landing place seen from (kX, kY), relative to it, over many seeds.
  std::set<Offset> Landings(uint8_t direction, int knots) {
    game.windDirection = direction;
    game.windSpeed = static_cast<int8_t>(knots);
    std::set<Offset> seen;
    // At 19 or 20 knots one throw in 15 succeeds, so 600 seeds give about 40 embers to spread over
    // at most four places.
    for (uint64_t seed = 1; seed <= 600; ++seed) {
      ResetBurningList();
      // The furthest band throws 4 pixels, so 6 on each side keeps the landing places on grass.
      // The yellow centre cannot catch, which rules out (0, 0).
      Paint(kX - 6, kY - 6, kX + 6, kY + 6, 2);
      PutPixel(kX, kY, 14);
      SeedRandom(seed);
      TrySpotFire(kX, kY, 14);
      if (game.burningCells[1].y == 0) continue;
      seen.insert({game.burningCells[1].x - kX, game.burningCells[1].y - kY});
    }
    return seen;
  }
};

TEST_F(SpotFireTest, EmbersLandDownwindAtTheDistanceOfTheirBand) {
  // The distance is 0 or 1 below 20 knots, 1 or 2 from 20, 2 or 3 from 40 and 3 or 4 from 50. On a
  // diagonal each axis has its own draw, so (-2, -3) occurs beside (-2, -2), and 19 knots can give
  // (0, 1).
  struct Case {
    uint8_t direction;
    int knots;
    std::set<Offset> landings;
  } cases[] = {
      {0, 45, {{-2, -2}, {-2, -3}, {-3, -2}, {-3, -3}}},
      {1, 20, {{0, -1}, {0, -2}}},
      {2, 39, {{1, -1}, {1, -2}, {2, -1}, {2, -2}}},
      {3, 25, {{1, 0}, {2, 0}}},
      {7, 29, {{-1, 0}, {-2, 0}}},
      {3, 49, {{2, 0}, {3, 0}}},
      {3, 60, {{3, 0}, {4, 0}}},
      {4, 19, {{0, 1}, {1, 0}, {1, 1}}},  // (0, 0) is the burning pixel itself
      {5, 55, {{0, 3}, {0, 4}}},
      {6, 50, {{-3, 3}, {-3, 4}, {-4, 3}, {-4, 4}}},
      {7, 40, {{-2, 0}, {-3, 0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Landings(c.direction, c.knots), c.landings)
        << "direction " << int{c.direction} << " at " << c.knots;
  }
}

TEST_F(SpotFireTest, AWindDrivenIgnitionThrowsAnEmberOnceInThreeHundredDivTheWindSpeed) {
  // One speed in each distance band, each giving a whole divisor (20, 10, 6, 5): over this
  // many throws a divisor one higher or lower moves the count by far more than the tolerance.
  constexpr int kThrows = 500000;
  struct Case {
    // The divisor is 300 / knots in whole numbers, so 45 knots gives 6, the fraction being
    // dropped.
    int knots, oneIn;
  } cases[] = {{15, 20}, {30, 10}, {45, 6}, {60, 5}};
  game.windDirection = 4;
  Paint(kX - 6, kY - 6, kX + 6, kY + 6, 2);
  for (const Case& c : cases) {
    game.windSpeed = static_cast<int8_t>(c.knots);
    ResetBurningList();
    int thrown = 0;
    for (int seed = 1; seed <= kThrows; ++seed) {
      SeedRandom(static_cast<uint64_t>(seed));
      // The thrower's own pixel is left green: an ember that falls back on it counts too.
      TrySpotFire(kX, kY, 14);
      BurningCell& landed = game.burningCells[1];
      if (landed.y == 0) continue;
      ++thrown;
      // Each throw must meet the same ground and an empty list, so the landing pixel turns green
      // again and the entry is freed. The pixel goes first because clearing y loses its position.
      PutPixel(landed.x, landed.y, 2);
      landed.y = 0;
    }
    const double p = 1.0 / c.oneIn;
    const double expected = kThrows * p;
    // Four standard deviations of a binomial count. For one in 20 that is 25000 expected with a
    // tolerance of about 616, while a divisor of 21 would give about 23810 and fail.
    const double tolerance = 4 * std::sqrt(kThrows * p * (1 - p));
    EXPECT_NEAR(thrown, expected, tolerance) << c.knots << " knots: one in " << c.oneIn;
  }
}

TEST_F(SpotFireTest, OnlyYellowIgnitionsThrowAndOnlyGrassCatches) {
  struct Case {
    int16_t colour;
    uint8_t ground;
    bool lights;
  } cases[] = {
      {14, 2, true},  {14, 10, true}, {12, 2, false},  {14, 15, false}, {14, 9, false},
      {14, 1, false}, {14, 7, false}, {14, 12, false}, {14, 14, false}, {14, 5, false},
  };
  game.windDirection = 5;
  game.windSpeed = 60;  // one chance in five, landing 3 or 4 pixels below
  // An ember takes no colour from the ground it lands on, so entry 1 must carry this 13 although
  // grass caught fire.
  game.pendingBurnOutColour = 13;
  for (const Case& c : cases) {
    int lit = 0;
    for (uint64_t seed = 1; seed <= 100; ++seed) {
      ResetBurningList();
      Paint(kX - 6, kY - 6, kX + 6, kY + 6, c.ground);
      PutPixel(kX, kY, static_cast<uint8_t>(c.colour));
      SeedRandom(seed);
      TrySpotFire(kX, kY, c.colour);
      if (game.burningCells[1].y == 0) continue;
      ++lit;
      EXPECT_EQ(GetPixel(game.burningCells[1].x, game.burningCells[1].y), 14);
      EXPECT_EQ(game.burnOutColour[1], 13) << "the colour of what threw it";
    }
    EXPECT_EQ(lit > 0, c.lights) << "colour " << c.colour << " on " << int{c.ground};
  }
}

TEST_F(SpotFireTest, EmbersLandAnywhereOnTheScreenBeyondTheSpreadArea) {
  game.windDirection = 3;
  game.windSpeed = 60;
  std::set<int> columns;
  for (uint64_t seed = 1; seed <= 100; ++seed) {
    ResetBurningList();
    // The grass runs to the right edge of the screen. From column 632 an ember lands at 632 + 3 or
    // 632 + 4, both past column 634, where the fire stops when it spreads from cell to cell.
    Paint(630, 96, 639, 104, 2);
    SeedRandom(seed);
    TrySpotFire(632, 100, 14);
    if (game.burningCells[1].y != 0) columns.insert(game.burningCells[1].x);
  }
  EXPECT_EQ(columns, (std::set<int>{635, 636}));
}

}  // namespace
