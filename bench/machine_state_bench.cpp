// How long a whole state takes to save and to put back: the session keeps one every few minutes
// while a replay plays at full speed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hosts/headless.h"
#include "machine/machine_state.h"
#include "map/load_map.h"
#include "shell/game_state.h"
#include "shell/game_state_parts.h"
#include "shell/program.h"
#include "shell/random.h"

namespace {

const std::string kOurMap =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "fmap.dat").string();

// Our map drawn on the game's screen: display memory as a game holds it, not a cleared screen.
void StartOnOurMap(benchmark::State& state) {
  headless::Start();
  ResetGameState();
  AddGameStateParts();
  OpenGameScreen();
  SeedRandom(1);
  if (LoadMapFile(kOurMap.c_str()) != MapLoad::Drawn) state.SkipWithError("no data/fmap.dat");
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

}  // namespace
