// libFuzzer target: the WAV check, and the exact copy that the host's loader is given.
#include <cstdint>
#include <cstring>
#include <span>

#include "machine/audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  WavSound sound;
  if (!CheckWav(file, sound)) return 0;
  if (sound.dataOffset > size || sound.dataBytes > size - sound.dataOffset) __builtin_trap();
  // The copy must say exactly what the checked file said, or the loader hears another sound.
  const std::vector<uint8_t> exact = CanonicalWav(file, sound);
  WavSound again;
  if (!CheckWav(exact, again)) __builtin_trap();
  if (again.channels != sound.channels || again.sampleRate != sound.sampleRate ||
      again.bitsPerSample != sound.bitsPerSample || again.dataBytes != sound.dataBytes ||
      again.lengthMicros != sound.lengthMicros || again.dataOffset != 44 ||
      std::memcmp(exact.data() + 44, data + sound.dataOffset, sound.dataBytes) != 0) {
    __builtin_trap();
  }
  return 0;
}
