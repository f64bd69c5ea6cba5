// A game played in the real window and recorded, then replayed windowless and in the window at
// 16x: both end as the recording did.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "shell/controls.h"
#include "tests/e2e/real_window.h"
#include "tests/picture_text.h"

namespace {

using e2e::Picture;

// The control column below the wind's box, where the panels show what a click there did.
bool ControlsDiffer(const Picture& one, const Picture& other) {
  // Rows 200 to 349 and columns 0 to 83. A pointer parked at (80, 100) lies above these rows, so
  // it does not itself count as a change.
  for (int y = 200; y < 350; ++y) {
    for (int x = 0; x < 84; ++x) {
      if (one(x, y) != other(x, y)) return true;
    }
  }
  return false;
}

// A click on the controls, and the picture once they show something else.
bool ClickChangesTheControls(e2e::GameProcess& game, Control control) {
  // Taken before the click, since the wait is for a difference from this picture.
  const Picture before{game.Screenshot()};
  return e2e::ClickAndWait(game, control,
                           [&](const Picture& s) { return ControlsDiffer(s, before); })
      .has_value();
}

// The line of output that starts with prefix, or "".
std::string LineStarting(const std::string& output, const std::string& prefix) {
  // When no newline follows, npos - at is more than what is left, and substr stops at the end of
  // the output.
  const size_t at = output.find(prefix);
  return at == std::string::npos ? "" : output.substr(at, output.find('\n', at) - at);
}

class ReplayWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY(display);
    char name[] = "/tmp/wildblaze-e2e-XXXXXX.wbreplay";
    // The 9 is the length of ".wbreplay": mkstemps needs the six X's directly before that suffix,
    // and creates the file under the name it fills in.
    const int fd = mkstemps(name, 9);
    ASSERT_GE(fd, 0);
    close(fd);
    replay = name;
  }
  // Runs after a skipped or failed SetUp too; replay may then still be empty.
  void TearDown() override { std::remove(replay.c_str()); }
  e2e::VirtualDisplay display;
  std::string replay;
};

TEST_F(ReplayWindow, AGameRecordedInTheWindowReplaysWindowlessAndInTheWindowAlike) {
  {
    // The inner block ends this game before the replays start; only the file named by replay
    // carries over to them.
    e2e::GameProcess game(display, {}, WILDBLAZE_DATA_DIR, {"--record", replay});
    ASSERT_FALSE(game.WaitForWindow().empty());
    ASSERT_TRUE(e2e::WaitForMainScreen(game)) << "the main screen never showed";
    game.MovePointer(80, 100);
    ASSERT_TRUE(ClickChangesTheControls(game, Control::ManualWind)) << "MANUAL wind";
    ASSERT_TRUE(ClickChangesTheControls(game, Control::SpeedUp)) << "a knot more";
    ASSERT_EQ(e2e::StartOneRandomFireIntoItsSecondMinute(game), "") << "the step that failed";
    ASSERT_TRUE(e2e::ClickAndWait(game, Control::Crew1, [](const Picture& s) {
      return ReadText(s, 2, 227, 4, 15) == "ROAD";
    })) << "CREW 1's panel";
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
    // The shell's own status would be that of echo, so the program's exit code is read from the
    // text instead.
    pclose(pipe);
  }
  const std::string digest = LineStarting(windowless, "digest: screen ");
  // Without this check, two runs that both lack the line would compare equal as "".
  EXPECT_NE(digest, "") << windowless;
  EXPECT_NE(windowless.find("exit 0"), std::string::npos) << windowless;

  e2e::GameProcess replayed(display, {}, WILDBLAZE_DATA_DIR, {"--replay", replay});
  ASSERT_FALSE(replayed.WaitForWindow(e2e::kPatientSeconds, "^WILDBLAZE 2.0 - replay").empty());
  replayed.Key("F9");
  // The longer title shows that the key took effect; the first pattern has no closing $, so it
  // would match this title as well.
  ASSERT_FALSE(
      replayed.WaitForWindow(e2e::kPatientSeconds, "^WILDBLAZE 2.0 - replay - 16x").empty())
      << "F9 plays at 16x";
  const std::optional<int> code = replayed.WaitForExit();
  // No key ends this run: the replay must finish by itself. After a timeout code is empty, which
  // does not equal 0 either.
  EXPECT_EQ(code, 0) << replayed.Output();
  EXPECT_EQ(LineStarting(replayed.Output(), "digest: screen "), digest) << replayed.Output();
}

}  // namespace
