// How long a whole state takes to save and to put back: the session keeps one every few minutes
// while a replay plays at full speed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hosts/headless.h"
#include "machine/data_files.h"
#include "machine/machine_state.h"
#include "machine/video.h"
#include "shell/game_state.h"
#include "shell/game_state_parts.h"
#include "shell/program.h"

namespace {

const std::string kOurMap =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "fmap.dat").string();

// The program started on our data to its set-up screen: our map on the screen, the title as the
// last picture, as every state of a game holds them.
void StartOnOurMap(benchmark::State& state) {
  SetDataFolder(std::filesystem::path(kOurMap).parent_path().string());
  headless::Start();
  ResetGameState();
  AddGameStateParts();
  headless::TypeKey(500 * 1000, ' ');
  headless::MoveMouse(3600ull * 1000000, 40, 100);
  StartUp();
  if (game.mapMissing) state.SkipWithError("no data/fmap.dat");
}

void SaveState(benchmark::State& state) {
  StartOnOurMap(state);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> saved = SaveMachineState();
    bytes = saved.size();
    benchmark::DoNotOptimize(saved.data());
  }
  state.counters["state_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(SaveState)->Unit(benchmark::kMicrosecond);

void RestoreState(benchmark::State& state) {
  StartOnOurMap(state);
  const std::vector<uint8_t> saved = SaveMachineState();
  std::string why;
  for (auto _ : state) {
    if (!RestoreMachineState(saved, why)) {
      state.SkipWithError(why.c_str());
      break;
    }
  }
  state.counters["state_bytes"] = static_cast<double>(saved.size());
}
BENCHMARK(RestoreState)->Unit(benchmark::kMicrosecond);

// A state loaded from a file: the last picture is another and is unpacked too, as a new
// process putting a saved game in place does it once.
void RestoreAnotherPicture(benchmark::State& state) {
  StartOnOurMap(state);
  const std::vector<uint8_t> saved = SaveMachineState();
  SetVideoMode(CurrentVideoMode());  // the last picture is now another
  const std::vector<uint8_t> other = SaveMachineState();
  std::string why;
  bool first = true;
  for (auto _ : state) {
    if (!RestoreMachineState(first ? saved : other, why)) {
      state.SkipWithError(why.c_str());
      break;
    }
    first = !first;
  }
}
BENCHMARK(RestoreAnotherPicture)->Unit(benchmark::kMicrosecond);

}  // namespace
