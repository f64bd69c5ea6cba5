// An air tanker in the real window: a fire started, AIR 1 given a drop by two clicks on the
// map, then seen flying, laying its retardant and landing again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "crews/crew_movement.h"
#include "tests/e2e/real_window.h"

namespace {

constexpr int kHomeX = 102, kHomeY = 309;  // AIR 1's airport
constexpr int kDropY = 280, kDropStartX = 170, kDropEndX = 300;
constexpr int kFootprints = 32;  // at the normal drop time

uint8_t At(const std::vector<uint8_t>& screen, int x, int y) {
  return screen[static_cast<size_t>(y) * 640 + x];
}

// Polls the window until done holds for its picture, for up to `seconds`.
bool WaitFor(e2e::GameProcess& game, const std::function<bool(const std::vector<uint8_t>&)>& done,
             int seconds = 10) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < giveUp) {
    const std::vector<uint8_t> screen = game.Screenshot();
    if (screen.size() == 640u * 350u && done(screen)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

TEST(TankerWindow, AfterGoAir1FliesToTheDropLaysRetardantAndLandsAgain) {
  e2e::VirtualDisplay display;
  if (!display.Ready()) GTEST_SKIP() << "Xvfb could not be started";
  e2e::GameProcess game(display);
  ASSERT_FALSE(game.WaitForWindow().empty());

  // Keys until the title has gone and the control column is up: START's light red face.
  ASSERT_TRUE(WaitFor(
      game,
      [&](const std::vector<uint8_t>& s) {
        if (At(s, 16, 194) == 12) return true;
        game.Key("space");
        return false;
      },
      30));

  const auto clickAndWait = [&](int x, int y, int px, int py, uint8_t colour) {
    game.Click(x, y);
    return WaitFor(game, [&](const std::vector<uint8_t>& s) { return At(s, px, py) == colour; });
  };
  // START, one fire, RANDOM, GO: the button then reads STOP on red.
  ASSERT_TRUE(clickAndWait(40, 199, 80, 316, 14)) << "the fire start panel";
  game.Click(40, 315);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  game.Click(40, 291);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(clickAndWait(40, 279, 16, 194, 4)) << "GO: the simulation runs";

  // AIR 1: the ready panel with its light green ENTER, then the prompt.
  ASSERT_TRUE(clickAndWait(40, 112, 82, 227, 10));
  ASSERT_TRUE(clickAndWait(40, 230, 80, 320, 11)) << "the drop start is asked for";
  const std::vector<uint8_t> before = game.Screenshot();
  ASSERT_EQ(before.size(), 640u * 350u);
  game.Click(kDropStartX, kDropY);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  game.Click(kDropEndX, kDropY);

  EXPECT_TRUE(WaitFor(game, [](const std::vector<uint8_t>& s) {
    return At(s, 16, 107) == 3 && At(s, kHomeX, kHomeY) != 3;
  })) << "AIR 1's button turns cyan and the tanker leaves its airport";

  // The track is marked as the retardant marks the ground it finds.
  const auto marked = [&](const std::vector<uint8_t>& s) {
    int count = 0;
    for (int x = kDropStartX; x < kDropStartX + kFootprints; ++x) {
      for (int y = kDropY; y <= kDropY + 1; ++y) {
        count += At(s, x, y) == LineColour(At(before, x, y), true);
      }
    }
    return count;
  };
  EXPECT_TRUE(WaitFor(
      game, [&](const std::vector<uint8_t>& s) { return marked(s) >= 2 * kFootprints - 4; }, 30))
      << "the drop";
  EXPECT_EQ(At(game.Screenshot(), kDropStartX + kFootprints + 4, kDropY + 1),
            At(before, kDropStartX + kFootprints + 4, kDropY + 1))
      << "the load spent, nothing beyond";

  EXPECT_TRUE(WaitFor(
      game,
      [](const std::vector<uint8_t>& s) {
        return At(s, kHomeX, kHomeY) == 3 && At(s, kHomeX - 5, kHomeY) == 11;
      },
      30))
      << "parked at its airport again";

  const std::optional<int> code = game.RepeatUntilExit([&] { game.Key("ctrl+q"); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
}

}  // namespace
