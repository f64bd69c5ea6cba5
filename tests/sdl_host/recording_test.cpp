// The window's recording of a live game: where it goes, and a folder that cannot take it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/command_line.h"
#include "platform/host.h"
#include "platform/replay.h"
#include "sdl_host_test.h"

namespace {

namespace fs = std::filesystem;

class SdlRecordingTest : public sdl_host_test::SdlHostTest {
 protected:
  // What host::Start wrote to standard error.
  std::string StartAndTakeErrors(const LaunchSettings& settings) {
    return sdl_host_test::Capture(folder, [&] { host::Start(settings); }).err;
  }
};

TEST_F(SdlRecordingTest, ALiveGameIsRecordedIntoTheFolderThatKeepsTheLastGames) {
  LaunchSettings settings;
  settings.replayFolder = (folder / "replays").string();
  EXPECT_EQ(StartAndTakeErrors(settings), "");
  EXPECT_TRUE(Recording());
  int replays = 0;
  for (const auto& entry : fs::directory_iterator(folder / "replays")) {
    replays += entry.path().extension() == ".wbreplay";
  }
  EXPECT_EQ(replays, 1);
}

TEST_F(SdlRecordingTest, AFolderOrFileThatCannotBeWrittenIsSaidOnceAndTheGamePlaysOn) {
  // A plain file where the folder should be: nothing can be made inside it.
  std::ofstream(folder / "not-a-folder") << "x";
  struct Case {
    LaunchSettings settings;
    std::string said;
  } cases[2];
  cases[0].settings.replayFolder = (folder / "not-a-folder" / "replays").string();
  cases[0].said = "cannot make " + cases[0].settings.replayFolder;
  cases[1].settings.recordPath = (folder / "missing" / "game.wbreplay").string();
  cases[1].said = "cannot write " + cases[1].settings.recordPath;
  for (const Case& c : cases) {
    const std::string errors = StartAndTakeErrors(c.settings);
    EXPECT_FALSE(Recording()) << c.said;
    EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
    EXPECT_NE(errors.find("this game is not recorded"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << "once: " << errors;
    host::Stop();
  }
}

}  // namespace
