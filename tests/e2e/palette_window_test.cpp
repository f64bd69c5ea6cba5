// The window's palettes for colour vision: F10 shows the game in the next one, and only there.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "presentation/palettes.h"
#include "tests/e2e/real_window.h"

namespace {

TEST(PaletteWindow, TenShowsTheGamesColoursInTheNextPaletteAndTheIndicesStay) {
  e2e::VirtualDisplay display;
  REQUIRE_DISPLAY(display);
  e2e::GameProcess game(display);
  ASSERT_FALSE(game.WaitForWindow().empty());
  const uint32_t* ega = PresentationColours(PaletteId::Ega);
  const uint32_t* deutan = PresentationColours(PaletteId::Deutan);
  // The set-up screen, in the game's own colours.
  ASSERT_TRUE(e2e::WaitForMainScreen(game)) << "the set-up screen never showed";
  // Once it has been drawn whole: the same in two looks in a row.
  std::vector<uint8_t> indices;
  ASSERT_TRUE(e2e::WaitForPicture(game, [&](const e2e::Picture& s) {
    const bool same = s.pixels == indices;
    indices = s.pixels;
    return same;
  }));
  ASSERT_EQ(indices.size(), 640u * 350u);

  game.Key("F10");
  size_t grass = 0, matching = 0;
  const auto counted = [&](const std::vector<uint32_t>& colours) {
    grass = matching = 0;
    for (size_t i = 0; i < indices.size() && colours.size() == indices.size(); ++i) {
      if (indices[i] > 15) continue;
      grass += indices[i] == 2;
      matching += colours[i] == deutan[indices[i]];
    }
    return matching > indices.size() * 99 / 100;
  };
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(e2e::kPatientSeconds);
  while (!counted(game.ScreenshotColours()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_GT(grass, 10000u);
  EXPECT_NE(ega[2], deutan[2]);
  // Every pixel shows its own index's colour in the new palette: the picture is the same.
  EXPECT_GT(matching, indices.size() * 99 / 100);
  EXPECT_EQ(game.RepeatUntilExit([&] { game.Key("ctrl+q"); }), 0);
}

}  // namespace
