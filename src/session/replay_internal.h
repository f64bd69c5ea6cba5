// What the replay's pieces share inside the session: the file's constants and writer, and the
// machine's side of recording and playing back (input points, the drivers, the minute check).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/replay.h"

namespace replay_internal {

inline constexpr char kMagic[] = "WILDBLAZE REPLAY\n";
inline constexpr size_t kMagicSize = sizeof kMagic - 1;
// Format 4 keeps the state digest of the game's values; format 3 kept the same records with the
// digest of the record's bytes, which the page laid out otherwise than the native game. Formats
// 1 (no seed) and 2 (a seed) are what earlier builds wrote before the minutes. All are played.
inline constexpr uint16_t kFormatVersion = kReplayFormat;
inline constexpr uint16_t kMinutesFormat = 3;  // the first with flags, minutes, marks, signals
inline constexpr uint16_t kSeededFormat = 2;
inline constexpr uint16_t kUnseededFormat = 1;
inline constexpr uint8_t kFlagSeeded = 1;
inline constexpr uint8_t kFlagMinutes = 2;
// Format 5 only: the game starts from the state the header holds; it was taken over.
inline constexpr uint8_t kFlagStartState = 4;
inline constexpr uint8_t kFlagTakenOver = 8;
inline constexpr uint8_t kMinuteRecord = 0x10;
inline constexpr uint8_t kMarkRecord = 0x11;
inline constexpr uint8_t kEndRecord = 0xFF;
inline constexpr size_t kMostFiles = 256;
// A state is about 300 kB; a replay that starts from one holds no larger (as a save).
inline constexpr size_t kMostStateBytes = 8u << 20;

struct Writer {
  std::vector<uint8_t> bytes;
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void Varint(uint64_t v) {
    while (v >= 0x80) {
      U8(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    U8(static_cast<uint8_t>(v));
  }
  void Text(const std::string& text);
};

void WriteHeader(Writer& out, const Replay& replay);
void WriteInput(Writer& out, const RecordedInput& input, uint64_t& lastPoint, uint64_t& lastMicros);
void WriteMinute(Writer& out, const RecordedMinute& minute, uint64_t& lastPoint,
                 uint64_t& lastMicros);
// Inputs and minutes merged in the order they came (each list in its own order).
void WriteRecords(Writer& out, const std::vector<RecordedInput>& inputs,
                  const std::vector<RecordedMinute>& minutes, uint64_t& lastPoint,
                  uint64_t& lastMicros);
void WriteEnd(Writer& out, const Replay& replay, uint64_t lastPoint, uint64_t lastMicros);
// A plain file name in the game's folder: the digests never name a path.
bool PlainFileName(const std::string& name);

// --- The machine's side ---

// The input point the machine is at.
uint64_t Point();
// The event reaches the mouse driver or the keyboard, or ends the program as its EXIT would.
void ApplyToDrivers(const InputEvent& event);
// The game's clock is given and its main screen is up (or no clock was given at all).
bool GameShown();
// No replay is played.
void ResetPlayer();
// A minute the status bar counted, checked against the replay being played.
void CheckMinute(const RecordedMinute& now);

}  // namespace replay_internal
