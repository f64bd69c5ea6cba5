// libFuzzer target for the replay reader: any bytes as a replay file, read as --replay reads it.
#include <cstdint>
#include <string>
#include <vector>

#include "session/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  Replay replay;
  std::string error;
  const bool read = ParseReplay(bytes, "fuzz", replay, error);
  // A refusal always says why, in one line; a replay read is one the writer gives back alike,
  // a cut one as the same cut replay.
  if (!read && error.empty()) __builtin_trap();
  if (!read && error.find('\n') != std::string::npos) __builtin_trap();
  if (read) {
    if (replay.cut && (replay.exitCode != 0 || replay.stateDigest != 0)) __builtin_trap();
    Replay again;
    std::string ignored;
    if (!ParseReplay(SerializeReplay(replay), "again", again, ignored)) __builtin_trap();
    if (again.inputs.size() != replay.inputs.size() || again.files != replay.files ||
        again.minutes != replay.minutes || again.cut != replay.cut ||
        again.minutesRecorded != replay.minutesRecorded || again.seeded != replay.seeded ||
        again.seed != replay.seed || again.endPoint != replay.endPoint ||
        again.endMicros != replay.endMicros || again.startState != replay.startState ||
        again.takenOver != replay.takenOver || again.takenOverPoint != replay.takenOverPoint ||
        again.takenOverClock != replay.takenOverClock) {
      __builtin_trap();
    }
    for (size_t i = 0; i < replay.inputs.size(); ++i) {
      if (!(again.inputs[i].event == replay.inputs[i].event)) __builtin_trap();
    }
  }
  return 0;
}
