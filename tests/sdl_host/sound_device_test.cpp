// The SDL host's sound path on SDL's disk audio driver: what a WAV file sends to the device.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/host.h"
#include "machine/audio.h"
#include "machine/machine_time.h"

namespace {

namespace fs = std::filesystem;

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> Wav(uint16_t channels, uint32_t rate, uint16_t bits,
                         const std::vector<uint8_t>& samples) {
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
  PutLe(file, static_cast<uint32_t>(36 + samples.size()), 4);
  for (const char c : std::string("WAVEfmt ")) file.push_back(static_cast<uint8_t>(c));
  PutLe(file, 16, 4);
  PutLe(file, 1, 2);
  PutLe(file, channels, 2);
  PutLe(file, rate, 4);
  PutLe(file, rate * channels * bits / 8, 4);
  PutLe(file, channels * bits / 8, 2);
  PutLe(file, bits, 2);
  for (const char c : std::string("data")) file.push_back(static_cast<uint8_t>(c));
  PutLe(file, static_cast<uint32_t>(samples.size()), 4);
  file.insert(file.end(), samples.begin(), samples.end());
  return file;
}

std::vector<int16_t> ReadSamples(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                      static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  }
  return samples;
}

// One device for the whole program: SDL's disk driver writes what it plays to a file, in the
// format the host asked for (16-bit mono at 22050 Hz).
class SdlSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/wildblaze-sdl-sound-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    directory = name;
    savedDirectory = fs::current_path();
    fs::current_path(directory);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (directory / "device.raw").c_str(), 1);
    host::Start();
  }
  void TearDown() override {
    host::Stop();
    fs::current_path(savedDirectory);
    fs::remove_all(directory);
  }
  // What the device played, once the host has closed it.
  std::vector<int16_t> Played() {
    host::Stop();
    return ReadSamples(directory / "device.raw");
  }
  void Put(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    std::ofstream(directory / fileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  fs::path directory, savedDirectory;
};

TEST_F(SdlSoundTest, SamplesInTheDeviceFormatReachItUnchangedAndInOrder) {
  std::vector<int16_t> ramp(2205);  // 100 ms
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 13 - 14000);
  std::vector<uint8_t> bytes;
  for (const int16_t sample : ramp) PutLe(bytes, static_cast<uint16_t>(sample), 2);
  Put("RAMP.WAV", Wav(1, 22050, 16, bytes));
  PlayWavFile("ramp");
  const std::vector<int16_t> played = Played();
  EXPECT_NE(std::search(played.begin(), played.end(), ramp.begin(), ramp.end()), played.end())
      << played.size() << " samples written, the ramp not among them";
}

TEST_F(SdlSoundTest, OtherFormatsAreConvertedToTheDeviceFormat) {
  // 8-bit stereo at 11025 Hz, both channels full scale for 200 ms: the device gets 200 ms of
  // loud 16-bit mono at 22050 Hz.
  std::vector<uint8_t> bytes(2 * 2205);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (i / 2) % 20 < 10 ? 0xF0 : 0x10;
  Put("square.wav", Wav(2, 11025, 8, bytes));
  PlayWavFile("square");
  const std::vector<int16_t> played = Played();
  const auto loud = std::count_if(played.begin(), played.end(),
                                  [](int16_t sample) { return sample > 20000 || sample < -20000; });
  EXPECT_GT(loud, 4410 * 8 / 10) << "of " << played.size() << " samples";
  EXPECT_LT(loud, 4410 * 12 / 10) << "of " << played.size() << " samples";
}

// A sound started while another still plays takes its place at once: the device never plays out
// what was left of the first before the second.
TEST_F(SdlSoundTest, ANewSoundEndsTheOneStillPlaying) {
  std::vector<uint8_t> longHum, ramp;
  for (int i = 0; i < 22050; ++i) PutLe(longHum, 3000, 2);  // a second of one level
  std::vector<int16_t> rampSamples(2205);
  for (size_t i = 0; i < rampSamples.size(); ++i) {
    rampSamples[i] = static_cast<int16_t>(i * 13 - 14000);
    PutLe(ramp, static_cast<uint16_t>(rampSamples[i]), 2);
  }
  const std::vector<uint8_t> first = Wav(1, 22050, 16, longHum), second = Wav(1, 22050, 16, ramp);
  ASSERT_TRUE(host::StartSound("hum.wav", first.data(), first.size(), 1000000));
  ASSERT_TRUE(host::StartSound("ramp.wav", second.data(), second.size(), 100000));
  host::WaitUntil(MachineMicros() + 100000);
  const std::vector<int16_t> played = Played();
  EXPECT_NE(std::search(played.begin(), played.end(), rampSamples.begin(), rampSamples.end()),
            played.end())
      << played.size() << " samples written, the second sound not among them";
  EXPECT_LT(std::count(played.begin(), played.end(), int16_t{3000}), 22050 / 2)
      << "the first sound played on";
}

// With no device to play on, the game says so once, in its own words, and plays on silently:
// the audio library's own lines for each device it could not open never reach the player.
TEST(SdlNoSound, SaidOnceInTheGamesWordsAndNothingElse) {
  char name[] = "/tmp/wildblaze-sdl-nosound-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const fs::path directory = name;
  std::ofstream(directory / "asound.conf").put('\n');  // ALSA knows no device at all
  const std::vector<uint8_t> wav = Wav(1, 22050, 16, std::vector<uint8_t>(4410));
  for (const char* driver : {"no-such-driver", "alsa"}) {
    SCOPED_TRACE(driver);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", driver, 1);
    setenv("ALSA_CONFIG_PATH", (directory / "asound.conf").c_str(), 1);
    host::Start();
    testing::internal::CaptureStderr();
    const bool first = host::StartSound("a.wav", wav.data(), wav.size(), 100000);
    const bool second = host::StartSound("b.wav", wav.data(), wav.size(), 100000);
    const std::string said = testing::internal::GetCapturedStderr();
    host::Stop();
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("wildblaze: no sound device: the game plays silently (", 0), 0u) << said;
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
  }
  unsetenv("ALSA_CONFIG_PATH");
  fs::remove_all(directory);
}

}  // namespace
