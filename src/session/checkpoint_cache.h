// Checkpoints of replays kept between runs of the program, so that a kept game is sought at
// once the first time too, and any replay sought once is sought at once again.
//
// A file holds the checkpoints of the replays that begin alike (the same machine, time of day,
// data files and start state); each checkpoint is used only for a replay whose inputs up to its
// point are the ones it was made from. The files are the program's own, in the user's cache,
// but read as outside input all the same: a damaged one is no checkpoint, and every state is
// checked again as it is put in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/replay.h"

struct CachedCheckpoint {
  uint64_t point = 0;   // the rest's input point
  uint32_t minute = 0;  // simulated minutes since GO there
  std::vector<uint8_t> state;
};

// At most this many are kept for a replay, evenly over it.
constexpr size_t kMostCachedCheckpoints = 16;
// The cache holds the checkpoints of this many replays, the newest.
constexpr size_t kCachedReplays = 24;

// A digest of what decides a replay's game up to point: its machine, time of day, seed, data
// files, start state, and every input at or before point.
uint64_t ReplayPrefixDigest(const Replay& replay, uint64_t point);

// The cached checkpoints that belong to replay, in order of their points; none for a file that
// is missing or damaged.
std::vector<CachedCheckpoint> ReadCachedCheckpoints(const std::string& folder,
                                                    const Replay& replay);
// The same from a file's bytes (for the fuzzer).
std::vector<CachedCheckpoint> CheckpointsInFile(const std::vector<uint8_t>& bytes,
                                                const Replay& replay);
// Keeps checkpoints of replay (made by playing it, or while it was recorded) with those already
// kept for it, at most kMostCachedCheckpoints; the file is written whole or not at all.
bool WriteCachedCheckpoints(const std::string& folder, const Replay& replay,
                            std::vector<CachedCheckpoint> checkpoints, std::string& error);
