// The pause panel: its states as pictures, and the pointer held to what each state offers.
#include "panels/pause_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/widgets.h"
#include "golden.h"
#include "platform/graphics.h"
#include "platform/host_headless.h"
#include "platform/mouse.h"
#include "shell/game_state.h"
#include "shell/services.h"
#include "sound_card.h"

namespace {

constexpr uint8_t kBackground = 3;  // no part of the panel is cyan, so every stray pixel shows
// The STOP button above the panel, and the panel down to a few rows below its bottom.
const golden::Region kPauseArea{0, 186, 92, 146};

struct Reach {
  int xMin, xMax, yMin, yMax;
  bool operator==(const Reach&) const = default;
};

std::vector<std::string> SoundsSince(size_t& seen) {
  std::vector<std::string> files;
  const std::vector<headless::SoundRequest>& log = headless::SoundLog();
  for (; seen < log.size(); ++seen) files.push_back(log[seen].fileName);
  return files;
}

Reach PointerReach() {
  SetMousePosition(-1000, -1000);
  const MouseReading low = ReadMouse();
  SetMousePosition(1000, 1000);
  const MouseReading high = ReadMouse();
  return {low.x, high.x, low.y, high.y};
}

class PausePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    ResetGameState();
    int16_t driver = EGA, mode = EGAHi;
    InitGraph(driver, mode, "");
    ResetMouse();
    ShowMouse();
    SetMouseRange(2, 84, 10, 330);
  }
};

struct State {
  const char* picture;
  bool fireOut, newPending, exitPending;
  Reach reach;
};
constexpr Reach kActionBoxes{0, 86, 212, 246};
constexpr Reach kYesNoRow{2, 84, 312, 322};
constexpr State kStates[] = {
    {"pause_choosing", false, false, false, kActionBoxes},
    {"pause_confirm_new", false, true, false, kYesNoRow},
    {"pause_confirm_exit", false, false, true, kYesNoRow},
    {"pause_fire_out", true, false, false, kActionBoxes},
};

TEST_F(PausePanelTest, EachStateMatchesItsGoldenPictureHoldsThePointerAndIsHeard) {
  const SoundCardAnnounced soundCard(true);
  size_t heardSoFar = 0;
  for (const State& s : kStates) {
    SCOPED_TRACE(s.picture);
    SetFillStyle(SolidFill, kBackground);
    Bar(0, 0, kScreenWidth - 1, kScreenHeight - 1);
    DrawPanelButton(12, 190, 4, 0, "STOP");  // as GO leaves it: red while running
    game.fireOut = s.fireOut;
    game.newConfirmPending = s.newPending;
    game.exitConfirmPending = s.exitPending;
    DrawPausePanel();
    golden::ExpectGolden(s.picture, kPauseArea);
    EXPECT_EQ(PointerReach(), s.reach);
    EXPECT_EQ(MouseVisibilityLevel(), 0) << "the pointer is shown again";
    // A question rings after the click of the drawing.
    std::vector<std::string> heard{"clik.wav"};
    if (s.newPending || s.exitPending) heard.push_back("ding.wav");
    EXPECT_EQ(SoundsSince(heardSoFar), heard);
  }
}

TEST_F(PausePanelTest, AConfirmationAfterTheFireIsOutStillLeavesResumeOut) {
  game.fireOut = true;
  game.exitConfirmPending = true;
  DrawPausePanel();
  EXPECT_EQ(GetPixel(40, 217), 14) << "the yellow panel where RESUME would be";
  EXPECT_EQ(GetPixel(80, 237), 12) << "EXIT in light red";
  EXPECT_EQ(PointerReach(), kYesNoRow);
}

}  // namespace
