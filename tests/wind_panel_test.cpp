// The wind panel and the status box: what is drawn, and when it is drawn again.
#include "panels/wind_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden.h"
#include "hosts/headless.h"
#include "machine/graphics.h"
#include "machine/mouse.h"
#include "shell/controls.h"
#include "shell/game_state.h"
#include "shell/services.h"
#include "sound_card.h"
#include "test_machine.h"

namespace {

using harness::ReadText;

using golden::ExpectGolden;
using golden::Region;
using golden::Snapshot;

// Checks what UpdateWindPanel and DrawStatusBox draw, and when. The fixture sets a known wind and
// makes the shown values stale, so the first update in a test draws; that update brings the shown
// speed and direction level with the wind, and the next ones draw nothing until the two differ
// again. To see whether an area was redrawn, tests paint over it first in a colour of their own,
// and with a sound card they count the beeps in the sound log. Wind, mode and selected panel all
// travel through the global game state.
constexpr uint8_t kGround = 2;
const Region kWholeScreen{0, 0, kScreenWidth, kScreenHeight};
// Position, then size: columns 0 to 86 and rows 212 to 326.
const Region kPanel{0, 212, 87, 115};
const Region kStatusBox{543, 328, 97, 22};

class WindPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_machine::StartOnGround(kGround);
    ShowMouse();
    game.windSpeed = 27;
    game.windDirection = 3;
    game.autoWind = true;
    ForceRedraw();
  }

  // Direction 8 lies outside the 0 to 7 in use and no test sets a speed of 0, so both shown values
  // differ from the wind and the next update draws the panel in full.
  static void ForceRedraw() {
    game.shownWindDirection = 8;
    game.shownWindSpeed = 0;
  }

  // Both corners are painted too. The fill style stays at 13 afterwards, so whatever is drawn next
  // has to set its own.
  static void Scribble(int x1, int y1, int x2, int y2) {
    SetFillStyle(SolidFill, 13);
    Bar(x1, y1, x2, y2);
  }
};

TEST_F(WindPanelTest, AutomaticAndManualViewsMatchTheirGoldenPictures) {
  UpdateWindPanel();
  ExpectGolden("wind_panel_auto", kPanel);
  EXPECT_EQ(game.shownWindSpeed, 27);
  EXPECT_EQ(game.shownWindDirection, 3);

  game.autoWind = false;
  game.windSpeed = 8;
  game.windDirection = 6;
  ForceRedraw();
  UpdateWindPanel();
  ExpectGolden("wind_panel_manual", kPanel);
  ExpectGolden("status_box_manual", kStatusBox);
  EXPECT_EQ(MouseVisibilityLevel(), 0);
}

TEST_F(WindPanelTest, EachDirectionShowsItsLabelInRedAndItsArrow) {
  // The arrow runs from the side the wind comes from to the opposite one: for SE the tail is at
  // the lower right, 60,266, and the tip at the upper left, 20,234. Opposite winds swap the two
  // points, so it is the label that tells SE from NW.
  struct Case {
    uint8_t direction;
    const char* label;
    int labelX, labelY;
    int tipX, tipY, tailX, tailY;
  } cases[] = {{0, "SE", 63, 267, 20, 234, 60, 266}, {1, "S", 38, 275, 40, 228, 40, 272},
               {2, "SW", 3, 267, 60, 234, 20, 266},  {3, "W", 2, 247, 68, 250, 12, 250},
               {4, "NW", 4, 226, 60, 266, 20, 234},  {5, "N", 38, 220, 40, 272, 40, 228},
               {6, "NE", 62, 226, 20, 266, 60, 234}, {7, "E", 72, 247, 12, 250, 68, 250}};
  for (bool automatic : {true, false}) {
    for (const Case& c : cases) {
      game.autoWind = automatic;
      game.windDirection = c.direction;
      ForceRedraw();
      UpdateWindPanel();
      const int length = static_cast<int>(std::string(c.label).size());
      EXPECT_EQ(ReadText(c.labelX, c.labelY, length, 4), c.label);
      EXPECT_EQ(GetPixel(c.tipX, c.tipY), 4) << c.label;
      EXPECT_EQ(GetPixel(c.tailX, c.tailY), 4) << c.label;
      // The midpoint is 40,250 for all eight directions; for SE it is (20 + 60) / 2 and (234 +
      // 266) / 2.
      EXPECT_EQ(GetPixel((c.tipX + c.tailX) / 2, (c.tipY + c.tailY) / 2), 4) << c.label;
      EXPECT_EQ(ReadText(545, 340, 3 + length, 1), std::string("WD:") + c.label);
      // The other labels: white to press in manual wind, lost in the cyan box in automatic.
      for (const Case& other : cases) {
        if (other.direction == c.direction) continue;
        const int otherLength = static_cast<int>(std::string(other.label).size());
        const std::string white = ReadText(other.labelX, other.labelY, otherLength, 15);
        // Only white pixels count in this reading, so a label drawn in another colour comes back
        // as blanks, one for each letter.
        EXPECT_EQ(white, automatic ? std::string(otherLength, ' ') : other.label)
            << other.label << " with the wind from " << c.label;
      }
    }
  }
}

TEST_F(WindPanelTest, RedrawsOnlyWhatChanged) {
  UpdateWindPanel();

  // Unchanged wind: nothing at all is drawn.
  Scribble(10, 240, 20, 245);
  Scribble(600, 340, 610, 345);
  // One scribble lies in the compass and one in the status box. Redrawing the same picture would
  // leave no trace on a finished screen, but it would wipe these.
  const std::vector<uint8_t> scribbled = Snapshot(kWholeScreen);
  UpdateWindPanel();
  EXPECT_EQ(Snapshot(kWholeScreen), scribbled);

  // A new speed: the status box and the speed part (y 283 to 326) only.
  game.windSpeed = 28;
  UpdateWindPanel();
  const std::vector<uint8_t> afterSpeed = Snapshot(kWholeScreen);
  EXPECT_EQ(GetPixel(15, 242), 13) << "the compass is left as it was";
  EXPECT_EQ(ReadText(545, 330, 5, 1), "WS:28");
  EXPECT_EQ(ReadText(1, 295, 8, 4), "  28 KTS");
  // A complete redraw at the same speed gives the picture to compare the partial one with.
  ForceRedraw();
  UpdateWindPanel();
  const std::vector<uint8_t> fresh = Snapshot(kWholeScreen);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const size_t i = static_cast<size_t>(y) * kScreenWidth + x;
      // Inside the compass the partial update must have kept the old pixels, scribble included.
      // Everywhere else it must equal the complete redraw, which also proves that the scribble in
      // the status box is gone.
      const bool compass = x <= 86 && y >= 212 && y < 283;
      if (compass) {
        ASSERT_EQ(afterSpeed[i], scribbled[i]) << x << "," << y;
      } else {
        ASSERT_EQ(afterSpeed[i], fresh[i]) << x << "," << y;
      }
    }
  }
}

TEST_F(WindPanelTest, AnotherPanelShownGetsTheStatusBoxOnly) {
  game.selectedPanel = 3;
  Scribble(0, 212, 86, 326);
  UpdateWindPanel();
  for (int y = 212; y <= 326; ++y) {
    for (int x = 0; x <= 86; ++x) ASSERT_EQ(GetPixel(x, y), 13) << x << "," << y;
  }
  EXPECT_EQ(ReadText(545, 330, 5, 1), "WS:27");
  // The shown values move on even though the panel itself was not drawn, so coming back to it
  // takes a ForceRedraw.
  EXPECT_EQ(game.shownWindSpeed, 27);
  EXPECT_EQ(game.shownWindDirection, 3);
}

TEST_F(WindPanelTest, EveryRedrawIsAnnounced) {
  const SoundCardAnnounced soundCard(true);
  struct Step {
    const char* what;
    void (*change)();
    // The count runs on from step to step: a step that redraws adds one, and a step that changes
    // nothing repeats the number before it.
    size_t beeps;  // heard so far
  } steps[] = {
      {"first display", [] {}, 1},
      {"no change", [] {}, 1},
      {"new speed", [] { game.windSpeed = 40; }, 2},
      {"new direction", [] { game.windDirection = 1; }, 3},
      {"another panel shown",
       [] {
         game.selectedPanel = 7;
         game.windSpeed = 41;
       },
       4},
      {"the panel selected again",
       [] {
         // Selecting the panel is not enough here, because the step before already brought the
         // shown speed to 41.
         game.selectedPanel = 0;
         ForceRedraw();
       },
       5},
      {"no change", [] {}, 5},
  };
  for (const Step& s : steps) {
    s.change();
    UpdateWindPanel();
    // The whole log is counted afresh after each step, hence the running totals in the table.
    size_t beeps = 0;
    for (const headless::SoundRequest& r : headless::SoundLog()) {
      EXPECT_EQ(r.fileName, "fbeep.wav");
      ++beeps;
    }
    EXPECT_EQ(beeps, s.beeps) << s.what;
  }
}

// The switch between the two modes is heard twice: the whole panel drawn anew, then the click.
TEST_F(WindPanelTest, AutoAndManualRedrawThePanelAndThenClick) {
  const SoundCardAnnounced soundCard(true);
  // Gets the first display and its beep over with before the log is measured, so that the steps
  // hear only their own sounds.
  UpdateWindPanel();
  struct Step {
    const char* what;
    ControlPoint at;
    bool automatic;
    std::vector<std::string> sounds;
  };
  const ControlRect automatic = ControlBox(Control::AutoWind);
  const ControlRect manual = ControlBox(Control::ManualWind);
  // The order matters: the fixture starts in automatic wind, and each "again" step presses the
  // mode the step before it chose, which must stay silent. The corner steps show that both the
  // first and the last pixel of a box belong to it.
  const Step steps[] = {
      {"MANUAL", ControlCentre(Control::ManualWind), false, {"fbeep.wav", "clik.wav"}},
      {"MANUAL again", ControlCentre(Control::ManualWind), false, {}},
      {"AUTO", {automatic.x1, automatic.y1}, true, {"fbeep.wav", "clik.wav"}},
      {"AUTO again", ControlCentre(Control::AutoWind), true, {}},
      {"MANUAL at its far corner", {manual.x2, manual.y2}, false, {"fbeep.wav", "clik.wav"}},
      {"AUTO at its far corner", {automatic.x2, automatic.y2}, true, {"fbeep.wav", "clik.wav"}},
  };
  // Each step lists its own sounds only, and nothing in the loop moves this mark, so SoundsSince
  // has to advance it.
  size_t seen = headless::SoundLog().size();
  for (const Step& s : steps) {
    test_machine::Press(s.at.x, s.at.y);
    EXPECT_EQ(game.autoWind, s.automatic) << s.what;
    EXPECT_EQ(test_machine::SoundsSince(seen), s.sounds) << s.what;
  }
}

TEST_F(WindPanelTest, StatusBoxTellsTheWindOrWhyTheSimulationIsHalted) {
  struct Case {
    const char* state;
    bool started, running, fireOut, automatic;
    // A state with fewer than three lines leaves the rest zeroed, and their null text marks them
    // as unused.
    struct Line {
      int x, y;
      uint8_t colour;
      const char* text;
    } lines[3];
  } cases[] = {
      {"before the start",
       false,
       false,
       true,
       true,
       {{545, 330, 1, "WS:27"}, {545, 340, 1, "WD:W"}, {590, 336, 1, "AUTO"}}},
      {"running, manual",
       true,
       true,
       false,
       false,
       {{545, 330, 1, "WS:27"}, {545, 340, 1, "WD:W"}, {590, 336, 1, "MANUAL"}}},
      {"paused", true, false, false, true, {{545, 336, 12, "   PAUSED"}}},
      {"fire out",
       true,
       false,
       true,
       true,
       {{545, 330, 12, " SIMULATION"}, {545, 340, 12, " TERMINATED"}}},
  };
  // All four flags are set for every case, so none carries over from the state before.
  for (const Case& c : cases) {
    game.simulationStarted = c.started;
    game.running = c.running;
    game.fireOut = c.fireOut;
    game.autoWind = c.automatic;
    // Covers the whole box, so any pixel DrawStatusBox fails to paint stays at 13 and is counted
    // below as one too many.
    Scribble(543, 328, 639, 349);
    DrawStatusBox();
    int textPixels = 0;
    for (const Case::Line& line : c.lines) {
      if (line.text == nullptr) continue;
      const std::string text = line.text;
      EXPECT_EQ(ReadText(line.x, line.y, static_cast<int>(text.size()), line.colour), text)
          << c.state;
      // Counts the text's pixels in its 8 by 8 letter cells. The lines of a case must not overlap,
      // or a shared pixel would be counted twice; WS:27 ends at column 584 and AUTO starts at 590.
      for (int y = line.y; y < line.y + 8; ++y) {
        for (int x = line.x; x < line.x + 8 * static_cast<int>(text.size()); ++x) {
          textPixels += GetPixel(x, y) == line.colour;
        }
      }
    }
    // Outline, grey face and the lines above: nothing else in the box.
    int others = 0;
    for (int y = 328; y <= 349; ++y) {
      for (int x = 543; x <= 639; ++x) {
        const bool edge = x == 543 || x == 639 || y == 328 || y == 349;
        const uint8_t p = GetPixel(x, y);
        if (edge) {
          EXPECT_EQ(p, 8) << c.state << " outline at " << x << "," << y;
        } else if (p != 7) {
          ++others;
        }
      }
    }
    // Inside the outline, each pixel that is not grey has to be one of the text pixels counted
    // above, so a stray dot or an extra line makes the two numbers differ.
    EXPECT_EQ(others, textPixels) << c.state;
  }
  EXPECT_EQ(MouseVisibilityLevel(), 0);
}

}  // namespace
