// The window's own keys: F12 saves the screen as a picture, F3 opens the last game's report in
// the browser; the game sees neither, and a picture that cannot be saved is said once.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "hosts/host.h"
#include "machine/keyboard.h"
#include "machine/machine_time.h"
#include "machine/video.h"
#include "sdl_host_test.h"
#include "session/command_line.h"

namespace {

namespace fs = std::filesystem;

using sdl_host_test::Capture;
using sdl_host_test::Said;
using sdl_host_test::Slurp;

// A key pressed on the window, and the host's turn to take it.
void PressKey(SDL_Keycode key) {
  sdl_host_test::PushKey(key);
  host::WaitUntil(MachineMicros() + 20000);
}

class SdlHostKeysTest : public sdl_host_test::SdlHostTest {
 protected:
  void Start(const LaunchSettings& settings) {
    host::Start(settings);
    SetVideoMode(VideoModeEga16);
    // Empties the keyboard after the start, so that a later KeyboardHasKey speaks only of keys the
    // test itself pressed.
    KeyboardHostClear();
  }
};

TEST_F(SdlHostKeysTest, F12SavesTheScreenAt4By3AndTheGameNeverSeesIt) {
  LaunchSettings settings;
  // This folder is not there yet; saving the picture has to make it.
  settings.screenshotFolder = (folder / "Pictures").string();
  Start(settings);
  const Said said = Capture(folder, [] { PressKey(SDLK_F12); });
  EXPECT_FALSE(KeyboardHasKey());
  std::vector<fs::path> pictures;
  for (const auto& entry : fs::directory_iterator(folder / "Pictures")) {
    pictures.push_back(entry.path());
  }
  // Exactly one: the release of F12 must not save a second picture.
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(said.out, "screenshot: " + pictures[0].string() + "\n");
  EXPECT_EQ(said.err, "");
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  // Only the header is read, which is enough for the size; as the read is never finished,
  // png_image_free has to release what it holds.
  ASSERT_TRUE(png_image_begin_read_from_file(&png, pictures[0].c_str()));
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 480u);
  png_image_free(&png);
}

TEST_F(SdlHostKeysTest, AScreenshotThatCannotBeSavedIsSaidOnceAndTheGamePlaysOn) {
  std::ofstream(folder / "in-the-way") << "a file";
  LaunchSettings settings;
  settings.screenshotFolder = (folder / "in-the-way" / "Pictures").string();
  Start(settings);
  const Said said = Capture(folder, [] { PressKey(SDLK_F12); });
  EXPECT_EQ(said.out, "");
  EXPECT_EQ(std::count(said.err.begin(), said.err.end(), '\n'), 1) << said.err;
  EXPECT_NE(said.err.find("cannot make the folder " + settings.screenshotFolder), std::string::npos)
      << said.err;
  // Still running: the machine's time goes on and a key reaches the game (Esc: never the
  // port's with the menu closed).
  const uint64_t before = MachineMicros();
  PressKey(SDLK_ESCAPE);
  EXPECT_GT(MachineMicros(), before);
  EXPECT_TRUE(KeyboardHasKey());
}

TEST_F(SdlHostKeysTest, F3OpensTheLastReportInTheBrowserAndSaysSoWhenThereIsNone) {
  // A browser that writes down what it was asked to open.
  const fs::path browser = folder / "browser";
  // The script appends its first argument as a line to the file "opened". printf with %s writes
  // the address as it came, percent signs included.
  std::ofstream(browser) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (folder / "opened").string()
                         << "'\n";
  fs::permissions(browser, fs::perms::owner_all);
  LaunchSettings settings;
  settings.browserCommand = browser.string();
  Start(settings);
  // No report has been announced yet, so F3 has only a message to give.
  Said said = Capture(folder, [] { PressKey(SDLK_F3); });
  EXPECT_EQ(said.out, "no report yet: one is written when a game ends\n");
  EXPECT_FALSE(KeyboardHasKey());

  // The spaces and the # in the name are there for the address: left as it is, # would start a
  // fragment and cut the file name short.
  const fs::path report = folder / "reports" / "game 1 #1.html";
  fs::create_directories(report.parent_path());
  std::ofstream(report) << "<html></html>";
  // Two reports are announced, and F3 must open the later one.
  host::ReportWritten((folder / "reports" / "game 0.html").string());
  host::ReportWritten(report.string());
  said = Capture(folder, [] { PressKey(SDLK_F3); });
  EXPECT_EQ(said.out, "the report opens in the browser: " + report.string() + "\n");
  EXPECT_EQ(said.err, "");
  EXPECT_FALSE(KeyboardHasKey());
  // The browser runs by itself; the game does not wait for it.
  for (int look = 0; look < 500 && Slurp(folder / "opened").empty(); ++look) usleep(10000);
  // The loop above has waited up to 500 x 10 ms = 5 seconds. Each space has become %20 and # has
  // become %23, while the slashes stay; the newline comes from the script.
  EXPECT_EQ(Slurp(folder / "opened"),
            "file://" + folder.string() + "/reports/game%201%20%231.html\n");
}

TEST_F(SdlHostKeysTest, ABrowserThatCannotBeStartedIsSaid) {
  LaunchSettings settings;
  settings.browserCommand = (folder / "no-such-browser").string();
  Start(settings);
  // The report need not exist on disk: starting the browser is what fails here.
  host::ReportWritten((folder / "report.html").string());
  const Said said = Capture(folder, [] { PressKey(SDLK_F3); });
  EXPECT_EQ(said.out, "");
  EXPECT_EQ(said.err,
            "wildblaze: cannot open file://" + folder.string() + "/report.html in a browser\n");
}

// The one window the host has open.
SDL_Window* TheWindow() {
  // Asks for each id in turn, as the window of a second start may not have the id of the first.
  // SDL answers null for an id not in use.
  for (Uint32 id = 1; id < 1000; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  }
  return nullptr;
}

TEST_F(SdlHostKeysTest, TheWindowHasTheSizeAskedForAndStartsInFullScreenWhenAsked) {
  LaunchSettings settings;
  settings.windowWidth = 1000;
  settings.windowHeight = 700;
  Start(settings);
  ASSERT_NE(TheWindow(), nullptr);
  int width = 0, height = 0;
  SDL_GetWindowSize(TheWindow(), &width, &height);
  EXPECT_EQ(width, 1000);
  EXPECT_EQ(height, 700);
  EXPECT_FALSE(SDL_GetWindowFlags(TheWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  // The first window has to go before the next start, or TheWindow could find the old one.
  host::Stop();

  settings.fullscreen = true;
  Start(settings);
  ASSERT_NE(TheWindow(), nullptr);
  // SDL's desktop flag consists of two bits, one shared with plain full screen, so the whole mask
  // is compared; a test for nonzero would also accept the other kind.
  EXPECT_EQ(SDL_GetWindowFlags(TheWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP,
            SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace
