// The panel widgets, pixel by pixel: golden pictures and the rules the panels lean on.
#include "display/widgets.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "golden.h"
#include "hosts/headless.h"
#include "machine/graphics.h"
#include "machine/mouse.h"
#include "panels/wind_panel.h"
#include "shell/game_state.h"
#include "shell/services.h"
#include "test_machine.h"

namespace {

// Checks the panel widgets in two ways: whole areas against golden pictures, and single pixels,
// sizes and colours against numbers written in the tests. Before each test the fixture puts the
// machine on a plain background and shows the mouse; the tests then draw through the widget calls
// and read the screen back. Drawing colour, fill style, mouse level and the global game state are
// shared by everything that draws, so some tests also check what a widget leaves behind in them.
constexpr uint8_t kBackground = 3;  // a colour no widget draws, so every stray pixel shows

using golden::ExpectGolden;
using golden::Region;
using golden::Snapshot;

class WidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_machine::StartOnGround(kBackground);
    // The pointer has to be shown before a widget hides and shows it, because two tests end by
    // expecting the visibility level to be back at 0.
    ShowMouse();
  }
};

TEST_F(WidgetsTest, PanelColumnMatchesItsGoldenPicture) {
  // Buttons are 19 rows high and stand 22 apart down to OPTION, which leaves three background rows
  // between them. OPTION ends on row 187 and START begins on 190, so the last gap is two rows.
  struct Button {
    int16_t y;
    uint8_t face, text;
    const char* label;
  } column[] = {{15, 7, 0, "CREW 1"}, {37, 2, 15, "CREW 2"},  {59, 4, 14, "CREW 3"},
                {81, 7, 0, "CREW 4"}, {103, 1, 15, "AIR  1"}, {125, 7, 0, "AIR  2"},
                {147, 14, 0, "WIND"}, {169, 7, 0, "OPTION"},  {190, 10, 0, "START"}};
  for (const Button& b : column) DrawPanelButton(12, b.y, b.face, b.text, b.label);
  DrawPanelButton(12, 240, 12, 15, "STOP");
  DrawPanelButton(12, 262, 7, 0, "");
  DrawPanelButton(12, 284, 9, 15, "GO");
  ExpectGolden("panel_buttons", {0, 0, 88, 312});
}

TEST_F(WidgetsTest, LabelBoxesMatchTheirGoldenPicture) {
  DrawLabelBox(0, 212, 15, 0, "  HUMIDITY");
  DrawLabelBox(0, 222, 7, 1, " NORMAL");  // ten rows on: they share an outline row
  DrawLabelBox(0, 233, 2, 15, "LOW");     // eleven: they touch
  DrawLabelBox(0, 245, 4, 14, "HIGH");    // twelve: one row of background between
  // Twenty-seven letters of 8 pixels need 216, far more than the box's 87. The picture is 240
  // wide, so whatever the label does beyond its box is compared too.
  DrawLabelBox(0, 270, 15, 4, "A LABEL LONGER THAN ITS BOX");
  ExpectGolden("label_boxes", {0, 208, 240, 76});
}

TEST_F(WidgetsTest, SmallButtonsMatchTheirGoldenPicture) {
  DrawSmallButton(2, 312, 10, 0, "YES");
  // The first button covers columns 2 to 42, so a start at 44 leaves one background column between
  // the two.
  DrawSmallButton(44, 312, 12, 15, " NO");
  ExpectGolden("small_buttons", {0, 308, 90, 20});
}

TEST_F(WidgetsTest, CompassRoseMatchesItsGoldenPicture) {
  DrawCompassRose();
  ExpectGolden("compass_rose", {570, 274, 64, 52});
}

TEST_F(WidgetsTest, PanelLabelsAreCentredByTheirLengthAlone) {
  // Offsets count from the button's left edge. For 2, 4, 5 and 6 letters they are 29 less 4 per
  // letter, so OK starts at 29 - 8 = 21 and START at 29 - 20 = 9. The labels of 1, 3 and 7 letters
  // are expected at 5.
  struct Case {
    const char* label;
    int offset;
  } cases[] = {{"W", 5},     {"OK", 21},    {"NEW", 5},    {"WIND", 13},
               {"START", 9}, {"CREW 1", 5}, {"MMMMMMM", 5}};
  const Region button{12, 15, 57, 19};
  for (const Case& c : cases) {
    DrawPanelButton(12, 15, 7, 0, "");
    SetColor(0);
    OutTextXY(12 + c.offset, 15 + 6, c.label);
    // The picture made by hand must be copied now, because the widget draws over the same pixels
    // next.
    const std::vector<uint8_t> expected = Snapshot(button);
    DrawPanelButton(12, 15, 7, 0, c.label);
    EXPECT_EQ(Snapshot(button), expected) << c.label;
  }
}

TEST_F(WidgetsTest, EachWidgetCoversExactlyItsBox) {
  struct Case {
    const char* name;
    void (*draw)(int16_t, int16_t, uint8_t, uint8_t, std::string_view);
    int width, height;
  } cases[] = {{"panel button", DrawPanelButton, 57, 19},
               {"label box", DrawLabelBox, 87, 11},
               {"small button", DrawSmallButton, 41, 13}};
  const int x = 200, y = 100;
  for (const Case& c : cases) {
    // All three widgets are drawn at the same place, so without clearing, a larger box from an
    // earlier case would show around a smaller one.
    SetFillStyle(SolidFill, kBackground);
    Bar(0, 0, kScreenWidth - 1, kScreenHeight - 1);
    c.draw(x, y, 0, 0, "");
    // The scan adds a margin of one pixel. For the 57 by 19 button at 200,100 it covers columns
    // 199 to 257 and rows 99 to 119, and the outermost ring must still be background.
    for (int py = y - 1; py <= y + c.height; ++py) {
      for (int px = x - 1; px <= x + c.width; ++px) {
        const bool inside = px >= x && px < x + c.width && py >= y && py < y + c.height;
        ASSERT_EQ(GetPixel(px, py) != kBackground, inside) << c.name << " at " << px << "," << py;
      }
    }
  }
}

TEST_F(WidgetsTest, OutlinesFacesAndTheColoursLeftBehind) {
  DrawPanelButton(12, 15, 4, 14, "");
  EXPECT_EQ(GetPixel(12 + 3, 15 + 3), 7) << "face outline";
  // The opposite corner, 3 in from the last column 56 and the last row 18.
  EXPECT_EQ(GetPixel(12 + 53, 15 + 15), 7);
  EXPECT_EQ(GetPixel(12 + 20, 15 + 9), 4) << "face";
  EXPECT_EQ(GetPixel(12 + 1, 15 + 9), 15) << "light bevel on the left";
  EXPECT_EQ(GetPixel(12 + 20, 15 + 1), 15) << "light bevel on top";
  EXPECT_EQ(GetPixel(12 + 55, 15 + 9), 8) << "dark bevel on the right";
  EXPECT_EQ(GetPixel(12 + 20, 15 + 17), 8) << "dark bevel at the bottom";
  EXPECT_EQ(GetColor(), 14);

  DrawLabelBox(0, 212, 15, 0, "");
  DrawLabelBox(0, 212, 2, 14, "");
  EXPECT_EQ(GetPixel(40, 217), 2) << "only the second face stays";
  for (const auto& [px, py] : {std::pair{0, 212}, {86, 222}, {40, 212}, {0, 217}}) {
    EXPECT_EQ(GetPixel(px, py), 8) << "dark outline at " << px << "," << py;
  }
  EXPECT_EQ(GetColor(), 14);

  DrawSmallButton(2, 312, 12, 9, "");
  EXPECT_EQ(GetPixel(2, 312), 8);
  EXPECT_EQ(GetPixel(20, 318), 12);
  EXPECT_EQ(GetColor(), 9);

  DrawCompassRose();
  EXPECT_EQ(GetColor(), 10);
  EXPECT_EQ(MouseVisibilityLevel(), 0) << "every hide is matched by a show";
}

TEST_F(WidgetsTest, LaterDrawingInheritsTheTextColourAndTheLastFillOfEachWidget) {
  // Whatever is drawn after a widget without a colour or fill of its own takes the widget's
  // last ones, so what a widget leaves behind is part of what it draws. The faces are colours
  // the widgets use nowhere else: a fill left at a bevel's or an outline's colour shows.
  struct Case {
    const char* name;
    std::function<void()> draw;
    uint8_t fill, colour;
  } cases[] = {
      {"panel button", [] { DrawPanelButton(12, 15, 4, 14, "CREW 1"); }, 4, 14},
      {"panel button, no label", [] { DrawPanelButton(12, 15, 2, 9, ""); }, 2, 9},
      {"label box", [] { DrawLabelBox(0, 212, 2, 9, " NORMAL"); }, 2, 9},
      {"small button", [] { DrawSmallButton(2, 312, 12, 1, "YES"); }, 12, 1},
      {"compass rose", DrawCompassRose, 10, 10},
      {"status box", DrawStatusBox, 7, 1},
      {"status box, paused",
       [] {
         game.simulationStarted = true;
         DrawStatusBox();
         game.simulationStarted = false;
       },
       7, 12},
  };
  for (const Case& c : cases) {
    // No case expects 13, so a widget that sets no colour or fill is caught instead of passing on
    // what the case before it left.
    SetColor(13);
    SetFillStyle(SolidFill, 13);
    c.draw();
    EXPECT_EQ(GetColor(), c.colour) << c.name;
    // Bar follows with no SetFillStyle of its own, so the square takes the fill the widget left.
    Bar(300, 150, 319, 169);
    EXPECT_EQ(GetPixel(310, 160), c.fill) << c.name;
  }
  EXPECT_EQ(MouseVisibilityLevel(), 0);
}

}  // namespace
