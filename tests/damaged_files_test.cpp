// Every reader of a file a person can replace (map, picture, sounds), given files that are cut
// short, too long, empty, unreadable or noise: each gives its own answer and nothing breaks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "hosts/headless.h"
#include "machine/audio.h"
#include "machine/graphics.h"
#include "machine/video.h"
#include "map/load_map.h"
#include "session/png_image.h"
#include "shell/game_state.h"
#include "shell/program.h"
#include "sound/sound.h"
#include "tests/harness/harness.h"
#include "title/pcx_reader.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes Noise(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

// How a case makes its file: bytes to write, a thing that opens but cannot be read, or a name
// that is no file at all: a pipe nobody writes into, a device that never ends, a file whose
// size says 2 GiB (sparse: it costs no disk).
enum class Make { Bytes, Folder, NoPermission, ReadFails, Pipe, EndlessDevice, Huge };

struct Case {
  std::string what;
  Make make;
  Bytes bytes;
};

// The damaged versions of a good file that every reader is given.
std::vector<Case> DamagedCases(const Bytes& good) {
  std::vector<Case> cases = {
      {"empty", Make::Bytes, {}},
      {"one byte", Make::Bytes, {good[0]}},
      {"a folder of that name", Make::Folder, {}},
      {"a file without read permission", Make::NoPermission, good},
      // Opens, and every read fails: even for root, who may read any file.
      {"a file whose reads fail", Make::ReadFails, {}},
      // Each would be waited on, or read without end, by a reader that did not look first.
      {"a pipe nobody writes into", Make::Pipe, {}},
      {"/dev/zero", Make::EndlessDevice, {}},
      {"a sparse file of 2 GiB", Make::Huge, {}},
  };
  for (size_t cut : {size_t{4}, size_t{12}, size_t{44}, size_t{127}, size_t{129}, good.size() / 2,
                     good.size() - 1}) {
    if (cut < good.size()) {
      cases.push_back({"cut to " + std::to_string(cut), Make::Bytes,
                       Bytes(good.begin(), good.begin() + static_cast<long>(cut))});
    }
  }
  Bytes longer = good;
  longer.resize(good.size() + 65536, 0xC1);
  cases.push_back({"64 KiB too long", Make::Bytes, longer});
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    cases.push_back({"noise " + std::to_string(seed), Make::Bytes, Noise(seed * 997, seed)});
    // Noise behind the good file's first bytes gets past the first checks.
    Bytes behind = Noise(good.size(), seed);
    std::copy(good.begin(), good.begin() + static_cast<long>(std::min<size_t>(good.size(), 70)),
              behind.begin());
    cases.push_back({"noise after the header " + std::to_string(seed), Make::Bytes, behind});
  }
  return cases;
}

bool RunningAsRoot() {
  return geteuid() == 0;
}

// Each test works in a folder of its own.
class DamagedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = fs::current_path();
    char name[] = "/tmp/wildblaze-damaged-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
    fs::current_path(folder);
  }
  void TearDown() override {
    fs::current_path(saved);
    fs::permissions(folder, fs::perms::all, fs::perm_options::add);
    fs::remove_all(folder);
  }
  // Puts the case's file under name; false when the case cannot be made here.
  static bool Put(const Case& c, const std::string& name) {
    fs::remove_all(name);
    switch (c.make) {
      case Make::Bytes:
        WriteAll(name, c.bytes);
        return true;
      case Make::Folder:
        fs::create_directory(name);
        return true;
      case Make::NoPermission:
        if (RunningAsRoot()) return false;  // root reads it anyway
        WriteAll(name, c.bytes);
        fs::permissions(name, fs::perms::none);
        return true;
      case Make::ReadFails:
        fs::create_symlink("/proc/self/mem", name);
        return true;
      case Make::Pipe:
        return mkfifo(name.c_str(), 0600) == 0;
      case Make::EndlessDevice:
        fs::create_symlink("/dev/zero", name);
        return true;
      case Make::Huge:
        WriteAll(name, {});
        return truncate(name.c_str(), off_t{2} << 30) == 0;
    }
    return false;
  }
  fs::path saved, folder;
};

TEST_F(DamagedFilesTest, TheMapDrawsOnlyAWholeMapAndLeavesAClearedScreenOtherwise) {
  const Bytes good = ReadAll(std::string(WILDBLAZE_SOURCE_DIR) + "/data/fmap.dat");
  ASSERT_EQ(good.size(), kMapFileSize);
  harness::PowerOn();
  OpenGameScreen();
  const std::vector<uint8_t> cleared(640 * 350, 0);
  for (const Case& c : DamagedCases(good)) {
    if (!Put(c, kMapFileName)) continue;
    SetFillStyle(SolidFill, 3);
    Bar(0, 0, 639, 349);
    // Any 37,120 bytes are a map: noise of that size is drawn like any other.
    const MapLoad wanted =
        c.make == Make::Bytes && c.bytes.size() == kMapFileSize ? MapLoad::Drawn : MapLoad::Damaged;
    EXPECT_EQ(LoadMap(), wanted) << c.what;
    if (wanted == MapLoad::Damaged) {
      EXPECT_EQ(headless::CaptureFrame().pixels, cleared) << c.what;
    }
  }
}

TEST_F(DamagedFilesTest, ThePictureShowsWhatItCanOrEndsWithOneOfItsMessages) {
  const Bytes good = ReadAll(std::string(WILDBLAZE_SOURCE_DIR) + "/data/wb2ksw.pcx");
  ASSERT_GT(good.size(), 1000u);
  const std::string name = "title.pcx";
  const std::set<std::string> refusals = {
      "Error reading file - " + name,
      "This is not a valid PCX image file.",
      "PCX file is in wrong format - It must be a CGA, EGA, VGA, or MCGA image",
      "PCX file has a bad picture window - It ends before it starts",
      "PCX file has a bad line length - Too few bytes for the picture width",
      "PCX file is too large - A line must fit in 4034 bytes",
  };
  for (const Case& c : DamagedCases(good)) {
    if (!Put(c, name)) continue;
    headless::Start();
    std::string output;
    try {
      ShowPicture(name);
    } catch (const headless::ProgramEnded& ended) {
      EXPECT_EQ(ended.exitCode, 0) << c.what;
      output = ended.output;
    }
    // What the header alone decides is fixed; past it, a picture may show or be refused.
    const bool headerCut = c.make != Make::Bytes || c.bytes.size() < 128;
    if (c.make == Make::NoPermission) {
      EXPECT_EQ(output, "ERROR\nCan't open file - " + name + "\n") << c.what;
    } else if (headerCut) {
      EXPECT_EQ(output, "ERROR\nError reading file - " + name + "\n") << c.what;
    } else if (c.what.rfind("noise ", 0) == 0 && c.what.rfind("noise after", 0) != 0) {
      EXPECT_EQ(output, "ERROR\nThis is not a valid PCX image file.\n") << c.what;
    } else if (c.what.rfind("cut to", 0) == 0 || c.what == "64 KiB too long") {
      EXPECT_EQ(output, "") << c.what << ": a picture cut short shows what it holds";
    } else if (!output.empty()) {
      ASSERT_EQ(output.rfind("ERROR\n", 0), 0u) << c.what;
      EXPECT_EQ(refusals.count(output.substr(6, output.size() - 7)), 1u) << c.what << output;
    }
    if (!output.empty()) {
      EXPECT_EQ(CurrentVideoMode(), VideoModeText80) << c.what;
    }
  }
}

TEST_F(DamagedFilesTest, ASoundThatCannotBePlayedSafelyIsSkippedWithoutAWait) {
  const Bytes good = ReadAll(std::string(WILDBLAZE_SOURCE_DIR) + "/data/ding.wav");
  WavSound sound;
  ASSERT_TRUE(CheckWav(good, sound));
  setenv("BLASTER", "A220 I5 D1 T4", 1);
  for (const Case& c : DamagedCases(good)) {
    if (!Put(c, "ding.wav")) continue;
    headless::Start();
    PlaySound("ding");
    // A file cut inside its samples, or with bytes after them, still holds a sound we can play.
    const bool playable = c.make == Make::Bytes && CheckWav(c.bytes, sound);
    EXPECT_EQ(headless::SoundLog().size(), playable ? 1u : 0u) << c.what;
    if (!playable) {
      EXPECT_EQ(headless::Now(), 0u) << c.what;
    }
  }
  unsetenv("BLASTER");
}

TEST_F(DamagedFilesTest, ThePngReaderTakesOnlyAPictureFile) {
  const Bytes good = ReadAll(std::string(WILDBLAZE_FIXTURES) + "/compass_rose.png");
  IndexedImage read;
  ASSERT_TRUE(ReadIndexedPng(std::string(WILDBLAZE_FIXTURES) + "/compass_rose.png", read));
  for (const Case& c : DamagedCases(good)) {
    if (!Put(c, "screen.png")) continue;
    IndexedImage image;
    image.width = 7;  // a refusal leaves it as it was
    const bool taken = ReadIndexedPng("screen.png", image);
    if (c.make != Make::Bytes) {
      EXPECT_FALSE(taken) << c.what;
    }
    if (taken) {
      EXPECT_EQ(image.pixels, read.pixels) << c.what << ": only the good picture's own bytes";
    } else {
      EXPECT_EQ(image.width, 7) << c.what;
    }
  }
}

}  // namespace
