// Sound effects: the sound card check, the WAV player on the headless host, the WAV checks, and
// the game's own sound set measured by sox.
#include "sound/sound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hosts/headless.h"
#include "machine/audio.h"
#include "shell/services.h"
#include "tests/e2e/required_tool.h"

namespace {

namespace fs = std::filesystem;

// The order matters to the test that gives each name its own length: the name at index i gets 20 *
// (i + 1) ms, which puts "ding", at index 5, at 120 ms.
constexpr const char* kSoundNames[] = {"duke3", "lockclik", "clik",  "wel",  "fbeep", "ding",
                                       "beep",  "sbeep",    "sclik", "taps", "rave"};

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  // Lowest byte first: 22050 is 0x5622, so in four bytes it becomes 22 56 00 00.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The id must have four characters. The size field counts the body without its pad byte: a body of
// 5 bytes says 5 but takes 14 in the file, 8 of header, 5 of body and 1 of padding.
void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body) {
  out.insert(out.end(), id, id + 4);
  PutLe(out, static_cast<uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2 == 1) out.push_back(0);
}

// The 16 bytes of a PCM format, whose tag is 1. Byte rate and block align are derived from the
// other values, so they agree: 22050 Hz mono at 16 bits gives 44100 and 2.
std::vector<uint8_t> FormatBody(uint16_t channels, uint32_t rate, uint16_t bits) {
  std::vector<uint8_t> body;
  PutLe(body, 1, 2);
  PutLe(body, channels, 2);
  PutLe(body, rate, 4);
  PutLe(body, rate * channels * bits / 8, 4);
  PutLe(body, channels * bits / 8, 2);
  PutLe(body, bits, 2);
  return body;
}

std::vector<uint8_t> Samples(size_t bytes) {
  std::vector<uint8_t> samples(bytes);
  // The values wrap at 256 and repeat only after 256 bytes, so a copy taken from a shifted offset
  // does not compare equal.
  for (size_t i = 0; i < bytes; ++i) samples[i] = static_cast<uint8_t>(i * 7 + 3);
  return samples;
}

// A plain file as any recorder writes it: RIFF header, "fmt " of 16 bytes, "data".
std::vector<uint8_t> MakeWav(size_t frames, uint32_t rate = 22050, uint16_t bits = 16,
                             uint16_t channels = 1) {
  // The damage cases rely on this layout: 12 bytes of RIFF header, 24 of fmt chunk and 8 of data
  // header put the samples at 44. For 100 mono 16-bit frames the file has 244 bytes and its RIFF
  // size is 236, the chunks plus the 4 bytes of "WAVE".
  std::vector<uint8_t> chunks;
  PutChunk(chunks, "fmt ", FormatBody(channels, rate, bits));
  PutChunk(chunks, "data", Samples(frames * channels * bits / 8));
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
  PutLe(file, static_cast<uint32_t>(chunks.size() + 4), 4);
  file.insert(file.end(), {'W', 'A', 'V', 'E'});
  file.insert(file.end(), chunks.begin(), chunks.end());
  return file;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void SetLe(std::vector<uint8_t>& file, size_t at, uint32_t value, int bytes) {
  // Overwrites in place and never grows the file, so at + bytes must lie within it.
  for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Each test runs in a directory of its own, with the sound card announced.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh start puts the host's clock at 0, which the tests that compare absolute times count
    // on.
    headless::Start();
    const char* blaster = std::getenv("BLASTER");
    // The optional tells a BLASTER that was not set from one set to nothing, so TearDown can
    // restore either.
    if (blaster != nullptr) savedBlaster = blaster;
    setenv("BLASTER", "A220 I5 D1 T4", 1);
    savedDirectory = fs::current_path();
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/wildblaze-sound-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    directory = name;
    fs::current_path(directory);
  }
  void TearDown() override {
    // Back to the old directory first, so that the one being removed is no longer the current one.
    fs::current_path(savedDirectory);
    fs::remove_all(directory);
    if (savedBlaster) {
      setenv("BLASTER", savedBlaster->c_str(), 1);
    } else {
      unsetenv("BLASTER");
    }
  }
  // A 16-bit mono file at 22050 Hz of millis, a multiple of 20 to make whole frames.
  void PutSound(const std::string& fileName, int millis) {
    // 20 ms make 441 whole frames, so the length comes out at exactly 20000 microseconds. At 10 ms
    // the division drops half a frame, which matters only where the length is checked.
    WriteFile(fileName, MakeWav(static_cast<size_t>(22050 * millis / 1000)));
  }
  void ClearDirectory() {
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
      entries.push_back(entry.path());
    }
    // Removal waits until the walk is over, because whether a directory iterator notices changes
    // made during the walk is unspecified.
    for (const fs::path& entry : entries) fs::remove_all(entry);
  }
  const std::vector<headless::SoundRequest>& Log() { return headless::SoundLog(); }

  std::optional<std::string> savedBlaster;
  fs::path savedDirectory, directory;
};

TEST_F(SoundTest, PlaysOnlyWhileBlasterIsSetAndNotEmptyAskingAtEveryRequest) {
  PutSound("ding.wav", 100);
  struct Case {
    const char* blaster;  // nullptr: not in the environment
    bool heard;
  } cases[] = {
      {"A220 I5 D1 T4", true},
      {nullptr, false},
      {"A220", true},
      {"", false},
      {" ", true},
      {"", false},
      {"A240 I7 D3", true},
  };
  // The log keeps growing through the cases, so the expected count runs along with it.
  size_t expectedRequests = 0;
  for (const Case& c : cases) {
    if (c.blaster != nullptr) {
      setenv("BLASTER", c.blaster, 1);
    } else {
      unsetenv("BLASTER");
    }
    // PlaySound returns once the sound is over, so the clock moves by the file's 100 ms when the
    // card is there and not at all when it isn't. A single space counts as set; an empty value
    // does not.
    const uint64_t before = headless::Now();
    EXPECT_EQ(SoundCardPresent(), c.heard) << (c.blaster ? c.blaster : "(unset)");
    PlaySound("ding");
    if (c.heard) ++expectedRequests;
    EXPECT_EQ(Log().size(), expectedRequests) << (c.blaster ? c.blaster : "(unset)");
    EXPECT_EQ(headless::Now() - before, c.heard ? 100000u : 0u);
  }
  // Only the upper-case name announces the card, as DOS keeps environment names.
  unsetenv("BLASTER");
  setenv("blaster", "A220", 1);
  EXPECT_FALSE(SoundCardPresent());
  unsetenv("blaster");
}

TEST_F(SoundTest, EveryNameOfTheSetReachesItsOwnFile) {
  // Lengths that tell the files apart: 20 ms, 40 ms, ...
  for (size_t i = 0; i < std::size(kSoundNames); ++i) {
    PutSound(std::string(kSoundNames[i]) + ".wav", static_cast<int>(20 * (i + 1)));
  }
  for (size_t i = 0; i < std::size(kSoundNames); ++i) {
    PlaySound(kSoundNames[i]);
    ASSERT_EQ(Log().size(), i + 1) << kSoundNames[i];
    EXPECT_EQ(Log().back().fileName, std::string(kSoundNames[i]) + ".wav");
    EXPECT_EQ(Log().back().lengthMicros, 20000u * (i + 1)) << kSoundNames[i];
  }
  // An upper-case request reaches the same file, recognised by its name and its 120 ms.
  PlaySound("DING");
  EXPECT_EQ(Log().back().fileName, "ding.wav");
  EXPECT_EQ(Log().back().lengthMicros, 120000u);
}

TEST_F(SoundTest, FileNamesMatchWithoutRegardToCasePreferringTheExactOne) {
  struct Case {
    std::vector<std::string> files;
    const char* wanted;
    const char* found;  // "" for none
  } cases[] = {
      {{"ding.wav"}, "DING.wav", "ding.wav"},
      {{"DING.WAV"}, "ding.wav", "DING.WAV"},
      {{"Ding.Wav", "ding.wav"}, "ding.wav", "ding.wav"},
      {{"Ding.Wav", "DING.WAV"}, "ding.wav", "DING.WAV"},  // first in byte order
      {{"dings.wav", "din.wav", "ding.wav.bak"}, "ding.wav", ""},
      {{}, "ding.wav", ""},
  };
  for (const Case& c : cases) {
    ClearDirectory();
    // The length plays no part here; the files only need to exist under these names.
    for (const std::string& file : c.files) PutSound(file, 10);
    EXPECT_EQ(FindFileIgnoringCase(c.wanted), c.found) << c.wanted;
  }
  // A directory of that name is no sound file.
  ClearDirectory();
  // The name matches except for case, so only its being a directory can rule it out.
  fs::create_directory("CLIK.WAV");
  EXPECT_EQ(FindFileIgnoringCase("clik.wav"), "");
  PlaySound("clik");
  EXPECT_TRUE(Log().empty());
}

TEST_F(SoundTest, AMissingOrDamagedFileReturnsAtOnceAndWithoutADeviceTheMachineStillWaits) {
  PlaySound("ding");
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(headless::Now(), 0u);

  // A data chunk that claims about 4 GiB in a file of a hundred bytes.
  std::vector<uint8_t> damaged = MakeWav(30);
  // Offset 40 is the size field of the data chunk. The file itself has 104 bytes: 44 of headers
  // and 30 frames of 2.
  SetLe(damaged, 40, 0xFFFFFF00u, 4);
  WriteFile("ding.wav", damaged);
  PlaySound("ding");
  WriteFile("beep.wav", std::vector<uint8_t>(kMaxWavBytes + 1, 0));
  PlaySound("beep");
  WriteFile("sbeep.wav", {});
  PlaySound("sbeep");
  EXPECT_TRUE(Log().empty());
  // Still 0 after four requests: one for a missing file, then a damaged, an oversized and an empty
  // one.
  EXPECT_EQ(headless::Now(), 0u);

  // The machine's card plays it though this host cannot make it heard: the game stands still
  // for its length all the same, as it does on a host with a device.
  headless::Options noDevice;
  noDevice.audioDevicePresent = false;
  headless::Start(noDevice);
  PutSound("taps.wav", 500);
  PlaySound("taps");
  EXPECT_TRUE(Log().empty());
  // The log stays empty because no device took the sound, yet the clock shows its full 500 ms.
  EXPECT_EQ(headless::Now(), 500000u);
}

TEST_F(SoundTest, RequestsInARowEachPlayInFullOneAfterTheOther) {
  PutSound("clik.wav", 40);
  PutSound("ding.wav", 240);
  // The confirmation of NEW: the panel's click, then the bell.
  ClickSound();
  PlaySound("ding");
  PlaySound("ding");
  ASSERT_EQ(Log().size(), 3u);
  // Start and length of each request: the click ends at 40000, the first bell runs to 280000 and
  // the second to 520000, where the clock must stand at the end.
  const uint64_t expected[][2] = {{0, 40000}, {40000, 240000}, {280000, 240000}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Log()[i].startedAt, expected[i][0]) << i;
    EXPECT_EQ(Log()[i].lengthMicros, expected[i][1]) << i;
  }
  EXPECT_EQ(Log()[0].fileName, "clik.wav");
  EXPECT_EQ(headless::Now(), 520000u);
}

TEST_F(SoundTest, InputDuringASoundWaitsForTheGameAndDoesNotCutTheSoundShort) {
  PutSound("wel.wav", 800);
  // Both events fall inside the 800 ms. The sound keeps its full length, the script is used up,
  // and the key still waits to be read.
  headless::TypeKey(100000, 'x');
  headless::Click(200000, 320, 100);
  PlaySound("wel");
  EXPECT_EQ(headless::Now(), 800000u);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_TRUE(headless::ScriptFinished());
}

TEST(WavCheckTest, RefusesEveryFileItCannotPlaySafely) {
  const std::vector<uint8_t> good = MakeWav(100);
  WavSound sound;
  // The undamaged file has to pass first, or the refusals below would prove nothing about the
  // damage.
  ASSERT_TRUE(CheckWav(good, sound));
  // Whole microseconds, rounded down: 100 frames give 4535.
  EXPECT_EQ(sound.lengthMicros, 100u * 1000000 / 22050);
  // Offsets in a plain file: fmt body at 20, data header at 36, samples at 44.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"not RIFF", [](auto& f) { f[3] = 'X'; }},
      {"not WAVE", [](auto& f) { f[8] = 'A'; }},
      {"cut inside the header", [](auto& f) { f.resize(11); }},
      {"no chunks at all", [](auto& f) { f.resize(12); }},
      {"fmt of 14 bytes", [](auto& f) { SetLe(f, 16, 14, 4); }},
      {"fmt larger than the file", [](auto& f) { SetLe(f, 16, 0xFFFFFFFFu, 4); }},
      {"data larger than what remains", [](auto& f) { SetLe(f, 40, 201, 4); }},
      {"file cut inside the data", [](auto& f) { f.pop_back(); }},
      {"floating-point samples", [](auto& f) { SetLe(f, 20, 3, 2); }},
      {"extensible format", [](auto& f) { SetLe(f, 20, 0xFFFE, 2); }},
      {"no channels", [](auto& f) { SetLe(f, 22, 0, 2); }},
      {"three channels",
       [](auto& f) {
         // Block align and byte rate follow the new count, 3 * 2 = 6 and 22050 * 6 = 132300, so
         // the number of channels is the one thing left to refuse.
         SetLe(f, 22, 3, 2);
         SetLe(f, 32, 6, 2);
         SetLe(f, 28, 132300, 4);
       }},
      {"rate 0",
       [](auto& f) {
         // The byte rate goes to 0 as well, so the two fields agree and the rate itself has to be
         // refused.
         SetLe(f, 24, 0, 4);
         SetLe(f, 28, 0, 4);
       }},
      {"rate 200000",
       [](auto& f) {
         // 200000 frames of 2 bytes make 400000, so the fields agree and only the rate is out of
         // range.
         SetLe(f, 24, 200000, 4);
         SetLe(f, 28, 400000, 4);
       }},
      {"24 bits",
       [](auto& f) {
         // Three bytes a frame and 22050 * 3 = 66150 a second keep the format consistent; the
         // sample size alone is wrong.
         SetLe(f, 34, 24, 2);
         SetLe(f, 32, 3, 2);
         SetLe(f, 28, 66150, 4);
       }},
      {"block align disagrees", [](auto& f) { SetLe(f, 32, 4, 2); }},
      {"byte rate disagrees", [](auto& f) { SetLe(f, 28, 22050, 4); }},
      {"no data chunk", [](auto& f) { std::memcpy(&f[36], "junk", 4); }},
      {"no whole frame",
       [](auto& f) {
         // One byte is half a 16-bit frame. The file is cut to 45 bytes to match, so the chunk
         // does not claim more than is there.
         SetLe(f, 40, 1, 4);
         f.resize(45);
       }},
      {"data before fmt",
       [](auto& f) {
         // Both chunks are copied before the file is cut back to its 12-byte header, which would
         // otherwise destroy them.
         std::vector<uint8_t> data(f.begin() + 36, f.end()), format(f.begin() + 12, f.begin() + 36);
         f.resize(12);
         f.insert(f.end(), data.begin(), data.end());
         f.insert(f.end(), format.begin(), format.end());
       }},
      {"two fmt chunks",
       [](auto& f) {
         // A copy is needed because a vector may not insert a range of its own elements into
         // itself.
         const std::vector<uint8_t> format(f.begin() + 12, f.begin() + 36);
         f.insert(f.begin() + 36, format.begin(), format.end());
       }},
      {"larger than any sound", [](auto& f) { f.resize(kMaxWavBytes + 1, 0); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = good;
    c.damage(file);
    WavSound refused;
    // An odd value put in beforehand shows that a refusal leaves the caller's sound as it was.
    refused.lengthMicros = 12345;
    EXPECT_FALSE(CheckWav(file, refused)) << c.what;
    EXPECT_EQ(refused.lengthMicros, 12345u) << c.what;
  }
}

TEST(WavCheckTest, AcceptsWhatRecordersWriteAndHandsOnAnExactCopy) {
  // A frame takes 2 bytes here, so 301 bytes hold 150 frames and dataBytes must come out as 300.
  std::vector<uint8_t> samples = Samples(301);  // 8-bit stereo: 150 frames and a stray byte
  std::vector<uint8_t> fmt18 = FormatBody(2, 11025, 8);
  fmt18.insert(fmt18.end(), {0, 0});  // the extra-size word some writers add
  std::vector<uint8_t> chunks;
  // A reader that skips 5 bytes instead of 6 lands on the pad byte and misses the fmt chunk behind
  // it.
  PutChunk(chunks, "LIST", {'I', 'N', 'F', 'O', 'x'});  // odd size: a pad byte follows
  PutChunk(chunks, "fmt ", fmt18);
  PutChunk(chunks, "fact", {1, 2, 3, 4});
  PutChunk(chunks, "data", samples);
  PutChunk(chunks, "junk", {9, 9, 9});
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};  // size 0
  file.insert(file.end(), chunks.begin(), chunks.end());

  WavSound sound;
  ASSERT_TRUE(CheckWav(file, sound));
  EXPECT_EQ(sound.channels, 2);
  EXPECT_EQ(sound.sampleRate, 11025u);
  EXPECT_EQ(sound.bitsPerSample, 8);
  EXPECT_EQ(sound.dataBytes, 300u);
  // 150 frames at 11025 Hz last 13605 microseconds, rounded down; the stray byte adds nothing.
  EXPECT_EQ(sound.lengthMicros, 150u * 1000000 / 11025);

  const std::vector<uint8_t> exact = CanonicalWav(file, sound);
  ASSERT_EQ(exact.size(), 44u + 300u);
  // MakeWav fills its samples with the same pattern, so the first 300 of the 301 bytes must match,
  // and the LIST, fact and junk chunks must be gone.
  EXPECT_EQ(exact, MakeWav(150, 11025, 8, 2)) << "the plain layout with every size exact";
  WavSound again;
  ASSERT_TRUE(CheckWav(exact, again));
  // The copy's samples begin right after the 44 bytes of headers, whatever stood before them in
  // the source file.
  EXPECT_EQ(again.dataOffset, 44u);
  EXPECT_EQ(again.lengthMicros, sound.lengthMicros);

  // A file that ends without the pad byte of its last, odd-sized chunk.
  std::vector<uint8_t> unpadded = MakeWav(3, 8000, 8, 1);
  // Three 8-bit samples and their pad byte make 48 bytes. Without the pad there are 47, and the
  // RIFF size is set to 47 - 8 = 39 to agree.
  unpadded.pop_back();
  SetLe(unpadded, 4, static_cast<uint32_t>(unpadded.size() - 8), 4);
  ASSERT_EQ(unpadded.size() % 2, 1u);
  ASSERT_TRUE(CheckWav(unpadded, sound));
  const std::vector<uint8_t> padded = CanonicalWav(unpadded, sound);
  EXPECT_EQ(padded.size(), 48u);
  // The copy gets its pad byte back: 48 bytes in all, less the 8 that the RIFF size does not
  // count.
  EXPECT_EQ(padded[4], 40) << "RIFF size counts the pad byte";
}

// Gives the command's standard output without trailing newlines and spaces, or nothing if it could
// not be started or ended with a status other than 0.
std::optional<std::string> RunCommand(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  // The exit status is known only once the pipe is closed, so output already read is dropped if
  // the command failed.
  if (pclose(pipe) != 0) return std::nullopt;
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  return output;
}

TEST_F(SoundTest, TheGamesOwnSoundsAreShortPlainPcmMeasuredBySox) {
  // The shell's own lookup is used for its exit status alone; the path it prints is thrown away.
  REQUIRE_TOOL(RunCommand("command -v soxi >/dev/null").has_value(), "sox (Debian package sox)");
  struct Limit {
    const char* name;
    double seconds;
  } limits[] = {
      {"clik", 0.060}, {"sclik", 0.060}, {"fbeep", 0.060},  {"ding", 0.250},
      {"beep", 0.250}, {"duke3", 2.5},   {"lockclik", 2.5}, {"wel", 2.5},
      {"sbeep", 2.5},  {"taps", 2.5},    {"rave", 2.5},
  };
  // This compares the number of entries, not the names: a sound added to kSoundNames needs its
  // limit in the table as well.
  ASSERT_EQ(std::size(limits), std::size(kSoundNames));
  const fs::path data = fs::path(WILDBLAZE_SOURCE_DIR) / "data";
  // PlaySound looks in the current directory, so the test leaves its temporary one for data;
  // TearDown goes back to the saved one.
  fs::current_path(data);
  for (const Limit& limit : limits) {
    const std::string file = (data / (std::string(limit.name) + ".wav")).string();
    // The quotes keep a path with spaces in one piece for the shell.
    const std::optional<std::string> seconds = RunCommand("soxi -D '" + file + "'");
    ASSERT_TRUE(seconds) << "sox cannot read " << file;
    const double length = std::stod(*seconds);
    EXPECT_GT(length, 0.01) << limit.name;
    EXPECT_LE(length, limit.seconds) << limit.name;
    EXPECT_EQ(RunCommand("soxi -r '" + file + "'"), "22050") << limit.name;
    EXPECT_EQ(RunCommand("soxi -c '" + file + "'"), "1") << limit.name;
    EXPECT_EQ(RunCommand("soxi -b '" + file + "'"), "16") << limit.name;
    EXPECT_EQ(RunCommand("soxi -e '" + file + "'"), "Signed Integer PCM") << limit.name;
    // Our own reader plays it for as long as sox says it lasts.
    const size_t before = Log().size();
    PlaySound(limit.name);
    ASSERT_EQ(Log().size(), before + 1) << limit.name;
    // Microseconds are turned into seconds, and one millisecond of difference is allowed for
    // rounding on either side.
    EXPECT_NEAR(Log().back().lengthMicros / 1e6, length, 0.001) << limit.name;
  }
}

}  // namespace
