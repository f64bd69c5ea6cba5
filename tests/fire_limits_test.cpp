// The fire at the limits of its world: ignitions that cannot happen, and the clock's hourly turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fire/simulation_clock.h"
#include "fire/spread.h"
#include "hosts/headless.h"
#include "machine/clock.h"
#include "machine/graphics.h"
#include "machine/video.h"
#include "shell/game_state.h"
#include "sound_card.h"
#include "test_machine.h"

namespace {

using test_machine::Paint;

// The first microsecond of the day at which the tick count reaches ticks.
uint64_t MicrosOfTick(uint64_t ticks) {
  return (ticks * kPitDivisor * 1000000 + kPitHertz - 1) / kPitHertz;
}

// Makes (x, y) entry `slot`, lit `age` clock units before the clock's reading now.
void Burning(int slot, int x, int y, int age) {
  game.burningCells[slot] = {static_cast<int16_t>(y), static_cast<int16_t>(x),
                             static_cast<uint16_t>(ReadClock() - age)};
  game.burnOutColour[slot] = 8;
  if (slot > game.burningHighWater) game.burningHighWater = static_cast<int16_t>(slot);
  ++game.acresOnFire;
  ++game.acresBurned;
  game.fireOut = false;
}

TEST(FireLimitsTest, AnIgnitionThatCannotHappenLosesNothingAndSoundsNothing) {
  SoundCardAnnounced soundCard{true};
  struct Case {
    const char* what;
    int y;           // of the burning cell, whose neighbours above are a house's centre
    bool listFull;   // every other entry of the list live
    uint8_t ground;  // above the cell: 5 a house's centre, 3 a unit's centre
  } cases[] = {
      {"a house in row 0", 1, false, 5},
      {"a unit in row 0", 1, false, 3},
      {"a house with the list full", 100, true, 5},
      {"a unit with the list full", 100, true, 3},
  };
  for (const Case& c : cases) {
    test_machine::StartFireGround();
    game.windDirection = 1;  // from the south: the row above is downwind
    game.windSpeed = 35;
    game.proMode = true;
    constexpr int kX = 300;
    Paint(kX - 2, c.y - 1, kX + 2, c.y + 1, 7);
    Paint(kX - 1, c.y - 1, kX + 1, c.y - 1, c.ground);
    PutPixel(kX, c.y, 12);
    Burning(1, kX, c.y, 8);
    for (int slot = 2; c.listFull && slot <= kBurningListSize; ++slot) Burning(slot, 20, 300, 0);
    game.unitX[2] = kX;
    game.unitY[2] = static_cast<int16_t>(c.y - 1);
    const int16_t onFire = game.acresOnFire;
    const int32_t burned = game.acresBurned;

    for (int visit = 0; visit < 20; ++visit) SpreadFire(1);

    EXPECT_EQ(game.structuresLost, 0) << c.what;
    EXPECT_FALSE(game.unitLost[2]) << c.what;
    EXPECT_EQ(test_machine::SoundsPlayed(), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(game.acresOnFire, onFire) << c.what;
    EXPECT_EQ(game.acresBurned, burned) << c.what;
    for (int x = kX - 1; x <= kX + 1; ++x) EXPECT_EQ(GetPixel(x, c.y - 1), c.ground) << c.what;
  }
}

TEST(FireLimitsTest, ACellBurnsOutNineUnitsAfterItWasLitAlsoAcrossTheClocksTurn) {
  // The clock runs 0..4094 over the tick count's hour when its base is not 0 (one value is
  // held for two units past the tick count's wrap), and 0..4095 when it is.
  struct Case {
    uint16_t base;
    uint16_t rawNow;  // the tick count's low word shifted by 4
    uint16_t reading;
    uint16_t litAt;
    bool burntOut;
  } cases[] = {
      {100, 100, 0, 4087, false},  {100, 101, 1, 4087, true},      {100, 99, 4094, 4086, false},
      {100, 100, 0, 4086, true},   {100, 4095, 3995, 3987, false}, {100, 4095, 3995, 3986, true},
      {100, 0, 3995, 3987, false}, {100, 0, 3995, 3986, true},     {0, 4095, 4095, 4087, false},
      {0, 0, 0, 4088, false},      {0, 0, 0, 4087, true},          {0, 1, 1, 4088, true},
  };
  for (const Case& c : cases) {
    headless::Start({.timeOfDayMicros = MicrosOfTick(c.rawNow * 16u + 8)});
    SetVideoMode(VideoModeEga16);
    ResetGameState();
    game.crewSpeed = 8;
    game.airSpeed = 2;
    game.clockBase = c.base;
    ASSERT_EQ(ReadClock(), c.reading) << "base " << c.base << ", raw " << c.rawNow;
    Paint(99, 99, 101, 101, 7);
    PutPixel(100, 100, 12);
    ResetBurningList();
    game.burningHighWater = 1;
    game.burningCells[1] = {100, 100, c.litAt};
    game.burnOutColour[1] = 8;
    game.acresOnFire = 1;
    game.fireOut = false;

    SpreadFire(1);

    EXPECT_EQ(game.burningCells[1].y == 0, c.burntOut)
        << "lit at " << c.litAt << ", now " << c.reading << ", base " << c.base;
    EXPECT_EQ(GetPixel(100, 100), c.burntOut ? 8 : 12);
  }
}

}  // namespace
