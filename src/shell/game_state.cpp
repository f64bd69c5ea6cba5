// The one program-wide game record, its reset to the program-start state, and its digests.
#include "shell/game_state.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "machine/digest.h"
#include "machine/graphics.h"
#include "shell/random.h"

void ResetGameState() {
  // The generator belongs to the program's start as much as the record does: a second game in
  // one process must draw the same first map as a fresh program.
  ResetRandom();
  // In place: the record is about 100 kB, more than the web build's stack allows for a temporary.
  std::destroy_at(&game);
  std::construct_at(&game);
}

namespace {

template <class T>
constexpr bool kSameWidthEverywhere =
    std::is_same_v<T, int8_t> || std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t> ||
    std::is_same_v<T, uint16_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> ||
    std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>;

// What the state digest reads: each value in a width and a byte order of its own (low byte
// first, a double as its IEEE-754 bits), never as the machine happens to lay it out, so that a
// game on the page and the same game natively give one digest.
struct StateBytes {
  std::vector<uint8_t> bytes;

  void Put(uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }

  template <class T>
  void Add(const T& value) {
    if constexpr (std::is_array_v<T>) {
      for (const auto& element : value) Add(element);
    } else if constexpr (std::is_same_v<T, bool>) {
      Put(value ? 1 : 0, 1);
    } else if constexpr (std::is_same_v<T, double>) {
      // The page's library has no std::bit_cast yet.
      static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);
      uint64_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      Put(bits, 8);
    } else if constexpr (kSameWidthEverywhere<T>) {
      Put(static_cast<uint64_t>(value), sizeof value);
    } else if constexpr (std::is_same_v<T, BurningCell>) {
      const auto& [y, x, ignitedAt] = value;
      Add(y), Add(x), Add(ignitedAt);
    } else if constexpr (std::is_same_v<T, ScreenPoint>) {
      const auto& [x, y] = value;
      Add(x), Add(y);
    } else if constexpr (std::is_same_v<T, std::unique_ptr<uint8_t[]>>) {
      // A buffer's address differs from run to run: what it holds is read after the record.
    } else {
      // A long is 4 bytes on the page and 8 natively; a new kind of variable needs its own.
      static_assert(sizeof(T) == 0, "give the state digest this variable's encoding");
    }
  }

  template <class... Fields>
  void AddEach(const Fields&... fields) {
    (Add(fields), ...);
  }
};

}  // namespace

uint64_t GameStateDigest() {
  static StateBytes state;
  state.bytes.clear();
  // Every variable of the record, in the order it declares them: the binding does not compile
  // when a variable is added to the record and not here.
#define WILDBLAZE_GAME_STATE_VARIABLES                                                            \
  selectedPanel, optionsSubPanel, lastKey, exitRequested, mapMissing, graphDriver, graphMode,     \
      clickX, clickY, clickColour, pointerX, pointerY, scanCursor, running, simulationStarted,    \
      fireOut, exitConfirmPending, newConfirmPending, proModeHelp, awaitingTarget,                \
      dropStartPending, firesPlaced, crewOnRoad, humidity, crewSpeed, airSpeed, dropTime,         \
      fuelTime, proMode, windSpeed, windDirection, autoWind, windChangeCounter, shownWindSpeed,   \
      shownWindDirection, clockBase, elapsedClock, spreadClock, crewClock, airClock,              \
      lastCrewClock, lastAirClock, lastStatusClock, clockHeld, clockHeldSince, clockHeldTicks,    \
      simDay, simHour, simMinute, acresOnFire, acresBurned, structuresLost, burningCells,         \
      burnOutColour, burningHighWater, pendingBurnOutColour, spreadDelay, fireCount, markerCount, \
      fireStarts, cellWidth, cellHeight, mapOrigin, unitX, unitY, unitPrevX, unitPrevY, stepX,    \
      stepY, targetX, targetY, stepError, stepSlope, majorIsY, stepRight, stepDown, unitLost,     \
      stopRequested, spriteHidden, spriteImage, spriteUnder, crewMoving, cuttingLine, stopAtRoad, \
      crewActive, roadHeading, roadOpen, roadFirstStep, panelRefresh, blinkCount, crewHalfStep,   \
      tankerFlying, flightLeg, dropUsed, refuelMinutes, dropStartX, dropStartY, dropEndX,         \
      dropEndY, bandFirstDraw, bandShown, bandEndX, bandEndY
  const auto& [WILDBLAZE_GAME_STATE_VARIABLES] = game;
  state.AddEach(WILDBLAZE_GAME_STATE_VARIABLES);
#undef WILDBLAZE_GAME_STATE_VARIABLES
  uint64_t digest = Fnv1a(state.bytes.data(), state.bytes.size());
  const unsigned spriteBytes = ImageSize(0, 0, 10, 8);
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    if (game.spriteImage[unit]) digest = Fnv1a(game.spriteImage[unit].get(), spriteBytes, digest);
    if (game.spriteUnder[unit]) digest = Fnv1a(game.spriteUnder[unit].get(), spriteBytes, digest);
  }
  return digest;
}

uint64_t GameStateRecordDigest() {
  // Kept as it was for the replays that hold it: a variable added to the record changes it, and
  // their golden copies (tests/replays/format1-3) then say so.
  // The record's bytes around its buffer pointers, which differ from run to run, and then what
  // the buffers hold. The padding around the pointers differs between machines (the page's
  // pointers are half as wide): from the last variable before them to the first after.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&game);
  const size_t before = offsetof(GameState, spriteHidden) + sizeof game.spriteHidden;
  const size_t after = offsetof(GameState, crewMoving);
  const size_t end = offsetof(GameState, bandEndY) + sizeof game.bandEndY;
  uint64_t digest = Fnv1a(bytes, before);
  digest = Fnv1a(bytes + after, end - after, digest);
  const unsigned spriteBytes = ImageSize(0, 0, 10, 8);
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    if (game.spriteImage[unit]) digest = Fnv1a(game.spriteImage[unit].get(), spriteBytes, digest);
    if (game.spriteUnder[unit]) digest = Fnv1a(game.spriteUnder[unit].get(), spriteBytes, digest);
  }
  return digest;
}
