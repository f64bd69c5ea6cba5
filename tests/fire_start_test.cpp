// Fire starting: the count, random and manual placement, the markers, their blink and GO.
#include "fire/fire_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "hosts/headless.h"
#include "machine/clock.h"
#include "machine/graphics.h"
#include "machine/mouse.h"
#include "shell/dispatch.h"
#include "shell/game_state.h"
#include "shell/random.h"
#include "shell/services.h"
#include "test_machine.h"

namespace {

using harness::ReadText;

// The map right of the control column, above the status box in the corner.
std::vector<uint8_t> MapArea() {
  std::vector<uint8_t> pixels;
  // Rows form the outer loop, so pixel (x, y) sits at index y * 553 + x - 87. FieldWithFires
  // builds its picture in the same order, which lets the two vectors be compared directly.
  for (int y = 0; y < 328; ++y) {
    for (int x = 87; x < kScreenWidth; ++x) pixels.push_back(GetPixel(x, y));
  }
  return pixels;
}

using test_machine::Press;
using test_machine::PushedPointerReach;
using test_machine::Reach;

bool PointerShapeIs(const CursorRecord& record) {
  const MousePointerShape shape = MousePointer();
  return std::equal(record.screenMask, record.screenMask + 16, shape.masks) &&
         std::equal(record.cursorMask, record.cursorMask + 16, shape.masks + 16) &&
         shape.hotX == record.hotX && shape.hotY == record.hotY;
}

class FireStartTest : public ::testing::Test {
 protected:
  // Two tests call this again halfway through to begin a new case, so it repaints the field and
  // sets the mouse range, the game state and the seed once more.
  void SetUp() override {
    test_machine::StartWithGraphics();
    // Colour 2 covers the button column as well, which is why a press at (6, 20) can start a fire
    // there.
    DrawField(2);
    ShowMouse();
    SetMouseRange(2, 84, 10, 330);
    game.autoWind = true;
    game.fireOut = true;
    game.windSpeed = 20;
    game.shownWindDirection = 8;
    game.scanCursor = 1;
    game.burningHighWater = 1;
    SeedRandom(1234);
  }

  static void DrawField(uint8_t colour) {
    SetFillStyle(SolidFill, colour);
    Bar(0, 0, 639, 349);
  }

  // START, then "# FIRES=" pressed n times.
  static void ChooseFires(int n) {
    // START leaves the count at 0, so n presses give n for n from 1 to 5; a sixth would come round
    // to 1.
    Press(Control::Start);
    for (int i = 0; i < n; ++i) Press(Control::FireCount);
  }

  static void PressRandom() { Press(Control::RandomStart); }
  static void PressManual() { Press(Control::ManualStart); }
  static void PressGo() { Press(Control::Go); }

  // The map as it should look once GO took the markers away: the field and the fire pixels.
  static std::vector<uint8_t> FieldWithFires() {
    // Read for its size only. The expected pixels come from game.markerCount and game.fireStarts,
    // so a miscounted fire shows up as a difference in the picture.
    std::vector<uint8_t> saved = MapArea();
    std::vector<uint8_t> expected(saved.size(), 2);
    for (int i = 1; i <= game.markerCount; ++i) {
      const ScreenPoint p = game.fireStarts[i];
      // Fires can lie at x 83 to 86 or at y 328 and 329, outside MapArea, and are skipped: x = 83
      // would index four places back into the row above. A fire at (200, 100) sets entry 100 * 553
      // + 113 = 55413.
      if (p.x >= 87 && p.y < 328) expected[static_cast<size_t>(p.y) * (640 - 87) + p.x - 87] = 12;
    }
    return expected;
  }
};

TEST_F(FireStartTest, TheCountCyclesFromOneToFiveAndRandomAndManualWaitForIt) {
  Press(Control::Start);
  EXPECT_EQ(game.selectedPanel, 9);
  EXPECT_EQ(ReadText(4, 312, 9, 8), "# FIRES=0");
  EXPECT_EQ(GetPixel(40, 287), 4) << "no RANDOM box yet";
  const std::vector<uint8_t> before = MapArea();
  PressRandom();
  PressManual();
  EXPECT_FALSE(game.firesPlaced);
  EXPECT_EQ(game.fireCount, 0);
  EXPECT_EQ(MapArea(), before);
  EXPECT_EQ(PushedPointerReach(), (Reach{2, 84, 10, 330}));

  const int expected[] = {1, 2, 3, 4, 5, 1, 2};
  for (int count : expected) {
    Press(Control::FireCount);
    EXPECT_EQ(game.fireCount, count);
    EXPECT_EQ(ReadText(4, 312, 9, 8), "# FIRES=" + std::to_string(count));
  }
  EXPECT_EQ(ReadText(4, 288, 8, 4), "  RANDOM");
  EXPECT_EQ(ReadText(4, 300, 8, 4), "  MANUAL");
}

TEST_F(FireStartTest, RandomFiresFallOnGreenInsideTheStartAreaDrawnXThenY) {
  SeedRandom(99);
  // Random(n) gives 0 to n - 1, so x falls in 83 to 609 and y in 11 to 329. Seeding again below
  // replays these two draws for the first fire, and a placement that drew y before x would miss
  // both checks.
  const uint16_t firstX = Random(527), firstY = Random(319);
  SeedRandom(99);
  ChooseFires(5);
  const uint32_t ticks = BiosTickCount();
  PressRandom();
  EXPECT_EQ(BiosTickCount() - ticks, 100u) << "20 ticks after each of the five fires";
  // The first fire goes into the site numbered by the count, here 5, and the later ones into 4, 3,
  // 2 and 1. RANDOM leaves fireCount at 5, whereas MANUAL runs it down to 0.
  EXPECT_EQ(game.fireStarts[5].x, 83 + firstX);
  EXPECT_EQ(game.fireStarts[5].y, 11 + firstY);
  EXPECT_EQ(game.fireCount, 5);
  EXPECT_EQ(game.markerCount, 5);
  EXPECT_TRUE(game.firesPlaced);
  EXPECT_EQ(game.acresOnFire, 5);
  EXPECT_EQ(ReadText(4, 276, 6, 4), "    GO");
  EXPECT_EQ(ReadText(2, 225, 10, 15), "PUSH GO TO");
  EXPECT_EQ(PushedPointerReach(), (Reach{2, 84, 274, 284}));

  for (uint64_t seed = 1; seed <= 40; ++seed) {
    ResetGameState();
    DrawField(seed % 2 == 0 ? 2 : 10);
    SeedRandom(seed);
    game.fireCount = game.markerCount = 5;
    StartFiresRandomly();
    for (int k = 1; k <= 5; ++k) {
      const ScreenPoint p = game.fireStarts[k];
      EXPECT_TRUE(p.x >= 83 && p.x <= 609 && p.y >= 11 && p.y <= 329) << p.x << "," << p.y;
      // Sites fill from 5 down while the emptied burning list fills from 1 up, so site k belongs
      // to entry 6 - k: site 5 to entry 1, site 1 to entry 5.
      EXPECT_EQ(game.burningCells[6 - k].x, p.x) << "burning from the start";
      EXPECT_EQ(game.burningCells[6 - k].y, p.y);
      // The panel covers the column's edge, and a later marker may cross an earlier fire.
      bool covered = p.x <= 86 && p.y >= 212;
      // Lower-numbered sites were placed later, so it is their markers that can cross this fire.
      // An outline runs 4 columns and 3 rows from its centre: one centred on (204, 102) crosses
      // (200, 100), where 12 XOR 14 then reads as 2.
      for (int other = 1; other < k; ++other) {
        const int dx = std::abs(game.fireStarts[other].x - p.x);
        const int dy = std::abs(game.fireStarts[other].y - p.y);
        covered |= (dx == 4 && dy <= 3) || (dy == 3 && dx <= 4);
      }
      if (!covered) {
        EXPECT_EQ(GetPixel(p.x, p.y), 12) << "light red, also on light green";
      }
    }
  }
}

TEST_F(FireStartTest, ManualFiresFillTheSitesFromTheTopAndEndWithGo) {
  ChooseFires(3);
  PressManual();
  EXPECT_EQ(PushedPointerReach(), (Reach{85, 610, 11, 330}));
  EXPECT_TRUE(PointerShapeIs(fireStartCursor));
  EXPECT_EQ(ReadText(2, 228, 10, 0), "MOVE ARROW");
  EXPECT_EQ(ReadText(2, 288, 8, 0), "  MOUSE.");

  SetFillStyle(SolidFill, 1);
  Bar(400, 200, 420, 220);
  Press(410, 210);  // water: not answered
  EXPECT_EQ(game.fireCount, 3);

  const ScreenPoint clicks[] = {{200, 100}, {300, 150}, {500, 60}};
  Press(clicks[0].x, clicks[0].y);
  EXPECT_EQ(ReadText(4, 312, 9, 8), "# FIRES=2");
  Press(clicks[1].x, clicks[1].y);
  EXPECT_EQ(ReadText(4, 312, 9, 8), "# FIRES=1");
  EXPECT_FALSE(game.firesPlaced);
  Press(clicks[2].x, clicks[2].y);
  // Click i lands in site 3 - i, the count as it stood before that press, so the last click fills
  // site 1 and takes the count to 0.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(game.fireStarts[3 - i].x, clicks[i].x);
    EXPECT_EQ(game.fireStarts[3 - i].y, clicks[i].y);
    EXPECT_EQ(GetPixel(clicks[i].x, clicks[i].y), 12);
  }
  EXPECT_EQ(game.fireCount, 0);
  EXPECT_EQ(game.markerCount, 3);
  EXPECT_TRUE(game.firesPlaced);
  EXPECT_TRUE(PointerShapeIs(arrowCursor));
  EXPECT_EQ(PushedPointerReach(), (Reach{2, 84, 274, 284}));
  EXPECT_EQ(ReadText(4, 276, 6, 4), "    GO");
}

TEST_F(FireStartTest, AMarkerIsAnOutlineXoredWithYellowThatASecondToggleRemoves) {
  SetFillStyle(SolidFill, 10);
  Bar(200, 100, 300, 200);
  const std::vector<uint8_t> before = MapArea();
  ToggleStartMarker(150, 50);
  ToggleStartMarker(250, 150);
  // Around the centre (150, 50) the corners are (146, 47) and (154, 53). Colour 2 XOR 14 is 12; on
  // the light green patch 10 XOR 14 is 4.
  EXPECT_EQ(GetPixel(146, 47), 12) << "green shows as light red";
  EXPECT_EQ(GetPixel(154, 53), 12);
  EXPECT_EQ(GetPixel(254, 150), 4) << "light green shows as red";
  EXPECT_EQ(GetPixel(250, 147), 4);
  EXPECT_EQ(GetPixel(250, 150), 10) << "the inside stays";
  EXPECT_EQ(GetPixel(255, 150), 10) << "9 x 7: nothing beyond";
  EXPECT_EQ(GetPixel(250, 146), 10);
  // Two markers that overlap come off in any order.
  ToggleStartMarker(253, 152);
  // This marker was drawn before the one at (253, 152) but goes first. XOR does not depend on
  // order, so the pixels where the two cross still come back.
  ToggleStartMarker(250, 150);
  ToggleStartMarker(150, 50);
  ToggleStartMarker(253, 152);
  EXPECT_EQ(MapArea(), before);
}

TEST_F(FireStartTest, TheMarkersBlinkOnlyBetweenTheLastPlacementAndGo) {
  // The fire is entered by hand, not through the buttons, so that firesPlaced is still false for
  // the first call.
  game.fireStarts[1] = {200, 100};
  game.markerCount = 1;
  ToggleStartMarker(200, 100);
  const std::vector<uint8_t> shown = MapArea();
  const uint32_t ticks = BiosTickCount();
  BlinkStartMarkers();
  EXPECT_EQ(BiosTickCount(), ticks) << "not yet placed: no blink, no wait";
  game.firesPlaced = true;
  BlinkStartMarkers();
  EXPECT_EQ(BiosTickCount() - ticks, 4u) << "2 ticks off, then back on after 2 more";
  EXPECT_EQ(MapArea(), shown);
  game.simulationStarted = true;
  BlinkStartMarkers();
  // The starting tick is not read again, so a total of 4 means that this last call neither waited
  // nor toggled a marker.
  EXPECT_EQ(BiosTickCount() - ticks, 4u);
}

TEST_F(FireStartTest, GoStartsTheRunAndTakesTheMarkersAway) {
  ChooseFires(3);
  PressRandom();
  EXPECT_EQ(game.markerCount, 3);
  EXPECT_NE(MapArea(), FieldWithFires()) << "the markers are on the map";
  PressGo();
  EXPECT_TRUE(game.running);
  EXPECT_TRUE(game.simulationStarted);
  EXPECT_EQ(game.selectedPanel, 0);
  EXPECT_EQ(MapArea(), FieldWithFires());
  EXPECT_EQ(GetPixel(16, 194), 4) << "START became STOP";
  EXPECT_EQ(PushedPointerReach(), (Reach{2, 84, 10, 330}));
}

// Fires placed by pressing the map beside the buttons before RANDOM or MANUAL are counted with
// the rest: the markers that blink and that GO removes are exactly those on the map.
TEST_F(FireStartTest, FiresPlacedBesideTheButtonsKeepTheirMarkersCounted) {
  struct Case {
    int pressesOnCount;  // on "# FIRES=" after the first fire by the buttons
    bool manual;
    // The total includes the fire placed beside the buttons, which leaves the count at 2. With one
    // fire down there is room for four more, so three presses go 3, 4 and round to 1, giving 1 + 1
    // = 2 fires.
    int fires;
  } cases[] = {{0, false, 3}, {0, true, 3}, {1, false, 4}, {1, true, 4}, {3, false, 2}};
  for (const Case& c : cases) {
    SetUp();
    ChooseFires(3);
    Press(6, 20);  // green left of CREW 1
    ASSERT_EQ(game.fireCount, 2);
    for (int i = 0; i < c.pressesOnCount; ++i) Press(Control::FireCount);
    if (c.manual) {
      PressManual();
      for (int16_t x = 200; game.fireCount > 0; x += 60) Press(x, 120);
    } else {
      PressRandom();
    }
    ASSERT_TRUE(game.firesPlaced);
    EXPECT_EQ(game.markerCount, c.fires) << c.pressesOnCount << c.manual;
    EXPECT_EQ(game.acresOnFire, c.fires);
    bool kept = false;
    for (int i = 1; i <= game.markerCount; ++i) {
      kept |= game.fireStarts[i].x == 6 && game.fireStarts[i].y == 20;
    }
    EXPECT_TRUE(kept) << "the first fire stays among the sites";
    PressGo();
    EXPECT_EQ(MapArea(), FieldWithFires()) << c.pressesOnCount << c.manual;
    // (2, 17) is the top left corner of the marker centred on (6, 20). It lies left of column 87,
    // so the MapArea comparison cannot cover it.
    EXPECT_EQ(GetPixel(2, 17), 2) << "its marker is gone too";
    EXPECT_EQ(GetPixel(6, 20), 12);
  }
}

TEST_F(FireStartTest, RandomPlacementOnAMapWithoutGreenPlacesWhatItCanAndOffersGo) {
  DrawField(1);
  ChooseFires(3);
  const std::vector<uint8_t> water = MapArea();
  // The placement has to come back although no pixel qualifies, and it still sets firesPlaced so
  // that GO can be pressed.
  PressRandom();
  EXPECT_TRUE(game.firesPlaced);
  EXPECT_EQ(game.markerCount, 0);
  EXPECT_EQ(game.acresOnFire, 0);
  EXPECT_EQ(MapArea(), water);
  PressGo();
  EXPECT_TRUE(game.running);
  EXPECT_EQ(MapArea(), water);

  // A single green pixel takes the first fire; the second finds nothing left.
  SetUp();
  DrawField(1);
  PutPixel(600, 320, 2);
  ChooseFires(2);
  PressRandom();
  EXPECT_TRUE(game.firesPlaced);
  // Two fires were asked for, yet the count of markers drops to 1 and the single fire sits in site
  // 1, not in site 2 where the first of two would go.
  EXPECT_EQ(game.markerCount, 1);
  EXPECT_EQ(game.fireStarts[1].x, 600);
  EXPECT_EQ(game.fireStarts[1].y, 320);
  EXPECT_EQ(GetPixel(600, 320), 12);
  PressGo();
  EXPECT_EQ(GetPixel(596, 317), 1) << "its marker is gone";
}

}  // namespace
