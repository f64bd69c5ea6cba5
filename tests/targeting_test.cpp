// The crew orders, the rubber band that follows the pointer, and the taking of a target.
#include "crews/targeting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "crews/crew_movement.h"
#include "crews/road_following.h"
#include "crews_world.h"
#include "display/widgets.h"
#include "golden.h"
#include "machine/graphics.h"
#include "machine/mouse.h"
#include "shell/game_state.h"
#include "shell/services.h"
#include "test_machine.h"

namespace {

using test_machine::Fill;
using test_machine::PointAt;
using test_machine::Press;
using test_machine::Screen;
using test_machine::SoundsPlayed;
using test_machine::SoundsSince;

using Point = std::pair<int, int>;

bool HasShape(const CursorRecord& record) {
  const MousePointerShape shape = MousePointer();
  return std::memcmp(shape.masks, record.screenMask, sizeof record.screenMask) == 0 &&
         std::memcmp(shape.masks + 16, record.cursorMask, sizeof record.cursorMask) == 0 &&
         shape.hotX == record.hotX && shape.hotY == record.hotY;
}

// Where the pointer ends up when the player pushes it to (x, y).
Point PushPointer(int x, int y) {
  MouseHostMovedTo(x, y);
  const MousePointerShape shape = MousePointer();
  return {shape.x, shape.y};
}

class TargetingTest : public crews_world::CrewsWorld {
 protected:
  void SetUp() override {
    CrewsWorld::SetUp();
    Fill(400, 100, 420, 120, 1);  // a lake
    PutCrew(1, 200, 150);
    game.selectedPanel = 1;
    game.running = true;
    ShowMouse();
  }

  // The map right of the panel column, down to the status box.
  static std::vector<uint8_t> MapPixels() { return golden::Snapshot({87, 0, 553, 328}); }

  // Drawing the band's line once more must take it away and leave the picture before it.
  static void ExpectOnlyTheBandTo(int x, int y, const std::vector<uint8_t>& before) {
    const std::vector<uint8_t> withBand = Screen();
    EXPECT_NE(withBand, before) << "a band is shown to " << x << "," << y;
    SetColor(14);
    BeginXorLines();
    Line(game.unitX[game.selectedPanel], game.unitY[game.selectedPanel], x, y);
    EndXorLines();
    EXPECT_EQ(Screen(), before) << "the band to " << x << "," << y << " and nothing else";
    SetColor(14);
    BeginXorLines();
    Line(game.unitX[game.selectedPanel], game.unitY[game.selectedPanel], x, y);
    EndXorLines();
  }
};

TEST_F(TargetingTest, TheThreeCommandsWaitWithTheCrossOverTheMapAndSetTheirModes) {
  struct Case {
    const char* name;
    void (*command)();
    bool cutting, stopAtRoad;
  } cases[] = {{"GO SECTOR", CommandGoSector, false, false},
               {"FIRE LINE", CommandFireLine, true, false},
               {"RETURN", CommandReturn, false, true}};
  for (const Case& c : cases) {
    SetUp();
    game.cuttingLine[1] = !c.cutting;
    DrawPanelButton(12, 15, 12, 11, "");  // left light red by an arrival
    c.command();
    EXPECT_TRUE(game.awaitingTarget) << c.name;
    EXPECT_TRUE(game.bandFirstDraw) << c.name;
    EXPECT_EQ(game.cuttingLine[1], c.cutting) << c.name;
    EXPECT_EQ(game.stopAtRoad[1], c.stopAtRoad) << c.name;
    EXPECT_FALSE(game.crewMoving[1]) << "the crew waits where it stands";
    EXPECT_TRUE(HasShape(crossCursor)) << c.name;
    EXPECT_EQ(Point(MousePointer().x, MousePointer().y), Point(200, 150)) << "on the crew";
    EXPECT_EQ(PushPointer(0, 0), Point(85, 11)) << c.name;
    EXPECT_EQ(PushPointer(700, 400), Point(634, 348)) << c.name;
    EXPECT_EQ(GetPixel(12 + 20, 15 + 9), 4) << c.name << ": the crew's button is red again";
    EXPECT_EQ(MouseVisibilityLevel(), 0) << c.name;
  }
}

TEST_F(TargetingTest, OrdersForAPanelThatIsNoCrewDoNothing) {
  for (uint8_t panel : {0, 5, 6, 7, 9, 200}) {
    game.selectedPanel = panel;
    const std::vector<uint8_t> before = Screen();
    CommandGoSector();
    CommandFireLine();
    CommandReturn();
    CommandRoadDirection(RoadN);
    CommandCrewStop();
    EXPECT_FALSE(game.awaitingTarget) << int{panel};
    EXPECT_EQ(Screen(), before) << int{panel};
  }
}

TEST_F(TargetingTest, TheBandIsDrawnOnlyWhileThePointerRestsOnGroundACrewMayTake) {
  CommandFireLine();
  const std::vector<uint8_t> before = Screen();
  PointAt(300, 200);
  ExpectOnlyTheBandTo(300, 200, before);

  PointAt(410, 110);  // the lake
  EXPECT_FALSE(game.bandShown);
  EXPECT_EQ(Screen(), before);

  PointAt(350, 250);
  ExpectOnlyTheBandTo(350, 250, before);

  // A pointer that stays put redraws nothing, whatever the ground under it does meanwhile.
  SetColor(14);
  BeginXorLines();
  Line(200, 150, 350, 250);
  EndXorLines();
  PutPixel(350, 250, 1);
  const std::vector<uint8_t> untouched = Screen();
  PointAt(350, 250);
  EXPECT_EQ(Screen(), untouched);
  EXPECT_TRUE(game.bandShown);
}

TEST_F(TargetingTest, TheFirstBandOfACommandErasesNothingLeftFromAnEarlierOne) {
  game.bandShown = true;
  game.bandEndX = 500;
  game.bandEndY = 300;
  CommandGoSector();
  const std::vector<uint8_t> before = Screen();
  PointAt(300, 100);
  ExpectOnlyTheBandTo(300, 100, before);
}

TEST_F(TargetingTest, ATankerBandIsDrawnOverAnyGround) {
  game.unitX[5] = 300;
  game.unitY[5] = 300;
  game.selectedPanel = 5;
  game.awaitingTarget = true;
  game.bandFirstDraw = true;
  const std::vector<uint8_t> before = Screen();
  PointAt(410, 110);
  ExpectOnlyTheBandTo(410, 110, before);
}

TEST_F(TargetingTest, ACrewAcceptsOnlyOpenGroundBurntGroundFireLineAndForest) {
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(IsCrewTarget(static_cast<uint8_t>(c)), c == 2 || c == 7 || c == 8 || c == 10) << c;
  }
}

TEST_F(TargetingTest, AMapClickSendsTheCrewOnlyOntoGroundItMayTakeAndLeavesNoBandBehind) {
  // 95 pixels east of the crew a dot of the band falls on the clicked pixel itself: read with
  // the band still on, every ground a crew may take would look like one it may not.
  constexpr int kX = 295, kY = 200;
  for (int c = 0; c < 16; ++c) {
    SetUp();
    HearSounds();
    const uint8_t ground = static_cast<uint8_t>(c);
    PutPixel(kX, kY, ground);
    Press(Control::FireLine);  // FIRE LINE
    ASSERT_TRUE(game.awaitingTarget);
    const std::vector<uint8_t> map = MapPixels();
    PointAt(kX, kY);
    const bool taken = c == 2 || c == 7 || c == 8 || c == 10;
    if (taken) {
      ASSERT_EQ(GetPixel(kX, kY), ground ^ 14) << c << ": the band's dot on the pixel";
    }
    const std::vector<uint8_t> shown = Screen();
    size_t heard = SoundsPlayed().size();
    Press(kX, kY);
    EXPECT_EQ(game.clickColour, ground) << c;
    EXPECT_EQ(game.crewMoving[1], taken) << c;
    EXPECT_EQ(game.awaitingTarget, !taken) << c;
    if (taken) {
      EXPECT_EQ(Point(game.targetX[1], game.targetY[1]), Point(kX, kY)) << c;
      EXPECT_EQ(MapPixels(), map) << c << ": the band is gone with the wait";
      // The order's own click, then the panel's redraw with its click and its ring.
      EXPECT_EQ(SoundsSince(heard), (std::vector<std::string>{"clik.wav", "clik.wav", "ding.wav"}))
          << c;
    } else {
      EXPECT_EQ(Screen(), shown) << c;
      EXPECT_TRUE(SoundsSince(heard).empty()) << c;
    }
  }
}

TEST_F(TargetingTest, ARefusedClickKeepsTheBandAndTheWait) {
  PutPixel(300, 210, 15);  // road
  CommandFireLine();
  const std::vector<uint8_t> before = Screen();
  for (const Point& p : {Point{410, 110}, Point{300, 210}, Point{200, 150}}) {
    PointAt(p.first, p.second);
    const std::vector<uint8_t> shown = Screen();
    Press(p.first, p.second);
    EXPECT_TRUE(game.awaitingTarget) << p.first << "," << p.second;
    EXPECT_FALSE(game.crewMoving[1]);
    EXPECT_EQ(Screen(), shown) << p.first << "," << p.second;
  }
  EXPECT_EQ(game.clickColour, 3) << "the crew's own centre";

  // The fire reaches the pixel under a resting pointer while the band is drawn to it: the click
  // is refused and the band put back.
  PointAt(300, 200);
  ASSERT_EQ(GetPixel(300, 200), crews_world::kGrass) << "no dot of the band on the pixel";
  PutPixel(300, 200, 12);
  const std::vector<uint8_t> burning = Screen();
  ASSERT_NE(burning, before) << "the band is shown";
  Press(300, 200);
  EXPECT_TRUE(game.awaitingTarget);
  EXPECT_FALSE(game.crewMoving[1]);
  EXPECT_EQ(Screen(), burning) << "the band is back where it was";
  PutPixel(300, 200, crews_world::kGrass);

  // A band drawn to an accepted colour is taken off while the pixel is read and put back.
  PointAt(300, 200);
  const std::vector<uint8_t> shown = Screen();
  game.clickX = 300;
  game.clickY = 200;
  ToggleRubberBand();
  EXPECT_EQ(Screen(), before);
  ToggleRubberBand();
  EXPECT_EQ(Screen(), shown);
}

TEST_F(TargetingTest, AnAcceptedTargetStartsTheRouteAndGivesThePanelColumnBack) {
  CommandFireLine();
  game.stopRequested[1] = true;
  PointAt(300, 200);
  Press(300, 200);
  EXPECT_FALSE(game.awaitingTarget);
  EXPECT_TRUE(game.crewMoving[1]);
  EXPECT_TRUE(game.cuttingLine[1]);
  EXPECT_FALSE(game.stopRequested[1]);
  EXPECT_EQ(Point(game.targetX[1], game.targetY[1]), Point(300, 200));
  EXPECT_EQ(Point(game.stepX[1], game.stepY[1]), Point(200, 150));
  EXPECT_TRUE(HasShape(arrowCursor));
  EXPECT_EQ(PushPointer(0, 0), Point(2, 10));
  EXPECT_EQ(PushPointer(700, 400), Point(84, 330));
  EXPECT_EQ(GetPixel(84, 230), 4) << "the prompt gave way to the crew's panel";
}

TEST_F(TargetingTest, ARoadDirectionStartsTheWalkAtTheNextTick) {
  game.roadOpen[1][RoadN] = true;
  game.roadOpen[1][RoadE] = true;
  game.blinkCount[1] = 0;
  CommandRoadDirection(RoadE);
  EXPECT_EQ(game.roadHeading[1], RoadE);
  EXPECT_TRUE(game.roadFirstStep[1]);
  for (int d = RoadE; d <= RoadN; ++d) EXPECT_FALSE(game.roadOpen[1][d]) << d;
  EXPECT_EQ(GetPixel(12 + 20, 15 + 9), 4);
  EXPECT_EQ(game.unitX[1], 200);
  Tick();
  EXPECT_EQ(game.unitX[1], 201);
}

TEST_F(TargetingTest, CrewStopIsAskedEvenWhileThePauseHoldsTheSimulation) {
  game.running = false;
  CommandCrewStop();
  EXPECT_TRUE(game.stopRequested[1]);
}

}  // namespace
