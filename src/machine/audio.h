// The WAV player: finds a sound file, checks it chunk by chunk, plays it through the host.
//
// Sound files can be replaced by anyone, and the host's own WAV loader trusts the sizes in
// their headers, so nothing reaches the host before CheckWav has walked every chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Larger files are refused unread: every sound of the game lasts a few seconds.
constexpr size_t kMaxWavBytes = 16u << 20;

struct WavSound {
  uint16_t channels = 0;       // 1 or 2
  uint32_t sampleRate = 0;     // frames a second
  uint16_t bitsPerSample = 0;  // 8 (unsigned) or 16 (signed)
  size_t dataOffset = 0;       // where the samples start in the file
  size_t dataBytes = 0;        // whole frames only
  uint64_t lengthMicros = 0;
};

// A RIFF WAVE file of PCM samples we can play: every chunk within the bytes that remain, a
// "fmt " chunk of at least 16 bytes before "data", 8 or 16 bits, mono or stereo, a rate
// between 4000 and 96000, block align and byte rate that agree with them, at least one frame.
// Fills sound and returns true, or returns false and leaves sound as it was.
bool CheckWav(std::span<const uint8_t> file, WavSound& sound);

// The smallest file that says the same: a RIFF header, a 16-byte "fmt " chunk and the data
// chunk of a checked file, with every size exact. This is what the host's loader is given.
std::vector<uint8_t> CanonicalWav(std::span<const uint8_t> file, const WavSound& sound);

// The file in the data folder whose name is fileName without regard to case, as on the
// file system the game was written for; an exact match is preferred. "" when there is none.
std::string FindFileIgnoringCase(std::string_view fileName);

// Plays name.wav from the data folder and returns when it has ended, pumping the host
// meanwhile. A missing or damaged file, or no audio device, returns at once without a word.
void PlayWavFile(std::string_view name);
