// The game in a real window: the title, the graphics screen, and the ways the program ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/e2e/real_window.h"

namespace {

namespace fs = std::filesystem;

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_DISPLAY(display); }
  e2e::VirtualDisplay display;
};

TEST_F(RealWindow, ShowsTheTitleAtFourByThreeUntilAKeyThenTheGraphicsScreen) {
  e2e::GameProcess game(display);
  ASSERT_FALSE(game.WaitForWindow().empty()) << "no window titled WILDBLAZE 2.0";
  int width = 0, height = 0;
  game.WindowSize(width, height);
  EXPECT_EQ(width * 3, height * 4) << width << "x" << height;

  // The picture flashes up once as it is decoded, then goes black and fades in over a second
  // (longer on a loaded machine, whose window shows fewer frames a second); then it stays: the
  // title in every one of twenty looks in a row, two seconds or more.
  const std::vector<uint32_t> title = e2e::TitleAsShown();
  int looksInARow = 0;
  EXPECT_TRUE(e2e::PollUntil([&] {
    looksInARow = game.ScreenshotColours() == title ? looksInARow + 1 : 0;
    return looksInARow == 20;
  })) << "the title, in its own colours, until a key";

  game.Key("space");
  EXPECT_TRUE(e2e::PollUntil([&] {
    const std::vector<uint8_t> screen = game.Screenshot();
    return screen.size() == 640u * 350u && std::count(screen.begin(), screen.end(), 255) == 0;
  })) << "after the fade-out every pixel shows one of the 16 colours of the graphics screen";
  EXPECT_TRUE(game.Running());
}

TEST_F(RealWindow, CtrlQEndsTheProgramWithCodeZeroAndNoOutput) {
  e2e::GameProcess game(display);
  ASSERT_FALSE(game.WaitForWindow().empty());
  const std::optional<int> code = game.RepeatUntilExit([&] { game.Key("ctrl+q"); });
  ASSERT_TRUE(code.has_value()) << "still running after Ctrl-Q";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(game.Output(), "");
}

TEST_F(RealWindow, TheCloseButtonEndsTheProgramAtOnceEvenOnTheTitle) {
  e2e::GameProcess game(display);
  ASSERT_FALSE(game.WaitForWindow().empty());
  // Once, while the title picture waits for its key: Ctrl-Q there would only end the title.
  const std::vector<uint32_t> title = e2e::TitleAsShown();
  ASSERT_TRUE(e2e::PollUntil([&] { return game.ScreenshotColours() == title; }));
  game.PressCloseButton();
  const std::optional<int> code = game.WaitForExit();
  ASSERT_TRUE(code.has_value()) << "still running after the close button";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(game.Output(), "");
}

// A folder with the game's data files, one of them replaced or left out.
class ScratchFolder {
 public:
  ScratchFolder() {
    char name[] = "/tmp/wildblaze-e2e-folder-XXXXXX";
    path_ = mkdtemp(name);
    for (const auto& entry : fs::directory_iterator(WILDBLAZE_DATA_DIR)) {
      fs::copy(entry.path(), path_ / entry.path().filename());
    }
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

TEST_F(RealWindow, ABrokenOrMissingTitlePictureEndsWithItsMessage) {
  struct Case {
    const char* replacement;  // nullptr: no picture at all
    const char* output;
  } cases[] = {
      {"/tests/fixtures/pcx/broken/bitmap.pcx", "ERROR\nThis is not a valid PCX image file.\n"},
      {nullptr, "ERROR\nCan't open file - wb2ksw.pcx\n"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    fs::remove(folder.Path() / "wb2ksw.pcx");
    if (c.replacement != nullptr) {
      fs::copy(std::string(WILDBLAZE_SOURCE_DIR) + c.replacement, folder.Path() / "wb2ksw.pcx");
    }
    e2e::GameProcess game(display, {}, folder.Path());
    const std::optional<int> code = game.WaitForExit();
    ASSERT_TRUE(code.has_value()) << c.output;
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(game.Output(), c.output);
  }
}

}  // namespace
