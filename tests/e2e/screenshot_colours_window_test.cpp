// The window's screenshot after F10: F12 saves the colours the window shows, not the game's own.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "presentation/palettes.h"
#include "tests/e2e/real_window.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Generous: under a full machine the game, its display and the test all run many times slower.
constexpr auto kLimit = std::chrono::seconds(120);

// The screen's colour indices once two looks in a row agree, or nothing after the limit.
std::vector<uint8_t> SettledIndices(e2e::GameProcess& game) {
  std::vector<uint8_t> last;
  for (const auto deadline = Clock::now() + kLimit; Clock::now() < deadline && game.Running();) {
    std::vector<uint8_t> look = game.Screenshot();
    if (look.size() == 640u * 350u && look == last) return look;
    last = std::move(look);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

// How many of the screen's pixels the window shows in their own index's colour of the palette.
size_t ShownIn(const std::vector<uint32_t>& shown, const std::vector<uint8_t>& indices,
               const uint32_t* colours) {
  size_t matching = 0;
  for (size_t i = 0; i < indices.size() && shown.size() == indices.size(); ++i)
    matching += indices[i] < 16 && shown[i] == colours[indices[i]];
  return matching;
}

// True once the window shows nearly every pixel in the palette's colours.
bool WaitUntilShownIn(e2e::GameProcess& game, const std::vector<uint8_t>& indices,
                      const uint32_t* colours) {
  for (const auto deadline = Clock::now() + kLimit; Clock::now() < deadline && game.Running();) {
    if (ShownIn(game.ScreenshotColours(), indices, colours) > indices.size() * 99 / 100)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The path of the screenshot the game says it saved after the first `earlier` ones, or "".
// The line comes once the file is whole.
std::string WaitForSaved(e2e::GameProcess& game, size_t earlier) {
  const std::string said = "screenshot: ";
  for (const auto deadline = Clock::now() + kLimit; Clock::now() < deadline && game.Running();) {
    const std::string output = game.Output();
    size_t at = 0;
    for (size_t seen = 0; (at = output.find(said, at)) != std::string::npos; ++seen) {
      const size_t end = output.find('\n', at);
      if (end == std::string::npos) break;
      if (seen == earlier) return output.substr(at + said.size(), end - at - said.size());
      at = end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "";
}

std::vector<uint8_t> ReadRgb(const std::string& path, unsigned& width, unsigned& height) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  std::vector<uint8_t> rgb;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return rgb;
  png.format = PNG_FORMAT_RGB;
  width = png.width;
  height = png.height;
  rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
  png_image_free(&png);
  return rgb;
}

// Where a pixel of the screen has its own index above and below, the picture shows it at the
// same place, 480 / 350 as far down, with no neighbour blended in: how many of those the
// picture shows in the palette's colour and how many in the game's own EGA colour instead.
struct Agreement {
  size_t compared = 0, inPalette = 0, inEgaInstead = 0;
};
Agreement Compare(const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& indices,
                  PaletteId id) {
  const uint32_t* colours = PresentationColours(id);
  const uint32_t* ega = PresentationColours(PaletteId::Ega);
  Agreement agreement;
  for (int y = 1; y < 349; ++y) {
    for (int x = 0; x < 640; ++x) {
      const uint8_t index = indices[static_cast<size_t>(y) * 640 + x];
      if (index > 15 || indices[static_cast<size_t>(y - 1) * 640 + x] != index ||
          indices[static_cast<size_t>(y + 1) * 640 + x] != index) {
        continue;
      }
      const size_t at = ((static_cast<size_t>(y) * 480 + 240) / 350 * 640 + x) * 3;
      const uint32_t saved = uint32_t{rgb[at]} << 16 | uint32_t{rgb[at + 1]} << 8 | rgb[at + 2];
      ++agreement.compared;
      agreement.inPalette += saved == colours[index];
      agreement.inEgaInstead += saved == ega[index] && ega[index] != colours[index];
    }
  }
  return agreement;
}

// Two palettes in turn, so the picture must follow the one shown now, not the one the game was
// started in nor the first one chosen.
TEST(ScreenshotColoursWindow, F12AfterF10SavesThePaletteTheWindowShows) {
  e2e::VirtualDisplay display;
  REQUIRE_DISPLAY(display);
  char name[] = "/tmp/wildblaze-colours-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const fs::path pictures = name;
  e2e::GameProcess game(display, {{"XDG_PICTURES_DIR", pictures.string()}});
  ASSERT_FALSE(game.WaitForWindow().empty());
  ASSERT_TRUE(e2e::WaitForMainScreen(game, 120)) << "the set-up screen never showed";
  const std::vector<uint8_t> indices = SettledIndices(game);
  ASSERT_EQ(indices.size(), 640u * 350u);

  size_t saved = 0;
  for (PaletteId id : {PaletteId::Deutan, PaletteId::Tritan}) {
    SCOPED_TRACE(std::string(PaletteName(id)));
    game.Key("F10");
    ASSERT_TRUE(WaitUntilShownIn(game, indices, PresentationColours(id)))
        << "the window never showed the palette";
    game.Key("F12");
    const std::string path = WaitForSaved(game, saved++);
    ASSERT_FALSE(path.empty()) << game.Output();
    unsigned width = 0, height = 0;
    const std::vector<uint8_t> rgb = ReadRgb(path, width, height);
    ASSERT_EQ(width, 640u);
    ASSERT_EQ(height, 480u);
    ASSERT_EQ(rgb.size(), 640u * 480u * 3u);
    const Agreement agreement = Compare(rgb, indices, id);
    EXPECT_GT(agreement.compared, 640u * 200u);
    EXPECT_GT(agreement.inPalette, agreement.compared * 99 / 100);
    EXPECT_LT(agreement.inEgaInstead, agreement.compared / 100);
  }

  EXPECT_EQ(game.RepeatUntilExit([&] { game.Key("ctrl+q"); }), 0);
  fs::remove_all(pictures);
}

}  // namespace
