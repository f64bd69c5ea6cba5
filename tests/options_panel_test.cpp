// The options panel: its four views, the settings as it lists them, and where the pointer can go.
#include "panels/options_panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fire/spread.h"
#include "golden.h"
#include "hosts/headless.h"
#include "machine/graphics.h"
#include "machine/mouse.h"
#include "shell/dispatch.h"
#include "shell/game_state.h"
#include "shell/services.h"
#include "sound_card.h"
#include "test_machine.h"

namespace {

using harness::ReadText;

// Draws the options panel on a headless machine, presses on it, and checks pixels, text, click
// sounds and the pointer's range. The first fixture sets fields of game and calls DrawOptionsPanel
// itself, which tests the drawing alone; the second goes through SelectPanel and Press, which
// tests what a press stores and how the views follow one another. Three fields choose the view:
// proModeHelp, which wins even after the start, simulationStarted for the full listing, and
// optionsSubPanel for the open row, 0 being none.
constexpr uint8_t kBackground = 3;  // no part of the panel is cyan, so every stray pixel shows
// Reaches x 91 and y 208 to 349, a few pixels past the panel's own 0 to 86 by 212 to 346, so that
// drawing outside its edge spoils the comparison.
const golden::Region kPanelArea{0, 208, 92, 142};

using test_machine::PointerReach;
using test_machine::Press;
using test_machine::Reach;
using test_machine::SoundsSince;

class OptionsPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_machine::StartOnGround(kBackground);
    ShowMouse();
    // A known range to start from, so a view that sets its own, as the help does, can be told from
    // one that leaves it alone.
    SetMouseRange(2, 84, 10, 330);
    test_machine::SetOptionDefaults();
  }

  // A listing line in yellow, padded to the ten characters the panel is wide.
  static std::string Listed(int y) { return ReadText(2, y, 10, 14); }
  // The text may have ten characters at most: the subtraction is unsigned, and a longer text would
  // ask for a huge number of spaces. "FT> 15 MIN" is exactly ten and gets none.
  static std::string Padded(std::string text) { return text.append(10 - text.size(), ' '); }
};

TEST_F(OptionsPanelTest, EachViewMatchesItsGoldenPictureAndIsHeardAsOneClick) {
  const SoundCardAnnounced soundCard(true);
  size_t heard = 0;
  struct View {
    const char* picture;
    bool started, help;
    uint8_t open;
  } views[] = {
      {"options_rows", false, false, 0},
      {"options_open_humidity", false, false, 1},
      {"options_open_crew_speed", false, false, 2},
      {"options_open_air_speed", false, false, 3},
      {"options_open_drop_time", false, false, 4},
      {"options_open_fuel_time", false, false, 5},
      {"options_open_pro_mode", false, false, 6},
      {"options_started", true, false, 0},
      {"options_pro_mode_help", false, true, 6},
  };
  for (const View& v : views) {
    SCOPED_TRACE(v.picture);
    // Repainted for each view, so that none can pass on pixels left by the one before.
    SetFillStyle(SolidFill, kBackground);
    Bar(0, 0, kScreenWidth - 1, kScreenHeight - 1);
    game.simulationStarted = v.started;
    game.proModeHelp = v.help;
    game.optionsSubPanel = v.open;
    DrawOptionsPanel();
    golden::ExpectGolden(v.picture, kPanelArea);
    EXPECT_EQ(MouseVisibilityLevel(), 0) << "the pointer is shown again";
    // SoundsSince moves heard on, so each round sees only the sounds of its own drawing.
    EXPECT_EQ(SoundsSince(heard), std::vector<std::string>{"clik.wav"});
  }
}

TEST_F(OptionsPanelTest, ListingsReadEverySettingAsItsText) {
  // Each setting appears in two places: in the short list under the rows, 10 pixels apart from y
  // 274, and in the full list after the start, 18 apart from y 222.
  struct Case {
    uint8_t GameState::*variable;
    uint8_t value;
    int shortY;
    const char* shortText;
    int fullY;
    const char* fullText;
  } cases[] = {
      {&GameState::humidity, 8, 274, "HU> HIGH", 222, "> HIGH"},
      {&GameState::humidity, 7, 274, "HU> NORMAL", 222, "> NORMAL"},
      {&GameState::humidity, 6, 274, "HU> LOW", 222, "> LOW"},
      {&GameState::crewSpeed, 10, 284, "CS> SLOW", 240, "> SLOW"},
      {&GameState::crewSpeed, 8, 284, "CS> NORMAL", 240, "> NORMAL"},
      {&GameState::crewSpeed, 6, 284, "CS> FAST", 240, "> FAST"},
      {&GameState::airSpeed, 3, 294, "AS> SLOW", 258, "> SLOW"},
      {&GameState::airSpeed, 2, 294, "AS> NORMAL", 258, "> NORMAL"},
      {&GameState::airSpeed, 1, 294, "AS> FAST", 258, "> FAST"},
      {&GameState::dropTime, 45, 304, "DT> SHORT", 276, "> SHORT"},
      {&GameState::dropTime, 65, 304, "DT> NORMAL", 276, "> NORMAL"},
      {&GameState::dropTime, 85, 304, "DT> LONG", 276, "> LONG"},
      {&GameState::fuelTime, 0, 314, "FT> 0 MIN", 294, " 0 MIN"},
      {&GameState::fuelTime, 15, 314, "FT> 15 MIN", 294, " 15 MIN"},
      {&GameState::fuelTime, 30, 314, "FT> 30 MIN", 294, " 30 MIN"},
      // A value no choice gives lists as the bare prefix.
      {&GameState::crewSpeed, 0, 284, "CS", 240, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shortText);
    // Only this setting leaves its default; the defaults are put back at the end of the round so
    // that no case affects the next.
    game.*c.variable = c.value;
    game.simulationStarted = false;
    DrawOptionsPanel();
    EXPECT_EQ(Listed(c.shortY), Padded(c.shortText)) << "short list";
    game.simulationStarted = true;
    DrawOptionsPanel();
    EXPECT_EQ(Listed(c.fullY), Padded(c.fullText)) << "full list";
    test_machine::SetOptionDefaults();
  }
  // PRO MODE is on or off rather than a number, so it has its own loop outside the table.
  for (const auto& [mode, shortText, fullText] :
       {std::tuple{true, "PM> ON", "> ON"}, std::tuple{false, "PM> OFF", "> OFF"}}) {
    game.proMode = mode;
    game.simulationStarted = false;
    DrawOptionsPanel();
    EXPECT_EQ(Listed(324), Padded(shortText));
    game.simulationStarted = true;
    DrawOptionsPanel();
    EXPECT_EQ(Listed(312), Padded(fullText));
  }
}

TEST_F(OptionsPanelTest, TheHelpHoldsThePointerInItsOkBoxWhateverElseIsSet) {
  for (const bool started : {false, true}) {
    game.simulationStarted = started;
    game.proModeHelp = true;
    game.optionsSubPanel = 6;
    DrawOptionsPanel();
    // The four numbers are the least and greatest x, then the least and greatest y, so the pointer
    // can only move within rows 336 to 346.
    EXPECT_EQ(PointerReach(), (Reach{2, 84, 336, 346})) << started;
    // The help replaces everything else: nothing is drawn where the listings or the rows are.
    EXPECT_EQ(GetPixel(80, 222), 9) << started;
    EXPECT_EQ(GetPixel(84, 290), 9) << started;
  }
}

TEST_F(OptionsPanelTest, OtherViewsLeaveThePointerRangeToTheirCaller) {
  for (const uint8_t open : {0, 1, 6}) {
    game.optionsSubPanel = open;
    DrawOptionsPanel();
    // Drawing an open row does not narrow the range. The narrower one that the click tests find
    // after a press is therefore set by the handling of the press, and other callers of
    // DrawOptionsPanel must see to it themselves.
    EXPECT_EQ(PointerReach(), (Reach{2, 84, 10, 330})) << int{open};
  }
}

TEST_F(OptionsPanelTest, AnOpenRowNumberPastTheLastDrawsTheBarePanel) {
  // Builds the expected picture by hand, an outlined empty box on the fixture's ground, and keeps
  // it before the panel is drawn at all.
  SetColor(8);
  SetFillStyle(SolidFill, 9);
  Bar3D(0, 212, 86, 346, 0, true);
  const std::vector<uint8_t> bare = golden::Snapshot(kPanelArea);
  // The numbers are int so that a failure prints them as numbers; a uint8_t would be printed as a
  // character. 255 is the most the field can hold.
  for (const int open : {7, 8, 100, 255}) {
    game.optionsSubPanel = static_cast<uint8_t>(open);
    DrawOptionsPanel();
    EXPECT_EQ(golden::Snapshot(kPanelArea), bare) << open;
    EXPECT_EQ(MouseVisibilityLevel(), 0);
  }
}

}  // namespace

// Presses on the panel, handed to the dispatch as the main loop does.
class OptionsClicksTest : public OptionsPanelTest {
 protected:
  void SetUp() override {
    // Comes first because it starts the machine and sets the default options that the panel is
    // then drawn with.
    OptionsPanelTest::SetUp();
    SelectPanel(7);
  }
  // The options panel's rows from HUMIDITY (1) to PRO MODE (6), and the choices, first (1) to
  // third.
  static Control Row(int row) { return ControlOfRow(ControlRow(Control::Humidity) + row - 1); }
  static Control Choice(int choice) {
    return ControlOfRow(ControlRow(Control::FirstChoice) + choice - 1);
  }

  static constexpr Reach kChoiceEnds{62, 84, 290, 324};
};

TEST_F(OptionsClicksTest, EachChoiceSetsItsVariableClosesTheRowAndEachStepClicksOnce) {
  const SoundCardAnnounced soundCard(true);
  size_t heard = 0;
  constexpr uint8_t kUnset = 0xEE;  // no choice gives it, so a missed store shows
  struct Case {
    int row, choice;
    uint8_t GameState::*variable;
    uint8_t value;
  } cases[] = {
      {1, 1, &GameState::humidity, 8},  {1, 2, &GameState::humidity, 7},
      {1, 3, &GameState::humidity, 6},  {2, 1, &GameState::crewSpeed, 10},
      {2, 2, &GameState::crewSpeed, 8}, {2, 3, &GameState::crewSpeed, 6},
      {3, 1, &GameState::airSpeed, 3},  {3, 2, &GameState::airSpeed, 2},
      {3, 3, &GameState::airSpeed, 1},  {4, 1, &GameState::dropTime, 45},
      {4, 2, &GameState::dropTime, 65}, {4, 3, &GameState::dropTime, 85},
      {5, 1, &GameState::fuelTime, 0},  {5, 2, &GameState::fuelTime, 15},
      {5, 3, &GameState::fuelTime, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << ", choice " << c.choice);
    game.*c.variable = kUnset;
    // The spread delays are spoilt too, so that the humidity cases can tell whether the press
    // filled them again.
    std::memset(game.spreadDelay, kUnset, sizeof game.spreadDelay);
    Press(Row(c.row));
    ASSERT_EQ(game.optionsSubPanel, c.row);
    EXPECT_EQ(PointerReach(), kChoiceEnds);
    Press(Choice(c.choice));
    EXPECT_EQ(game.*c.variable, c.value);
    EXPECT_EQ(game.optionsSubPanel, 0);
    // The left limit is now 0, not the 2 given in SetUp: the range is set anew after a choice, not
    // put back to what it was.
    EXPECT_EQ(PointerReach(), (Reach{0, 84, 10, 330}));
    // One click for opening the row and one for the choice.
    EXPECT_EQ(SoundsSince(heard), (std::vector<std::string>{"clik.wav", "clik.wav"}));
    if (c.row == 1) {
      // Keeps the table as the press left it, builds it again from the same humidity and compares
      // the two.
      uint8_t built[8][10];
      std::memcpy(built, game.spreadDelay, sizeof built);
      BuildSpreadDelays(c.value);
      EXPECT_EQ(std::memcmp(built, game.spreadDelay, sizeof built), 0) << "delays rebuilt";
    }
  }

  for (const auto& [choice, mode] : {std::pair{1, true}, {2, false}}) {
    // Starts from the opposite mode, so the press has to change it to pass.
    game.proMode = !mode;
    Press(Control::ProMode);
    Press(Choice(choice));
    EXPECT_EQ(game.proMode, mode) << choice;
    EXPECT_FALSE(game.proModeHelp);
  }
}

TEST_F(OptionsClicksTest, HelpLeavesProModeAsItWasAndOkReturnsToItsRow) {
  const SoundCardAnnounced soundCard(true);
  size_t heard = 0;
  for (const bool mode : {false, true}) {
    game.proMode = mode;
    Press(Control::ProMode);
    Press(Control::ThirdChoice);
    EXPECT_TRUE(game.proModeHelp);
    EXPECT_EQ(game.proMode, mode);
    // The row counts as closed while the help is up; OK opens row 6 again.
    EXPECT_EQ(game.optionsSubPanel, 0);
    EXPECT_EQ(ReadText(2, 214, 8, 14), "PRO MODE") << "the help is shown";
    EXPECT_EQ(PointerReach(), (Reach{2, 84, 336, 346}));

    Press(Control::ProModeHelpOk);
    EXPECT_FALSE(game.proModeHelp);
    EXPECT_EQ(game.optionsSubPanel, 6);
    EXPECT_EQ(ReadText(4, 302, 7, 8), "    OFF") << "the PRO MODE choices again";
    EXPECT_EQ(PointerReach(), kChoiceEnds);
    // Three clicks: opening the row, asking for the help, and OK.
    EXPECT_EQ(SoundsSince(heard), std::vector<std::string>(3, "clik.wav"));
    Press(Control::SecondChoice);  // closes the row for the next round
    // Called only to move heard past the click of the closing press, which would otherwise be
    // counted in the next round.
    SoundsSince(heard);
  }
}

TEST_F(OptionsClicksTest, WhileARowIsOpenEveryReachablePressIsAChoiceOrNothing) {
  const int choiceValues[3] = {10, 8, 6};
  for (int y = kChoiceEnds.yMin; y <= kChoiceEnds.yMax; ++y) {
    for (int x = kChoiceEnds.xMin; x <= kChoiceEnds.xMax; ++x) {
      // A choice closes the row, so the panel is selected and the row opened afresh for every
      // point.
      SelectPanel(7);
      Press(Control::CrewSpeed);
      game.crewSpeed = 0xEE;
      Press(x, y);
      if (x <= 81 && y <= 319) {
        // Each choice is ten pixels high from y 290: y 307 gives (307 - 290) / 10 = 1, which is
        // the value 8. Columns 82 to 84 and rows 320 to 324 can be reached but belong to no
        // choice.
        ASSERT_EQ(game.crewSpeed, choiceValues[(y - 290) / 10]) << x << "," << y;
        ASSERT_EQ(game.optionsSubPanel, 0) << x << "," << y;
      } else {
        ASSERT_EQ(game.crewSpeed, 0xEE) << x << "," << y;
        ASSERT_EQ(game.optionsSubPanel, 2) << "the row stays open at " << x << "," << y;
        ASSERT_EQ(PointerReach(), kChoiceEnds);
      }
    }
  }
}

TEST_F(OptionsClicksTest, AfterGoNoRowOrChoiceAnswersAndThePanelListsTheSettings) {
  game.simulationStarted = true;
  // SetUp drew the panel before the start, so it is left and selected again to be drawn as the
  // full list.
  SelectPanel(0);
  SelectPanel(7);
  EXPECT_EQ(ReadText(2, 214, 10, 14), " HUMIDITY ");
  EXPECT_EQ(ReadText(2, 294, 10, 14), " 15 MIN   ");
  const std::vector<uint8_t> listed = golden::Snapshot(kPanelArea);
  const int x = ControlCentre(Control::Humidity).x;
  // Presses at every y from the top of the first row to the bottom of the third choice, so gaps
  // between the boxes are tried as well.
  for (int y = ControlBox(Control::Humidity).y1; y <= ControlBox(Control::ThirdChoice).y2; ++y) {
    Press(x, y);
    ASSERT_EQ(game.optionsSubPanel, 0) << y;
    ASSERT_FALSE(game.proModeHelp) << y;
  }
  EXPECT_EQ(game.humidity, 7);
  EXPECT_EQ(game.crewSpeed, 8);
  EXPECT_EQ(game.airSpeed, 2);
  EXPECT_EQ(game.dropTime, 65);
  EXPECT_EQ(game.fuelTime, 15);
  EXPECT_FALSE(game.proMode);
  // The settings could be unchanged and the panel still redrawn differently, so the picture is
  // compared too.
  EXPECT_EQ(golden::Snapshot(kPanelArea), listed);
}
