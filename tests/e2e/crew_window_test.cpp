// A crew in the real window: after GO, CREW 1 and its N arrow send the crew north on its road.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/e2e/real_window.h"
#include "tests/picture_text.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHomeX = 470, kHomeY = 165;  // crew 1's home, on a road running north

struct Picture {
  std::vector<uint8_t> pixels;
  uint8_t operator()(int x, int y) const {
    if (x < 0 || x >= 640 || y < 0 || y >= 350 || pixels.size() != 640u * 350u) return 255;
    return pixels[static_cast<size_t>(y) * 640 + x];
  }
};

void Pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool MainScreenShown(const Picture& screen) {
  return screen(16, 194) == 12 && screen(16, 20) == 4 && screen(2, 210) == 1;
}

// The row of crew 1's symbol on the column of its road: its centre marker between red sides.
int CrewRow(const Picture& screen) {
  for (int y = 20; y < 200; ++y) {
    if (screen(kHomeX, y) == 3 && screen(kHomeX - 5, y) == 4 && screen(kHomeX + 5, y) == 4) {
      return y;
    }
  }
  return -1;
}

class RealWindowCrew : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_DISPLAY(display); }
  e2e::VirtualDisplay display;
};

TEST_F(RealWindowCrew, TheNorthArrowSendsCrewOneNorthAlongItsRoad) {
  e2e::GameProcess game(display);
  ASSERT_FALSE(game.WaitForWindow().empty());
  const auto shown = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < shown && !MainScreenShown({game.Screenshot()})) {
    game.Key("space");
    Pause(500);
  }
  ASSERT_TRUE(MainScreenShown({game.Screenshot()})) << "the main screen never showed";
  ASSERT_EQ(CrewRow({game.Screenshot()}), kHomeY) << "crew 1 at home";

  game.Click(40, 199);  // START
  Pause(300);
  game.Click(40, 315);  // one fire
  Pause(300);
  game.Click(40, 291);        // RANDOM
  game.MovePointer(80, 100);  // held at the right end of GO, off its text
  Picture screen{game.Screenshot()};
  const auto placed = Clock::now() + std::chrono::seconds(15);
  while (Clock::now() < placed && ReadText(screen, 4, 276, 6, 4) != "    GO") {
    Pause(250);
    screen = {game.Screenshot()};
  }
  ASSERT_EQ(ReadText(screen, 4, 276, 6, 4), "    GO");
  game.Click(40, 279);  // GO
  Pause(300);
  game.Click(40, 24);  // CREW 1
  Pause(500);
  screen = {game.Screenshot()};
  // The white N arrow stands between the two words.
  ASSERT_EQ(ReadText(screen, 2, 227, 4, 15) + ReadText(screen, 50, 227, 4, 15), "ROADDIR.")
      << "crew 1's panel, on its road";
  game.Click(40, 233);  // the N arrow
  game.MovePointer(40, 100);

  // Two pixels or so a second, one pixel a crew tick, straight up its road.
  std::vector<int> rows;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    Pause(500);
    const int row = CrewRow({game.Screenshot()});
    if (row != -1) rows.push_back(row);
    if (row != -1 && row <= kHomeY - 8) break;
  }
  ASSERT_FALSE(rows.empty()) << "crew 1 left its road";
  EXPECT_LE(rows.back(), kHomeY - 8) << "crew 1 walked north";
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i], rows[i - 1]) << "never south";
  screen = {game.Screenshot()};
  EXPECT_EQ(screen(kHomeX, kHomeY), 15) << "the road shows again where the crew stood";
  EXPECT_EQ(game.RepeatUntilExit([&] { game.Key("ctrl+q"); }), 0);
}

}  // namespace
