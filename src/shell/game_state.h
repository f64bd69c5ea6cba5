// The whole program-wide state of the game, in one record, grouped as the game's index of it.
//
// Every variable is 0 when the program starts. Arrays keep the game's 1-based numbering
// (units 1 to 6, list entries 1 to 6000, fire sites 1 to 5) and leave index 0 unused.
#pragma once

#include <cstdint>
#include <memory>

constexpr int kUnitCount = 6;
constexpr int kCrewCount = 4;
constexpr int kFirstTanker = 5;
constexpr int kBurningListSize = 6000;
constexpr int kMaxFires = 5;
constexpr int kRoadDirections = 4;

struct BurningCell {
  int16_t y;  // pixel row; 0 means the entry is free
  int16_t x;
  uint16_t ignitedAt;  // simulation clock at ignition, 0..4095
};

struct ScreenPoint {
  int16_t x, y;
};

struct GameState {
  // Program shell and input.
  uint8_t selectedPanel;    // 0 wind, 1-4 crew, 5-6 air tanker, 7 options, 8 pause, 9 fire start
  uint8_t optionsSubPanel;  // open options row, 0 none, 1-6
  uint8_t lastKey;
  bool exitRequested;
  bool mapMissing;
  int16_t graphDriver, graphMode;
  int16_t clickX, clickY;
  uint8_t clickColour;
  int16_t pointerX, pointerY;
  int16_t scanCursor;  // burning-list entry that acts next

  // Simulation control.
  bool running;
  bool simulationStarted;
  bool fireOut;
  bool exitConfirmPending, newConfirmPending;
  bool proModeHelp;
  bool awaitingTarget;
  bool dropStartPending;
  bool firesPlaced;
  bool crewOnRoad;

  // Options.
  uint8_t humidity;   // 8 HIGH, 7 NORMAL, 6 LOW
  uint8_t crewSpeed;  // clock divisor: 10 SLOW, 8 NORMAL, 6 FAST
  uint8_t airSpeed;   // clock divisor: 3 SLOW, 2 NORMAL, 1 FAST
  uint8_t dropTime;   // drop units: 45 SHORT, 65 NORMAL, 85 LONG
  uint8_t fuelTime;   // simulated minutes: 0, 15, 30
  bool proMode;

  // Wind.
  int8_t windSpeed;       // knots, 1..60
  uint8_t windDirection;  // where the wind comes from: 0 SE, 1 S, 2 SW, 3 W, 4 NW, 5 N, 6 NE, 7 E
  bool autoWind;
  uint8_t windChangeCounter;
  uint8_t shownWindSpeed;      // 0 forces a redraw
  uint8_t shownWindDirection;  // 8 forces a redraw

  // Clock and statistics.
  uint16_t clockBase;
  uint16_t elapsedClock;
  uint16_t spreadClock;
  uint16_t crewClock, airClock;
  uint16_t lastCrewClock, lastAirClock;
  uint16_t lastStatusClock;
  // The pause panel holds the clock: the tick count at STOP, and the ticks of every hold.
  bool clockHeld;
  uint16_t clockHeldSince;
  uint16_t clockHeldTicks;
  uint8_t simDay, simHour, simMinute;
  int16_t acresOnFire;
  int32_t acresBurned;
  int16_t structuresLost;

  // Fire.
  BurningCell burningCells[kBurningListSize + 1];
  uint8_t burnOutColour[kBurningListSize + 1];
  int16_t burningHighWater;
  uint8_t pendingBurnOutColour;
  uint8_t spreadDelay[8][10];  // [wind direction 0..7][neighbour 1..9]
  uint8_t fireCount;
  uint8_t markerCount;
  ScreenPoint fireStarts[kMaxFires + 1];

  // Map geometry.
  int16_t cellWidth, cellHeight, mapOrigin;

  // Units: 1-4 the ground crews, 5 and 6 the air tankers.
  int16_t unitX[kUnitCount + 1], unitY[kUnitCount + 1];
  int16_t unitPrevX[kUnitCount + 1], unitPrevY[kUnitCount + 1];
  int16_t stepX[kUnitCount + 1], stepY[kUnitCount + 1];
  int16_t targetX[kUnitCount + 1], targetY[kUnitCount + 1];
  double stepError[kUnitCount + 1], stepSlope[kUnitCount + 1];
  bool majorIsY[kUnitCount + 1], stepRight[kUnitCount + 1], stepDown[kUnitCount + 1];
  bool unitLost[kUnitCount + 1];
  bool stopRequested[kUnitCount + 1];
  bool spriteHidden[kUnitCount + 1];
  // Allocated once at start-up, 11 x 9 pixel images as the graphics surface stores them.
  std::unique_ptr<uint8_t[]> spriteImage[kUnitCount + 1];
  std::unique_ptr<uint8_t[]> spriteUnder[kUnitCount + 1];

  // Crews only (1..4).
  bool crewMoving[kCrewCount + 1], cuttingLine[kCrewCount + 1];
  bool stopAtRoad[kCrewCount + 1], crewActive[kCrewCount + 1];
  uint8_t roadHeading[kCrewCount + 1];                 // 0 none, else a road direction code
  bool roadOpen[kCrewCount + 1][kRoadDirections + 1];  // [crew][direction code 1..4]
  bool roadFirstStep[kCrewCount + 1], panelRefresh[kCrewCount + 1];
  uint8_t blinkCount[kCrewCount + 1];
  bool crewHalfStep;

  // Air tankers only (5, 6).
  bool tankerFlying[kUnitCount + 1];
  uint8_t flightLeg[kUnitCount + 1];  // 0 to drop start, 1 dropping, 2 returning, 3 landed
  uint8_t dropUsed[kUnitCount + 1];
  uint16_t refuelMinutes[kUnitCount + 1];
  int16_t dropStartX[kUnitCount + 1], dropStartY[kUnitCount + 1];
  int16_t dropEndX[kUnitCount + 1], dropEndY[kUnitCount + 1];

  // The rubber-band line of a command waiting for its target.
  bool bandFirstDraw, bandShown;
  int16_t bandEndX, bandEndY;
};

inline GameState game{};

// Back to the program-start state: every variable 0, the sprite buffers released, the random
// generator as it starts.
void ResetGameState();

// The record and what the sprite buffers hold as part of the machine's state; a restore with
// apply false only reads and checks (a value no game can have refuses the state).
class StateWriter;
class StateReader;
void SaveGameRecord(StateWriter& out);
void RestoreGameRecord(StateReader& in, bool apply);

// A digest of every variable and of what the sprite buffers hold, to tell two games apart: each
// variable by its value, so the same game gives the same digest on every machine.
uint64_t GameStateDigest();
// The digest the replays of formats 1 to 3 keep: the record's variables as the x86-64 build laid
// them out when those replays were made, zeros between them, then the sprite buffers. It stays
// what it was whatever the record gains or however a machine lays it out.
uint64_t GameStateRecordDigest();
