// The crew panel in each of a crew's states and under each prompt, against reviewed pictures.
#include "crews/crew_panel.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "crews/road_following.h"
#include "crews/targeting.h"
#include "crews_world.h"
#include "machine/graphics.h"
#include "shell/game_state.h"
#include "test_machine.h"

namespace {

using harness::ReadText;

using test_machine::PointAt;
using test_machine::Press;
using test_machine::SoundsPlayed;
using test_machine::SoundsSince;

using crews_world::ArrowColours;
using crews_world::ExpectGoldenPanel;
using crews_world::PanelPixels;

// Draws the panel of crew 2 in many states and checks what lands on the screen, by comparing
// pictures, reading text back, sampling caption colours and listing the sounds played. Each test
// sets fields of the shared game state, then calls DrawCrewPanel or presses a control. The fixture
// selects panel 2 because a crew's panel is drawn only while it is the selected one. Tests that
// loop over cases call SetUp again for each, so that nothing set for one case carries into the
// next.
class CrewPanelTest : public crews_world::CrewsWorld {
 protected:
  void SetUp() override {
    CrewsWorld::SetUp();
    game.selectedPanel = 2;
    game.unitX[2] = 258;
    game.unitY[2] = 250;
  }
};

TEST_F(CrewPanelTest, EachStateOfACrewShowsAsItsReviewedPicture) {
  struct Case {
    const char* picture;
    // A plain function pointer is enough because the lambdas capture nothing: they reach the crew
    // through the global game state.
    void (*prepare)();
  } cases[] = {
      {"crew_panel_setup", [] { game.roadOpen[2][RoadN] = true; }},
      {"crew_panel_stopped",
       [] {
         game.unitX[2] = 250;
         game.unitY[2] = 130;
       }},
      {"crew_panel_cutting",
       [] {
         game.crewMoving[2] = true;
         game.cuttingLine[2] = true;
         game.targetX[2] = 400;
         game.targetY[2] = 200;
       }},
      {"crew_panel_to_road",
       [] {
         game.crewMoving[2] = true;
         game.stopAtRoad[2] = true;
         game.targetX[2] = 312;
         game.targetY[2] = 87;
       }},
      {"crew_panel_road_east", [] { game.roadHeading[2] = RoadE; }},
      {"crew_panel_crossing",
       [] {
         // The four directions are consecutive numbers with RoadE lowest and RoadN highest, so
         // this loop opens every way out of the crossing.
         for (int d = RoadE; d <= RoadN; ++d) game.roadOpen[2][d] = true;
       }},
      {"crew_panel_lost",
       [] {
         game.unitLost[2] = true;
         game.stopRequested[2] = true;
         // The road north stays open on purpose, so the picture also settles how a lost crew's
         // panel treats an open road.
         game.roadOpen[2][RoadN] = true;
       }},
  };
  for (const Case& c : cases) {
    SetUp();
    // The state has to be in place before the draw, since the panel shows what it finds in the
    // game state at that moment.
    c.prepare();
    DrawCrewPanel(2);
    ExpectGoldenPanel(c.picture);
  }
}

TEST_F(CrewPanelTest, EachPromptCoversThePanelAsItsReviewedPicture) {
  struct Case {
    const char* picture;
    void (*command)();
  } cases[] = {{"crew_prompt_go_sector", CommandGoSector},
               {"crew_prompt_fire_line", CommandFireLine},
               {"crew_prompt_return", CommandReturn}};
  for (const Case& c : cases) {
    SetUp();
    // The panel is drawn first so that the picture also holds whatever the prompt leaves
    // uncovered. The command then acts on the selected panel, crew 2.
    DrawCrewPanel(2);
    c.command();
    ExpectGoldenPanel(c.picture);
  }
}

TEST_F(CrewPanelTest, ACrewSentWithGoSectorShowsItsSectorAndCutsNoLine) {
  game.running = true;
  game.cuttingLine[2] = true;  // left from a line cut earlier
  DrawCrewPanel(2);
  Press(Control::GoSector);  // GO SECTOR
  // The first press only starts the wait for a target; the crew does not move until the map is
  // pressed.
  ASSERT_TRUE(game.awaitingTarget);
  PointAt(400, 200);
  Press(400, 200);
  ASSERT_TRUE(game.crewMoving[2]);
  // The order has to clear the old flag itself, or the panel would go on announcing a line in the
  // rows below the sector.
  EXPECT_FALSE(game.cuttingLine[2]);
  EXPECT_EQ(ReadText(2, 225, 10, 14), "PROCEEDING");
  EXPECT_EQ(ReadText(2, 235, 9, 14), "TO SECTOR");
  EXPECT_EQ(ReadText(2, 245, 8, 14), " 400-200");
  EXPECT_EQ(ReadText(2, 255, 10, 14), std::string(10, ' '));
  EXPECT_EQ(ReadText(2, 265, 10, 14), std::string(10, ' '));
  ExpectGoldenPanel("crew_panel_go_sector");
}

TEST_F(CrewPanelTest, ARoadArrowRedrawsThePanelWithOnlyTheWayTaken) {
  // N, S, W, E: each arrow's press and the colours of the four arrows after it.
  struct Case {
    uint8_t direction;
    Control arrow;
    std::array<uint8_t, 4> arrows;
  } cases[] = {{RoadN, Control::RoadN, {14, 4, 4, 4}},
               {RoadS, Control::RoadS, {4, 14, 4, 4}},
               {RoadW, Control::RoadW, {4, 4, 14, 4}},
               {RoadE, Control::RoadE, {4, 4, 4, 14}}};
  for (const Case& c : cases) {
    SetUp();
    HearSounds();
    game.running = true;
    for (int d = RoadE; d <= RoadN; ++d) game.roadOpen[2][d] = true;
    DrawCrewPanel(2);
    // Counted after the first draw, so that the click of that draw is not taken for one of the two
    // that the press causes.
    size_t heard = SoundsPlayed().size();
    Press(c.arrow);
    EXPECT_EQ(game.roadHeading[2], c.direction);
    EXPECT_EQ(ArrowColours(), c.arrows) << int{c.direction};
    // The panel's own click, then the order's.
    EXPECT_EQ(SoundsSince(heard), (std::vector<std::string>{"clik.wav", "clik.wav"}))
        << int{c.direction};
    // The same picture serves a crew that merely has an eastward heading, so the three other open
    // roads must leave no trace once a way is taken.
    if (c.direction == RoadE) ExpectGoldenPanel("crew_panel_road_east");
  }
}

TEST_F(CrewPanelTest, TheOrderButtonsOfferWhatTheDispatchWouldTake) {
  // Caption colours of CREW STOP, GO SECTOR, FIRE LINE, RETURN: white offered, grey refused.
  struct Case {
    const char* name;
    bool moving, onRoad;
    uint8_t heading;
    // CREW STOP has a third colour: 12 while the crew has nothing to stop, 15 while it walks or
    // follows a road.
    uint8_t stop, go, line, ret;
  } cases[] = {{"idle off road", false, false, 0, 12, 15, 15, 15},
               {"idle on a road", false, true, 0, 12, 15, 7, 7},
               {"walking", true, false, 0, 15, 7, 7, 7},
               {"following a road", false, false, RoadW, 15, 7, 7, 7}};
  for (const Case& c : cases) {
    SetUp();
    game.crewMoving[2] = c.moving;
    game.roadOpen[2][RoadS] = c.onRoad;
    game.roadHeading[2] = c.heading;
    // Set to the opposite of the right answer, so the check after the draw passes only if the draw
    // worked the value out afresh from the open roads.
    game.crewOnRoad = !c.onRoad;
    DrawCrewPanel(2);
    EXPECT_EQ(game.crewOnRoad, c.onRoad) << c.name;
    // Scans the inside of a button column by column and returns the first pixel that is not the
    // face colour 3, which belongs to the caption. The buttons are 12 rows apart and only rows y+2
    // to y+9 are read, so a neighbour's caption is never picked up. A button with no caption gives
    // 3.
    const auto captionColour = [](int y) {
      for (int x = 4; x < 80; ++x) {
        for (int row = y + 2; row < y + 10; ++row) {
          if (GetPixel(x, row) != 3) return GetPixel(x, row);
        }
      }
      return uint8_t{3};
    };
    EXPECT_EQ(captionColour(277), c.stop) << c.name;
    EXPECT_EQ(captionColour(289), c.go) << c.name;
    EXPECT_EQ(captionColour(301), c.line) << c.name;
    EXPECT_EQ(captionColour(313), c.ret) << c.name;
  }
}

TEST_F(CrewPanelTest, EveryDrawClicksAndAMovingCrewsPanelAlsoRings) {
  HearSounds();
  DrawCrewPanel(2);
  game.crewMoving[2] = true;
  DrawCrewPanel(2);
  game.stopAtRoad[2] = true;
  DrawCrewPanel(2);
  // Three draws give four sounds: the ding belongs to the second, and a crew walking to a road
  // only clicks.
  EXPECT_EQ(SoundsPlayed(),
            (std::vector<std::string>{"clik.wav", "clik.wav", "ding.wav", "clik.wav"}));
}

TEST_F(CrewPanelTest, APanelThatIsNotShownIsNotDrawn) {
  HearSounds();
  game.selectedPanel = 1;
  // A draw recomputes this flag, so its staying true shows that the call returned before doing any
  // work.
  game.crewOnRoad = true;
  const std::vector<uint8_t> before = PanelPixels();
  // Unit 2 is a crew whose panel is not the selected one; the other numbers belong to no crew at
  // all.
  for (int unit : {2, 0, 5, -1, 99}) DrawCrewPanel(unit);
  EXPECT_EQ(PanelPixels(), before);
  EXPECT_TRUE(game.crewOnRoad);
  EXPECT_TRUE(SoundsPlayed().empty());
}

TEST_F(CrewPanelTest, ASectorIsXThenY) {
  EXPECT_EQ(SectorText(250, 130), "250-130");
  EXPECT_EQ(SectorText(85, 11), "85-11");
  // A negative coordinate keeps its sign, which here puts a minus in front of the separator's
  // dash; nothing is padded or clamped.
  EXPECT_EQ(SectorText(-3, 0), "-3-0");
}

TEST_F(CrewPanelTest, AnArrowOutsideTheFourDirectionsLeavesTheLastOneAsItWas) {
  BuildRoadArrow(RoadN);
  // Copied out because arrowPoly is one shared array that each BuildRoadArrow call may overwrite.
  const PointType north[4] = {arrowPoly[0], arrowPoly[1], arrowPoly[2], arrowPoly[3]};
  // The values just below and just above the valid directions, and the largest a uint8_t can hold.
  for (uint8_t d : {0, 5, 255}) {
    BuildRoadArrow(d);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(arrowPoly[i].x, north[i].x) << int{d};
      EXPECT_EQ(arrowPoly[i].y, north[i].y) << int{d};
    }
  }
  // Fixed coordinates prove that the north arrow was really built; otherwise an array that was
  // never filled would pass the loop above.
  EXPECT_EQ(north[0].x, 40);
  EXPECT_EQ(north[0].y, 228);
}

}  // namespace
