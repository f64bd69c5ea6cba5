// A watched replay's timeline in the window, on SDL's dummy drivers: a click on its bar sends
// the replay to the minute under it, the desktop's pointer shows while the bar does, and a
// click elsewhere is not the bar's.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "hosts/host.h"
#include "machine/machine_time.h"
#include "sdl_host_test.h"
#include "session/command_line.h"
#include "session/host_session.h"
#include "session/port.h"

namespace {

void PushClick(int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = SDL_PRESSED;
  event.button.x = x;
  event.button.y = y;
  SDL_PushEvent(&event);
  event.type = SDL_MOUSEBUTTONUP;
  event.button.state = SDL_RELEASED;
  SDL_PushEvent(&event);
}

class TimelineClickTest : public sdl_host_test::SdlHostTest {};

TEST_F(TimelineClickTest, AClickOnTheBarSeeksAndOnlyThere) {
  ASSERT_EQ(chdir((std::string(WILDBLAZE_SOURCE_DIR) + "/data").c_str()), 0);
  LaunchSettings settings;
  settings.replayPath =
      std::string(WILDBLAZE_SOURCE_DIR) + "/tests/replays/crews_and_tanker.wbreplay";
  host::Start(settings);
  // Played until the layer has been drawn with the bar at the window's size.
  for (int i = 0; i < 200 && SessionOverlay().Image().box.Empty(); ++i) {
    host::WaitUntil(MachineMicros() + 20000);
  }
  // The bar is the layer's foot (a message may stand above it).
  const PixelBox layer = SessionOverlay().Image().box;
  ASSERT_FALSE(layer.Empty()) << "the timeline is drawn";
  const int barY = layer.y + layer.height - 4;
  ASSERT_TRUE(Timeline().shown);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "the desktop's pointer, to click with";

  // Above the bar: nothing sought.
  PushClick(layer.x + layer.width / 2, layer.y - 40);
  host::WaitUntil(MachineMicros() + 20000);
  EXPECT_FALSE(Timeline().seeking);
  EXPECT_FALSE(Timeline().paused);

  // Near its right end: the replay is sent there (the session goes at its rests, which come
  // with the game's own loop, not run here).
  PushClick(layer.x + layer.width - layer.width / 8, barY);
  host::WaitUntil(MachineMicros() + 20000);
  EXPECT_TRUE(Timeline().seeking) << "the click was the bar's";
}

}  // namespace
