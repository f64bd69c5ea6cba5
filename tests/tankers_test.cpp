// Air tankers in flight: drop lengths and colours, landing, refuelling, the fire, a stopped fire.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "fire/simulation_clock.h"
#include "fire/spread.h"
#include "hosts/headless.h"
#include "machine/clock.h"
#include "machine/graphics.h"
#include "shell/game_state.h"
#include "shell/random.h"
#include "sound_card.h"
#include "tanker_world.h"
#include "test_machine.h"

namespace {

using test_machine::Fill;
using test_machine::SoundsPlayed;

using tanker_world::kAir1;
using tanker_world::kAir2;
using tanker_world::kRetardant;
using tanker_world::Point;

class TankersTest : public tanker_world::TankerWorld {
 protected:
  // Where the tanker stood at each change of leg, and the retardant when it turned home.
  struct Flight {
    std::vector<Point> legStarts;  // at legs 1, 2 and 3
    std::set<Point> dropped;
    bool landed = false;
  };

  Flight Fly(int u, Point start, Point end) {
    Flight flight;
    Launch(u, start, end);
    uint8_t leg = game.flightLeg[u];
    for (int i = 0; i < 5000 && game.tankerFlying[u]; ++i) {
      Tick();
      if (game.flightLeg[u] == leg) continue;
      leg = game.flightLeg[u];
      flight.legStarts.push_back({game.unitX[u], game.unitY[u]});
      if (leg != 2) continue;
      // The tanker's own box hides the end of the drop.
      EraseSprite(u);
      flight.dropped = PixelsOf(kRetardant);
      ShowSprite(u);
    }
    flight.landed = !game.tankerFlying[u];
    return flight;
  }
};

TEST_F(TankersTest, EachDropMarksItsFootprintsAndTurnsHomeWhereTheLoadOrTheTrackEnds) {
  const Point home = {unitHome[kAir1].homeX, unitHome[kAir1].homeY};
  struct Case {
    const char* name;
    uint8_t dropTime;
    Point start, end;
    std::vector<Point> centres;
    Point turn;
  };
  std::vector<Case> cases;
  // Far drop ends: the load decides. An x step costs 2, a y step 3, a diagonal one 5.
  struct Reach {
    uint8_t dropTime;
    int east, south, diagonal;
  } reaches[] = {{45, 22, 14, 8}, {65, 32, 21, 12}, {85, 42, 28, 16}};
  for (const Reach& r : reaches) {
    cases.push_back({"east",
                     r.dropTime,
                     {200, 150},
                     {600, 150},
                     Track({200, 150}, {1, 0}, r.east),
                     {200 + r.east + 1, 150}});
    cases.push_back({"south",
                     r.dropTime,
                     {200, 100},
                     {200, 340},
                     Track({200, 100}, {0, 1}, r.south),
                     {200, 100 + r.south + 1}});
    cases.push_back({"south-east",
                     r.dropTime,
                     {200, 100},
                     {420, 320},
                     Track({200, 100}, {1, 1}, r.diagonal),
                     {200 + r.diagonal + 1, 100 + r.diagonal + 1}});
  }
  // The drop end comes first: the step that brings the tanker within a pixel of it is the
  // last, and the move onto the end marks the footprint it leaves.
  cases.push_back(
      {"short east", 65, {200, 150}, {210, 150}, Track({200, 150}, {1, 0}, 10), {210, 150}});
  cases.push_back({"short west",
                   85,
                   {300, 150},
                   {296, 152},
                   {{300, 150}, {299, 150}, {298, 151}, {297, 151}},
                   {296, 152}});
  // Start and end the same: one step to the north-west, put back, and home in the same tick.
  cases.push_back(
      {"on the spot", 65, {300, 200}, {300, 200}, {{300, 200}, {299, 199}}, {300, 200}});

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", drop time " + std::to_string(c.dropTime));
    SetUp();
    game.dropTime = c.dropTime;
    const Flight flight = Fly(kAir1, c.start, c.end);
    ASSERT_TRUE(flight.landed);
    ASSERT_EQ(flight.legStarts.size(), 3u);
    EXPECT_EQ(flight.legStarts[0], c.start) << "arrives on the drop start";
    EXPECT_EQ(flight.legStarts[1], c.turn) << "turns home here";
    EXPECT_EQ(flight.legStarts[2], home) << "lands on the airport";
    EXPECT_EQ(flight.dropped, Footprints(c.centres));
    EXPECT_EQ(PixelsOf(kRetardant), flight.dropped) << "nothing is marked on the way home";
  }
}

TEST_F(TankersTest, TheEastwardDropFrom200By150) {
  const Flight flight = Fly(kAir1, {200, 150}, {600, 150});
  std::set<Point> expected;
  for (int x = 200; x <= 232; ++x) expected.insert({x, 150});
  for (int x = 200; x <= 231; ++x) expected.insert({x, 151});
  EXPECT_EQ(flight.dropped, expected);
  EXPECT_EQ(flight.legStarts.at(1), Point(233, 150));
}

TEST_F(TankersTest, EveryDropCarriesAFullLoad) {
  game.fuelTime = 0;
  Fly(kAir1, {200, 150}, {600, 150});
  const std::set<Point> first = PixelsOf(kRetardant);
  Fly(kAir1, {200, 250}, {600, 250});
  std::set<Point> second = PixelsOf(kRetardant);
  for (const Point& p : first) second.erase(p);
  EXPECT_EQ(second, Footprints(Track({200, 250}, {1, 0}, 32)));
}

TEST_F(TankersTest, RetardantLeavesRoadsBlackWaterBlueAndEverythingElseLightMagenta) {
  struct Ground {
    uint8_t colour, becomes;
  } grounds[] = {{15, 0},  {0, 0},  {1, 1},  {9, 1},  {12, 13}, {14, 13}, {2, 13},
                 {10, 13}, {6, 13}, {5, 13}, {7, 13}, {8, 13},  {4, 13},  {3, 13}};
  // Two-pixel stripes across the drop, which marks rows 150 and 151 from x 200 to 231.
  int x = 202;
  for (const Ground& g : grounds) {
    Fill(x, 140, x + 1, 160, g.colour);
    x += 2;
  }
  Fly(kAir1, {200, 150}, {600, 150});
  x = 202;
  for (const Ground& g : grounds) {
    for (int column = x; column <= x + 1; ++column) {
      SCOPED_TRACE("colour " + std::to_string(g.colour) + " at x " + std::to_string(column));
      EXPECT_EQ(GetPixel(column, 149), g.colour);
      EXPECT_EQ(GetPixel(column, 150), g.becomes);
      EXPECT_EQ(GetPixel(column, 151), g.becomes);
      EXPECT_EQ(GetPixel(column, 152), g.colour);
    }
    x += 2;
  }
}

TEST_F(TankersTest, LandingRefuelsForTheFuelTimeThenTheButtonTurnsLightCyanWithADing) {
  const SoundCardAnnounced soundCard(true);
  for (int u : {kAir1, kAir2}) {
    // The faces of both buttons while only this tanker's changes.
    const auto showsOwn = [u](uint8_t face) {
      return u == kAir1 ? ButtonsShow(face, 11) : ButtonsShow(11, face);
    };
    for (uint8_t fuel : {0, 15, 30}) {
      SCOPED_TRACE("tanker " + std::to_string(u) + ", fuel time " + std::to_string(fuel));
      SetUp();
      game.fuelTime = fuel;
      EXPECT_TRUE(showsOwn(11)) << "ready at set-up";
      Launch(u, {300, 200}, {330, 200});
      EXPECT_TRUE(showsOwn(3)) << "cyan from the launch";
      ASSERT_TRUE(FlyHome(u));
      EXPECT_EQ(game.flightLeg[u], 3);
      EXPECT_EQ(game.refuelMinutes[u], fuel);
      EXPECT_EQ(GetPixel(unitHome[u].homeX, unitHome[u].homeY), 3) << "parked again";
      const size_t soundsAtLanding = headless::SoundLog().size();
      for (int minute = 1; minute < fuel; ++minute) RefuelMinute(u);
      EXPECT_TRUE(showsOwn(fuel == 0 ? 11 : 3));
      EXPECT_EQ(headless::SoundLog().size(), soundsAtLanding);
      RefuelMinute(u);
      EXPECT_EQ(game.refuelMinutes[u], 0);
      EXPECT_TRUE(showsOwn(11));
      const std::vector<std::string> sounds = SoundsPlayed();
      const std::vector<std::string> since(sounds.begin() + soundsAtLanding, sounds.end());
      EXPECT_EQ(since,
                fuel == 0 ? std::vector<std::string>{} : std::vector<std::string>{"ding.wav"});
      RefuelMinute(u);
      EXPECT_EQ(game.refuelMinutes[u], 0) << "stays ready";
    }
  }
}

// The main loop's passes come many to a BIOS tick; the tanker steps only when the tick count
// divided by the air speed moves on, one pixel along each axis at most, however often it is
// asked. So the same flight takes 3, 2 or 1 ticks a step.
TEST_F(TankersTest, AFlightTakesAsManyTicksPerStepAsTheAirSpeedSetting) {
  using Place = std::tuple<int, int, int>;  // x, y and the leg
  const auto place = [] {
    return Place{game.unitX[kAir1], game.unitY[kAir1], game.flightLeg[kAir1]};
  };
  constexpr uint64_t kQuarterTick = kPitDivisor * 1000000 / kPitHertz / 4;
  std::vector<int> steps;
  for (uint8_t speed : {3, 2, 1}) {
    SCOPED_TRACE("air speed " + std::to_string(speed));
    SetUp();
    game.airSpeed = speed;
    ReadClock();
    game.lastAirClock = game.airClock;
    Launch(kAir1, {300, 200}, {330, 200});
    const uint32_t launched = BiosTickCount();
    int moves = 0, longMoves = 0, secondMoves = 0;
    for (int pass = 0; pass < 40000 && game.tankerFlying[kAir1]; ++pass) {
      headless::Advance(kQuarterTick);
      ReadClock();
      const auto [x, y, leg] = place();
      AirTick();
      const Place after = place();
      if (after != Place{x, y, leg}) ++moves;
      // A change of leg may put the tanker onto the point it has come within a pixel of.
      if (std::get<2>(after) == leg) {
        longMoves += std::abs(std::get<0>(after) - x) > 1 || std::abs(std::get<1>(after) - y) > 1;
      }
      AirTick();
      secondMoves += place() != after;
    }
    ASSERT_FALSE(game.tankerFlying[kAir1]) << "landed";
    EXPECT_EQ(longMoves, 0) << "one step at a time";
    EXPECT_EQ(secondMoves, 0) << "one step for one value of the air clock";
    const int ticks = static_cast<int>(BiosTickCount() - launched);
    EXPECT_GE(ticks, moves * speed - speed);
    EXPECT_LE(ticks, moves * speed + speed);
    steps.push_back(moves);
  }
  EXPECT_GT(steps[0], 100);
  EXPECT_EQ(steps, std::vector<int>(3, steps[0])) << "the same flight at every speed";
}

// The fire burning round both airports, AIR 1 already airborne: only the parked one is caught.
TEST_F(TankersTest, TheFireCatchesAParkedTankerButNeverAFlyingOne) {
  const SoundCardAnnounced soundCard(true);
  Fill(0, 0, kScreenWidth - 1, kScreenHeight - 1, 7);
  for (int u : {kAir1, kAir2}) {
    const int hx = unitHome[u].homeX, hy = unitHome[u].homeY;
    Fill(hx - 30, hy - 20, hx + 30, hy + 20, 2);
  }
  PlaceUnits();
  Launch(kAir1, {300, 200}, {330, 200});  // no air tick follows: it hangs over its airport
  game.flightLeg[kAir2] = 3;
  game.refuelMinutes[kAir2] = 10;

  SeedRandom(7);
  StartClock();
  ResetBurningList();
  game.scanCursor = 1;
  game.burningHighWater = 1;
  game.pendingBurnOutColour = 7;
  BuildSpreadDelays(6);
  game.windDirection = 3;
  game.windSpeed = 10;
  for (int u : {kAir1, kAir2}) {
    const int hx = unitHome[u].homeX, hy = unitHome[u].homeY;
    IgniteCell(static_cast<int16_t>(hx - 25), static_cast<int16_t>(hy), FindFreeBurningSlot(), 12);
  }
  headless::SetMicrosPerClockRead(50);
  for (long pass = 0; pass < 20'000'000 && game.acresOnFire > 0; ++pass) {
    NextBurningEntry();
    SpreadFire(game.scanCursor);
  }
  ASSERT_EQ(game.acresOnFire, 0) << "the fire burns out";

  EXPECT_FALSE(game.unitLost[kAir1]);
  EXPECT_TRUE(game.tankerFlying[kAir1]);
  EXPECT_TRUE(game.unitLost[kAir2]);
  const std::vector<std::string> sounds = SoundsPlayed();
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "taps.wav"), 1);

  RefuelMinute(kAir2);
  EXPECT_EQ(game.refuelMinutes[kAir2], 10) << "a lost tanker never refuels";
}

// Wind from the west drives a fire along a lane of grass; AIR 1 lays a north-south drop across
// the lane ahead of it while it burns.
TEST_F(TankersTest, ADropAcrossTheFiresPathStopsTheFireAtTheRetardant) {
  constexpr int kLaneTop = 180, kLaneBottom = 204, kLaneLeft = 90, kLaneRight = 330;
  constexpr int kDropX = 230;
  Fill(0, 0, kScreenWidth - 1, kScreenHeight - 1, 7);
  Fill(kLaneLeft, kLaneTop, kLaneRight, kLaneBottom, 2);
  PlaceUnits();
  game.dropTime = 85;  // 28 footprints southwards: the lane and a row beyond it each way

  SeedRandom(11);
  StartClock();
  ResetBurningList();
  game.scanCursor = 1;
  game.burningHighWater = 1;
  game.pendingBurnOutColour = 7;
  BuildSpreadDelays(7);
  game.windDirection = 3;
  game.windSpeed = 15;
  IgniteCell(150, (kLaneTop + kLaneBottom) / 2, FindFreeBurningSlot(), 12);
  Launch(kAir1, {kDropX, kLaneTop - 2}, {kDropX, 340});

  headless::SetMicrosPerClockRead(50);
  bool dropLaidBeforeTheFireCame = false;
  for (long pass = 0; pass < 50'000'000 && game.acresOnFire > 0; ++pass) {
    NextBurningEntry();
    SpreadFire(game.scanCursor);
    ReadClock();
    AirTick();
    if (game.flightLeg[kAir1] == 2 && !dropLaidBeforeTheFireCame) {
      dropLaidBeforeTheFireCame = true;
      for (int y = kLaneTop; y <= kLaneBottom; ++y) {
        for (int x = kDropX - 20; x < kDropX; ++x) dropLaidBeforeTheFireCame &= GetPixel(x, y) == 2;
      }
    }
  }
  ASSERT_EQ(game.acresOnFire, 0) << "the fire burns out";
  EXPECT_TRUE(dropLaidBeforeTheFireCame);
  EXPECT_FALSE(game.tankerFlying[kAir1]);
  EXPECT_FALSE(game.unitLost[kAir1]);

  int burntNextToTheDrop = 0, burntBeyond = 0;
  for (int y = kLaneTop; y <= kLaneBottom; ++y) {
    EXPECT_EQ(GetPixel(kDropX, y), kRetardant);
    EXPECT_EQ(GetPixel(kDropX + 1, y), kRetardant);
    if (GetPixel(kDropX - 1, y) == 7) ++burntNextToTheDrop;
    for (int x = kDropX + 2; x <= kLaneRight; ++x) burntBeyond += GetPixel(x, y) != 2;
  }
  EXPECT_EQ(burntNextToTheDrop, kLaneBottom - kLaneTop + 1) << "the fire reached the retardant";
  EXPECT_EQ(burntBeyond, 0) << "and went no further";
}

}  // namespace
