// libFuzzer target for the cache of replays' checkpoints: any bytes as the file of a replay.
#include <cstdint>
#include <vector>

#include "session/checkpoint_cache.h"
#include "session/save_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Replay replay;
  replay.gameVersion = kGameVersion;
  for (uint64_t point = 1; point <= 64; ++point) {
    replay.inputs.push_back({point * 3, point * 1000, {InputKind::Move, 1, 2}});
  }
  replay.endPoint = 200;
  const std::vector<CachedCheckpoint> found =
      CheckpointsInFile(std::vector<uint8_t>(data, data + size), replay);
  // What is taken is the replay's, in order, and no larger than any state.
  if (found.size() > kMostCachedCheckpoints) __builtin_trap();
  for (size_t i = 0; i < found.size(); ++i) {
    if (found[i].point > replay.endPoint || found[i].state.size() > kMostSaveBytes) {
      __builtin_trap();
    }
    if (i > 0 && found[i].point < found[i - 1].point) __builtin_trap();
  }
  return 0;
}
