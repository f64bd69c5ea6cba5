// The options and pause panels in the real window: a choice made before GO, STOP with EXIT or
// NEW confirmed by YES, and the report of the game NEW ended opened by F3.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/controls.h"
#include "tests/e2e/real_window.h"
#include "tests/picture_text.h"

namespace {

using Clock = std::chrono::steady_clock;

using e2e::Picture;

void Pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

class RealWindowPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY(display);
    // A browser that writes down what F3 asks it to open.
    char name[] = "/tmp/wildblaze-browser-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    browserFolder = name;
    const std::filesystem::path browser = browserFolder / "browser";
    std::ofstream(browser) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '"
                           << (browserFolder / "opened").string() << "'\n";
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    game.emplace(display, std::map<std::string, std::string>{{"WILDBLAZE_BROWSER", browser}});
    ASSERT_FALSE(game->WaitForWindow().empty());
    ASSERT_TRUE(e2e::WaitForMainScreen(*game)) << "the main screen never showed";
    ASSERT_TRUE(WaitUntil(SetUpScreen)) << "the set-up screen never showed";
  }

  // The set-up screen: START in light red, and the welcome in the control area.
  static bool SetUpScreen(const Picture& screen) {
    return screen(16, 194) == 12 && ReadText(screen, 4, 214, 10, 4) == "WELCOME TO";
  }

  // Screenshots until shown holds for one of them, kept in screen; false after the limit.
  bool WaitUntil(const std::function<bool(const Picture&)>& shown) {
    const std::optional<Picture> seen = e2e::WaitForPicture(*game, shown);
    if (seen) screen = *seen;
    return seen.has_value();
  }

  // START, one fire, RANDOM, then GO once it is offered.
  void StartOneFire() {
    game->Click(Control::Start);
    ASSERT_TRUE(
        WaitUntil([](const Picture& s) { return ReadText(s, 4, 312, 8, 8) == "# FIRES="; }));
    ASSERT_TRUE(e2e::ClickAndWait(*game, Control::FireCount, [](const Picture& s) {
      return ReadText(s, 4, 312, 9, 8) == "# FIRES=1";
    }));
    game->Click(Control::RandomStart);
    ASSERT_TRUE(WaitUntil([](const Picture& s) { return ReadText(s, 4, 276, 6, 4) == "    GO"; }))
        << "GO was never offered";
    game->Click(Control::Go);
    ASSERT_TRUE(WaitUntil([](const Picture& s) { return s(16, 194) == 4; })) << "no red STOP";
  }

  // The fire burning into the second minute of the clock, then STOP and the pause panel.
  void Stop() {
    ASSERT_TRUE(WaitUntil([](const Picture& s) {
      const std::string clock = ReadText(s, 502, 2, 17, 4);
      return clock.rfind("DAY: 1 TIME ", 0) == 0 && clock != "DAY: 1 TIME 00:01";
    })) << "the clock never moved";
    game->Click(Control::Stop);
    ASSERT_TRUE(WaitUntil([](const Picture& s) { return ReadText(s, 4, 238, 7, 8) == "   EXIT"; }))
        << "no pause panel";
  }

  // NEW on the pause panel, and YES once it asks.
  void NewYes() {
    game->Click(Control::New);
    ASSERT_TRUE(
        WaitUntil([](const Picture& s) { return ReadText(s, 2, 272, 10, 8) == "SIMULATION"; }));
    game->Click(Control::Yes);
  }

  void TearDown() override {
    game.reset();
    if (!browserFolder.empty()) std::filesystem::remove_all(browserFolder);
  }

  // What the browser was asked to open, once it has been; "" after the limit, or at once when
  // it is 0.
  std::string Opened(int seconds = e2e::kPatientSeconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      std::ifstream file(browserFolder / "opened");
      std::string line;
      if (std::getline(file, line)) return line;
      if (Clock::now() >= deadline) return "";
      Pause(100);
    }
  }

  e2e::VirtualDisplay display;
  std::filesystem::path browserFolder;
  std::optional<e2e::GameProcess> game;
  Picture screen;
};

TEST_F(RealWindowPanels, OptionHumidityLowBeforeGoIsListed) {
  game->Click(Control::Option);
  ASSERT_TRUE(
      WaitUntil([](const Picture& s) { return ReadText(s, 2, 274, 10, 14) == "HU> NORMAL"; }));
  game->Click(Control::Humidity);
  ASSERT_TRUE(WaitUntil([](const Picture& s) { return ReadText(s, 4, 312, 7, 8) == "   LOW "; }));
  // LOW
  const std::optional<Picture> low = e2e::ClickAndWait(
      *game, Control::ThirdChoice, e2e::kOptionChoicesReach,
      [](const Picture& s) { return ReadText(s, 2, 274, 10, 14) == "HU> LOW   "; });
  EXPECT_TRUE(low.has_value()) << ReadText(Picture{game->Screenshot()}, 2, 274, 10, 14);
  EXPECT_EQ(game->RepeatUntilExit([&] { game->Key("ctrl+q"); }), 0);
}

TEST_F(RealWindowPanels, AfterGoStopExitYesEndsTheProgramWithCodeZero) {
  ASSERT_NO_FATAL_FAILURE(StartOneFire());
  ASSERT_NO_FATAL_FAILURE(Stop());
  game->Click(Control::Exit);
  ASSERT_TRUE(WaitUntil([](const Picture& s) { return ReadText(s, 2, 302, 8, 8) == "   SURE?"; }));
  game->Click(Control::Yes);
  const std::optional<int> code = game->WaitForExit();
  ASSERT_TRUE(code.has_value()) << "still running after YES";
  EXPECT_EQ(*code, 0);
  // Nothing but the summary of the game EXIT ended.
  const std::string output = game->Output();
  EXPECT_EQ(output.rfind("Wildblaze: the fire of ", 0), 0u) << output;
  EXPECT_NE(output.find("ended by EXIT"), std::string::npos) << output;
}

TEST_F(RealWindowPanels, AfterGoStopNewYesShowsTheSetUpScreenAgain) {
  ASSERT_NO_FATAL_FAILURE(StartOneFire());
  ASSERT_NO_FATAL_FAILURE(Stop());
  ASSERT_NO_FATAL_FAILURE(NewYes());
  EXPECT_TRUE(WaitUntil(SetUpScreen)) << "no set-up screen after NEW";
  EXPECT_EQ(ReadText(screen, 21, 196, 5, 0), "START") << "START offered again";
  EXPECT_TRUE(game->Running());
  EXPECT_EQ(game->RepeatUntilExit([&] { game->Key("ctrl+q"); }), 0);
}

TEST_F(RealWindowPanels, F3OpensTheReportOfTheGameThatNewEndedInTheBrowser) {
  game->Key("F3");
  ASSERT_NO_FATAL_FAILURE(StartOneFire());
  ASSERT_NO_FATAL_FAILURE(Stop());
  ASSERT_NO_FATAL_FAILURE(NewYes());
  ASSERT_TRUE(WaitUntil(SetUpScreen)) << "no set-up screen after NEW";
  EXPECT_EQ(Opened(0), "") << "nothing to open before a game has ended";
  game->Key("F3");
  const std::string url = Opened();
  ASSERT_EQ(url.rfind("file:///", 0), 0u) << url << "\n" << game->Output();
  const std::string path = url.substr(7);  // our folders need no escapes
  EXPECT_EQ(std::filesystem::path(path).extension(), ".html");
  std::ifstream report(path);
  std::string first;
  EXPECT_TRUE(std::getline(report, first)) << path;
  EXPECT_EQ(game->RepeatUntilExit([&] { game->Key("ctrl+q"); }), 0);
  const std::string output = game->Output();
  EXPECT_NE(output.find("no report yet"), std::string::npos) << output;
  EXPECT_NE(output.find("the report opens in the browser: " + path + "\n"), std::string::npos)
      << output;
}

}  // namespace
