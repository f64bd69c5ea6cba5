// A fresh simulation: the set-up screen, the state it leaves, and the map that is not there.
#include "shell/new_simulation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "crews/sprites.h"
#include "golden.h"
#include "hosts/headless.h"
#include "machine/graphics.h"
#include "machine/mouse.h"
#include "shell/game_state.h"
#include "shell/program.h"
#include "shell/random.h"
#include "shell/services.h"
#include "sound_card.h"
#include "test_machine.h"
#include "tests/temp_folder.h"

namespace {

using harness::ReadText;

namespace fs = std::filesystem;
using golden::ExpectGolden;
using golden::Region;
using golden::Snapshot;

// Runs NewSimulation on a headless machine and reads back what it leaves: the pixels, the global
// game state, the sounds played and the pointer. The working folder decides the outcome, so a test
// picks its case by what it puts in fmap.dat before the call. A whole map gives the full set-up,
// no file gives a cleared screen and game.mapMissing, and a file of the wrong length ends the
// program through a ProgramEnded exception. Tests about resetting write straight into game first,
// then check which fields the call changed.
const Region kWholeScreen{0, 0, kScreenWidth, kScreenHeight};

// Runs each case in a folder of its own, with or without a map of plain grass.
class NewSimulationTest : public ::testing::Test {
 protected:
  // The folder members are built with the fixture, before this runs. A failed ASSERT here keeps
  // the test body from running, so no map is written into a folder that is not its own.
  void SetUp() override {
    ASSERT_TRUE(inFolder.Ok());
    test_machine::StartWithGraphics();
  }

  // Writes 160 x 116 = 18560 cells of two bytes, 37120 bytes in all, the one length that the
  // damaged-map test brackets with 37119 and 37121. The stream closes on return, so the bytes are
  // in the file before NewSimulation opens it.
  static void WriteGrassMap() {
    std::ofstream map("fmap.dat", std::ios::binary);
    for (int cell = 0; cell < 160 * 116; ++cell) map.put(0x00).put(0x02);
  }

  // The order matters: inFolder is initialised from folder.Path(), and as members are destroyed in
  // reverse, inFolder goes before the folder it was given.
  testing_support::TempFolder folder;
  testing_support::RunInFolder inFolder{folder.Path()};
};

TEST_F(NewSimulationTest, DrawsTheSetUpScreen) {
  WriteGrassMap();
  const SoundCardAnnounced soundCard(false);
  // The case runs in a folder that starts without the sound file, so it is copied in from the
  // source tree.
  fs::copy_file(fs::path(WILDBLAZE_SOURCE_DIR) / "data" / "wel.wav", "wel.wav");
  SeedRandom(1);
  NewSimulation();
  ASSERT_FALSE(game.mapMissing);
  // An ASSERT, since the next line reads element 0 and must not run on an empty log.
  ASSERT_EQ(headless::SoundLog().size(), 1u);
  EXPECT_EQ(headless::SoundLog()[0].fileName, "wel.wav");
  ExpectGolden("new_simulation_screen", kWholeScreen);

  // Every label is centred on x 41 in letters eight pixels wide: six letters start at 17, five at
  // 21 and four at 25.
  struct Button {
    int16_t y;
    uint8_t face, text;
    int labelX;
    const char* label;
  } buttons[] = {{15, 4, 11, 17, "CREW 1"}, {37, 4, 11, 17, "CREW 2"},  {59, 4, 11, 17, "CREW 3"},
                 {81, 4, 11, 17, "CREW 4"}, {103, 11, 4, 17, "AIR  1"}, {125, 11, 4, 17, "AIR  2"},
                 {147, 15, 0, 25, "WIND"},  {169, 14, 0, 17, "OPTION"}, {190, 12, 0, 21, "START"}};
  for (const Button& b : buttons) {
    const std::string label = b.label;
    EXPECT_EQ(ReadText(b.labelX, b.y + 6, static_cast<int>(label.size()), b.text), label);
    // Sampled above and to the left of the label, so a letter's pixel is never taken for the face:
    // for CREW 1 this is (16, 19), while the text starts at (17, 21).
    EXPECT_EQ(GetPixel(12 + 4, b.y + 4), b.face) << label;
    EXPECT_EQ(GetPixel(12 + 1, b.y + 9), 15) << label << ": the light bevel";
    EXPECT_EQ(GetPixel(12 + 55, b.y + 9), 8) << label << ": the dark bevel";
  }
  EXPECT_EQ(ReadText(102, 341, 13, 10), "WILDBLAZE 2.0");
  for (const auto& [x, y] : {std::pair{0, 209}, {86, 209}, {0, 211}, {86, 211}}) {
    EXPECT_EQ(GetPixel(x, y), 1) << "blue behind the lower panels at " << x << "," << y;
  }
  // One column further right is already grass, so the blue ends at x 86.
  EXPECT_EQ(GetPixel(87, 210), 2);

  // The compass rose on the map.
  EXPECT_EQ(GetPixel(602, 300), 10);
  EXPECT_EQ(ReadText(600, 278, 1, 10), "N");
  EXPECT_EQ(ReadText(600, 315, 1, 10), "S");
  EXPECT_EQ(ReadText(577, 297, 1, 10), "W");
  EXPECT_EQ(ReadText(621, 297, 1, 10), "E");

  // The welcome in its white box.
  EXPECT_EQ(GetPixel(0, 212), 12);
  EXPECT_EQ(GetPixel(86, 326), 12);
  EXPECT_EQ(GetPixel(85, 325), 15);
  struct Line {
    int y;
    uint8_t colour;
    const char* text;
  } lines[] = {{214, 4, "WELCOME TO"}, {224, 4, "WILDBLAZE!"}, {238, 8, "USE CTRL Q"},
               {248, 8, "TO EXIT AT"}, {258, 8, " ANY TIME "}, {272, 8, " USE STOP "},
               {282, 8, "BUTTON  TO"}, {292, 8, "EXIT AFTER"}, {302, 8, " STARTING "}};
  // Ten cells are read from each row, so the texts in the table carry their leading and trailing
  // spaces.
  for (const Line& l : lines) EXPECT_EQ(ReadText(4, l.y, 10, l.colour), l.text);

  for (int unit = 1; unit <= kUnitCount; ++unit) {
    EXPECT_EQ(GetPixel(unitHome[unit].homeX, unitHome[unit].homeY), 3) << "unit " << unit;
  }
  // No status bar and no status box yet: the first status update and wind display draw them.
  EXPECT_EQ(GetPixel(300, 5), 2);
  EXPECT_EQ(GetPixel(600, 340), 2);
}

TEST_F(NewSimulationTest, LeavesTheStateOfAFreshSimulation) {
  WriteGrassMap();
  // The first call puts the map and the unit symbols on the screen, which the loop below then
  // moves about.
  NewSimulation();
  // A simulation under way: options changed, units out and in trouble, flags set.
  game.humidity = 8;
  // Each value set in this stretch differs from the one expected after the second call, such as
  // drop time 85 against 65, so a field that the reset leaves alone fails its check.
  game.crewSpeed = 6;
  game.airSpeed = 1;
  game.dropTime = 85;
  game.fuelTime = 30;
  game.proMode = game.proModeHelp = true;
  game.autoWind = false;
  game.selectedPanel = 5;
  game.running = game.simulationStarted = true;
  game.fireOut = false;
  game.awaitingTarget = game.firesPlaced = game.dropStartPending = true;
  game.fireCount = 4;
  game.scanCursor = 77;
  game.burningHighWater = 300;
  game.lastStatusClock = game.lastCrewClock = game.lastAirClock = 9;
  game.windChangeCounter = 2;
  game.acresOnFire = 12;
  game.acresBurned = 99999;
  game.structuresLost = 3;
  game.bandEndX = game.bandEndY = 200;
  game.pendingBurnOutColour = 13;
  game.burningCells[17] = {100, 200, 5};
  game.simMinute = 44;
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    // Erased before the coordinates change, because EraseSprite is told only the unit's number,
    // not where its symbol stands.
    EraseSprite(unit);
    game.unitX[unit] = static_cast<int16_t>(300 + unit * 20);
    game.unitY[unit] = 150;
    PlaceSprite(unit, game.unitX[unit], game.unitY[unit]);
    game.unitLost[unit] = game.stopRequested[unit] = game.spriteHidden[unit] = true;
  }
  for (int crew = 1; crew <= kCrewCount; ++crew) {
    game.roadHeading[crew] = 2;
    game.crewActive[crew] = game.crewMoving[crew] = true;
    game.cuttingLine[crew] = game.stopAtRoad[crew] = true;
    game.roadOpen[crew][1] = true;
  }
  // The tanker arrays are indexed by unit number, from kFirstTanker up, whereas the crew arrays
  // start at 1.
  for (int tanker = kFirstTanker; tanker <= kUnitCount; ++tanker) {
    game.tankerFlying[tanker] = true;
    game.refuelMinutes[tanker] = 12;
  }
  game.exitRequested = true;
  // Set although the map exists, to show that a successful call clears the flag as well.
  game.mapMissing = true;

  NewSimulation();
  EXPECT_FALSE(game.mapMissing);
  EXPECT_FALSE(game.exitRequested);
  EXPECT_EQ(game.humidity, 7);
  EXPECT_EQ(game.crewSpeed, 8);
  EXPECT_EQ(game.airSpeed, 2);
  EXPECT_EQ(game.dropTime, 65);
  EXPECT_EQ(game.fuelTime, 15);
  EXPECT_FALSE(game.proMode || game.proModeHelp);
  EXPECT_TRUE(game.autoWind);
  EXPECT_EQ(game.selectedPanel, 0);
  EXPECT_FALSE(game.running || game.simulationStarted);
  EXPECT_TRUE(game.fireOut);
  EXPECT_FALSE(game.awaitingTarget || game.firesPlaced || game.dropStartPending);
  EXPECT_EQ(game.fireCount, 0);
  EXPECT_EQ(game.scanCursor, 1);
  EXPECT_EQ(game.burningHighWater, 1);
  EXPECT_EQ(game.lastStatusClock + game.lastCrewClock + game.lastAirClock, 0);
  EXPECT_EQ(game.windChangeCounter, 0);
  EXPECT_EQ(game.acresOnFire + game.acresBurned + game.structuresLost, 0);
  EXPECT_EQ(game.bandEndX + game.bandEndY, 0);
  EXPECT_EQ(game.pendingBurnOutColour, 8);
  EXPECT_EQ(game.shownWindDirection, 8);
  EXPECT_EQ(game.shownWindSpeed, 0);
  EXPECT_EQ(game.burningCells[17].y, 0) << "every slot of the burning list is free";
  EXPECT_EQ(game.simDay, 1);
  EXPECT_EQ(game.simHour + game.simMinute, 0);
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    EXPECT_EQ(game.unitX[unit], unitHome[unit].homeX) << unit;
    EXPECT_EQ(game.unitY[unit], unitHome[unit].homeY) << unit;
    EXPECT_FALSE(game.unitLost[unit] || game.stopRequested[unit] || game.spriteHidden[unit]);
    EXPECT_EQ(GetPixel(unitHome[unit].homeX, unitHome[unit].homeY), 3) << unit;
    EXPECT_EQ(GetPixel(300 + unit * 20, 150), 2) << "no symbol left where unit " << unit << " was";
  }
  for (int crew = 1; crew <= kCrewCount; ++crew) {
    EXPECT_EQ(game.roadHeading[crew], 0);
    EXPECT_FALSE(game.crewActive[crew] || game.crewMoving[crew] || game.cuttingLine[crew] ||
                 game.stopAtRoad[crew]);
    EXPECT_FALSE(game.roadOpen[crew][1]);
    // Entry 4 starts open while entry 1 starts closed, so clearing the whole array to false would
    // not do.
    EXPECT_TRUE(game.roadOpen[crew][4]);
  }
  for (int tanker = kFirstTanker; tanker <= kUnitCount; ++tanker) {
    EXPECT_FALSE(game.tankerFlying[tanker]);
    EXPECT_EQ(game.refuelMinutes[tanker], 0);
  }
}

TEST_F(NewSimulationTest, EveryNewShowsTheSameScreenAgain) {
  WriteGrassMap();
  NewSimulation();
  const std::vector<uint8_t> first = Snapshot(kWholeScreen);
  // Paints over the entire screen, so nothing in the second picture can be left from the first.
  SetFillStyle(SolidFill, 13);
  Bar(0, 0, 639, 349);
  NewSimulation();
  EXPECT_EQ(Snapshot(kWholeScreen), first) << "the welcome is shown again after NEW";
}

TEST_F(NewSimulationTest, InitialWindIsNeverFromTheEastNorAtSixty) {
  WriteGrassMap();
  std::set<int> directions, speeds;
  for (int run = 0; run < 600; ++run) {
    headless::Advance(10000);  // the seed follows the time of day
    NewSimulation();
    ASSERT_LE(game.windDirection, 6);
    ASSERT_GE(game.windSpeed, 1);
    ASSERT_LE(game.windSpeed, 59);
    directions.insert(game.windDirection);
    speeds.insert(game.windSpeed);
  }
  // With the limits checked above, the counts show that the range is filled: 59 different speeds
  // between 1 and 59 means each came up. 600 runs are about ten to a speed.
  EXPECT_EQ(directions.size(), 7u);
  EXPECT_EQ(speeds.size(), 59u);
}

TEST_F(NewSimulationTest, HoldsThePointerInTheColumnAndDropsWaitingKeys) {
  WriteGrassMap();
  headless::TypeKey(0, 'x');
  headless::TypeKey(0, 'y');
  headless::MoveMouse(0, 300, 200);
  NewSimulation();
  EXPECT_FALSE(KeyWaiting());
  // The waiting keys are read one after another, so the last one typed is what stays in lastKey.
  EXPECT_EQ(game.lastKey, 'y');
  EXPECT_EQ(MouseVisibilityLevel(), 0) << "the pointer shows";

  // The move is set 1000 ahead and the clock then advanced by 2000, so it has happened before the
  // reading. Its x of 300 is held at 84, while y 200 lies within the limits and stays.
  headless::MoveMouse(headless::Now() + 1000, 300, 200);
  headless::Advance(2000);
  MouseReading mouse = ReadMouse();
  EXPECT_EQ(mouse.x, 84);
  EXPECT_EQ(mouse.y, 200);
  headless::MoveMouse(headless::Now() + 1000, 0, 349);
  headless::Advance(2000);
  mouse = ReadMouse();
  EXPECT_EQ(mouse.x, 2);
  EXPECT_EQ(mouse.y, 330);
}

TEST_F(NewSimulationTest, WithoutAMapOnlyTheScreenIsCleared) {
  SetFillStyle(SolidFill, 13);
  Bar(0, 0, 639, 349);
  // A set-up would leave running false, fireOut true and crewSpeed 8, so these values show that
  // the state is not touched before the map is found missing.
  game.windSpeed = 42;
  game.running = true;
  game.fireOut = false;
  game.crewSpeed = 6;
  NewSimulation();
  EXPECT_TRUE(game.mapMissing);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(GetPixel(x, y), 0) << x << "," << y;
  }
  EXPECT_EQ(game.windSpeed, 42);
  EXPECT_TRUE(game.running);
  EXPECT_FALSE(game.fireOut);
  EXPECT_EQ(game.crewSpeed, 6);
  EXPECT_LT(MouseVisibilityLevel(), 0) << "the pointer stays hidden";
}

TEST_F(NewSimulationTest, ADamagedMapEndsTheProgram) {
  // An empty file, a short one, and one byte either side of the right length: a file too long is
  // refused like one too short.
  for (const size_t length : {size_t{0}, size_t{100}, size_t{37119}, size_t{37121}}) {
    {
      // The inner block closes the stream before NewSimulation reads the file, and trunc drops the
      // bytes of the round before.
      std::ofstream map("fmap.dat", std::ios::binary | std::ios::trunc);
      for (size_t i = 0; i < length; ++i) map.put(0x02);
    }
    try {
      NewSimulation();
      ADD_FAILURE() << length << " bytes: the set-up went on";
    } catch (const headless::ProgramEnded& ended) {
      EXPECT_EQ(ended.exitCode, 0);
      EXPECT_EQ(ended.output, "Program terminated - Map file damaged\n");
    }
    // A damaged map is not reported as a missing one; the two take different ways out.
    EXPECT_FALSE(game.mapMissing);
    // The program has ended in this round, so the screen is opened again for the next length.
    OpenGameScreen();
  }
}

}  // namespace
