// The options panel: its four views, the settings as it lists them, and where the pointer can go.
#include "panels/options_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "golden.h"
#include "platform/graphics.h"
#include "platform/host_headless.h"
#include "platform/mouse.h"
#include "screen_text.h"
#include "shell/game_state.h"
#include "shell/services.h"
#include "sound_card.h"

namespace {

constexpr uint8_t kBackground = 3;  // no part of the panel is cyan, so every stray pixel shows
const golden::Region kPanelArea{0, 208, 92, 142};

struct Reach {
  int xMin, xMax, yMin, yMax;
  bool operator==(const Reach&) const = default;
};

// The files played since `seen` sounds had been heard; `seen` moves on past them.
std::vector<std::string> SoundsSince(size_t& seen) {
  std::vector<std::string> files;
  const std::vector<headless::SoundRequest>& log = headless::SoundLog();
  for (; seen < log.size(); ++seen) files.push_back(log[seen].fileName);
  return files;
}

// Where the pointer can go: the driver clamps every position into its range.
Reach PointerReach() {
  SetMousePosition(-1000, -1000);
  const MouseReading low = ReadMouse();
  SetMousePosition(1000, 1000);
  const MouseReading high = ReadMouse();
  return {low.x, high.x, low.y, high.y};
}

class OptionsPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    ResetGameState();
    int16_t driver = EGA, mode = EGAHi;
    InitGraph(driver, mode, "");
    SetFillStyle(SolidFill, kBackground);
    Bar(0, 0, kScreenWidth - 1, kScreenHeight - 1);
    ResetMouse();
    ShowMouse();
    SetMouseRange(2, 84, 10, 330);
    SetUpDefaults();
  }

  // The settings every new simulation starts with.
  static void SetUpDefaults() {
    game.humidity = 7;
    game.crewSpeed = 8;
    game.airSpeed = 2;
    game.dropTime = 65;
    game.fuelTime = 15;
    game.proMode = false;
  }

  // A listing line in yellow, padded to the ten characters the panel is wide.
  static std::string Listed(int y) { return ReadText(2, y, 10, 14); }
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
    SetFillStyle(SolidFill, kBackground);
    Bar(0, 0, kScreenWidth - 1, kScreenHeight - 1);
    game.simulationStarted = v.started;
    game.proModeHelp = v.help;
    game.optionsSubPanel = v.open;
    DrawOptionsPanel();
    golden::ExpectGolden(v.picture, kPanelArea);
    EXPECT_EQ(MouseVisibilityLevel(), 0) << "the pointer is shown again";
    EXPECT_EQ(SoundsSince(heard), std::vector<std::string>{"clik.wav"});
  }
}

TEST_F(OptionsPanelTest, ListingsReadEverySettingAsItsText) {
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
    game.*c.variable = c.value;
    game.simulationStarted = false;
    DrawOptionsPanel();
    EXPECT_EQ(Listed(c.shortY), Padded(c.shortText)) << "short list";
    game.simulationStarted = true;
    DrawOptionsPanel();
    EXPECT_EQ(Listed(c.fullY), Padded(c.fullText)) << "full list";
    SetUpDefaults();
  }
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
    EXPECT_EQ(PointerReach(), (Reach{2, 84, 10, 330})) << int{open};
  }
}

TEST_F(OptionsPanelTest, AnOpenRowNumberPastTheLastDrawsTheBarePanel) {
  SetColor(8);
  SetFillStyle(SolidFill, 9);
  Bar3D(0, 212, 86, 346, 0, true);
  const std::vector<uint8_t> bare = golden::Snapshot(kPanelArea);
  for (const int open : {7, 8, 100, 255}) {
    game.optionsSubPanel = static_cast<uint8_t>(open);
    DrawOptionsPanel();
    EXPECT_EQ(golden::Snapshot(kPanelArea), bare) << open;
    EXPECT_EQ(MouseVisibilityLevel(), 0);
  }
}

}  // namespace
