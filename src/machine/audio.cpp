// The WAV player: the file found without regard to case, walked chunk by chunk, played to its end.
#include "machine/audio.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "machine/backend.h"
#include "machine/data_files.h"
#include "machine/input_file.h"
#include "machine/machine_time.h"

namespace {

uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutLe16(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(uint8_t* p, uint32_t value) {
  PutLe16(p, value & 0xFFFF);
  PutLe16(p + 2, value >> 16);
}

bool SameTag(const uint8_t* p, const char* tag) {
  return std::memcmp(p, tag, 4) == 0;
}

bool CheckFormat(const uint8_t* fmt, WavSound& sound) {
  const uint16_t formatTag = Le16(fmt);
  const uint16_t channels = Le16(fmt + 2);
  const uint32_t sampleRate = Le32(fmt + 4);
  const uint32_t byteRate = Le32(fmt + 8);
  const uint16_t blockAlign = Le16(fmt + 12);
  const uint16_t bits = Le16(fmt + 14);
  if (formatTag != 1) return false;  // integer PCM only
  if (channels != 1 && channels != 2) return false;
  if (bits != 8 && bits != 16) return false;
  if (sampleRate < 4000 || sampleRate > 96000) return false;
  if (blockAlign != channels * bits / 8) return false;
  if (byteRate != sampleRate * blockAlign) return false;
  sound.channels = channels;
  sound.sampleRate = sampleRate;
  sound.bitsPerSample = bits;
  return true;
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

}  // namespace

bool CheckWav(std::span<const uint8_t> file, WavSound& sound) {
  if (file.size() < 12 || file.size() > kMaxWavBytes) return false;
  if (!SameTag(file.data(), "RIFF") || !SameTag(file.data() + 8, "WAVE")) return false;
  // The RIFF size itself is often wrong in files written while recording; the walk below is
  // bounded by the bytes actually there instead.
  WavSound found;
  bool haveFormat = false;
  size_t at = 12;
  while (file.size() - at >= 8) {
    const uint8_t* header = file.data() + at;
    const uint32_t size = Le32(header + 4);
    const size_t body = at + 8;
    if (size > file.size() - body) return false;
    if (SameTag(header, "fmt ")) {
      if (haveFormat || size < 16 || !CheckFormat(file.data() + body, found)) return false;
      haveFormat = true;
    } else if (SameTag(header, "data")) {
      if (!haveFormat) return false;
      const size_t frameBytes = size_t{found.channels} * found.bitsPerSample / 8;
      const size_t frames = size / frameBytes;
      if (frames == 0) return false;
      found.dataOffset = body;
      found.dataBytes = frames * frameBytes;
      found.lengthMicros = uint64_t{frames} * 1000000 / found.sampleRate;
      sound = found;
      return true;
    }
    // Chunks are padded to an even length; a file may end without the last pad byte.
    at = std::min(body + size + (size & 1), file.size());
  }
  return false;
}

std::vector<uint8_t> CanonicalWav(std::span<const uint8_t> file, const WavSound& sound) {
  const uint32_t blockAlign = uint32_t{sound.channels} * sound.bitsPerSample / 8;
  const auto dataBytes = static_cast<uint32_t>(sound.dataBytes);
  const uint32_t pad = dataBytes & 1;
  std::vector<uint8_t> out(44 + size_t{dataBytes} + pad, 0);
  uint8_t* p = out.data();
  std::memcpy(p, "RIFF", 4);
  PutLe32(p + 4, 36 + dataBytes + pad);
  std::memcpy(p + 8, "WAVEfmt ", 8);
  PutLe32(p + 16, 16);
  PutLe16(p + 20, 1);
  PutLe16(p + 22, sound.channels);
  PutLe32(p + 24, sound.sampleRate);
  PutLe32(p + 28, sound.sampleRate * blockAlign);
  PutLe16(p + 32, blockAlign);
  PutLe16(p + 34, sound.bitsPerSample);
  std::memcpy(p + 36, "data", 4);
  PutLe32(p + 40, dataBytes);
  const auto samples = file.subspan(sound.dataOffset, sound.dataBytes);
  std::copy(samples.begin(), samples.end(), out.begin() + 44);
  return out;
}

std::string FindFileIgnoringCase(std::string_view fileName) {
  std::error_code error;
  std::filesystem::directory_iterator entry(DataFolder().empty() ? "." : DataFolder(), error);
  std::string best;
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!SameIgnoringCase(name, fileName)) continue;
    // Only plain files: a directory or a pipe of that name would fail or block the read.
    std::error_code typeError;
    if (!entry->is_regular_file(typeError)) continue;
    if (name == fileName) return name;
    // Of several spellings the first in byte order, whatever order the directory lists them.
    if (best.empty() || name < best) best = name;
  }
  return best;
}

void PlayWavFile(std::string_view name) {
  const std::string fileName = FindFileIgnoringCase(std::string(name) + ".wav");
  if (fileName.empty()) return;
  std::vector<uint8_t> file;
  WavSound sound;
  std::string error;
  // Only a regular file, and never more than a sound we would play: a name made to stand for a
  // pipe or a device between the look and the read is refused too.
  if (!ReadInputFile(DataFilePath(fileName), kMaxWavBytes, file, error) || !CheckWav(file, sound)) {
    return;
  }
  const std::vector<uint8_t> wav = CanonicalWav(file, sound);
  const uint64_t start = ReadMachineClock();
  // The machine's sound card plays it whether or not this host can make it heard: the game
  // stands still for its length either way, so that every host plays the same game. The
  // host's device, kept in step with the machine, has played it by then.
  host::StartSound(fileName, wav.data(), wav.size(), sound.lengthMicros);
  host::WaitUntil(start + sound.lengthMicros);
}
