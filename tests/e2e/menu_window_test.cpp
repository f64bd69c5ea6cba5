// The port's menu in the real window: F1 opens it over the title, and while it is open keys,
// text and a click reach nothing of the game (the title, which any key ends, stays); Esc, or a
// click off the panel, closes it, and then a key reaches the game again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/e2e/real_window.h"

namespace {

namespace fs = std::filesystem;

class MenuWindow : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_DISPLAY(display); }
  e2e::VirtualDisplay display;
};

// The title, whole and with nothing over it, in ten looks in a row.
bool TitleStays(e2e::GameProcess& game, const std::vector<uint32_t>& title) {
  int looks = 0;
  return e2e::PollUntil([&] {
           looks = game.ScreenshotColours() == title ? looks + 1 : 0;
           return looks == 10 || !game.Running();
         }) &&
         game.Running();
}

TEST_F(MenuWindow, F1OpensTheMenuAndNothingReachesTheGameUntilEscOrAClickOffItClosesIt) {
  e2e::GameProcess game(display);
  ASSERT_FALSE(game.WaitForWindow().empty());
  const std::vector<uint32_t> title = e2e::TitleAsShown();
  ASSERT_TRUE(TitleStays(game, title)) << "the title, waiting for a key";

  // Open, keys and text for the menu, Esc. A speed key after them shows in the window's title
  // once every one of them has been taken; the title then shows whole again (the menu's panel
  // and the speed's message gone), still waiting for its key.
  game.Key("F1");
  game.Key("a space Down Up Left Escape");
  game.Key("F9");
  ASSERT_FALSE(game.WaitForWindow(e2e::kPatientSeconds, "^WILDBLAZE 2.0 - 16x$").empty());
  EXPECT_TRUE(TitleStays(game, title))
      << "a key reached the title through the menu, or Esc left the menu open";
  // Open, a click off the panel.
  game.Key("F1");
  game.MovePointer(600, 20);
  game.Click(600, 20);
  game.Key("F5");
  ASSERT_FALSE(game.WaitForWindow(e2e::kPatientSeconds, "^WILDBLAZE 2.0$").empty());
  EXPECT_TRUE(TitleStays(game, title))
      << "the click reached the title through the menu, or left the menu open";

  game.Key("space");
  EXPECT_TRUE(e2e::PollUntil([&] {
    const std::vector<uint8_t> screen = game.Screenshot();
    return screen.size() == 640u * 350u && std::count(screen.begin(), screen.end(), 255) == 0;
  })) << "with the menu closed, a key ends the title";
}

// The menu's last replays: the kept game chosen there is watched in a window of its own, the
// program started again on it, while the game under the menu stays held.
TEST_F(MenuWindow, AKeptGameChosenInTheMenuIsWatchedInAWindowOfItsOwn) {
  char name[] = "/tmp/wildblaze-menu-window-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const fs::path data = name;
  fs::create_directories(data / "wildblaze" / "replays");
  fs::copy_file(std::string(WILDBLAZE_SOURCE_DIR) + "/tests/replays/crews_and_tanker.wbreplay",
                data / "wildblaze" / "replays" / "kept.wbreplay");
  {
    e2e::GameProcess game(display, {{"XDG_DATA_HOME", data.string()}});
    ASSERT_FALSE(game.WaitForWindow().empty());
    // The kept game was left after GO, so the title comes with the offer to continue it over
    // its foot: the title is up once its upper half shows.
    const std::vector<uint32_t> title = e2e::TitleAsShown();
    ASSERT_TRUE(e2e::PollUntil([&] {
      const std::vector<uint32_t> shown = game.ScreenshotColours();
      return shown.size() == title.size() &&
             std::equal(title.begin(), title.begin() + title.size() / 2, shown.begin());
    }));
    game.Key("F1");
    // The last line of the menu's first page (Up from the first), then its first replay.
    game.Key("Up");
    game.Key("Return");
    game.Key("Return");
    EXPECT_FALSE(game.WaitForWindow(e2e::kPatientSeconds, "^WILDBLAZE 2.0 - replay").empty())
        << "no window of the replay";
    EXPECT_TRUE(game.Running());
  }
  fs::remove_all(data);
}

}  // namespace
