// A replay watched in the window says its verdict on the screen: a window the player has had the
// focus of keeps it shown until a key (or its time) ends it, one that never had the focus ends
// at once, and the program ends with the same line and code either way.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "hosts/host.h"
#include "machine/data_files.h"
#include "machine/machine_time.h"
#include "machine/system.h"
#include "map/load_map.h"
#include "replay_minutes.h"
#include "sdl_host_test.h"
#include "session/command_line.h"
#include "session/output_file.h"
#include "session/port.h"
#include "session/replay.h"
#include "shell/game_events.h"
#include "shell/game_state.h"
#include "shell/program.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(WILDBLAZE_SOURCE_DIR) + "/data";
const std::string kGolden =
    std::string(WILDBLAZE_SOURCE_DIR) + "/tests/replays/crews_and_tanker.wbreplay";

// What the child saw, written as it ends: what was said on the screen, and whether the verdict
// was on show when the player's key came.
std::string seenPath;
std::string shownMark;

void WriteSeen() {
  std::ofstream out(seenPath);
  for (const std::string& line : SaidOnScreen()) out << line << "\n";
  out << shownMark;
}

class VerdictTest : public sdl_host_test::SdlHostTest {};

TEST_F(VerdictTest, TheVerdictIsShownUntilAKeyInAWindowThePlayerHasAndTheEndIsAsBefore) {
  Replay golden;
  std::string error;
  ASSERT_TRUE(ReadReplayFile(kGolden, golden, error)) << error;
  // Its recording ended with its last input of the first second: the replay goes on past it.
  Replay sooner = golden;
  sooner.inputs.clear();
  sooner.minutes.clear();
  for (const RecordedInput& input : golden.inputs) {
    if (input.machineMicros >= 1'000'000) break;
    sooner.inputs.push_back(input);
  }
  ASSERT_FALSE(sooner.inputs.empty());
  sooner.endPoint = sooner.inputs.back().point;
  sooner.endMicros = sooner.inputs.back().machineMicros;
  const std::string path = (folder / "sooner.wbreplay").string();
  const std::vector<uint8_t> bytes = SerializeReplay(sooner);
  ASSERT_TRUE(WriteWholeFile(path, std::string(bytes.begin(), bytes.end()), error)) << error;
  const std::string verdict =
      "the replay went another way: the game did not end where its recording did";
  seenPath = (folder / "seen.txt").string();

  for (const bool focused : {false, true}) {
    const auto watch = [&] {
      if (chdir(kData.c_str()) != 0) std::exit(99);
      std::atexit(WriteSeen);
      LaunchSettings settings;
      settings.replayPath = path;
      SetDataFolder(settings.dataFolder);
      SetDataFileInPlace(kMapFileName, settings.mapPath);
      ResetGameState();
      SetStateDigest(&GameStateDigest);
      ListenForReplayMinutes();
      SetProgramEnding([] { return gameListener != nullptr ? gameListener->ProgramEnding() : ""; });
      // The player: looks at the window, and presses a key once the verdict is up.
      std::thread([focused] {
        if (!focused) return;
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        for (int wait = 0; wait < 20000 && event.window.windowID == 0; ++wait) {
          for (Uint32 id = 1; id < 100 && event.window.windowID == 0; ++id) {
            if (SDL_GetWindowFromID(id) != nullptr) event.window.windowID = id;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        SDL_PushEvent(&event);
        for (int i = 0; i < 30000 && !ReplayVerdictShowing(); ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        shownMark = ReplayVerdictShowing() ? "shown until the key\n" : "";
        event = {};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = SDLK_SPACE;
        SDL_PushEvent(&event);
      }).detach();
      host::Start(settings);
      RunProgram();
    };
    EXPECT_EXIT(watch(), ::testing::ExitedWithCode(2), "^wildblaze: " + verdict + "\n$")
        << (focused ? "focused" : "never focused");
    const std::string seen = sdl_host_test::Slurp(seenPath);
    EXPECT_NE(seen.find(verdict + "\n"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("shown until the key") != std::string::npos, focused) << seen;
  }
}

}  // namespace
