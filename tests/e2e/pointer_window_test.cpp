// The pointer in the real window: it never parts from the desktop pointer at a panel's edge, and
// the keyboard can drive it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/controls.h"
#include "tests/e2e/real_window.h"
#include "tests/picture_text.h"

namespace {

using Clock = std::chrono::steady_clock;

void Pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

class PointerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY(display);
    game.emplace(display);
    ASSERT_FALSE(game->WaitForWindow().empty());
    ASSERT_TRUE(e2e::WaitForMainScreen(*game)) << "the set-up screen never showed";
  }

  // Screenshots until text of colour shows at (x, y); false after the limit.
  bool Shows(int x, int y, uint8_t colour, const std::string& text) {
    return e2e::WaitForPicture(*game,
                               [&](const e2e::Picture& screen) {
                                 return ReadText(screen, x, y, static_cast<int>(text.size()),
                                                 colour) == text;
                               })
        .has_value();
  }

  // Waits until the desktop pointer is on screen pixel (x, y), where the game puts it; false
  // after the limit.
  bool DesktopPointerComesTo(int x, int y) {
    const auto deadline = Clock::now() + std::chrono::seconds(e2e::kPatientSeconds);
    while (Clock::now() < deadline && game->Running()) {
      int atX = -1, atY = -1;
      if (game->PointerPixel(atX, atY) && atX == x && atY == y) return true;
      Pause(50);
    }
    return false;
  }

  // START has been taken: the fire-start panel offers the number of fires.
  bool FireStartPanelShown() { return Shows(4, 312, 8, "# FIRES="); }

  // A hand moves by what it moves, not to a place: screen pixels from wherever the desktop
  // pointer is; then a press there. The game takes X's events in the order they came.
  void MoveByAndPress(int screenPixels) {
    int width = 0, height = 0;
    game->WindowSize(width, height);
    e2e::RunOnDisplay(display, "xdotool mousemove_relative -- " +
                                   std::to_string(screenPixels * width / 640) + " 0");
    game->PressButton();
    game->ReleaseButton();
  }

  e2e::VirtualDisplay display;
  std::optional<e2e::GameProcess> game;
};

TEST_F(PointerWindow, PushedPastThePanelsEdgeThePointerComesBackAtTheFirstMoveBack) {
  // The control column holds the pointer at x 84, right of START's button: twenty pixels back
  // from there is on it again.
  const ControlPoint start = ControlCentre(Control::Start);
  ASSERT_LT(ControlBox(Control::Start).x2, 84);
  ASSERT_GE(ControlBox(Control::Start).x2, 84 - 20);
  game->MovePointer(start.x, start.y);
  game->MovePointer(400, start.y);
  ASSERT_TRUE(DesktopPointerComesTo(84, start.y))
      << "the game holds the desktop pointer at its edge";
  MoveByAndPress(-20);
  EXPECT_TRUE(FireStartPanelShown()) << "the press landed where the pointer came back to";
}

TEST_F(PointerWindow, TheArrowsMoveThePointerAndSpaceHoldsTheButton) {
  // From ten pixels above START's top edge, a pixel a tap, to five pixels into it.
  const int x = ControlCentre(Control::Start).x, top = ControlBox(Control::Start).y1;
  game->MovePointer(x, top - 10);
  for (int i = 0; i < 15; ++i) game->Key("Down");
  EXPECT_TRUE(DesktopPointerComesTo(x, top + 5)) << "the desktop pointer goes with the game's";
  game->Key("space");
  EXPECT_TRUE(FireStartPanelShown()) << "Space pressed START from the keyboard";
}

TEST_F(PointerWindow, AfterGoSectorPutsThePointerOnTheCrewASmallMoveGoesFromTheCrew) {
  game->Click(Control::Start);  // START, one fire, RANDOM, GO
  ASSERT_TRUE(FireStartPanelShown());
  ASSERT_TRUE(e2e::ClickAndWait(*game, Control::FireCount, [](const e2e::Picture& s) {
    return ReadText(s, 4, 312, 9, 8) == "# FIRES=1";
  }));
  game->Click(Control::RandomStart);
  ASSERT_TRUE(Shows(4, 276, 4, "    GO")) << "GO was never offered";
  game->Click(Control::Go);
  ASSERT_TRUE(e2e::WaitForPicture(*game, [](const e2e::Picture& s) { return s(16, 194) == 4; }))
      << "GO: the button reads STOP on red";
  game->Click(Control::Crew1);  // CREW 1, at home at 470,165
  ASSERT_TRUE(Shows(2, 227, 15, "ROAD")) << "crew 1's panel";
  game->Click(Control::GoSector);  // GO SECTOR: the pointer goes onto the crew
  ASSERT_TRUE(DesktopPointerComesTo(470, 165)) << "GO SECTOR puts the pointer on the crew";
  MoveByAndPress(10);  // ten screen pixels east, from wherever the pointer is
  EXPECT_TRUE(Shows(2, 245, 14, " 480-165")) << "the crew sent ten pixels east of itself";
}

}  // namespace
