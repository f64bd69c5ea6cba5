// Checkpoints of replays kept between runs: kept whole, found only for the replay they were made
// from, spread over its minutes, and nothing at all from a damaged file.
#include "session/checkpoint_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "machine/digest.h"
#include "tests/temp_folder.h"

namespace {

Replay AReplay() {
  Replay replay;
  replay.gameVersion = kGameVersion;
  replay.clockReadsPerSecond = 20000;
  replay.timeOfDayMicros = 8ull * 3600 * 1000000;
  for (uint64_t point = 10; point <= 1000; point += 10) {
    replay.inputs.push_back({point, point * 1000, {InputKind::Move, 1, 2}});
  }
  replay.endPoint = 1000;
  return replay;
}

CachedCheckpoint At(uint64_t point, uint32_t minute) {
  return {point, minute, std::vector<uint8_t>(100, static_cast<uint8_t>(point))};
}

std::vector<uint64_t> Points(const std::vector<CachedCheckpoint>& found) {
  std::vector<uint64_t> points;
  for (const CachedCheckpoint& checkpoint : found) points.push_back(checkpoint.point);
  return points;
}

std::string TheFile(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) return entry.path();
  return "";
}

TEST(CheckpointCache, AReplayFindsItsOwnCheckpointsAndNoOtherReplayDoes) {
  testing_support::TempFolder folder;
  const Replay replay = AReplay();
  std::string error;
  ASSERT_TRUE(WriteCachedCheckpoints(folder.Path(), replay, {At(500, 5), At(200, 2)}, error))
      << error;
  const std::vector<CachedCheckpoint> found = ReadCachedCheckpoints(folder.Path(), replay);
  EXPECT_EQ(Points(found), (std::vector<uint64_t>{200, 500}));
  EXPECT_EQ(found[0].minute, 2u);
  EXPECT_EQ(found[1].state, At(500, 5).state);

  // Another game from the same start: only the checkpoints before its inputs part ways.
  Replay other = replay;
  other.inputs[30].event.a = 9;  // point 310
  EXPECT_EQ(Points(ReadCachedCheckpoints(folder.Path(), other)), (std::vector<uint64_t>{200}));
  // A replay that ends before a checkpoint never comes to it.
  Replay shorter = replay;
  shorter.endPoint = 400;
  EXPECT_EQ(Points(ReadCachedCheckpoints(folder.Path(), shorter)), (std::vector<uint64_t>{200}));
  // Another start altogether: none.
  for (auto change :
       {+[](Replay& r) { r.timeOfDayMicros += 1; }, +[](Replay& r) { r.seeded = true; },
        +[](Replay& r) {
          r.startState = {1, 2, 3};
        },
        +[](Replay& r) { r.clockReadsPerSecond = 1000; }}) {
    Replay started = replay;
    change(started);
    EXPECT_TRUE(ReadCachedCheckpoints(folder.Path(), started).empty());
  }
}

TEST(CheckpointCache, CheckpointsOfLaterRunsJoinAndStaySpreadOverTheMinutes) {
  testing_support::TempFolder folder;
  const Replay replay = AReplay();
  std::string error;
  // A first run sought far and kept a few; a later one kept many close together.
  ASSERT_TRUE(WriteCachedCheckpoints(folder.Path(), replay, {At(10, 0), At(500, 50), At(1000, 100)},
                                     error));
  std::vector<CachedCheckpoint> crowd;
  for (uint64_t point = 20; point <= 400; point += 10) crowd.push_back(At(point, point / 10));
  ASSERT_TRUE(WriteCachedCheckpoints(folder.Path(), replay, crowd, error));
  const std::vector<CachedCheckpoint> found = ReadCachedCheckpoints(folder.Path(), replay);
  ASSERT_EQ(found.size(), kMostCachedCheckpoints);
  EXPECT_EQ(found.front().point, 10u) << "the start stays";
  EXPECT_EQ(found.back().point, 1000u) << "the farthest stays";
  EXPECT_EQ(Points(found)[found.size() - 2], 500u) << "the first run's middle stays too";
  // The crowd of the later run is thinned to the even step of the whole replay's minutes.
  for (size_t i = 2; i + 2 < found.size(); ++i) {
    EXPECT_LE(found[i].minute - found[i - 1].minute, 100u / (kMostCachedCheckpoints - 1) + 1)
        << "at " << found[i].minute;
  }
}

TEST(CheckpointCache, ADamagedFileGivesNoCheckpointAtAll) {
  const Replay replay = AReplay();
  struct Damage {
    const char* what;
    void (*apply)(std::string& bytes);
  };
  const Damage damages[] = {
      {"cut short", [](std::string& b) { b.resize(b.size() / 2); }},
      {"a byte changed", [](std::string& b) { b[b.size() / 2] ^= 1; }},
      {"another magic", [](std::string& b) { b[0] = 'X'; }},
      {"empty", [](std::string& b) { b.clear(); }},
      {"resealed with too many",
       [](std::string& b) {
         b[24] = 100;  // the count
         const uint64_t seal = Fnv1a(b.data(), b.size() - 8);
         for (int i = 0; i < 8; ++i) b[b.size() - 8 + i] = static_cast<char>(seal >> (8 * i));
       }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    testing_support::TempFolder folder;
    std::string error;
    ASSERT_TRUE(WriteCachedCheckpoints(folder.Path(), replay, {At(200, 2), At(500, 5)}, error));
    const std::string path = TheFile(folder.Path());
    std::string bytes = testing_support::Contents(path);
    damage.apply(bytes);
    testing_support::Put(path, bytes);
    EXPECT_TRUE(ReadCachedCheckpoints(folder.Path(), replay).empty());
    // A damaged file is written over whole by the next run's checkpoints.
    ASSERT_TRUE(WriteCachedCheckpoints(folder.Path(), replay, {At(300, 3)}, error)) << error;
    EXPECT_EQ(Points(ReadCachedCheckpoints(folder.Path(), replay)), (std::vector<uint64_t>{300}));
  }
}

}  // namespace
