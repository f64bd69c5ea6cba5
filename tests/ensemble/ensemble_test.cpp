// The fire runner's burn probability: a small ensemble on an island map, masks summed, bad input.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "map/map_source.h"
#include "report/burn_probability.h"
#include "session/png_image.h"

namespace {

namespace fs = std::filesystem;

// An island of grass, 20 x 20 cells (pixels 160..239 by 120..179), with a pond of 2 x 2 cells
// (pixels 200..207 by 144..149) in it, in a lake that covers the rest of the map.
constexpr int kIslandLeft = 160, kIslandRight = 239, kIslandTop = 120, kIslandBottom = 179;
// One fire on the island's west side, burning for two and a half simulated hours.
constexpr const char* kBurn = "--fire 170,150 --minutes 150";

// A map as text, 116 rows of 160 cells. A cell is 4 pixels wide and 3 high, so columns 40 to 59
// and rows 40 to 59 become pixels 160 to 239 by 120 to 179. Another pondColumn moves the pond and
// nothing else: 44 puts its left edge at pixel 176 instead of 200.
std::string MapText(bool island, int pondColumn = 50) {
  std::string text = "terrain\n";
  for (int row = 0; row < 116; ++row) {
    for (int column = 0; column < 160; ++column) {
      const bool land = island && column >= 40 && column < 60 && row >= 40 && row < 60;
      const bool pond = column >= pondColumn && column < pondColumn + 2 && row >= 48 && row < 50;
      text += land && !pond ? '.' : '~';
    }
    text += '\n';
  }
  return text;
}

// A file that cannot be opened reads as an empty string, so the comparison that uses it fails, not
// the read.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// What one call of the runner left behind. exitCode stays -1 when the command did not end by an
// ordinary exit.
struct Result {
  int exitCode = -1;
  std::string out, err;
};

class EnsembleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named after the test, so tests run side by side in separate processes do not share files.
    // Removing it first clears what an interrupted earlier run left.
    folder_ = fs::path(::testing::TempDir()) /
              ("ensemble-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    WriteMap("island.dat", true);
    WriteMap("lake.dat", false);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Compiles MapText into the game's map format and writes it over any file of that name. A failed
  // ASSERT here leaves only this helper; the test that called it goes on.
  void WriteMap(const std::string& name, bool island, int pondColumn = 50) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ParseMapSource(MapText(island, pondColumn), bytes, error)) << error;
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // runner can read the whole file straight after.
    std::ofstream(folder_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  std::string In(const std::string& name) const { return (folder_ / name).string(); }

  // Runs the fire runner through the shell and waits for it. The arguments are pasted in unquoted,
  // so paths must hold no spaces or shell characters. The files out and err are overwritten by the
  // next call, which is why their text is copied into the result.
  Result Run(const std::string& arguments) const {
    const std::string command =
        std::string(FIRE_RUNNER) + " " + arguments + " >" + In("out") + " 2>" + In("err");
    const int status = std::system(command.c_str());
    Result result;
    // system returns a wait status, not an exit code, so it has to be decoded before it can be
    // compared with 0 or 2.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadAll(folder_ / "out");
    result.err = ReadAll(folder_ / "err");
    return result;
  }

  // The figures a single run prints, as a row of the ensemble's table.
  std::string SingleRunRow(int seed) const {
    const Result run = Run(In("island.dat") + " " + kBurn + " --seed " + std::to_string(seed));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Takes the text between "name: " and the end of its line, so "minutes: 150" gives 150. A
    // figure that is not printed becomes "?", which shows up in the compared row instead of
    // throwing.
    const auto figure = [&](const std::string& name) {
      const size_t at = run.out.find(name + ": ");
      if (at == std::string::npos) return std::string("?");
      const size_t from = at + name.size() + 2;
      return run.out.substr(from, run.out.find('\n', from) - from);
    };
    return std::to_string(seed) + "," + figure("minutes") + "," + figure("acres burned") + "," +
           figure("structures lost") + "," + figure("most burning at once");
  }

  fs::path folder_;
};

uint32_t ColourAt(const IndexedImage& image, int x, int y) {
  return image.colours[image.pixels[static_cast<size_t>(y) * image.width + x]];
}

// A game's screen at GO drawn over the map (what-if runs burn on it): what it covers is no
// ground to burn, as the control column is none in the game.
TEST_F(EnsembleTest, AGamesScreenCoversTheGroundItHides) {
  // Zero minutes writes the picture of the map before anything burns, which then serves as a
  // game's screen.
  ASSERT_EQ(Run(In("island.dat") + " --fire 170,150 --minutes 0 --png " + In("map.png")).exitCode,
            0);
  IndexedImage screen;
  ASSERT_TRUE(ReadIndexedPng(In("map.png"), screen));
  // The east half of the island under a panel of lake blue, and the start lit on the map.
  for (int y = kIslandTop; y <= kIslandBottom; ++y) {
    // Pixels hold palette indices, not colours: index 1 is the lake blue 0x0000AA that the check
    // below expects to find untouched.
    for (int x = 200; x <= kIslandRight; ++x) screen.pixels[static_cast<size_t>(y) * 640 + x] = 1;
  }
  ASSERT_TRUE(WriteIndexedPng(screen, In("screen.png")));
  const Result covered = Run(In("island.dat") + " --fire 170,150 --screen " + In("screen.png") +
                             " --png " + In("end.png"));
  ASSERT_EQ(covered.exitCode, 0) << covered.err;
  IndexedImage end;
  ASSERT_TRUE(ReadIndexedPng(In("end.png"), end));
  for (int y = kIslandTop; y <= kIslandBottom; ++y) {
    for (int x = 200; x <= kIslandRight; ++x) {
      ASSERT_EQ(ColourAt(end, x, y), 0x0000AAu) << "burned under the panel at " << x << "," << y;
    }
  }
  EXPECT_NE(ColourAt(end, 170, 150), 0x00AA00u) << "the start burned";
  // A picture of another size is refused with one line.
  const Result fine =
      Run(In("island.dat") + " --screen " + In("screen.png") + " --fire 170,150 --minutes 1");
  // The same screen is accepted with a short run first, so the refusal that follows is due to the
  // size alone.
  EXPECT_EQ(fine.exitCode, 0) << fine.err;
  IndexedImage wide = screen;
  wide.width = 320;
  // Width and pixel count have to agree for the picture to be written: 320 x 350 = 112,000 pixels.
  // What they show does not matter.
  wide.pixels.resize(320 * 350);
  ASSERT_TRUE(WriteIndexedPng(wide, In("wide.png")));
  const Result refused = Run(In("island.dat") + " --screen " + In("wide.png") + " --fire 170,150");
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("not a 640 x 350 picture"), std::string::npos) << refused.err;
}

// The spread of fire is random, so exact colours are checked only where chance has no say: the
// start and the cells straight downwind, which burn in all six runs, and the water, which burns in
// none.
TEST_F(EnsembleTest, FiguresWhereTheyAreCertain) {
  const Result run =
      Run(In("island.dat") + " " + kBurn + " --ensemble 6 --jobs 3 --seed 11 --png " + In("p.png") +
          " --csv " + In("runs.csv"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  IndexedImage picture;
  ASSERT_TRUE(ReadIndexedPng(In("p.png"), picture));
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 350 + kLegendHeight);

  // The top step of the scale is the colour of a cell that burned in all runs; a cell that never
  // burned shows its map colour made faint.
  const uint32_t everyRun = ScaleColour(kScaleSteps - 1);
  const uint32_t lake = FaintMapColour(0x0000AA);
  EXPECT_EQ(ColourAt(picture, 170, 150), everyRun) << "the start";
  // Straight downwind every cell lights the next before it burns out, whatever the seed.
  EXPECT_EQ(ColourAt(picture, 171, 150), everyRun);
  EXPECT_EQ(ColourAt(picture, 195, 150), everyRun);
  EXPECT_EQ(ColourAt(picture, 203, 146), lake) << "the pond";
  EXPECT_EQ(ColourAt(picture, 400, 300), lake) << "the lake round the island";
  // Nothing outside the island burned, nor did the pond.
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool island =
          x >= kIslandLeft && x <= kIslandRight && y >= kIslandTop && y <= kIslandBottom;
      const bool pond = x >= 200 && x <= 207 && y >= 144 && y <= 149;
      // Island cells other than the pond may have burned in some of the runs, so nothing is
      // certain about them and they are passed over.
      if (island && !pond) continue;
      const uint32_t colour = ColourAt(picture, x, y);
      // Compared with the whole scale, because a cell burned in just one of the six runs would
      // have a low step's colour, not the top one's.
      for (int step = 0; step < kScaleSteps; ++step) {
        ASSERT_NE(colour, ScaleColour(step)) << "burned at " << x << "," << y;
      }
    }
  }

  std::string expected = "seed,minutes,acres_burned,structures_lost,most_burning_at_once\n";
  // The ensemble numbers its seeds upwards from --seed, 11 to 16 for six runs. The rows must come
  // in that order although three jobs run side by side and may finish in another, and each must
  // equal a run made alone with that seed.
  for (int seed = 11; seed <= 16; ++seed) expected += SingleRunRow(seed) + "\n";
  EXPECT_EQ(ReadAll(folder_ / "runs.csv"), expected);
  // Each run has a seed of its own: the rows are not all one run.
  EXPECT_NE(SingleRunRow(11).substr(3), SingleRunRow(12).substr(3));
  EXPECT_NE(run.out.find("runs: 6\n"), std::string::npos) << run.out;
}

TEST_F(EnsembleTest, MasksOfSingleRunsSumAsTheEnsemble) {
  for (int seed : {21, 22, 23}) {
    const Result single = Run(In("island.dat") + " " + kBurn + " --seed " + std::to_string(seed) +
                              " --burned-mask " + In("seed-" + std::to_string(seed) + ".mask"));
    ASSERT_EQ(single.exitCode, 0) << single.err;
  }
  // The masks are named out of order, 23, 21, 22, yet the table and picture must match the
  // ensemble's byte for byte, so the result cannot depend on the order of the arguments.
  const Result combined =
      Run(In("island.dat") + " --combine " + In("seed-23.mask") + " " + In("seed-21.mask") + " " +
          In("seed-22.mask") + " --png " + In("combined.png") + " --csv " + In("combined.csv"));
  ASSERT_EQ(combined.exitCode, 0) << combined.err;
  const Result ensemble = Run(In("island.dat") + " " + kBurn + " --ensemble 3 --seed 21 --png " +
                              In("ensemble.png") + " --csv " + In("ensemble.csv"));
  ASSERT_EQ(ensemble.exitCode, 0) << ensemble.err;
  EXPECT_EQ(ReadAll(folder_ / "combined.csv"), ReadAll(folder_ / "ensemble.csv"));
  EXPECT_EQ(ReadAll(folder_ / "combined.png"), ReadAll(folder_ / "ensemble.png"));
}

// A run's acres at each minute are what a run of the same seed stopped at that minute burned,
// from the starts at minute 0 to the end.
TEST_F(EnsembleTest, EachRunKeepsItsAcresMinuteByMinute) {
  const auto burned = [&](const std::string& minutes) {
    const Result run = Run(In("island.dat") + " --fire 170,150 --fire 220,170,40 --minutes " +
                           minutes + " --seed 5 --burned-mask " + In("run.mask"));
    // EXPECT and not ASSERT, since a lambda that returns a value cannot hold a fatal assertion.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    BurnedMask mask;
    std::string error;
    EXPECT_TRUE(ReadBurnedMask(ReadAll(folder_ / "run.mask"), mask, error)) << error;
    return mask.figures;
  };
  const RunFigures whole = burned("150");
  // One entry for minute 0 and one for each of the 150 minutes after it.
  ASSERT_EQ(whole.acresByMinute.size(), 151u);
  EXPECT_EQ(whole.acresByMinute.front(), 2) << "the two starts";
  EXPECT_EQ(whole.acresByMinute.back(), whole.acresBurned);
  for (const int minute : {1, 2, 37, 149}) {
    EXPECT_EQ(whole.acresByMinute[minute], burned(std::to_string(minute)).acresBurned) << minute;
  }
  // Shows that the fire still grew between the two minutes; on a flat curve the comparisons above
  // would prove little.
  EXPECT_GT(whole.acresByMinute[149], whole.acresByMinute[37]);
}

TEST_F(EnsembleTest, BadInputGetsOneLineAndExitCode2) {
  // A mask burned under another wind, for the case below that combines it with a.mask and must be
  // refused.
  ASSERT_EQ(
      Run(In("island.dat") + " " + kBurn + " --wind-speed 10 --burned-mask " + In("calm.mask"))
          .exitCode,
      0);
  ASSERT_EQ(Run(In("island.dat") + " " + kBurn + " --burned-mask " + In("a.mask")).exitCode, 0);
  // Only the first 300 bytes of a good mask: a file that breaks off early.
  std::ofstream(In("short.mask"), std::ios::binary) << ReadAll(In("a.mask")).substr(0, 300);
  const std::string island = In("island.dat");
  // Covers starts where nothing can burn, counts out of range, a missing map and masks that cannot
  // be summed. The last case names one mask twice, which would count the same run two times.
  const std::vector<std::string> cases = {
      island + " --fire 400,300 --ensemble 4",  // on the lake
      island + " --fire 700,150 --ensemble 4",  // off the map
      island + " --fire 400,300",
      In("lake.dat") + " --fires 2 --ensemble 4",  // no green anywhere
      In("lake.dat") + " --fires 1",
      island + " " + kBurn + " --ensemble 0",
      island + " " + kBurn + " --ensemble 100000000",
      island + " " + kBurn + " --ensemble 3 --jobs 0",
      In("missing.dat") + " --fires 1 --ensemble 3",
      island + " --combine " + In("short.mask"),
      island + " --combine " + folder_.string(),
      island + " --combine " + In("a.mask") + " " + In("calm.mask"),
      island + " --combine " + In("a.mask") + " " + In("a.mask"),
  };
  for (const std::string& arguments : cases) {
    const Result run = Run(arguments);
    EXPECT_EQ(run.exitCode, 2) << arguments;
    EXPECT_TRUE(run.err.starts_with("fire_runner: ")) << arguments << ": " << run.err;
    // The first newline is also the last character, so there is exactly one line. With no output
    // at all both sides are npos and would agree; the check of the prefix above is what catches
    // silence.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << arguments << ": " << run.err;
  }
}

}  // namespace

namespace {

// The state letter of a process ('Z' a zombie), 0 once it is gone.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  // The file disappears with the process, so a failed read means that it is gone.
  if (!std::getline(stat, line)) return 0;
  // The process name stands in parentheses and may itself hold spaces or parentheses, so the
  // search is for the last one. In "12 (a) b) S 1" the state S lies two characters after it.
  const size_t paren = line.rfind(')');
  return paren == std::string::npos || paren + 2 >= line.size() ? 0 : line[paren + 2];
}

// The processes whose parent is pid.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  // Goes through /proc and keeps the processes whose parent field is pid. It is a snapshot: a
  // child started or ended meanwhile may be missed, so the caller asks again.
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Only names made up of digits are processes; the other entries of /proc are passed over.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // A process may end between the listing and this read, which is no error.
    if (!std::getline(stat, line)) continue;
    const size_t paren = line.rfind(')');
    if (paren == std::string::npos) continue;
    std::istringstream rest(line.substr(paren + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == pid) found.push_back(std::stoi(name));
  }
  return found;
}

// Counts folders as well as files, at any depth, so 0 means that nothing at all is left inside.
size_t FilesIn(const fs::path& folder) {
  size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    (void)entry;
    ++count;
  }
  return count;
}

}  // namespace

// Makes one.mask once, then a two.mask that differs from it in a single input, and expects
// --combine to refuse the pair. The second half changes only the file names and expects the sum to
// be taken.
TEST_F(EnsembleTest, CombineRefusesMasksOfAnotherSetUpAndTakesTheSameInputsAnywhere) {
  ASSERT_EQ(
      Run(In("island.dat") + " --fire 170,150 --minutes 0 --png " + In("screen.png")).exitCode, 0);
  // A line gives the minute, the speed in knots and the direction: 30 from W at the start, then 20
  // from NW from minute 7.
  std::ofstream(In("game.wind")) << "WILDBLAZE WIND 1\nthen fixed\n0 30 W\n7 20 NW\n";
  const std::string inputs = " --wind-schedule " + In("game.wind") + " --screen " +
                             In("screen.png") + " --fire 170,150 --minutes 60";
  ASSERT_EQ(Run(In("island.dat") + inputs + " --seed 1 --burned-mask " + In("one.mask")).exitCode,
            0);
  const std::string wind = ReadAll(In("game.wind"));
  const std::string screen = ReadAll(In("screen.png"));
  const std::string map = ReadAll(In("island.dat"));
  IndexedImage marked;
  ASSERT_TRUE(ReadIndexedPng(In("screen.png"), marked));
  // Changes the palette index of the single pixel at 400, 300, out on the lake, the smallest
  // difference a screen can have.
  marked.pixels[300 * 640 + 400] ^= 1;
  ASSERT_TRUE(WriteIndexedPng(marked, In("marked.png")));

  // Each differs from the first run in one thing; files that differ keep the first's names.
  const struct {
    const char* what;
    std::string extra;
    // Before the second run file is overwritten with content. Both are empty where an option makes
    // the difference; the map has no content here because WriteMap produces it.
    std::string file, content;
  } kCases[] = {
      {"PRO MODE", " --pro", "", ""},
      {"humidity", " --humidity HIGH", "", ""},
      {"minutes", " --minutes 61", "", ""},
      {"screen", "", "screen.png", ReadAll(In("marked.png"))},
      {"schedule", "", "game.wind", "WILDBLAZE WIND 1\nthen fixed\n0 30 W\n7 21 NW\n"},
      {"map", "", "island.dat", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "map") {
      WriteMap("island.dat", true, 44);
    } else if (!c.file.empty()) {
      std::ofstream(In(c.file), std::ios::binary) << c.content;
    }
    // Seed 2 against seed 1, so a refusal cannot come from two masks of the same run.
    const Result other =
        Run(In("island.dat") + inputs + c.extra + " --seed 2 --burned-mask " + In("two.mask"));
    // The originals go back before the masks are combined: --combine is given island.dat itself,
    // which must be the first run's map again. They also go back before the ASSERT, whatever this
    // run returned, so the next case starts from the same files.
    std::ofstream(In("game.wind"), std::ios::binary) << wind;
    std::ofstream(In("screen.png"), std::ios::binary) << screen;
    std::ofstream(In("island.dat"), std::ios::binary) << map;
    ASSERT_EQ(other.exitCode, 0) << other.err;
    const Result summed =
        Run(In("island.dat") + " --combine " + In("one.mask") + " " + In("two.mask"));
    EXPECT_EQ(summed.exitCode, 2) << summed.out;
    EXPECT_TRUE(summed.err.starts_with("fire_runner: ")) << summed.err;
    EXPECT_EQ(summed.err.find('\n'), summed.err.size() - 1) << summed.err;
  }

  // The same bytes under other names are the same set-up.
  fs::create_directories(folder_ / "elsewhere");
  for (const char* name : {"island.dat", "game.wind", "screen.png"}) {
    fs::copy_file(folder_ / name, folder_ / "elsewhere" / name);
  }
  const std::string moved = In("elsewhere/island.dat") + " --wind-schedule " +
                            In("elsewhere/game.wind") + " --screen " + In("elsewhere/screen.png") +
                            " --fire 170,150 --minutes 60";
  // Overwrites two.mask with a run on the copied files, so one.mask now has a partner that differs
  // only in its seed and in the paths it was given.
  ASSERT_EQ(Run(moved + " --seed 2 --burned-mask " + In("two.mask")).exitCode, 0);
  const Result summed =
      Run(In("island.dat") + " --combine " + In("one.mask") + " " + In("two.mask"));
  EXPECT_EQ(summed.exitCode, 0) << summed.err;
  EXPECT_NE(summed.out.find("runs: 2\n"), std::string::npos) << summed.out;
  // Masks that belong together, but to another map than the one named.
  const Result elsewhere =
      Run(In("lake.dat") + " --combine " + In("one.mask") + " " + In("two.mask"));
  EXPECT_EQ(elsewhere.exitCode, 2);
  EXPECT_NE(elsewhere.err.find("another map"), std::string::npos) << elsewhere.err;
}

// Tries the third number of --fire on both sides of its limit: 4094 is taken, 4095 refused with
// the allowed range in the message.
TEST_F(EnsembleTest, AStartUpToTheOldestTheClockCanTellIsTaken) {
  const Result oldest = Run(In("island.dat") + " --fire 170,150,4094 --minutes 1");
  EXPECT_EQ(oldest.exitCode, 0) << oldest.err;
  const Result older = Run(In("island.dat") + " --fire 170,150,4095 --minutes 1");
  EXPECT_EQ(older.exitCode, 2);
  EXPECT_NE(older.err.find("from 0 to 4094"), std::string::npos) << older.err;
}

TEST_F(EnsembleTest, AScheduledWindChangeBlowsFromItsOwnMinute) {
  std::ofstream(In("game.wind")) << "WILDBLAZE WIND 1\nthen fixed\n0 30 W\n5 12 NE\n";
  const struct {
    // One minute before the change, the minute itself and one after it. At 4 the old wind still
    // blows and at 5 the new one already does, which a change applied a minute late would fail.
    int minutes;
    const char* wind;
  } kCases[] = {{4, "30 knots from W"}, {5, "12 knots from NE"}, {6, "12 knots from NE"}};
  for (const auto& c : kCases) {
    const Result run = Run(In("island.dat") + " --fire 170,150 --wind-schedule " + In("game.wind") +
                           " --minutes " + std::to_string(c.minutes));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(std::string("wind at the end: ") + c.wind + "\n"), std::string::npos)
        << "minute " << c.minutes << ": " << run.out;
  }
}

// Starts a real ensemble, ends the runner with one signal and then looks for leftovers: child
// processes, temporary files, a table, and a report still waiting.
TEST_F(EnsembleTest, ARunnerEndedBySignalTakesItsRunsAndTheirFilesWithIt) {
  // A map of grass from edge to edge: each run burns for a long while.
  std::vector<uint8_t> bytes;
  std::string error, text = "terrain\n";
  for (int row = 0; row < 116; ++row) text += std::string(160, '.') + "\n";
  ASSERT_TRUE(ParseMapSource(text, bytes, error)) << error;
  std::ofstream(In("grass.dat"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    // A temporary folder for this signal's runner alone, so the files counted in it are its own.
    const fs::path tmp = folder_ / ("tmp-" + std::to_string(signal));
    fs::create_directories(tmp);
    const std::string report = In("report-" + std::to_string(signal) + ".html");
    // The placeholder between the two markers is the part the runner fills in; on a signal it must
    // be replaced by word that the runs were stopped.
    std::ofstream(report) << "<p><!-- what-if --><section id=\"what-if\" class=\"pending\">"
                             "waiting</section><!-- /what-if --></p>\n";
    const pid_t runner = fork();
    ASSERT_GE(runner, 0);
    if (runner == 0) {
      // Set after the fork, so only the runner sees it and the test's own environment stays as it
      // was.
      setenv("TMPDIR", tmp.c_str(), 1);
      // On a machine this fast a run takes hours: only the signal ends it.
      execl(FIRE_RUNNER, FIRE_RUNNER, In("grass.dat").c_str(), "--fire", "320,175",
            "--reads-per-second", "1000000000", "--ensemble", "8", "--jobs", "4", "--what-if",
            report.c_str(), "--played", "0,0", "--csv", In("runs.csv").c_str(),
            static_cast<char*>(nullptr));
      // Reached only if execl failed. _exit leaves at once, without running the test program's
      // exit handlers or flushing its buffers a second time.
      _exit(127);
    }
    // Until its runs burn: four of them, and their folder.
    std::vector<pid_t> runs;
    // Up to 3000 looks 10 ms apart, about half a minute. The signal must arrive when there is
    // something to clean up, so both the four children and their files are waited for.
    for (int look = 0; look < 3000 && (runs.size() < 4 || FilesIn(tmp) == 0); ++look) {
      usleep(10'000);
      runs = ChildrenOf(runner);
    }
    // --jobs 4 limits the eight runs to four at a time. Their ids are noted now, because once the
    // runner is dead they can no longer be found by their parent.
    ASSERT_EQ(runs.size(), 4u);
    ASSERT_GT(FilesIn(tmp), 0u);
    kill(runner, signal);
    int status = 0;
    ASSERT_EQ(waitpid(runner, &status, 0), runner);
    // The runner must clean up and then die of the signal itself, so that its parent sees a death
    // by signal and not an ordinary exit code.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    for (const pid_t run : runs) {
      int look = 0;
      while (ProcessState(run) != 0 && look++ < 3000) usleep(10'000);
      // The runs are the runner's children, not the test's, so they cannot be waited for with
      // waitpid and are looked up in /proc. A zombie still has a state letter and counts as
      // present until it is reaped.
      EXPECT_EQ(ProcessState(run), 0) << "run " << run << " still there";
    }
    EXPECT_EQ(FilesIn(tmp), 0u) << "files left in " << tmp;
    EXPECT_FALSE(fs::exists(In("runs.csv")));
    EXPECT_NE(ReadAll(report).find("stopped by"), std::string::npos) << ReadAll(report);
  }
}

TEST_F(EnsembleTest, InputsThatAreNoFilesOrTooLargeAreRefusedUnread) {
  ASSERT_EQ(
      Run(In("island.dat") + " --fire 170,150 --minutes 1 --burned-mask " + In("a.mask")).exitCode,
      0);
  // Opening a pipe for reading blocks until someone opens it for writing, and nobody does here: a
  // reader that just opened it would hang the test.
  ASSERT_EQ(mkfifo(In("pipe").c_str(), 0600), 0);
  fs::create_directories(folder_ / "folder");
  {
    // Three gigabytes that take no room: a reader that reads first would take minutes.
    std::ofstream(In("huge"));
    // Extending the file leaves a hole, so it has the length without using the disk space.
    fs::resize_file(In("huge"), 3ull << 30);
  }
  const std::string island = In("island.dat");
  const std::string burn = " --fire 170,150 --minutes 1";
  // What each reader is given the bad file as.
  const std::vector<std::pair<std::string, std::string>> kReaders = {
      {"map", "BAD" + burn},
      {"schedule", island + burn + " --wind-schedule BAD"},
      {"screen", island + burn + " --screen BAD"},
      {"mask", island + " --combine " + In("a.mask") + " BAD"},
      {"report", island + burn + " --ensemble 1 --what-if BAD --played 0,0"},
  };
  // Four kinds of bad input through five readers, 20 runs. /dev/zero is the one that opens at once
  // and never ends.
  for (const std::string& bad : {In("pipe"), In("folder"), std::string("/dev/zero"), In("huge")}) {
    for (const auto& [reader, arguments] : kReaders) {
      SCOPED_TRACE(reader + " from " + bad);
      std::string line = arguments;
      // Puts the path in place of the only BAD in the line. The other arguments are valid, so the
      // message can only be about that file.
      line.replace(line.find("BAD"), 3, bad);
      const Result run = Run(line);
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_TRUE(run.err.starts_with("fire_runner: cannot read " + bad + ": ")) << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
  }
}

// Each reader's bound is what its format can hold: a file a little longer than the longest
// such file is refused as too large, unread.
TEST_F(EnsembleTest, EachReaderRefusesAFileLongerThanItsFormatCanBe) {
  ASSERT_EQ(
      Run(In("island.dat") + " --fire 170,150 --minutes 1 --burned-mask " + In("a.mask")).exitCode,
      0);
  const std::string island = In("island.dat");
  const std::string burn = " --fire 170,150 --minutes 1";
  const struct {
    const char* reader;
    std::string arguments;
    // For the map, the schedule and the mask this is one byte more than the longest valid file,
    // such as 37,121 for a map of 37,120, so a bound that is off by one shows. The screen and the
    // report are tried well above their usual size.
    uintmax_t size;
  } kCases[] = {
      // A map is 37,120 bytes.
      {"map", "LONG" + burn, 37'121},
      // A schedule: a week of changes and a mode switch for each order kept, 246,308 bytes.
      {"schedule", island + burn + " --wind-schedule LONG", 246'309},
      // A screen: 640 x 350 pixels stored uncompressed are under 240 kB.
      {"screen", island + burn + " --screen LONG", 1'100'000},
      // A mask: 4096 x 4096 pixels, its head and a week of acres by minute, 2,216,235 bytes.
      {"mask", island + " --combine " + In("a.mask") + " LONG", 2'216'236},
      // A report: under 3 MB as the game writes it.
      {"report", island + burn + " --ensemble 1 --what-if LONG --played 0,0", 17'000'000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.reader);
    {
      std::ofstream(In("long"));
      // The added bytes are zeros and no valid content for any of the readers. The message must
      // still speak of the size, which shows that the length is judged before the content.
      fs::resize_file(In("long"), c.size);
    }
    std::string line = c.arguments;
    line.replace(line.find("LONG"), 4, In("long"));
    const Result run = Run(line);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(
        run.err.starts_with("fire_runner: cannot read " + In("long") + ": it is larger than"))
        << run.err;
  }
}

// /dev/full opens without trouble and fails when written to, so those cases need the runner to
// check the writing and not just the opening. The missing folder fails at opening, and for a path
// that is itself a folder only the start of the message is fixed.
TEST_F(EnsembleTest, AnOutputThatCannotBeWrittenIsSaidWithItsCause) {
  const std::string burn = In("island.dat") + " --fire 170,150 --minutes 1";
  const struct {
    std::string arguments, said;
  } kCases[] = {
      {burn + " --png " + In("no-such-folder/end.png"),
       "cannot write " + In("no-such-folder/end.png") + ": No such file or directory"},
      {burn + " --burned-mask /dev/full", "cannot write /dev/full: No space left on device"},
      {burn + " --ensemble 2 --csv /dev/full", "cannot write /dev/full: No space left on device"},
      {burn + " --ensemble 2 --png " + folder_.string(), "cannot write " + folder_.string()},
  };
  for (const auto& c : kCases) {
    const Result run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.arguments;
    EXPECT_TRUE(run.err.starts_with("fire_runner: " + c.said)) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

TEST_F(EnsembleTest, RunsThatCannotBeMadeSaySoInTheReportTheyWereToFillIn) {
  std::ofstream(In("damaged.wind")) << "WILDBLAZE WIND 1\nthen fixed\n0 70 W\n";
  const std::string island = In("island.dat");
  // Goes after the arguments that are wrong, so in the last case the unknown option comes before
  // --what-if and the runner must still find the report to write its message into.
  const std::string what = " --ensemble 2 --played 0,0 --what-if " + In("report.html");
  const struct {
    std::string arguments, said;
  } kCases[] = {
      {island + " --fire 170,150 --wind-schedule " + In("damaged.wind") + what, "line 3"},
      {island + " --fire 400,300" + what, "no fire can start there"},
      {island + " --fire 170,150 --screen " + In("none.png") + what, "cannot read"},
      {island + " --fire 170,150 --bad-option" + what, "unknown option --bad-option"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments);
    // Written anew for each case, as the previous run has already replaced the waiting section.
    std::ofstream(In("report.html"))
        << "<p>before</p><!-- what-if --><section id=\"what-if\" class=\"pending\">waiting"
           "</section><!-- /what-if --><p>after</p>\n";
    const Result run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    const std::string html = ReadAll(In("report.html"));
    EXPECT_EQ(html.find("waiting"), std::string::npos) << html;
    EXPECT_NE(html.find("The runs without you could not be made: "), std::string::npos) << html;
    EXPECT_NE(html.find(c.said), std::string::npos) << html;
    // Only the part between the markers may change; the text before and after it must come through
    // as it was.
    EXPECT_TRUE(html.starts_with("<p>before</p>") && html.ends_with("<p>after</p>\n")) << html;
  }
}

// A game that ended at the moment of GO had no pass of its fire; one that ended a microsecond
// after it, one pass (every pass reads the clock, which costs the machine its time).
TEST_F(EnsembleTest, ARunStoppedAtAMomentBurnsNoPassBeyondIt) {
  const struct {
    const char* micros;
    const char* passes;
  } kCases[] = {{"0", "passes: 0\n"}, {"1", "passes: 1\n"}};
  // The shortest possible pair: 0 microseconds ends before the first pass, and 1 is enough for
  // that pass to begin but for no second one.
  for (const auto& c : kCases) {
    const Result run = Run(In("island.dat") + " --fire 170,150 --running-micros " + c.micros);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(c.passes), std::string::npos) << c.micros << ": " << run.out;
  }
}
