// Whole games on the headless machine: scripted clicks at virtual times, the real start-up and
// main loop, then what the screen and the state show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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
using harness::NumberAfter;
using harness::ReadText;

using test_machine::ClickAt;
using test_machine::SoundsFrom;

// A game in data/, where the map and the sounds are, with a sound card announced.
class GameScenario : public test_machine::GameInDataTest {
 protected:
  // START, "# FIRES=" n times, RANDOM: the fires are placed within RANDOM's pass.
  static void ChooseRandomFires(int n) {
    ClickAt(Control::Start);
    for (int i = 0; i < n; ++i) ClickAt(Control::FireCount);
    const size_t sounds = headless::SoundLog().size();
    ClickAt(Control::RandomStart);
    ASSERT_TRUE(game.firesPlaced);
    // A click after each fire, the click of the GO panel, and "ding".
    std::vector<std::string> expected(static_cast<size_t>(n) + 1, "clik.wav");
    expected.push_back("ding.wav");
    EXPECT_EQ(SoundsFrom(sounds), expected);
  }

  // Passes until the status bar's clock reads text, within micros of machine time.
  static ::testing::AssertionResult RunUntilClockReads(const std::string& text, uint64_t micros) {
    return test_machine::RunUntil([&text] { return ReadText(502, 2, 17, 4) == text; }, micros)
           << " the clock reads " << ReadText(502, 2, 17, 4);
  }

  SoundCardAnnounced soundCard{false};
};

TEST_F(GameScenario, TheWindPanelsManualBoxAnswersWhileTheWelcomeShows) {
  EXPECT_EQ(ReadText(4, 214, 10, 4), "WELCOME TO");
  ClickAt(Control::ManualWind);
  EXPECT_FALSE(game.autoWind);
  EXPECT_EQ(ReadText(2, 285, 10, 8), "WIND SPEED");
  EXPECT_EQ(ReadText(4, 316, 7, 4), " MANUAL") << "the active mode in red";
  EXPECT_EQ(ReadText(4, 305, 6, 3), "  AUTO");
}

TEST_F(GameScenario, ThreeRandomFiresBlinkUntilGoTakesTheirMarkersAndTheStatusBarCounts) {
  ChooseRandomFires(3);
  ASSERT_EQ(game.markerCount, 3);
  EXPECT_EQ(game.acresOnFire, 3);
  std::vector<uint8_t> before;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) before.push_back(GetPixel(x, y));
  }
  ClickAt(Control::Go);  // GO
  ASSERT_TRUE(game.running);
  ASSERT_TRUE(game.simulationStarted);

  // Each outline pixel toggled once per marker through it: GO restored what lay under them.
  std::vector<int> toggles(before.size(), 0);
  for (int i = 1; i <= 3; ++i) {
    const ScreenPoint p = game.fireStarts[i];
    for (int x = p.x - 4; x <= p.x + 4; ++x) {
      for (int y = p.y - 3; y <= p.y + 3; ++y) {
        if (x == p.x - 4 || x == p.x + 4 || y == p.y - 3 || y == p.y + 3) {
          ++toggles[static_cast<size_t>(y) * kScreenWidth + x];
        }
      }
    }
  }
  int markerPixels = 0;
  for (int y = 12; y < 328; ++y) {
    for (int x = 87; x < kScreenWidth; ++x) {
      const size_t i = static_cast<size_t>(y) * kScreenWidth + x;
      if (toggles[i] % 2 == 1) {
        ++markerPixels;
        EXPECT_EQ(GetPixel(x, y), before[i] ^ 14) << x << "," << y;
      }
    }
  }
  EXPECT_GT(markerPixels, 0);

  ASSERT_TRUE(RunUntilClockReads("DAY: 1 TIME 00:01", 120 * kSecond));
  EXPECT_GE(NumberAfter(ReadText(2, 2, 62, 4), "ACRES ON FIRE:"), 1) << ReadText(2, 2, 62, 4);
  // One simulated minute for every new clock value the spread sees.
  uint16_t lastClock = game.spreadClock;
  int minutes = game.simMinute, values = 0;
  // Half a minute of the fire, or up to its end.
  harness::RunUntil(
      [&] {
        if (game.spreadClock != lastClock) {
          lastClock = game.spreadClock;
          ++values;
        }
        return game.fireOut;
      },
      30 * kSecond);
  EXPECT_GT(values, 1);
  EXPECT_EQ(game.simMinute, (minutes + values) % 60);
  EXPECT_GT(game.acresBurned, 3);
}

TEST_F(GameScenario, AFireOnAnIslandBurnsOutAndTheRunStopsThenNewStartsAfresh) {
  // Water everywhere but a small field.
  SetFillStyle(SolidFill, 1);
  Bar(87, 11, 639, 327);
  SetFillStyle(SolidFill, 2);
  Bar(300, 150, 306, 155);
  ClickAt(Control::Start);
  ClickAt(Control::FireCount);
  ClickAt(Control::ManualStart);  // MANUAL
  const size_t sounds = headless::SoundLog().size();
  ClickAt(303, 152);
  ASSERT_TRUE(game.firesPlaced);
  EXPECT_EQ(SoundsFrom(sounds), (std::vector<std::string>{"ding.wav", "clik.wav", "ding.wav"}));
  ClickAt(Control::Go);  // GO
  ASSERT_TRUE(game.simulationStarted);
  ASSERT_TRUE(test_machine::RunUntil([] { return !game.running; }, 600 * kSecond));
  EXPECT_TRUE(game.fireOut);
  EXPECT_EQ(game.selectedPanel, 8);
  EXPECT_EQ(ReadText(2, 2, 12, 8), "    FIRE OUT");
  const std::vector<headless::SoundRequest>& log = headless::SoundLog();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2].fileName, "rave.wav");
  EXPECT_EQ(log.back().fileName, "clik.wav") << "the pause panel opening";
  EXPECT_EQ(ReadText(545, 330, 11, 12), " SIMULATION");
  EXPECT_EQ(ReadText(545, 340, 11, 12), " TERMINATED");
  EXPECT_EQ(GetPixel(303, 152), 8) << "burnt out";

  ClickAt(Control::Resume);  // RESUME is refused with the fire out
  EXPECT_FALSE(game.running);
  ClickAt(Control::New);  // NEW
  ClickAt(Control::Yes);  // YES
  EXPECT_FALSE(game.simulationStarted);
  EXPECT_EQ(game.selectedPanel, 0);
  EXPECT_EQ(game.fireCount, 0);
  EXPECT_EQ(GetPixel(16, 194), 12) << "START again";
  EXPECT_EQ(ReadText(4, 214, 10, 4), "WELCOME TO");
}

TEST(GameWithoutItsMap, EndsWithTheMessageAndCodeZero) {
  // Everything the game reads but the map.
  char folder[] = "/tmp/wildblaze-nomap-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  for (const auto& entry : std::filesystem::directory_iterator(testing_support::DataFolder())) {
    if (entry.path().filename() == "fmap.dat") continue;
    std::filesystem::create_symlink(entry.path(),
                                    std::filesystem::path(folder) / entry.path().filename());
  }
  {
    testing_support::RunInFolder inFolder(folder);
    ASSERT_TRUE(inFolder.Ok());
    test_machine::StartProgram();
    const harness::ProgramRun run = harness::RunTheProgram();
    EXPECT_TRUE(run.ended) << run.why;
    EXPECT_EQ(run.end.exitCode, 0);
    EXPECT_EQ(run.end.output, "Program terminated - Map file missing\n");
  }
  std::filesystem::remove_all(folder);
}

// NEW in the middle of a run: two crews on their way, one tanker in the air and the other back
// at its airport waiting to refuel. Everything comes home and stands idle, the options are back
// at their defaults, and both tankers take a drop again as soon as the next run starts.
TEST_F(GameScenario, NewWhileCrewsWalkAndTankersFlyBringsEveryUnitHomeReadyForTheNextRun) {
  // Grass over the whole map, so that every target below is ground a crew may walk to.
  SetFillStyle(SolidFill, 2);
  Bar(87, 11, 639, 327);
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    PlaceSprite(unit, game.unitX[unit], game.unitY[unit]);
  }
  // OPTION: LOW, the other crew and tanker speeds, the other drop, PRO MODE.
  ClickAt(Control::Option);
  const std::pair<Control, Control> choices[] = {{Control::Humidity, Control::ThirdChoice},
                                                 {Control::CrewSpeed, Control::ThirdChoice},
                                                 {Control::AirSpeed, Control::ThirdChoice},
                                                 {Control::DropTime, Control::ThirdChoice},
                                                 {Control::ProMode, Control::FirstChoice}};
  for (const auto& [row, choice] : choices) {
    ClickAt(row);
    ClickAt(choice);
  }
  // Everything but the refuelling time, so that a tanker back from its drop waits for fuel.
  ASSERT_EQ(std::tuple(+game.humidity, +game.crewSpeed, +game.airSpeed, +game.dropTime,
                       +game.fuelTime, game.proMode),
            std::tuple(6, 6, 1, 85, 15, true));

  // One fire in the north-east, away from every route below.
  const auto startRun = [] {
    ClickAt(Control::Start);        // START
    ClickAt(Control::FireCount);    // # FIRES=1
    ClickAt(Control::ManualStart);  // MANUAL
    ClickAt(600, 30);
    ClickAt(Control::Go);  // GO
  };
  // AIR 1 drops just beside its airport, AIR 2 far from its own.
  const auto dropBoth = [] {
    const struct {
      int tanker;
      Control button;
      int x1, y1, x2, y2;
    } drops[] = {{kFirstTanker, Control::Air1, 130, 290, 150, 290},
                 {kUnitCount, Control::Air2, 560, 320, 600, 320}};
    for (const auto& d : drops) {
      ClickAt(d.button);
      ClickAt(Control::AirEnter);  // ENTER
      if (!game.awaitingTarget) {
        ADD_FAILURE() << d.tanker << " refuses a drop";
        continue;  // the pointer is held in the control column: a map click would never come
      }
      ClickAt(d.x1, d.y1);
      ClickAt(d.x2, d.y2);
      EXPECT_TRUE(game.tankerFlying[d.tanker]) << d.tanker;
    }
  };
  startRun();
  ASSERT_TRUE(game.running);

  ClickAt(Control::Crew1);     // CREW 1
  ClickAt(Control::GoSector);  // GO SECTOR
  ClickAt(150, 300);
  ClickAt(Control::Crew3);     // CREW 3
  ClickAt(Control::GoSector);  // GO SECTOR
  ClickAt(600, 300);
  ASSERT_TRUE(game.crewMoving[1]);
  ASSERT_TRUE(game.crewMoving[3]);
  dropBoth();
  const auto refuelling = [] {
    return !game.tankerFlying[kFirstTanker] && game.refuelMinutes[kFirstTanker] > 0;
  };
  ASSERT_TRUE(test_machine::RunUntil(refuelling, 300 * kSecond))
      << "AIR 1 is back and waits for fuel";
  ASSERT_TRUE(game.crewMoving[1] && game.crewMoving[3]) << "the crews are still on their way";
  ASSERT_TRUE(game.tankerFlying[kUnitCount]) << "AIR 2 is still in the air";
  for (int unit : {1, 3, kUnitCount}) {
    ASSERT_NE(std::pair(game.unitX[unit], game.unitY[unit]),
              std::pair(unitHome[unit].homeX, unitHome[unit].homeY))
        << unit << " has left home";
  }

  ClickAt(Control::Stop);  // STOP
  ASSERT_EQ(game.selectedPanel, 8);
  ClickAt(Control::New);  // NEW
  ClickAt(Control::Yes);  // YES

  EXPECT_FALSE(game.running);
  EXPECT_FALSE(game.simulationStarted);
  EXPECT_FALSE(game.awaitingTarget);
  EXPECT_FALSE(game.dropStartPending);
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    EXPECT_EQ(game.unitX[unit], unitHome[unit].homeX) << unit;
    EXPECT_EQ(game.unitY[unit], unitHome[unit].homeY) << unit;
    EXPECT_FALSE(game.stopRequested[unit]) << unit;
    EXPECT_FALSE(game.unitLost[unit]) << unit;
  }
  for (int crew = 1; crew <= kCrewCount; ++crew) {
    EXPECT_FALSE(game.crewMoving[crew]) << crew;
    EXPECT_FALSE(game.cuttingLine[crew]) << crew;
  }
  for (int tanker = kFirstTanker; tanker <= kUnitCount; ++tanker) {
    EXPECT_FALSE(game.tankerFlying[tanker]) << tanker;
    EXPECT_EQ(game.refuelMinutes[tanker], 0) << tanker;
  }
  // NORMAL humidity, crews, tankers and drop, 15 minutes to refuel, no PRO MODE.
  EXPECT_EQ(std::tuple(+game.humidity, +game.crewSpeed, +game.airSpeed, +game.dropTime,
                       +game.fuelTime, game.proMode),
            std::tuple(7, 8, 2, 65, 15, false))
      << "the option defaults";

  // The next run: neither tanker is still held by the flight or the wait NEW cut short.
  startRun();
  ASSERT_TRUE(game.running);
  dropBoth();
  EXPECT_EQ(ReadText(2, 225, 10, 8), "PROCEEDING");
}

}  // namespace
