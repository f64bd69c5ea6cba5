// A fresh fire over the state a burning game left: what every run that copies the game starts from.
#include "fire/fresh_fire.h"

#include <gtest/gtest.h>

#include "fire/spread.h"
#include "shell/game_state.h"
#include "test_machine.h"

namespace {

TEST(FreshFireTest, ClearsWhatALastFireLeftAndTakesTheRunsHumidity) {
  for (const uint8_t h : {8, 7, 6}) {
    test_machine::StartWithGraphics();
    game.running = true;
    game.fireOut = false;
    game.acresOnFire = 40;
    game.acresBurned = 90;
    game.structuresLost = 3;
    game.burningHighWater = 50;
    game.scanCursor = 17;
    game.burningCells[12] = {100, 100, 5};
    game.crewSpeed = 4;
    game.airSpeed = 1;
    game.pendingBurnOutColour = 7;

    PrepareFreshFire(h);

    EXPECT_FALSE(game.running) << int{h};
    EXPECT_TRUE(game.fireOut) << int{h};
    EXPECT_EQ(game.acresOnFire + game.acresBurned + game.structuresLost, 0) << int{h};
    EXPECT_EQ(game.burningHighWater, 1) << int{h};
    EXPECT_EQ(game.scanCursor, 1) << int{h};
    EXPECT_EQ(game.burningCells[12].y, 0) << "the last fire's cells are free";
    EXPECT_EQ(game.crewSpeed, 8) << "a new game's step speeds";
    EXPECT_EQ(game.airSpeed, 2);
    EXPECT_EQ(game.pendingBurnOutColour, 8) << "a cell burns out to burnt grass";
    // From the west (row 3) the fire runs east (neighbour 6) after h units, and a flank after h+1.
    EXPECT_EQ(game.humidity, h);
    EXPECT_EQ(game.spreadDelay[3][6], h);
    EXPECT_EQ(game.spreadDelay[3][3], h + 1);
  }
}

}  // namespace
