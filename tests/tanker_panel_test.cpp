// The tanker panel of each leg with its sounds, the drop prompts, and entering a drop by clicks.
#include "tankers/tanker_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "crews/crew_panel.h"
#include "crews/targeting.h"
#include "golden.h"
#include "hosts/headless.h"
#include "machine/graphics.h"
#include "machine/mouse.h"
#include "shell/dispatch.h"
#include "shell/game_state.h"
#include "shell/services.h"
#include "sound_card.h"
#include "tanker_world.h"
#include "tankers/air_tanker.h"
#include "test_machine.h"

namespace {

using harness::ReadText;

using test_machine::Fill;
using test_machine::PointAt;
using test_machine::Press;
using test_machine::SoundsFrom;
using test_machine::SoundsPlayed;

using tanker_world::kAir1;
using tanker_world::kAir2;
using tanker_world::Point;
using Sounds = std::vector<std::string>;

// Columns 0 to 86 and rows 212 to 326, the area the golden pictures cover; the map starts at
// column 87.
constexpr golden::Region kPanel = {0, 212, 87, 115};

// Runs on a world with the pointer shown, visibility level 0. Tests with several cases call SetUp
// again for each one, which gives a new world and an empty record of sounds, so no case sees the
// state or the sounds of the one before.
class TankerPanelTest : public tanker_world::TankerWorld {
 protected:
  void SetUp() override {
    TankerWorld::SetUp();
    ShowMouse();
  }

  static void PressEnter() { Press(Control::AirEnter); }
};

TEST_F(TankerPanelTest, EachStateShowsItsTextsAndSoundsAsItsGoldenPicture) {
  const SoundCardAnnounced soundCard(true);
  // A case puts the tanker into its state by hand, with no flight, and names the sounds that
  // drawing the panel makes: first a click, then a ding for leg 0 or a beep for legs 1 to 3. The
  // ready and lost panels have the click alone.
  struct Case {
    const char* picture;
    int unit;
    std::function<void(int)> state;
    Sounds sounds;
  } cases[] = {
      {"tanker_panel_ready", kAir1, [](int) {}, {"clik.wav"}},
      {"tanker_panel_to_drop_start",
       kAir1,
       [](int u) {
         game.tankerFlying[u] = true;
         game.flightLeg[u] = 0;
         game.dropStartX[u] = 412;
         game.dropStartY[u] = 87;
       },
       {"clik.wav", "ding.wav"}},
      {"tanker_panel_dropping",
       kAir1,
       [](int u) {
         game.tankerFlying[u] = true;
         game.flightLeg[u] = 1;
       },
       {"clik.wav", "beep.wav"}},
      {"tanker_panel_returning",
       kAir2,
       [](int u) {
         game.tankerFlying[u] = true;
         game.flightLeg[u] = 2;
       },
       {"clik.wav", "beep.wav"}},
      {"tanker_panel_refuelling",
       kAir1,
       [](int u) {
         game.flightLeg[u] = 3;
         game.refuelMinutes[u] = 15;
       },
       {"clik.wav", "beep.wav"}},
      {"tanker_panel_lost",
       kAir2,
       [](int u) {
         // The same leg and minutes as in the refuelling case: being lost must win over them, in
         // the text and in the missing beep.
         game.flightLeg[u] = 3;
         game.refuelMinutes[u] = 15;
         game.unitLost[u] = true;
       },
       {"clik.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    SetUp();
    c.state(c.unit);
    // Must come before DrawAirPanel, which draws nothing for a tanker whose panel is not selected.
    game.selectedPanel = static_cast<uint8_t>(c.unit);
    DrawAirPanel(c.unit);
    golden::ExpectGolden(c.picture, kPanel);
    EXPECT_EQ(SoundsPlayed(), c.sounds);
    EXPECT_EQ(MouseVisibilityLevel(), 0) << "the pointer is shown again";
  }
}

TEST_F(TankerPanelTest, APanelNotSelectedDrawsNothingAndPlaysNothing) {
  const SoundCardAnnounced soundCard(true);
  const std::vector<uint8_t> before = golden::Snapshot({0, 0, kScreenWidth, kScreenHeight});
  for (uint8_t shown : {0, 1, 6, 7, 8, 9}) {
    game.selectedPanel = shown;
    DrawAirPanel(kAir1);
  }
  game.selectedPanel = kAir1;
  DrawAirPanel(kAir2);
  EXPECT_EQ(golden::Snapshot({0, 0, kScreenWidth, kScreenHeight}), before);
  EXPECT_TRUE(SoundsPlayed().empty());
}

// The countdown belongs to the tanker's own panel: with another one shown, the minutes pass
// unseen and only the button tells when the tanker is ready.
TEST_F(TankerPanelTest, TheCountdownIsWrittenOnlyOnTheRefuellingTankersOwnPanel) {
  struct Case {
    int refuelling;
    uint8_t shown;
    // Top row of the refuelling tanker's button, which is 19 rows high: 103 to 121 for the first
    // tanker and 125 to 143 for the second, so the two do not overlap.
    int buttonTop;
  } cases[] = {{kAir1, kAir2, 103}, {kAir2, kAir1, 125}, {kAir1, 1, 103}, {kAir2, 0, 125}};
  for (const Case& c : cases) {
    SCOPED_TRACE("tanker " + std::to_string(c.refuelling) + " with panel " +
                 std::to_string(c.shown) + " shown");
    SetUp();
    game.flightLeg[c.refuelling] = 3;
    game.refuelMinutes[c.refuelling] = 3;
    // The button starts out busy, so that its change at zero can be seen. The snapshot is taken
    // after the panels are drawn, which leaves the later comparisons only what RefuelMinute draws.
    DrawTankerButtonBusy(c.refuelling);
    game.selectedPanel = c.shown;
    if (c.shown == kAir1 || c.shown == kAir2) DrawAirPanel(c.shown);
    if (c.shown >= 1 && c.shown <= 4) DrawCrewPanel(c.shown);
    const std::vector<uint8_t> before = test_machine::Screen();
    // The minutes count 3, 2, 1, 0: two calls that draw nothing, then the one that ends the
    // refuelling.
    RefuelMinute(c.refuelling);
    RefuelMinute(c.refuelling);
    EXPECT_EQ(game.refuelMinutes[c.refuelling], 1);
    EXPECT_TRUE(test_machine::Screen() == before) << "nothing drawn while minutes remain";
    RefuelMinute(c.refuelling);
    EXPECT_EQ(game.refuelMinutes[c.refuelling], 0);
    const std::vector<uint8_t> after = test_machine::Screen();
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const bool button = x >= 12 && x <= 68 && y >= c.buttonTop && y <= c.buttonTop + 18;
        const size_t i = static_cast<size_t>(y) * kScreenWidth + x;
        if (button) continue;
        ASSERT_EQ(after[i], before[i]) << "at (" << x << ", " << y << ")";
      }
    }
    EXPECT_TRUE(ButtonsShow(11, 11)) << "the button alone turns light cyan";
  }
}

TEST_F(TankerPanelTest, TheTwoPromptsAskForTheStartThenTheEndWithABeep) {
  const SoundCardAnnounced soundCard(true);
  game.selectedPanel = kAir1;
  DrawAirPanel(kAir1);
  const size_t shown = SoundsPlayed().size();
  CommandEnterDrop();
  EXPECT_TRUE(game.dropStartPending);
  EXPECT_TRUE(game.awaitingTarget);
  EXPECT_TRUE(game.bandFirstDraw);
  golden::ExpectGolden("tanker_prompt_start", kPanel);
  EXPECT_TRUE(SoundsFrom(shown).empty());

  const MousePointerShape pointer = MousePointer();
  EXPECT_TRUE(pointer.visible);
  EXPECT_EQ(Point(pointer.x, pointer.y), Point(102, 309)) << "on the airport";
  EXPECT_EQ(pointer.hotX, crossCursor.hotX);
  // The masks hold the 16 rows of the screen mask first, so 16 + 7 is row 7 of the cursor mask.
  EXPECT_EQ(pointer.masks[16 + 7], crossCursor.cursorMask[7]);
  // While a target is awaited the pointer is held to columns 85 to 634 and rows 11 to 348, so a
  // host position beyond them ends up at the nearest corner.
  MouseHostMovedTo(0, 0);
  EXPECT_EQ(Point(MouseGetStatus().x, MouseGetStatus().y), Point(85, 11)) << "held on the map";
  MouseHostMovedTo(700, 400);
  EXPECT_EQ(Point(MouseGetStatus().x, MouseGetStatus().y), Point(634, 348));

  // The drop start taken, the position is there: the second prompt puts the pointer on it.
  game.unitX[kAir1] = 250;
  game.unitY[kAir1] = 120;
  // Together with the position above, this sets by hand what the first click leaves behind: the
  // drop start as the tanker's position and the pending flag cleared.
  game.dropStartPending = false;
  PromptDropPoint();
  golden::ExpectGolden("tanker_prompt_end", kPanel);
  EXPECT_EQ(SoundsFrom(shown), Sounds{"beep.wav"});
  EXPECT_EQ(Point(MousePointer().x, MousePointer().y), Point(250, 120));
}

// A whole flight with the panel in view: every leg redraws it with its click and its sound,
// the countdown rewrites its line each minute, and the ready panel comes back at the end.
TEST_F(TankerPanelTest, TheFlightIsShownLegByLegUntilTheTankerIsReadyAgain) {
  const SoundCardAnnounced soundCard(true);
  // With a fuel time of 0 the tanker is ready as soon as it lands; with 10 the countdown is
  // followed to its end.
  for (uint8_t fuel : {0, 10}) {
    SCOPED_TRACE("fuel time " + std::to_string(fuel));
    SetUp();
    game.fuelTime = fuel;
    Launch(kAir1, {300, 200}, {340, 200}, kAir1);
    EXPECT_EQ(ReadText(2, 245, 7, 8), "300-200");
    ASSERT_TRUE(FlyHome(kAir1));
    // Three pairs, one for each leg from 0 to 2, as the panel is redrawn when a leg begins.
    Sounds flight = {"clik.wav", "ding.wav", "clik.wav", "beep.wav", "clik.wav", "beep.wav"};
    if (fuel == 0) {
      flight.push_back("clik.wav");  // straight to the ready panel
      EXPECT_EQ(SoundsPlayed(), flight);
      golden::ExpectGolden("tanker_panel_ready", kPanel);
      continue;
    }
    flight.insert(flight.end(), {"clik.wav", "beep.wav"});
    EXPECT_EQ(SoundsPlayed(), flight);
    EXPECT_EQ(ReadText(2, 222, 9, 8), "REFUELING");
    EXPECT_EQ(ReadText(2, 242, 8, 8), "GO IN 10");
    const size_t landed = SoundsPlayed().size();
    RefuelMinute(kAir1);
    EXPECT_EQ(ReadText(2, 242, 8, 8), "GO IN 9 ") << "the old count is cleared";
    // Eight calls, from 9 down to 1; with the one before and the one after the loop they make the
    // 10 minutes.
    for (int minute = 9; minute > 1; --minute) RefuelMinute(kAir1);
    EXPECT_EQ(ReadText(2, 242, 8, 8), "GO IN 1 ");
    EXPECT_TRUE(SoundsFrom(landed).empty()) << "the countdown is written without a sound";
    RefuelMinute(kAir1);
    // The last minute adds a ding before the ready panel's own click; with a fuel time of 0 there
    // is no such ding.
    EXPECT_EQ(SoundsFrom(landed), (Sounds{"ding.wav", "clik.wav"}));
    golden::ExpectGolden("tanker_panel_ready", kPanel);
  }
}

TEST_F(TankerPanelTest, EnterIsRefusedWhileTheTankerFliesRefuelsIsLostOrNothingRuns) {
  struct Case {
    const char* name;
    std::function<void()> state;
  } cases[] = {
      {"flying",
       [] {
         Launch(kAir1, {300, 200}, {340, 200});
       }},
      {"refuelling",
       [] {
         game.flightLeg[kAir1] = 3;
         game.refuelMinutes[kAir1] = 4;
       }},
      {"lost", [] { game.unitLost[kAir1] = true; }},
      {"paused", [] { game.running = false; }},
      {"not started",
       [] {
         game.running = false;
         game.simulationStarted = false;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.state();
    game.selectedPanel = kAir1;
    PressEnter();
    EXPECT_FALSE(game.awaitingTarget);
    EXPECT_FALSE(game.dropStartPending);
    EXPECT_NE(ReadText(2, 270, 5, 0), "START") << "no prompt";
  }
  // The same steps without a hindering state. Without this check the refusals above would also
  // pass if the button did nothing at all.
  SetUp();
  game.selectedPanel = kAir1;
  PressEnter();
  EXPECT_TRUE(game.awaitingTarget) << "a ready tanker takes the order";
  EXPECT_TRUE(game.dropStartPending);
}

// Two clicks, the first on a lake: the band from the airport stays while the second band
// follows the pointer from the drop start; after the second click both are gone and the
// tanker is on its way.
TEST_F(TankerPanelTest, ADropIsEnteredWithTwoClicksAndItsBandsAreTakenOff) {
  Fill(240, 100, 300, 160, 1);
  game.selectedPanel = kAir1;
  DrawAirPanel(kAir1);
  // Leaves out the panel column, whose prompts and texts change during the entry, so a difference
  // here comes from bands or symbols.
  const golden::Region map = {87, 0, kScreenWidth - 87, kScreenHeight};
  const std::vector<uint8_t> ground = golden::Snapshot(map);
  const Point home = {unitHome[kAir1].homeX, unitHome[kAir1].homeY};

  PressEnter();
  ASSERT_TRUE(game.awaitingTarget);
  PointAt(270, 130);
  Press(270, 130);
  EXPECT_TRUE(game.awaitingTarget) << "the drop end is wanted next";
  EXPECT_FALSE(game.dropStartPending);
  EXPECT_EQ(Point(game.dropStartX[kAir1], game.dropStartY[kAir1]), Point(270, 130));
  // Between the clicks the tanker's position holds the drop start while its symbol remains at
  // home; the second click puts the position back before the flight.
  EXPECT_EQ(Point(game.unitX[kAir1], game.unitY[kAir1]), Point(270, 130));
  EXPECT_EQ(GetPixel(home.first, home.second), 3) << "the tanker stays parked";
  EXPECT_EQ(ReadText(2, 270, 3, 0), "END");

  // Taken with the pointer still on the drop start, so only the band from the airport is on the
  // map.
  const std::vector<uint8_t> withFixedBand = golden::Snapshot(map);
  EXPECT_NE(withFixedBand, ground);
  PointAt(400, 80);
  const std::vector<uint8_t> withBothBands = golden::Snapshot(map);
  // Each band XORed again by hand must give back what was under it.
  HideMouse();
  // XOR with the same colour twice gives back the old pixel: on the lake 1 ^ 14 = 15 and 15 ^ 14 =
  // 1. Colour and end points must therefore be those of the game's own bands.
  BeginXorLines();
  SetColor(14);
  Line(270, 130, 400, 80);
  EXPECT_EQ(golden::Snapshot(map), withFixedBand) << "the second band runs from the drop start";
  Line(home.first, home.second, 270, 130);
  EXPECT_EQ(golden::Snapshot(map), ground) << "the first from the airport to the drop start";
  // Draws both bands back. The game takes them off by XOR as well, so without this the second
  // click would paint them instead of removing them.
  Line(home.first, home.second, 270, 130);
  Line(270, 130, 400, 80);
  EndXorLines();
  ShowMouse();
  ASSERT_EQ(golden::Snapshot(map), withBothBands);

  Press(400, 80);
  EXPECT_FALSE(game.awaitingTarget);
  EXPECT_TRUE(game.tankerFlying[kAir1]);
  EXPECT_EQ(game.flightLeg[kAir1], 0);
  EXPECT_EQ(Point(game.dropEndX[kAir1], game.dropEndY[kAir1]), Point(400, 80));
  EXPECT_EQ(Point(game.unitX[kAir1], game.unitY[kAir1]), home) << "the route starts at home";
  EXPECT_EQ(ReadText(2, 225, 10, 8), "PROCEEDING");
  EXPECT_EQ(ReadText(2, 245, 7, 8), "270-130");

  // Only the tanker's own box has changed: it now wears the flying look.
  const std::vector<uint8_t> after = golden::Snapshot(map);
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x) {
      const int sx = map.x + x;
      // Skips the 11 x 9 box round the home; map.y is 0, so y needs no offset as x does.
      if (std::abs(sx - home.first) <= 5 && std::abs(y - home.second) <= 4) continue;
      const size_t i = static_cast<size_t>(y) * map.width + x;
      ASSERT_EQ(after[i], ground[i]) << "at (" << sx << ", " << y << ")";
    }
  }
  EXPECT_EQ(GetPixel(home.first - 5, home.second), 8) << "dark grey outline";
  MouseHostMovedTo(300, 300);
  // The limits of target entry are gone: column 300 is cut to 84, one short of the 85 where they
  // began.
  EXPECT_EQ(MouseGetStatus().x, 84) << "the pointer is back in the panel column";
}

}  // namespace
