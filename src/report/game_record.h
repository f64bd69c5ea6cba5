// The record of one game, kept while it runs: its figures minute by minute, the orders given,
// and what its fire started from, so that the report can draw it and the what-if runs can burn
// the same fire again without the orders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine_state.h"
#include "presentation/palettes.h"
#include "session/png_image.h"
#include "shell/game_state.h"

struct MinuteRow {
  uint32_t minute = 0;  // simulated minutes since GO
  int32_t acresOnFire = 0;
  int32_t acresBurned = 0;
  int32_t structuresLost = 0;
  uint8_t windSpeed = 0;      // knots
  uint8_t windDirection = 0;  // where the wind comes from, as the game numbers it
  bool autoWind = false;
  uint8_t unitsLost = 0;
  uint32_t linePixels = 0;       // fire line cut so far
  uint32_t retardantPixels = 0;  // retardant laid so far
};

enum class OrderKind : uint8_t {
  GoSector,
  FireLine,
  Return,
  RoadNorth,
  RoadSouth,
  RoadWest,
  RoadEast,
  CrewStop,
  Drop,
  WindAuto,
  WindManual,
  WindSpeed,
  WindDirection,
};

struct Order {
  uint32_t minute = 0;
  uint8_t unit = 0;  // 1-4 crews, 5-6 tankers, 0 the wind
  OrderKind kind = OrderKind::GoSector;
  int16_t x = 0, y = 0;    // where: the target, the drop's start, or the wind set (speed, from)
  int16_t x2 = 0, y2 = 0;  // a drop's end
};

// The wind from a minute on, as the game had it: the what-if runs blow it minute by minute.
struct WindChange {
  uint32_t minute = 0;
  uint8_t speed = 0;
  uint8_t direction = 0;
};

// A crew or a tanker the fire took, and the minute since GO it was found lost.
struct UnitLoss {
  uint8_t unit = 0;
  uint32_t minute = 0;
};

// "CREW 2", "AIR 1", "WIND"; "GO SECTOR", "DROP" ...
std::string UnitName(uint8_t unit);
std::string OrderName(OrderKind kind);
// "W", "SE" ...: where a wind of that direction comes from.
const char* WindFromName(uint8_t direction);

// How the game ended, for the report's words.
enum class GameEnd : uint8_t { FireOut, New, Exit };

class GameRecord {
 public:
  // A day of minutes: beyond it every second row is dropped and the rows stand for two minutes
  // each, then four, so that a game of any length keeps its whole course in bounded memory.
  static constexpr size_t kMostRows = 1440;
  // Orders and wind changes beyond these are counted but not kept.
  static constexpr size_t kMostOrders = 5000;
  // A week of a change a minute: as many as the what-if runs' schedule carries, so that a game
  // whose wind was kept whole is one its runs can blow.
  static constexpr size_t kMostWindChanges = 7 * 1440;

  // GO has been pressed: the fires burn, the screen is the map they start on.
  void Begin(const IndexedImage& startScreen);
  bool Begun() const { return begun_; }
  // The minute the status bar has just counted, from the game's state.
  void AddMinute();
  void AddOrder(const Order& order);
  void AddMarks(int pixels, bool retardant);
  // The units the fire has taken by now, each noted once with the minute the status bar showed
  // as it was lost: this one, or when a minute has just been counted, the one before it (the
  // record last looked as that minute began).
  void NoteLosses(bool minuteJustCounted = false);
  // The minutes since GO, from the game's clock.
  uint32_t Minute() const;

  const std::vector<MinuteRow>& Rows() const { return rows_; }
  uint32_t MinutesPerRow() const { return minutesPerRow_; }
  const std::vector<Order>& Orders() const { return orders_; }
  size_t OrdersNotKept() const { return ordersNotKept_; }
  const std::vector<WindChange>& Wind() const { return wind_; }
  // Each unit lost, in the order they were, at the minute the record first saw it.
  const std::vector<UnitLoss>& Losses() const { return losses_; }
  bool WindComplete() const { return windNotKept_ == 0; }
  const IndexedImage& StartScreen() const { return startScreen_; }
  const std::vector<ScreenPoint>& FireStarts() const { return fireStarts_; }
  // How many clock units each start had burned when the fire began to spread: a fire placed
  // well before GO is that much older at its first pass. Known from the first minute on.
  const std::vector<int>& StartAges() const { return startAges_; }
  uint8_t Humidity() const { return humidity_; }
  bool ProMode() const { return proMode_; }
  MinuteRow Now() const;  // the figures at this moment
  // The simulation has run (running) or stands still (a pause) from this moment on, or from
  // the machine time atMicros (no later than now).
  void NoteRunning(bool running);
  void NoteRunning(bool running, uint64_t atMicros);
  // Machine time in microseconds the simulation has run since GO, its pauses left out: the
  // moment at which the what-if runs stop to be compared with a game left burning.
  uint64_t RunningMicros() const;
  // Machine time in microseconds at GO: which game of a recording this one is.
  uint64_t GoMicros() const { return goMicros_; }
  // The generator's state as GO was pressed: the same fire without orders draws from it.
  uint64_t RandomAtGo() const { return randomAtGo_; }
  // The minute since GO at which this record was last put back from a saved state.
  uint32_t RestoredAtMinute() const { return restoredAtMinute_; }
  // The game's clock at GO, in minutes since the clock's start.
  uint32_t StartMinute() const { return startMinute_; }

  // The record as a part of a saved state, and back: a refused one (out of any game's bounds)
  // leaves record as it was.
  void Save(StateWriter& out) const;
  static bool Read(StateReader& in, GameRecord& record);

 private:
  void NoteWind();

  bool begun_ = false;
  uint32_t startMinute_ = 0;
  IndexedImage startScreen_;
  std::vector<ScreenPoint> fireStarts_;
  std::vector<uint16_t> startsIgnitedAt_;
  std::vector<int> startAges_;
  uint8_t humidity_ = 7;
  bool proMode_ = false;
  std::vector<MinuteRow> rows_;
  uint32_t minutesPerRow_ = 1;
  std::vector<Order> orders_;
  size_t ordersNotKept_ = 0;
  std::vector<WindChange> wind_;
  size_t windNotKept_ = 0;
  std::vector<UnitLoss> losses_;
  uint64_t randomAtGo_ = 0;
  uint32_t restoredAtMinute_ = 0;
  uint32_t linePixels_ = 0;
  uint32_t retardantPixels_ = 0;
  uint64_t goMicros_ = 0;
  uint64_t pausedMicros_ = 0;  // machine time of the pauses that have ended
  uint64_t pausedAt_ = 0;
  bool paused_ = false;
};

// The screen as it is now (what the game drew, no pointer) in the colours of palette.
IndexedImage CaptureScreen(PaletteId palette = PaletteId::Ega);
