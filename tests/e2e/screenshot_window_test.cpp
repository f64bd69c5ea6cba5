// The window's screenshot key: F12 saves the game's screen at 4:3 into the folder of pictures,
// whatever size the window has, in the colours the window shows.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/real_window.h"

namespace {

namespace fs = std::filesystem;

// The one picture in folder once it has been written, or "" after the limit.
fs::path WaitForPicture(const fs::path& folder) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(e2e::kPatientSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
      if (entry->path().extension() == ".png") return entry->path();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

TEST(ScreenshotWindow, F12SavesTheScreenAt4By3InThePicturesFolderWhateverTheWindowsSize) {
  e2e::VirtualDisplay display;
  REQUIRE_DISPLAY(display);
  char name[] = "/tmp/wildblaze-pictures-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const fs::path pictures = name;
  e2e::GameProcess game(display, {{"XDG_PICTURES_DIR", pictures.string()}}, WILDBLAZE_DATA_DIR,
                        {"--window", "1280x1000"});
  ASSERT_FALSE(game.WaitForWindow().empty());
  int width = 0, height = 0;
  game.WindowSize(width, height);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 1000) << "the size asked for, not the largest 4:3 that fits";
  ASSERT_TRUE(e2e::WaitForMainScreen(game)) << "the set-up screen never showed";
  // Once it has been drawn whole: the same in two looks in a row.
  std::vector<uint32_t> shown;
  ASSERT_TRUE(e2e::WaitForPicture(game, [&](const e2e::Picture&) {
    std::vector<uint32_t> look = game.ScreenshotColours();
    const bool same = look == shown;
    shown = std::move(look);
    return same;
  }));
  ASSERT_EQ(shown.size(), 640u * 350u);

  game.Key("F12");
  const fs::path saved = WaitForPicture(pictures);
  ASSERT_FALSE(saved.empty()) << game.Output();
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&png, saved.c_str()));
  png.format = PNG_FORMAT_RGB;
  ASSERT_EQ(png.width, 640u);
  ASSERT_EQ(png.height, 480u);
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  ASSERT_TRUE(png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr));
  png_image_free(&png);

  // Where a pixel of the screen has its own colour above and below, the picture shows that
  // colour at the same place, 480 / 350 as far down.
  size_t compared = 0, same = 0;
  for (int y = 1; y < 349; ++y) {
    for (int x = 0; x < 640; ++x) {
      const uint32_t colour = shown[static_cast<size_t>(y) * 640 + x];
      if (shown[static_cast<size_t>(y - 1) * 640 + x] != colour ||
          shown[static_cast<size_t>(y + 1) * 640 + x] != colour) {
        continue;
      }
      const size_t at = ((static_cast<size_t>(y) * 480 + 240) / 350 * 640 + x) * 3;
      ++compared;
      same += (uint32_t{rgb[at]} << 16 | uint32_t{rgb[at + 1]} << 8 | rgb[at + 2]) == colour;
    }
  }
  EXPECT_GT(compared, 640u * 200u);
  EXPECT_GT(same, compared * 99 / 100);

  EXPECT_EQ(game.RepeatUntilExit([&] { game.Key("ctrl+q"); }), 0);
  EXPECT_NE(game.Output().find("screenshot: " + saved.string() + "\n"), std::string::npos)
      << game.Output();
  fs::remove_all(pictures);
}

}  // namespace
