// How long going to a minute of a replay of an hour's play takes: --at from the start at full
// speed, and a seek back or forth once the replay has checkpoints (goal: any minute within 1 s).
//
// The replay is $WILDBLAZE_SEEK_REPLAY (bench/seek_speed.sh records the hour afresh for it),
// else bench/one_hour.wbreplay; one that keeps no minutes cannot be sought. Each case goes to a
// share of the recording's last minute, in per cent.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "hosts/headless.h"
#include "hosts/host.h"
#include "machine/machine_state.h"
#include "replay_minutes.h"
#include "session/game_moves.h"
#include "session/host_session.h"
#include "session/replay.h"
#include "shell/game_events.h"
#include "shell/game_state.h"
#include "shell/game_state_parts.h"
#include "shell/program.h"
#include "shell/random.h"

namespace {

const std::filesystem::path kSource = std::filesystem::path(__FILE__).parent_path().parent_path();

std::string ReplayPath() {
  const char* given = std::getenv("WILDBLAZE_SEEK_REPLAY");
  return given != nullptr && given[0] != '\0' ? given
                                              : (kSource / "bench" / "one_hour.wbreplay").string();
}

// The recording's last minute, or 0 when it keeps none.
uint32_t LastMinute() {
  Replay replay;
  std::string error;
  if (!ReadReplayFile(ReplayPath(), replay, error)) return 0;
  uint32_t last = 0;
  for (const RecordedMinute& m : replay.minutes) {
    last =
        std::max<uint32_t>(last, (m.clock.day - 1u) * 1440u + m.clock.hour * 60u + m.clock.minute);
  }
  return last;
}

// Thrown out of the program where the minute sought is reached.
struct Arrived {};

bool throwOnArrival = true;

void Watch(GameMove move) {
  if (move == GameMove::Sought && throwOnArrival) throw Arrived{};
}

void Prepare() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  if (chdir((kSource / "data").c_str()) != 0) std::abort();
  AddGameStateParts();
  gameListener = nullptr;
  ListenForReplayMinutes();
  WatchGameMoves(&Watch);
}

// The program started on the replay with --at, run until it holds at the minute.
void RunToMinute(uint32_t minute) {
  SeedRandom(1);
  ResetGameState();
  LaunchSettings settings;
  settings.replayPath = ReplayPath();
  settings.seekAt = true;
  settings.seekMinute = minute;
  host::Start(settings);
  try {
    RunProgram();
  } catch (const Arrived&) {
    return;
  }
  std::abort();
}

// The minute a case goes to, said as --at says it.
uint32_t MinuteOfCase(benchmark::State& state, uint32_t last) {
  const uint32_t minute = static_cast<uint32_t>(last * state.range(0) / 100);
  const GameClock clock{static_cast<uint8_t>(minute / 1440 + 1),
                        static_cast<uint8_t>(minute / 60 % 24), static_cast<uint8_t>(minute % 60)};
  state.SetLabel("to " + ClockText(clock));
  return minute;
}

// --at: the replay played at full speed from its start to the minute.
void BM_AtMinuteFromTheStart(benchmark::State& state) {
  Prepare();
  const uint32_t last = LastMinute();
  if (last == 0) return state.SkipWithError("the replay keeps no minutes");
  const uint32_t minute = MinuteOfCase(state, last);
  for (auto _ : state) RunToMinute(minute);
}
BENCHMARK(BM_AtMinuteFromTheStart)
    ->Arg(1)
    ->Arg(25)
    ->Arg(50)
    ->Arg(75)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);

// The program runs on from the rest until the seek has come to its minute.
void SeekTo(uint32_t minute) {
  SeekReplay(minute);
  try {
    for (;;) {
      ProgramAtRest();
      MainLoopPass();
    }
  } catch (const Arrived&) {
  }
}

// A seek in a replay watched to its last minute, so that every checkpoint is there: from the
// nearest one at or before the minute.
void BM_SeekWithCheckpoints(benchmark::State& state) {
  Prepare();
  const uint32_t last = LastMinute();
  if (last == 0) return state.SkipWithError("the replay keeps no minutes");
  const uint32_t minute = MinuteOfCase(state, last);
  RunToMinute(last);
  state.counters["checkpoints"] = static_cast<double>(Timeline().marks.size());
  // Each seek starts from the far end of the recording from the minute: the last minute for a
  // seek back, the first for one forward, which is put in place untimed.
  for (auto _ : state) {
    state.PauseTiming();
    SeekTo(state.range(0) < 50 ? last : 0);
    state.ResumeTiming();
    SeekTo(minute);
  }
}
BENCHMARK(BM_SeekWithCheckpoints)
    ->Arg(1)
    ->Arg(25)
    ->Arg(50)
    ->Arg(75)
    ->Arg(99)
    ->Unit(benchmark::kMillisecond);

// What a checkpoint costs the replay that keeps it, and holds.
void BM_CheckpointState(benchmark::State& state) {
  Prepare();
  if (LastMinute() == 0) return state.SkipWithError("the replay keeps no minutes");
  RunToMinute(LastMinute() / 2);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> saved = SaveMachineState();
    bytes = saved.size();
    benchmark::DoNotOptimize(saved.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CheckpointState)->Unit(benchmark::kMicrosecond);

}  // namespace
