// The window's recording of a live game: where it goes, and a folder that cannot take it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/command_line.h"
#include "platform/host.h"
#include "platform/replay.h"

namespace {

namespace fs = std::filesystem;

// What host::Start wrote to standard error.
std::string StartAndTakeErrors(const LaunchSettings& settings) {
  char name[] = "/tmp/wildblaze-recording-log-XXXXXX";
  const int made = mkstemp(name);
  if (made >= 0) close(made);
  const fs::path log = name;
  std::fflush(stderr);
  const int saved = dup(2);
  std::FILE* file = std::fopen(log.c_str(), "w");
  dup2(fileno(file), 2);
  host::Start(settings);
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::fclose(file);
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  fs::remove(log);
  return text.str();
}

class SdlRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // One folder a test: ctest runs the tests side by side.
    char name[] = "/tmp/wildblaze-recording-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
  }
  void TearDown() override {
    host::Stop();
    fs::remove_all(folder);
  }
  fs::path folder;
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
