// The game's files read from a data folder (not the current one), a map read in place of its
// own, and the seed that makes a game repeatable, in play and in its replay.
#include "machine/data_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "hosts/headless.h"
#include "machine/audio.h"
#include "machine/clock.h"
#include "map/load_map.h"
#include "session/replay.h"
#include "shell/game_state.h"
#include "shell/program.h"
#include "shell/random.h"
#include "test_machine.h"
#include "tests/run_in_folder.h"
#include "tools/scripted_game.h"

namespace {

namespace fs = std::filesystem;

fs::path MadeFolder(const char* pattern) {
  std::string name = pattern;
  return mkdtemp(name.data()) != nullptr ? fs::path(name) : fs::path();
}

// A data folder with all of the game's files, and an empty folder to run in, so that nothing
// is found where the game was started.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = MadeFolder("/tmp/wildblaze-data-XXXXXX");
    elsewhere = MadeFolder("/tmp/wildblaze-elsewhere-XXXXXX");
    ASSERT_FALSE(data.empty() || elsewhere.empty());
    for (const auto& entry : fs::directory_iterator(testing_support::DataFolder())) {
      const std::string extension = entry.path().extension().string();
      if (extension == ".dat" || extension == ".pcx" || extension == ".wav") {
        fs::copy_file(entry.path(), data / entry.path().filename());
      }
    }
    ResetDataFiles();
  }
  void TearDown() override {
    ResetDataFiles();
    fs::remove_all(data);
    fs::remove_all(elsewhere);
  }

  // Runs the whole program from the empty folder; what it ended with, or nothing when it
  // played on and waited for the player.
  std::optional<std::string> RunProgramElsewhere() {
    testing_support::RunInFolder inFolder(elsewhere.string());
    EXPECT_TRUE(inFolder.Ok());
    test_machine::StartProgram();
    const harness::ProgramRun run = harness::RunTheProgram();
    if (!run.ended) return std::nullopt;
    return run.end.output;
  }

  fs::path data, elsewhere;
};

TEST_F(DataFolderTest, TheGameReadsItsMapPictureAndSoundsFromTheDataFolder) {
  {
    testing_support::RunInFolder inFolder(elsewhere.string());
    ASSERT_TRUE(inFolder.Ok());
    EXPECT_EQ(LoadMap(), MapLoad::Missing) << "nothing in the current folder";
    EXPECT_EQ(FindFileIgnoringCase("DING.WAV"), "");
    SetDataFolder(data.string());
    EXPECT_EQ(LoadMap(), MapLoad::Drawn);
    EXPECT_EQ(FindFileIgnoringCase("DING.WAV"), "ding.wav");
  }
  // The whole program: past the title picture and onto the map, with nothing where it started.
  EXPECT_EQ(RunProgramElsewhere(), std::nullopt);
  EXPECT_FALSE(game.mapMissing);
}

TEST_F(DataFolderTest, AMapInPlaceOfTheGamesOwnEndsAsTheGamesOwnWould) {
  fs::remove(data / "fmap.dat");
  SetDataFolder(data.string());
  std::ofstream(elsewhere / "short.dat") << "not a whole map";
  fs::copy_file(testing_support::DataFolder() + "/fmap.dat", elsewhere / "mine.dat");
  struct Case {
    std::string map;  // as typed, from the folder the game was started in
    std::optional<std::string> ending;
  } cases[] = {
      {"mine.dat", std::nullopt},
      {"missing.dat", "Program terminated - Map file missing\n"},
      {"short.dat", kMapDamagedMessage},
      {"", "Program terminated - Map file missing\n"},  // the data folder's own, removed
  };
  for (const Case& c : cases) {
    SetDataFileInPlace(kMapFileName, c.map);
    EXPECT_EQ(RunProgramElsewhere(), c.ending) << c.map;
  }
}

TEST_F(DataFolderTest, AReplayChecksTheFilesTheGameReadsNotThoseOfTheCurrentFolder) {
  SetDataFolder(data.string());
  Replay recorded;
  recorded.files = DigestDataFiles();
  EXPECT_TRUE(std::any_of(recorded.files.begin(), recorded.files.end(),
                          [](const DataFileDigest& file) { return file.name == "wb2ksw.pcx"; }));
  std::string error;
  EXPECT_TRUE(CheckReplayData(recorded, error)) << error;

  // Another map in place of the data folder's: that is the map the game plays.
  std::ofstream(elsewhere / "other.dat") << "another map";
  SetDataFileInPlace(kMapFileName, (elsewhere / "other.dat").string());
  EXPECT_FALSE(CheckReplayData(recorded, error));
  EXPECT_EQ(error, "the replay was recorded with another fmap.dat than " +
                       (elsewhere / "other.dat").string())
      << "named by the file read";
  // The same map in place of a data folder that has none: the same game.
  fs::copy_file(data / "fmap.dat", elsewhere / "same.dat");
  fs::remove(data / "fmap.dat");
  SetDataFileInPlace(kMapFileName, (elsewhere / "same.dat").string());
  EXPECT_TRUE(CheckReplayData(recorded, error)) << error;

  SetDataFileInPlace(kMapFileName, "");
  EXPECT_FALSE(CheckReplayData(recorded, error));
  EXPECT_EQ(error, "the replay was recorded with fmap.dat, and " + (data / "fmap.dat").string() +
                       " is not here");
  // A map given that is not there is the file named, not the name it stands for.
  SetDataFileInPlace(kMapFileName, "/nonexistent.dat");
  EXPECT_FALSE(CheckReplayData(recorded, error));
  EXPECT_EQ(error, "the replay was recorded with fmap.dat, and /nonexistent.dat is not here");
}

// --- The seed ---

constexpr uint32_t kSeed = 4321;

struct FirstGames {
  uint8_t windDirection[2];
  int8_t windSpeed[2];
  bool operator==(const FirstGames&) const = default;
};

// Two games in one run, started at the given time of day: the first and, after NEW, the second.
FirstGames PlayTwoGames(uint64_t timeOfDayMicros) {
  scripted::Game first("", {.timeOfDayMicros = timeOfDayMicros});
  FirstGames games{};
  games.windDirection[0] = game.windDirection;
  games.windSpeed[0] = game.windSpeed;
  scripted::Game::RandomFires(1);
  scripted::Game::Wait(3 * scripted::kSecond);
  scripted::Game::Click(scripted::kStop);
  scripted::Game::Click(scripted::kNew);
  scripted::Game::Click(scripted::kYes);
  EXPECT_FALSE(game.simulationStarted) << "NEW starts afresh";
  games.windDirection[1] = game.windDirection;
  games.windSpeed[1] = game.windSpeed;
  return games;
}

class SeedTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.Ok()); }
  void TearDown() override { ReleaseDosTime(); }
  testing_support::RunInFolder folder{testing_support::DataFolder()};
};

TEST_F(SeedTest, EverySeedingOfASeededGameGetsTheSeedWhateverTheTime) {
  const uint64_t hour = 3600 * scripted::kSecond;
  const FirstGames unseeded[] = {PlayTwoGames(8 * hour), PlayTwoGames(15 * hour)};
  EXPECT_NE(unseeded[0], unseeded[1]) << "the time of day seeds an unseeded game";
  EXPECT_TRUE(unseeded[0].windDirection[0] != unseeded[0].windDirection[1] ||
              unseeded[0].windSpeed[0] != unseeded[0].windSpeed[1])
      << "NEW seeds again, at its own time";

  HoldDosTime(kSeed);
  const FirstGames seeded[] = {PlayTwoGames(8 * hour), PlayTwoGames(15 * hour)};
  EXPECT_EQ(seeded[0], seeded[1]);
  EXPECT_EQ(seeded[0].windDirection[0], seeded[0].windDirection[1]) << "NEW is seeded alike";
  EXPECT_EQ(seeded[0].windSpeed[0], seeded[0].windSpeed[1]);
  // The generator is given the seed itself: the wind is its first two draws.
  SeedRandom(kSeed);
  const uint16_t direction = Random(7);
  EXPECT_EQ(seeded[0].windDirection[0], direction);
  EXPECT_EQ(seeded[0].windSpeed[0], Random(59) + 1);
}

TEST_F(SeedTest, ASeededGameIsRecordedWithItsSeedAndReplaysWithoutOne) {
  char name[] = "/tmp/wildblaze-seeded-XXXXXX.wbreplay";
  const int fd = mkstemps(name, 9);
  ASSERT_GE(fd, 0);
  close(fd);
  HoldDosTime(kSeed);
  {
    scripted::Game recording(name);
    scripted::Game::RandomFires(2);
    scripted::Game::Wait(10 * scripted::kSecond);
    scripted::Game::Quit();
  }
  ReleaseDosTime();
  Replay replay;
  std::string error;
  ASSERT_TRUE(ReadReplayFile(name, replay, error)) << error;
  std::remove(name);
  EXPECT_TRUE(replay.seeded);
  EXPECT_EQ(replay.seed, kSeed);
  EXPECT_EQ(scripted::PlayBack(replay), scripted::RecordedEnd(replay));

  // The seed is the recording's, not whatever this machine holds.
  HoldDosTime(kSeed + 1);
  EXPECT_EQ(scripted::PlayBack(replay), scripted::RecordedEnd(replay));
  Replay unseeded = replay;
  unseeded.seeded = false;
  unseeded.seed = 0;
  EXPECT_NE(scripted::PlayBack(unseeded), scripted::RecordedEnd(replay));
}

TEST(SeedReplayFile, TheSeedReadsBackAndOneNoDayHasIsRefused) {
  Replay replay;
  replay.gameVersion = kGameVersion;
  replay.clockReadsPerSecond = 20000;
  replay.seeded = true;
  replay.seed = kHundredthsPerDay - 1;
  Replay read;
  std::string error;
  ASSERT_TRUE(ParseReplay(SerializeReplay(replay), "seeded", read, error)) << error;
  EXPECT_TRUE(read.seeded);
  EXPECT_EQ(read.seed, kHundredthsPerDay - 1);

  replay.seeded = false;
  ASSERT_TRUE(ParseReplay(SerializeReplay(replay), "unseeded", read, error)) << error;
  EXPECT_FALSE(read.seeded);

  replay.seeded = true;
  replay.seed = kHundredthsPerDay;
  EXPECT_FALSE(ParseReplay(SerializeReplay(replay), "late", read, error));
  EXPECT_EQ(error, "replay late: is damaged (its machine is not one this game can be)");
}

}  // namespace
