// A replay watched in the window (SDL's dummy drivers) goes to the minute --at names at full
// speed and holds there, as the windowless --at finds it; taken over there, the player plays on
// and the game is recorded among the kept games, its part of the replay first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/host.h"
#include "machine/data_files.h"
#include "machine/system.h"
#include "map/load_map.h"
#include "replay_minutes.h"
#include "sdl_host_test.h"
#include "session/game_moves.h"
#include "session/host_session.h"
#include "session/port.h"
#include "session/replay.h"
#include "shell/game_events.h"
#include "shell/game_state.h"
#include "shell/game_state_parts.h"
#include "shell/program.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(WILDBLAZE_SOURCE_DIR) + "/data";
const std::string kGolden =
    std::string(WILDBLAZE_SOURCE_DIR) + "/tests/replays/crews_and_tanker.wbreplay";

// In the window, at the minute: the game's digest there and whether it holds, then the player
// takes over and, as soon as the game is theirs, leaves it with Ctrl-Q.
void AtTheMinute(GameMove move) {
  if (move == GameMove::Sought) {
    std::printf("held %d at %s\n", Timeline().paused ? 1 : 0,
                DigestLine(ScreenDigestNow(), StateDigest()).c_str());
    TakeOver();
  }
  if (move == GameMove::HandedOver) {
    for (const std::string& line : SaidOnScreen()) std::printf("said: %s\n", line.c_str());
  }
  if (move == GameMove::TakenOver || move == GameMove::HandedOver) {
    SDL_Event ctrlQ{};
    ctrlQ.type = SDL_KEYDOWN;
    ctrlQ.key.state = SDL_PRESSED;
    ctrlQ.key.keysym.sym = SDLK_q;
    ctrlQ.key.keysym.mod = KMOD_LCTRL;
    SDL_PushEvent(&ctrlQ);
  }
}

[[noreturn]] void RunAsMainWould(const LaunchSettings& settings, const fs::path& out) {
  if (chdir(kData.c_str()) != 0) std::exit(99);
  if (std::freopen(out.c_str(), "w", stdout) == nullptr) std::exit(98);
  SetDataFolder(settings.dataFolder);
  ResetGameState();
  SetStateDigest(&GameStateDigest);
  AddGameStateParts();
  ListenForReplayMinutes();
  WatchGameMoves(&AtTheMinute);
  SetProgramEnding([] { return gameListener != nullptr ? gameListener->ProgramEnding() : ""; });
  host::Start(settings);
  RunProgram();
}

using MovesWindowTest = sdl_host_test::SdlHostTest;

TEST_F(MovesWindowTest, AReplayAtAMinuteHoldsWhereWindowlessFindsItAndIsTakenOverThere) {
  LaunchSettings settings;
  settings.replayPath = kGolden;
  settings.seekAt = true;
  settings.seekMinute = 4;
  settings.windowless = true;
  EXPECT_EXIT(RunAsMainWould(settings, folder / "windowless.txt"), ::testing::ExitedWithCode(0),
              "^$");
  const std::string windowless = sdl_host_test::Slurp(folder / "windowless.txt");
  const size_t digest = windowless.find("digest: ");
  ASSERT_NE(digest, std::string::npos) << windowless;
  EXPECT_NE(windowless.find("replay: at 0:04 simulated"), std::string::npos) << windowless;

  settings.windowless = false;
  settings.takenOverFolder = (folder / "kept").string();
  EXPECT_EXIT(RunAsMainWould(settings, folder / "window.txt"), ::testing::ExitedWithCode(0), "");
  const std::string window = sdl_host_test::Slurp(folder / "window.txt");
  EXPECT_EQ(
      window.find("held 1 at " + windowless.substr(digest, windowless.find('\n', digest) - digest)),
      0u)
      << window;

  Replay taken;
  std::string error;
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(folder / "kept")) kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_TRUE(ReadReplayFile(kept[0], taken, error)) << error;
  EXPECT_TRUE(taken.takenOver);
  EXPECT_EQ(ClockText(taken.takenOverClock), "0:04");
  EXPECT_FALSE(taken.cut);
}

// A kept game continued in the window says on the layer how far it has come of its whole, and
// then that the player plays.
TEST_F(MovesWindowTest, AGameContinuedInTheWindowSaysHowFarItIsThenHandsOver) {
  Replay golden;
  std::string error;
  ASSERT_TRUE(ReadReplayFile(kGolden, golden, error)) << error;
  ASSERT_FALSE(golden.minutes.empty());
  LaunchSettings settings;
  settings.continueGame = true;
  settings.continuePath = kGolden;
  settings.replayFolder = (folder / "kept").string();
  EXPECT_EXIT(RunAsMainWould(settings, folder / "window.txt"), ::testing::ExitedWithCode(0), "");
  const std::string window = sdl_host_test::Slurp(folder / "window.txt");
  EXPECT_NE(window.find("said: continuing the game: 0:"), std::string::npos) << window;
  EXPECT_NE(window.find(" of " + ClockText(golden.minutes.back().clock) + "\n"), std::string::npos)
      << window;
  EXPECT_NE(window.find(" simulated: you play\n", window.find("said: the game goes on from ")),
            std::string::npos)
      << window;
  size_t kept = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder / "kept")) ++kept;
  EXPECT_EQ(kept, 1u) << "the continued game is recorded among the kept games";
}

}  // namespace
