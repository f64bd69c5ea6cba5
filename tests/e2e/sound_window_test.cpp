// The game in a real window with a sound card announced: it starts and ends cleanly whichever
// audio SDL finds, a device that plays, one that writes to a file, or none at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/e2e/real_window.h"

namespace {

TEST(SoundWindow, WithBlasterSetTheGameStartsAndEndsCleanlyOnEveryAudioDriver) {
  e2e::VirtualDisplay display;
  REQUIRE_DISPLAY(display);
  char raw[] = "/tmp/wildblaze-e2e-audio-XXXXXX";
  const int fd = mkstemp(raw);
  ASSERT_GE(fd, 0);
  close(fd);
  for (const char* driver : {"dummy", "disk", "no-such-driver"}) {
    SCOPED_TRACE(driver);
    e2e::GameProcess game(
        display,
        {{"BLASTER", "A220 I5 D1 T4"}, {"SDL_AUDIODRIVER", driver}, {"SDL_DISKAUDIOFILE", raw}});
    ASSERT_FALSE(game.WaitForWindow().empty());
    // A key for the title picture, if it is up; then Ctrl-Q until the game ends, since the
    // title's key wait flushes whatever arrived while its sounds played.
    game.Key("space");
    const std::optional<int> code = game.RepeatUntilExit([&] { game.Key("ctrl+q"); });
    ASSERT_TRUE(code.has_value()) << "still running after Ctrl-Q";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(game.Output(), "");
  }
  std::remove(raw);
}

}  // namespace
