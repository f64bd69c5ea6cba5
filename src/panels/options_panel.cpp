// The options panel: six rows, an open row's three choices, the settings listed, the PRO MODE help.
#include "panels/options_panel.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "display/widgets.h"
#include "machine/graphics.h"
#include "shell/game_state.h"
#include "shell/services.h"

namespace {

// Draws the options panel from the shared game state and changes none of the settings it shows.
// DrawOptionsPanel clears the box, then shows either the PRO MODE help, one open row with its
// choices, or a list of the current settings. The list is the long one once the simulation has
// started and the short one before, when the row boxes take the upper part of the panel. Rows are
// counted from 1, and 0 stands for no open row.
constexpr int kRowCount = 6;
constexpr int kChoiceCount = 3;

struct OptionRow {
  int16_t y;
  uint8_t face, text;
  std::string_view label;
  std::string_view choices[kChoiceCount];
};

// Row k is entry k - 1; the choices stand at y 290, 300 and 310 under whichever row is open.
constexpr OptionRow kRows[kRowCount] = {
    {212, 14, 12, " HUMIDITY", {"   HIGH", " NORMAL", "   LOW"}},
    {222, 4, 11, "CREW SPEED", {" SLOW", " NORMAL", " FAST"}},
    {232, 11, 4, "AIR  SPEED", {" SLOW", " NORMAL", " FAST"}},
    {242, 13, 8, "DROP TIME", {" SHORT", " NORMAL", " LONG"}},
    {252, 15, 8, "FUEL TIME", {" NO WAIT", " 15 MIN", " 30 MIN"}},
    {262, 1, 14, "PRO  MODE", {"    ON", "    OFF", "   HELP"}},
};
constexpr int16_t kChoiceY[kChoiceCount] = {290, 300, 310};
constexpr uint8_t kChoiceFaces[kChoiceCount] = {11, 10, 12};
// A switch reads better with ON in green and OFF in red.
constexpr uint8_t kProModeChoiceFaces[kChoiceCount] = {10, 12, 11};
constexpr int kProModeRow = 6;

constexpr std::string_view kProModeHelp[12] = {
    "PRO MODE",   "permits",   "spot fires", "to start",   "ahead of", "fire. The",
    "amount and", "length of", "spots are",  "determined", "by the",   "wind speed",
};

struct ValueText {
  uint8_t value;
  std::string_view text;
};

// A value no choice sets (the state before the first set-up) lists as nothing.
template <size_t N>
std::string_view TextOf(const ValueText (&table)[N], uint8_t value) {
  for (const ValueText& entry : table) {
    if (entry.value == value) return entry.text;
  }
  return {};
}

constexpr ValueText kHumidityTexts[] = {{8, "> HIGH"}, {7, "> NORMAL"}, {6, "> LOW"}};
// Both speeds are stored so that a smaller number lists as faster: crew speed 10 is SLOW and 6 is
// FAST.
constexpr ValueText kCrewSpeedTexts[] = {{10, "> SLOW"}, {8, "> NORMAL"}, {6, "> FAST"}};
constexpr ValueText kAirSpeedTexts[] = {{3, "> SLOW"}, {2, "> NORMAL"}, {1, "> FAST"}};
constexpr ValueText kDropTimeTexts[] = {{45, "> SHORT"}, {65, "> NORMAL"}, {85, "> LONG"}};
constexpr ValueText kProModeTexts[] = {{1, "> ON"}, {0, "> OFF"}};

// Fuel time has no table, so the number is printed as it stands: 15 gives "15 MIN".
std::string FuelMinutes() {
  return IntToText(game.fuelTime) + " MIN";
}

void Text(int16_t y, std::string_view text) {
  OutTextXY(2, y, text);
}

void DrawHelp() {
  SetColor(14);
  // Lines run from y 214 to y 324, just above the OK box at 336; a thirteenth would land at 334
  // and collide with it.
  for (int line = 1; line <= 12; ++line)
    Text(static_cast<int16_t>(204 + 10 * line), kProModeHelp[line - 1]);
  DrawLabelBox(0, 336, 10, 8, "    OK");
  // Holds the pointer on the OK box while the help is up.
  SetMouseRange(2, 84, 336, 346);
}

void DrawFullList() {
  SetColor(14);
  Text(214, " HUMIDITY");
  Text(222, TextOf(kHumidityTexts, game.humidity));
  Text(232, "CREW SPEED");
  Text(240, TextOf(kCrewSpeedTexts, game.crewSpeed));
  Text(250, "AIR SPEED");
  Text(258, TextOf(kAirSpeedTexts, game.airSpeed));
  Text(268, "DROP TIME");
  Text(276, TextOf(kDropTimeTexts, game.dropTime));
  Text(286, "FUEL TIME");
  Text(294, " " + FuelMinutes());
  Text(304, "PRO MODE");
  Text(312, TextOf(kProModeTexts, game.proMode));
}

// Starts at y 274 to stay clear of the last row box at 262.
void DrawShortList() {
  SetColor(14);
  // The table text brings its own "> ", giving "HU> HIGH"; a value not in the table leaves the
  // bare "HU".
  Text(274, std::string("HU").append(TextOf(kHumidityTexts, game.humidity)));
  Text(284, std::string("CS").append(TextOf(kCrewSpeedTexts, game.crewSpeed)));
  Text(294, std::string("AS").append(TextOf(kAirSpeedTexts, game.airSpeed)));
  Text(304, std::string("DT").append(TextOf(kDropTimeTexts, game.dropTime)));
  Text(314, "FT> " + FuelMinutes());
  Text(324, std::string("PM").append(TextOf(kProModeTexts, game.proMode)));
}

// The row must be 1 to kRowCount, since row - 1 indexes the table: row 3, choice 1 puts " NORMAL"
// of AIR  SPEED at y 300.
void DrawChoices(int row) {
  const uint8_t* faces = row == kProModeRow ? kProModeChoiceFaces : kChoiceFaces;
  for (int choice = 0; choice < kChoiceCount; ++choice) {
    DrawLabelBox(0, kChoiceY[choice], faces[choice], 8, kRows[row - 1].choices[choice]);
  }
}

}  // namespace

void DrawOptionsPanel() {
  ClickSound();
  // Drawing stays between this call and ShowMouse at the end, so an early return added in between
  // would leave the pointer hidden.
  HideMouse();
  SetColor(8);
  SetFillStyle(SolidFill, 9);
  Bar3D(0, 212, 86, 346, 0, true);

  if (game.proModeHelp) {
    DrawHelp();
  } else {
    const int open = game.optionsSubPanel;
    if (!game.simulationStarted) {
      for (int row = 1; row <= kRowCount; ++row) {
        // An open row hides the other five but keeps its own y, so CREW SPEED stays at 222 with
        // its choices from 290 down.
        if (open != 0 && open != row) continue;
        const OptionRow& r = kRows[row - 1];
        DrawLabelBox(0, r.y, r.face, r.text, r.label);
      }
    }
    if (open == 0) {
      if (game.simulationStarted) {
        DrawFullList();
      } else {
        DrawShortList();
      }
    } else if (open <= kRowCount) {
      DrawChoices(open);
    }
  }
  ShowMouse();
}
