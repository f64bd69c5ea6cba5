// Checkpoints of replays kept in the user's cache: written whole, read only when whole and theirs.
#include "session/checkpoint_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/digest.h"
#include "machine/input_file.h"
#include "machine/machine_state.h"
#include "session/output_file.h"
#include "session/save_file.h"

namespace {

// Keeps a replay's saved states on disk, so that a later seek can begin partway through. Writing
// merges the new states with those already in the file, thins them to the cap and seals the bytes
// with a digest. Reading checks that seal and the layout, then keeps the entries whose input
// history matches the replay asked for. Two digests tie this together: one over the start of the
// game names the file, and one over the inputs up to a point marks each entry.
constexpr char kMagic[] = "WILDBLAZE CHECKPOINTS 1\n";
// An entry has 24 bytes of fields before its state (8 + 4 + 8 + 4), and the file adds a magic line
// of 24, a count of 4 and a seal of 8. The two allowances of 64 cover these; a new field must fit
// in them too.
constexpr size_t kMostFileBytes = kMostCachedCheckpoints * (kMostSaveBytes + 64) + 64;

// Digests each value in a width of its own, low byte first.
struct Hash {
  uint64_t value = Fnv1a(nullptr, 0);
  // The buffer holds eight bytes, so width may be 8 at most.
  void Add(uint64_t v, size_t width) {
    uint8_t bytes[8];
    for (size_t i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    value = Fnv1a(bytes, width, value);
  }
  // The length goes in first, so that "ab" then "c" does not digest like "a" then "bc".
  void Add(const std::string& text) {
    Add(text.size(), 4);
    value = Fnv1a(text.data(), text.size(), value);
  }
};

// What every checkpoint of a replay shares: the game before its first input.
uint64_t HeadDigest(const Replay& replay) {
  Hash hash;
  hash.Add(replay.gameVersion);
  hash.Add(replay.clockReadsPerSecond, 4);
  hash.Add(replay.timeOfDayMicros, 8);
  hash.Add(replay.soundCard ? 1 : 0, 1);
  hash.Add(replay.blaster);
  hash.Add(replay.seeded ? 1 : 0, 1);
  hash.Add(replay.seed, 4);
  for (const DataFileDigest& file : replay.files) {
    hash.Add(file.name);
    hash.Add(file.size, 4);
    hash.Add(file.digest, 8);
  }
  // A replay without a start state still adds eight bytes here, all zero, so the fields stay in
  // step.
  hash.Add(replay.startState.empty() ? 0 : MachineStateDigest(replay.startState), 8);
  return hash.value;
}

std::string FileOf(const std::string& folder, const Replay& replay) {
  char name[40];
  std::snprintf(name, sizeof name, "%016llx.wbcheckpoints",
                static_cast<unsigned long long>(HeadDigest(replay)));
  return folder + "/" + name;
}

struct Entry {
  uint64_t point = 0;
  uint32_t minute = 0;
  uint64_t prefix = 0;
  std::vector<uint8_t> state;
};

// Every entry of a whole, well-formed file; none of a damaged one.
std::vector<Entry> ParseEntries(const std::vector<uint8_t>& bytes) {
  const size_t magic = sizeof kMagic - 1;
  // The length is checked first: the subtraction below would wrap on a shorter file.
  if (bytes.size() < magic + 4 + 8 || std::memcmp(bytes.data(), kMagic, magic) != 0) return {};
  const size_t body = bytes.size() - 8;
  StateReader seal(bytes.data() + body, 8);
  if (seal.U64() != Fnv1a(bytes.data(), body)) return {};
  StateReader in(bytes.data() + magic, body - magic);
  const uint32_t count = in.U32();
  // Checked before the vector is sized, so a false count cannot ask for a huge allocation.
  if (count > kMostCachedCheckpoints) return {};
  std::vector<Entry> entries(count);
  for (Entry& entry : entries) {
    entry.point = in.U64();
    entry.minute = in.U32();
    entry.prefix = in.U64();
    const uint32_t size = in.U32();
    // The same care for each state: its size must fit the bytes left before any room is made for
    // it.
    if (!in.Ok() || size == 0 || size > kMostSaveBytes || size > in.Left()) return {};
    entry.state.resize(size);
    in.Bytes(entry.state.data(), size);
  }
  if (!in.Ok() || in.Left() != 0) return {};
  return entries;
}

// A missing, oversized or damaged file gives the same empty list, so the writer below simply
// starts the file anew.
std::vector<Entry> ReadEntries(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadInputFile(path, kMostFileBytes, bytes, error)) return {};
  return ParseEntries(bytes);
}

std::vector<CachedCheckpoint> Belonging(std::vector<Entry> entries, const Replay& replay) {
  std::vector<CachedCheckpoint> found;
  for (Entry& entry : entries) {
    if (entry.point > replay.endPoint) continue;
    // The digest is worked out again from this replay's own inputs; a replay that shares the start
    // but differs earlier than the point fails here.
    if (ReplayPrefixDigest(replay, entry.point) != entry.prefix) continue;
    found.push_back({entry.point, entry.minute, std::move(entry.state)});
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.point < b.point; });
  return found;
}

}  // namespace

uint64_t ReplayPrefixDigest(const Replay& replay, uint64_t point) {
  Hash hash;
  hash.Add(HeadDigest(replay), 8);
  for (const RecordedInput& input : replay.inputs) {
    // This relies on the inputs being in order of their points. One exactly at point still counts.
    if (input.point > point) break;
    hash.Add(input.point, 8);
    hash.Add(input.machineMicros, 8);
    hash.Add(static_cast<uint8_t>(input.event.kind), 1);
    hash.Add(static_cast<uint16_t>(input.event.a), 2);
    hash.Add(static_cast<uint16_t>(input.event.b), 2);
  }
  // Two rests with the same inputs before them still get different digests, since the point itself
  // goes in.
  hash.Add(point, 8);
  return hash.value;
}

std::vector<CachedCheckpoint> ReadCachedCheckpoints(const std::string& folder,
                                                    const Replay& replay) {
  if (folder.empty()) return {};
  return Belonging(ReadEntries(FileOf(folder, replay)), replay);
}

std::vector<CachedCheckpoint> CheckpointsInFile(const std::vector<uint8_t>& bytes,
                                                const Replay& replay) {
  return Belonging(ParseEntries(bytes), replay);
}

bool WriteCachedCheckpoints(const std::string& folder, const Replay& replay,
                            std::vector<CachedCheckpoint> checkpoints, std::string& error) {
  if (folder.empty() || checkpoints.empty()) return true;
  // Those of other replays that begin alike stay, as long as there is room.
  const std::string path = FileOf(folder, replay);
  std::vector<Entry> entries;
  // The new checkpoints go in first, so that an old one with the same digest is the one dropped.
  for (CachedCheckpoint& checkpoint : checkpoints) {
    entries.push_back({checkpoint.point, checkpoint.minute,
                       ReplayPrefixDigest(replay, checkpoint.point), std::move(checkpoint.state)});
  }
  for (Entry& old : ReadEntries(path)) {
    const bool same = std::any_of(entries.begin(), entries.end(),
                                  [&](const Entry& entry) { return entry.prefix == old.prefix; });
    if (!same) entries.push_back(std::move(old));
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.point < b.point; });
  // Evenly over the replay's minutes when there are more than the room for them: those of
  // several runs crowd where each was sought.
  if (entries.size() > kMostCachedCheckpoints) {
    const uint32_t last = entries.back().minute;
    std::vector<bool> taken(entries.size(), false);
    for (size_t k = 0; k < kMostCachedCheckpoints; ++k) {
      // The aims run from minute 0 to the last entry's minute: with last at 150 and room for 16,
      // they are 0, 10, 20 and so on to 150. Each takes the nearest entry not yet taken, the
      // earlier in the list on a tie.
      const int64_t aim = static_cast<int64_t>(last) * k / (kMostCachedCheckpoints - 1);
      size_t best = entries.size();
      for (size_t i = 0; i < entries.size(); ++i) {
        if (taken[i]) continue;
        if (best == entries.size() ||
            std::llabs(entries[i].minute - aim) < std::llabs(entries[best].minute - aim)) {
          best = i;
        }
      }
      taken[best] = true;
    }
    std::vector<Entry> fewer;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (taken[i]) fewer.push_back(std::move(entries[i]));
    }
    entries = std::move(fewer);
  }
  StateWriter out;
  out.Bytes(kMagic, sizeof kMagic - 1);
  out.U32(static_cast<uint32_t>(entries.size()));
  for (const Entry& entry : entries) {
    out.U64(entry.point);
    out.U32(entry.minute);
    out.U64(entry.prefix);
    out.U32(static_cast<uint32_t>(entry.state.size()));
    out.Bytes(entry.state.data(), entry.state.size());
  }
  std::vector<uint8_t> bytes = out.Take();
  // The seal covers everything before it, the magic line included, so it must be computed before
  // it is appended.
  StateWriter seal;
  seal.U64(Fnv1a(bytes.data(), bytes.size()));
  bytes.insert(bytes.end(), seal.Written().begin(), seal.Written().end());
  if (!MakeFolder(folder, error)) return false;
  if (!WriteWholeFile(path,
                      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                      error)) {
    return false;
  }
  KeepNewest(folder, ".wbcheckpoints", kCachedReplays);
  return true;
}
