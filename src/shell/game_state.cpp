// The one program-wide game record, its reset to the program-start state, and its digests.
#include "shell/game_state.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "machine/digest.h"
#include "machine/graphics.h"
#include "machine/machine_state.h"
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

// Every variable of the record, in the order it declares them: the binding does not compile
// when a variable is added to the record and not here, so neither the digest nor the saved state
// can leave it out.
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

namespace {

// visit(variable) for every variable of record, in the record's order.
template <class Record, class Visit>
void ForEachVariable(Record& record, Visit&& visit) {
  auto& [WILDBLAZE_GAME_STATE_VARIABLES] = record;
  [&visit](auto&... variables) { (visit(variables), ...); }(WILDBLAZE_GAME_STATE_VARIABLES);
}

}  // namespace

uint64_t GameStateDigest() {
  static StateBytes state;
  state.bytes.clear();
  ForEachVariable(game, [](const auto& variable) { state.Add(variable); });
  uint64_t digest = Fnv1a(state.bytes.data(), state.bytes.size());
  const unsigned spriteBytes = ImageSize(0, 0, 10, 8);
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    if (game.spriteImage[unit]) digest = Fnv1a(game.spriteImage[unit].get(), spriteBytes, digest);
    if (game.spriteUnder[unit]) digest = Fnv1a(game.spriteUnder[unit].get(), spriteBytes, digest);
  }
  return digest;
}

namespace {

// The record as the replays of formats 1 to 3 took their state digest of it: its variables in
// the places the x86-64 build gave them then, whatever the record holds or however a machine
// lays it out now. Never change it: those replays are on the players' disks.
struct OldRecord {
  struct Cell {
    int16_t y, x;
    uint16_t ignitedAt;
  };
  struct Point {
    int16_t x, y;
  };
  uint8_t selectedPanel, optionsSubPanel, lastKey;
  bool exitRequested, mapMissing;
  int16_t graphDriver, graphMode, clickX, clickY;
  uint8_t clickColour;
  int16_t pointerX, pointerY, scanCursor;
  bool running, simulationStarted, fireOut, exitConfirmPending, newConfirmPending, proModeHelp,
      awaitingTarget, dropStartPending, firesPlaced, crewOnRoad;
  uint8_t humidity, crewSpeed, airSpeed, dropTime, fuelTime;
  bool proMode;
  int8_t windSpeed;
  uint8_t windDirection;
  bool autoWind;
  uint8_t windChangeCounter, shownWindSpeed, shownWindDirection;
  uint16_t clockBase, elapsedClock, spreadClock, crewClock, airClock, lastCrewClock, lastAirClock,
      lastStatusClock;
  bool clockHeld;
  uint16_t clockHeldSince, clockHeldTicks;
  uint8_t simDay, simHour, simMinute;
  int16_t acresOnFire;
  int32_t acresBurned;
  int16_t structuresLost;
  Cell burningCells[6001];
  uint8_t burnOutColour[6001];
  int16_t burningHighWater;
  uint8_t pendingBurnOutColour;
  uint8_t spreadDelay[8][10];
  uint8_t fireCount, markerCount;
  Point fireStarts[6];
  int16_t cellWidth, cellHeight, mapOrigin;
  int16_t unitX[7], unitY[7], unitPrevX[7], unitPrevY[7], stepX[7], stepY[7], targetX[7],
      targetY[7];
  double stepError[7], stepSlope[7];
  bool majorIsY[7], stepRight[7], stepDown[7], unitLost[7], stopRequested[7], spriteHidden[7];
  // Where the sprite buffers' owners were: left out, their addresses differ from run to run.
  uint64_t spriteBuffers[14];
  bool crewMoving[5], cuttingLine[5], stopAtRoad[5], crewActive[5];
  uint8_t roadHeading[5];
  bool roadOpen[5][5], roadFirstStep[5], panelRefresh[5];
  uint8_t blinkCount[5];
  bool crewHalfStep;
  bool tankerFlying[7];
  uint8_t flightLeg[7], dropUsed[7];
  uint16_t refuelMinutes[7];
  int16_t dropStartX[7], dropStartY[7], dropEndX[7], dropEndY[7];
  bool bandFirstDraw, bandShown;
  int16_t bandEndX, bandEndY;
};

// Where the x86-64 build put them, on every machine: each a width and an alignment of its own.
static_assert(offsetof(OldRecord, burningCells) == 78 && offsetof(OldRecord, stepError) == 42320 &&
              offsetof(OldRecord, spriteBuffers) == 42480 &&
              offsetof(OldRecord, crewMoving) == 42592 &&
              offsetof(OldRecord, refuelMinutes) == 42680 &&
              offsetof(OldRecord, bandEndY) == 42754 && sizeof(OldRecord) == 42760);

// The old record's variables, each the game's variable of the same name.
// clang-format off
#define WILDBLAZE_OLD_RECORD_VARIABLES(X)                                                        \
  X(selectedPanel) X(optionsSubPanel) X(lastKey) X(exitRequested) X(mapMissing) X(graphDriver)   \
  X(graphMode) X(clickX) X(clickY) X(clickColour) X(pointerX) X(pointerY) X(scanCursor)          \
  X(running) X(simulationStarted) X(fireOut) X(exitConfirmPending) X(newConfirmPending)          \
  X(proModeHelp) X(awaitingTarget) X(dropStartPending) X(firesPlaced) X(crewOnRoad) X(humidity)  \
  X(crewSpeed) X(airSpeed) X(dropTime) X(fuelTime) X(proMode) X(windSpeed) X(windDirection)      \
  X(autoWind) X(windChangeCounter) X(shownWindSpeed) X(shownWindDirection) X(clockBase)          \
  X(elapsedClock) X(spreadClock) X(crewClock) X(airClock) X(lastCrewClock) X(lastAirClock)       \
  X(lastStatusClock) X(clockHeld) X(clockHeldSince) X(clockHeldTicks) X(simDay) X(simHour)       \
  X(simMinute) X(acresOnFire) X(acresBurned) X(structuresLost) X(burningCells) X(burnOutColour)  \
  X(burningHighWater) X(pendingBurnOutColour) X(spreadDelay) X(fireCount) X(markerCount)         \
  X(fireStarts) X(cellWidth) X(cellHeight) X(mapOrigin) X(unitX) X(unitY) X(unitPrevX)           \
  X(unitPrevY) X(stepX) X(stepY) X(targetX) X(targetY) X(stepError) X(stepSlope) X(majorIsY)     \
  X(stepRight) X(stepDown) X(unitLost) X(stopRequested) X(spriteHidden) X(crewMoving)            \
  X(cuttingLine) X(stopAtRoad) X(crewActive) X(roadHeading) X(roadOpen) X(roadFirstStep)         \
  X(panelRefresh) X(blinkCount) X(crewHalfStep) X(tankerFlying) X(flightLeg) X(dropUsed)         \
  X(refuelMinutes) X(dropStartX) X(dropStartY) X(dropEndX) X(dropEndY) X(bandFirstDraw)          \
  X(bandShown) X(bandEndX) X(bandEndY)
// clang-format on

// The old record's bytes: each variable's value, low byte first, in its old place, and zeros
// wherever no variable was.
class OldRecordBytes {
 public:
  OldRecordBytes() : bytes_(sizeof(OldRecord), 0) {}

  void Clear() { std::fill(bytes_.begin(), bytes_.end(), 0); }

  // The game's value of a variable, in the old variable's place and of its kind: a variable
  // whose kind changes needs its old kind taken here.
  template <class Old, class T>
  void Add(size_t at, const T& value) {
    if constexpr (std::is_array_v<Old>) {
      static_assert(std::is_array_v<T> && std::extent_v<Old> == std::extent_v<T>,
                    "the old record kept this many of them");
      using OldElement = std::remove_extent_t<Old>;
      for (size_t i = 0; i < std::extent_v<Old>; ++i) {
        Add<OldElement>(at + i * sizeof(OldElement), value[i]);
      }
    } else if constexpr (std::is_same_v<Old, OldRecord::Cell>) {
      static_assert(std::is_same_v<T, BurningCell>);
      Add<int16_t>(at + offsetof(Old, y), value.y);
      Add<int16_t>(at + offsetof(Old, x), value.x);
      Add<uint16_t>(at + offsetof(Old, ignitedAt), value.ignitedAt);
    } else if constexpr (std::is_same_v<Old, OldRecord::Point>) {
      static_assert(std::is_same_v<T, ScreenPoint>);
      Add<int16_t>(at + offsetof(Old, x), value.x);
      Add<int16_t>(at + offsetof(Old, y), value.y);
    } else if constexpr (std::is_same_v<Old, bool>) {
      static_assert(std::is_same_v<T, bool>);
      bytes_[at] = value ? 1 : 0;
    } else if constexpr (std::is_same_v<Old, double>) {
      static_assert(std::is_same_v<T, double> && std::numeric_limits<double>::is_iec559);
      uint64_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      Put(at, bits, 8);
    } else {
      static_assert(std::is_same_v<T, Old> && kSameWidthEverywhere<Old>);
      Put(at, static_cast<uint64_t>(value), sizeof(Old));
    }
  }

  // From the start to the last variable before the sprite buffers' owners, then from the first
  // variable after them to the last: the padding on either side of the owners was never read.
  uint64_t Digest() const {
    const size_t before = offsetof(OldRecord, spriteHidden) + sizeof(OldRecord::spriteHidden);
    const size_t after = offsetof(OldRecord, crewMoving);
    const size_t end = offsetof(OldRecord, bandEndY) + sizeof(OldRecord::bandEndY);
    return Fnv1a(bytes_.data() + after, end - after, Fnv1a(bytes_.data(), before));
  }

 private:
  void Put(size_t at, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) bytes_[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }

  std::vector<uint8_t> bytes_;
};

}  // namespace

uint64_t GameStateRecordDigest() {
  // Each variable by its name: one added to the record is none of the old record's.
  static OldRecordBytes record;
  record.Clear();
#define WILDBLAZE_OLD_VARIABLE(name) \
  record.Add<decltype(OldRecord::name)>(offsetof(OldRecord, name), game.name);
  WILDBLAZE_OLD_RECORD_VARIABLES(WILDBLAZE_OLD_VARIABLE)
#undef WILDBLAZE_OLD_VARIABLE
  uint64_t digest = record.Digest();
  const unsigned spriteBytes = ImageSize(0, 0, 10, 8);
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    if (game.spriteImage[unit]) digest = Fnv1a(game.spriteImage[unit].get(), spriteBytes, digest);
    if (game.spriteUnder[unit]) digest = Fnv1a(game.spriteUnder[unit].get(), spriteBytes, digest);
  }
  return digest;
}

namespace {

// One variable into the state and back, each in the width the digest gives it.
template <class T>
void Put(StateWriter& out, const T& value) {
  if constexpr (std::is_same_v<T, uint8_t[kBurningListSize + 1]>) {
    // The two long lists at once: most of the record, saved at every checkpoint.
    out.Bytes(value, sizeof value);
  } else if constexpr (std::is_same_v<T, BurningCell[kBurningListSize + 1]>) {
    static uint8_t bytes[sizeof(value) / sizeof(value[0]) * 6];
    uint8_t* at = bytes;
    for (const BurningCell& cell : value) {
      for (const uint16_t word :
           {static_cast<uint16_t>(cell.y), static_cast<uint16_t>(cell.x), cell.ignitedAt}) {
        *at++ = static_cast<uint8_t>(word);
        *at++ = static_cast<uint8_t>(word >> 8);
      }
    }
    out.Bytes(bytes, sizeof bytes);
  } else if constexpr (std::is_array_v<T>) {
    for (const auto& element : value) Put(out, element);
  } else if constexpr (std::is_same_v<T, bool>) {
    out.Bool(value);
  } else if constexpr (std::is_same_v<T, double>) {
    out.F64(value);
  } else if constexpr (kSameWidthEverywhere<T>) {
    if constexpr (sizeof(T) == 1) out.U8(static_cast<uint8_t>(value));
    if constexpr (sizeof(T) == 2) out.U16(static_cast<uint16_t>(value));
    if constexpr (sizeof(T) == 4) out.U32(static_cast<uint32_t>(value));
    if constexpr (sizeof(T) == 8) out.U64(static_cast<uint64_t>(value));
  } else if constexpr (std::is_same_v<T, BurningCell>) {
    Put(out, value.y), Put(out, value.x), Put(out, value.ignitedAt);
  } else if constexpr (std::is_same_v<T, ScreenPoint>) {
    Put(out, value.x), Put(out, value.y);
  } else if constexpr (std::is_same_v<T, std::unique_ptr<uint8_t[]>>) {
    // What a buffer holds follows the record.
  } else {
    static_assert(sizeof(T) == 0, "give the saved state this variable's encoding");
  }
}

template <class T>
void Get(StateReader& in, T& value) {
  if constexpr (std::is_same_v<T, uint8_t[kBurningListSize + 1]>) {
    in.Bytes(value, sizeof value);
  } else if constexpr (std::is_same_v<T, BurningCell[kBurningListSize + 1]>) {
    const uint8_t* at = in.Take(sizeof(value) / sizeof(value[0]) * 6);
    if (at == nullptr) return;
    auto word = [&at] {
      const auto low = *at++;
      return static_cast<uint16_t>(low | *at++ << 8);
    };
    for (BurningCell& cell : value) {
      cell.y = static_cast<int16_t>(word());
      cell.x = static_cast<int16_t>(word());
      cell.ignitedAt = word();
    }
  } else if constexpr (std::is_array_v<T>) {
    for (auto& element : value) Get(in, element);
  } else if constexpr (std::is_same_v<T, bool>) {
    value = in.Bool();
  } else if constexpr (std::is_same_v<T, double>) {
    value = in.F64();
  } else if constexpr (kSameWidthEverywhere<T>) {
    if constexpr (sizeof(T) == 1) value = static_cast<T>(in.U8());
    if constexpr (sizeof(T) == 2) value = static_cast<T>(in.U16());
    if constexpr (sizeof(T) == 4) value = static_cast<T>(in.U32());
    if constexpr (sizeof(T) == 8) value = static_cast<T>(in.U64());
  } else if constexpr (std::is_same_v<T, BurningCell>) {
    Get(in, value.y), Get(in, value.x), Get(in, value.ignitedAt);
  } else if constexpr (std::is_same_v<T, ScreenPoint>) {
    Get(in, value.x), Get(in, value.y);
  } else if constexpr (std::is_same_v<T, std::unique_ptr<uint8_t[]>>) {
  } else {
    static_assert(sizeof(T) == 0, "give the saved state this variable's encoding");
  }
}

bool OneOf(uint8_t value, std::initializer_list<uint8_t> choices) {
  return std::find(choices.begin(), choices.end(), value) != choices.end();
}

bool OnScreen(int x, int y) {
  return 0 <= x && x < kScreenWidth && 0 <= y && y < kScreenHeight;
}

// Every value that picks an entry of a table, bounds a loop or places a pixel is one the game
// can give it: a state made by hand must not send the game past its arrays when it plays on.
// A value below that names no entry (0 for none) is allowed wherever the game starts from it.
void CheckRecord(StateReader& in, const GameState& g) {
  in.Check(g.selectedPanel <= 9, "the selected panel is none of the ten");
  in.Check(g.optionsSubPanel <= 6, "the open options row is none of the six");
  in.Check(g.scanCursor >= 0 && g.scanCursor <= kBurningListSize && g.burningHighWater >= 0 &&
               g.burningHighWater <= kBurningListSize,
           "the burning list's cursor is past the list");
  in.Check(std::all_of(g.burningCells + 1, g.burningCells + kBurningListSize + 1,
                       [](const BurningCell& c) {
                         return c.y == 0 || (OnScreen(c.x, c.y) && c.ignitedAt <= 4095);
                       }),
           "a burning cell is off the screen");
  in.Check(std::all_of(g.burnOutColour, g.burnOutColour + kBurningListSize + 1,
                       [](uint8_t c) { return c <= 15; }) &&
               g.pendingBurnOutColour <= 15 && g.clickColour <= 15,
           "a colour is none of the 16");
  in.Check(g.fireCount <= kMaxFires && g.markerCount <= kMaxFires, "more fires than five");
  in.Check(g.windDirection <= 7 && g.shownWindDirection <= 8, "the wind comes from no direction");
  in.Check(g.windSpeed >= 0 && g.windSpeed <= 60 && g.shownWindSpeed <= 60,
           "the wind is faster than any the game blows");
  in.Check(OneOf(g.humidity, {0, 6, 7, 8}) && OneOf(g.crewSpeed, {0, 6, 8, 10}) &&
               OneOf(g.airSpeed, {0, 1, 2, 3}) && OneOf(g.dropTime, {0, 45, 65, 85}) &&
               OneOf(g.fuelTime, {0, 15, 30}),
           "an option is none of its choices");
  in.Check(g.simHour <= 23 && g.simMinute <= 59, "the game's clock shows no time of day");
  in.Check(g.clockBase <= 4095 && g.elapsedClock <= 4095 && g.spreadClock <= 4095 &&
               g.lastStatusClock <= 4095,
           "the simulation clock is past its turn");
  in.Check(OnScreen(g.pointerX, g.pointerY) || (g.pointerX == 0 && g.pointerY == 0),
           "the pointer is off the screen");
  // The game's screen opens with one geometry of the map's cells and one graphics mode.
  const bool screenOpen = g.cellWidth == 4 && g.cellHeight == 3 && g.mapOrigin == 0 &&
                          g.graphDriver == EGA && g.graphMode == EGAHi;
  const bool screenNotYet = g.cellWidth == 0 && g.cellHeight == 0 && g.mapOrigin == 0 &&
                            g.graphDriver == 0 && g.graphMode == 0;
  in.Check(screenOpen || screenNotYet, "the map's cells are of no size the game draws");
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    in.Check(std::isfinite(g.stepError[unit]) && g.stepError[unit] >= -1.0 &&
                 g.stepError[unit] <= 2.0 && std::isfinite(g.stepSlope[unit]) &&
                 g.stepSlope[unit] >= 0.0 && g.stepSlope[unit] <= 1.0,
             "a unit's step is no line's");
    in.Check(g.flightLeg[unit] <= 3, "an air tanker is on no leg of its flight");
  }
  for (int crew = 1; crew <= kCrewCount; ++crew) {
    in.Check(g.roadHeading[crew] <= kRoadDirections, "a crew heads along no road");
    in.Check(g.blinkCount[crew] <= 6, "a crew blinks longer than any arrival");
  }
}

// What a sprite buffer keeps: its block's width and height, then its pixels. A buffer holds an
// 11 x 9 block, or nothing yet.
bool SpriteHeaderFits(const uint8_t* buffer) {
  const int width = buffer[0] | buffer[1] << 8;
  const int height = buffer[2] | buffer[3] << 8;
  return (width == 11 && height == 9) || (width == 0 && height == 0);
}

void PutSprite(StateWriter& out, const std::unique_ptr<uint8_t[]>& buffer, unsigned bytes) {
  out.Bool(buffer != nullptr);
  if (buffer) out.Bytes(buffer.get(), bytes);
}

void GetSprite(StateReader& in, bool apply, std::unique_ptr<uint8_t[]>& buffer, unsigned bytes) {
  const bool kept = in.Bool();
  const uint8_t* pixels = kept ? in.Take(bytes) : nullptr;
  if (!in.Ok()) return;
  if (pixels != nullptr) {
    in.Check(SpriteHeaderFits(pixels), "a unit's symbol is larger than its buffer");
    in.Check(std::all_of(pixels + 4, pixels + bytes, [](uint8_t p) { return p <= 15; }),
             "a unit's symbol has a colour none of the 16");
  }
  if (!in.Ok() || !apply) return;
  if (pixels == nullptr) {
    buffer.reset();
    return;
  }
  if (!buffer) buffer = std::make_unique<uint8_t[]>(bytes);
  std::memcpy(buffer.get(), pixels, bytes);
}

}  // namespace

void SaveGameRecord(StateWriter& out) {
  ForEachVariable(game, [&out](const auto& variable) { Put(out, variable); });
  const unsigned spriteBytes = ImageSize(0, 0, 10, 8);
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    PutSprite(out, game.spriteImage[unit], spriteBytes);
    PutSprite(out, game.spriteUnder[unit], spriteBytes);
  }
}

void RestoreGameRecord(StateReader& in, bool apply) {
  // Checked in a record of its own first; the game's is written only once all of it passed.
  static const std::unique_ptr<GameState> scratch = std::make_unique<GameState>();
  GameState& into = apply ? game : *scratch;
  ForEachVariable(into, [&in](auto& variable) { Get(in, variable); });
  if (!in.Ok()) return;
  if (!apply) CheckRecord(in, into);
  const unsigned spriteBytes = ImageSize(0, 0, 10, 8);
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    GetSprite(in, apply, game.spriteImage[unit], spriteBytes);
    GetSprite(in, apply, game.spriteUnder[unit], spriteBytes);
  }
}
