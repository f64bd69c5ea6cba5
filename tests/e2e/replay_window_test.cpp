// A game played in the real window and recorded, then replayed windowless and in the window at
// 16x: both end as the recording did.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "tests/e2e/real_window.h"

namespace {

void Pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The line of output that starts with prefix, or "".
std::string LineStarting(const std::string& output, const std::string& prefix) {
  const size_t at = output.find(prefix);
  return at == std::string::npos ? "" : output.substr(at, output.find('\n', at) - at);
}

class ReplayWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY(display);
    char name[] = "/tmp/wildblaze-e2e-XXXXXX.wbreplay";
    const int fd = mkstemps(name, 9);
    ASSERT_GE(fd, 0);
    close(fd);
    replay = name;
  }
  void TearDown() override { std::remove(replay.c_str()); }
  e2e::VirtualDisplay display;
  std::string replay;
};

TEST_F(ReplayWindow, AGameRecordedInTheWindowReplaysWindowlessAndInTheWindowAlike) {
  {
    e2e::GameProcess game(display, {}, WILDBLAZE_DATA_DIR, {"--record", replay});
    ASSERT_FALSE(game.WaitForWindow().empty());
    ASSERT_TRUE(e2e::WaitForMainScreen(game, 30)) << "the main screen never showed";
    game.Click(40, 320);  // MANUAL wind
    Pause(200);
    game.Click(8, 298);  // a knot more
    Pause(200);
    game.Click(40, 199);  // START
    Pause(300);
    game.Click(40, 315);  // # FIRES=1
    Pause(300);
    game.Click(40, 291);  // RANDOM: the fire is placed within a second or so
    Pause(2500);
    game.Click(40, 279);  // GO
    Pause(2000);
    game.Click(40, 24);  // CREW 1
    Pause(1000);
    ASSERT_EQ(game.RepeatUntilExit([&] { game.Key("ctrl+q"); }), 0);
  }

  std::string windowless;
  if (FILE* pipe = popen(("cd " WILDBLAZE_DATA_DIR " && " WILDBLAZE_EXECUTABLE " --replay " +
                          replay + " --headless 2>&1; echo \"exit $?\"")
                             .c_str(),
                         "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) windowless.append(buffer, n);
    pclose(pipe);
  }
  const std::string digest = LineStarting(windowless, "digest: screen ");
  EXPECT_NE(digest, "") << windowless;
  EXPECT_NE(windowless.find("exit 0"), std::string::npos) << windowless;

  e2e::GameProcess replayed(display, {}, WILDBLAZE_DATA_DIR, {"--replay", replay});
  ASSERT_FALSE(replayed.WaitForWindow(15, "^WILDBLAZE 2.0 - replay").empty());
  replayed.Key("F9");
  ASSERT_FALSE(replayed.WaitForWindow(15, "^WILDBLAZE 2.0 - replay - 16x").empty())
      << "F9 plays at 16x";
  const std::optional<int> code = replayed.WaitForExit(60);
  EXPECT_EQ(code, 0) << replayed.Output();
  EXPECT_EQ(LineStarting(replayed.Output(), "digest: screen "), digest) << replayed.Output();
}

}  // namespace
