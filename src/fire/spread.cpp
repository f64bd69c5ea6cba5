// The burning-cell list and the spread step: neighbour classes, delays, ignition and burn-out.
#include "fire/spread.h"

#include "crews/crew_panel.h"
#include "crews/sprites.h"
#include "fire/simulation_clock.h"
#include "fire/spot_fire.h"
#include "machine/graphics.h"
#include "shell/game_state.h"
#include "shell/random.h"
#include "sound/sound.h"
#include "tankers/tanker_panel.h"

namespace {

// The fire never reaches the last columns and the last row of the screen.
constexpr int kSpreadRight = 634;
constexpr int kSpreadBottom = 348;
constexpr uint8_t kOutsideColour = 7;

constexpr uint8_t kBurnTime = 9;
constexpr int16_t kRedBurning = 12;
constexpr int16_t kYellowBurning = 14;

enum class Fuel : uint8_t { None, Grass, Forest, Structure, Road, River };

struct NeighbourClass {
  Fuel fuel;
  uint8_t burnOutColour;
};

// What each colour of the map is to the fire, and what it leaves once burnt.
constexpr NeighbourClass kNeighbourClass[16] = {
    {Fuel::None, 0},        // 0 burnt road
    {Fuel::None, 0},        // 1 lake, burnt river
    {Fuel::Grass, 7},       // 2 grass
    {Fuel::Grass, 7},       // 3 unit position
    {Fuel::Grass, 7},       // 4 crew body
    {Fuel::Structure, 13},  // 5 structure marker
    {Fuel::Structure, 13},  // 6 structure
    {Fuel::None, 0},        // 7 burnt ground
    {Fuel::None, 0},        // 8 burnt forest
    {Fuel::River, 1},       // 9 river
    {Fuel::Forest, 8},      // 10 forest speck
    {Fuel::Grass, 7},       // 11 tanker body
    {Fuel::None, 0},        // 12 burning
    {Fuel::None, 0},        // 13 burnt structure, retardant
    {Fuel::None, 0},        // 14 burning in the wind
    {Fuel::Road, 0},        // 15 road
};
constexpr NeighbourClass kNoFuel = {Fuel::None, 0};

// How much sooner a wind-driven ignition comes.
int WindReduction(int knots) {
  if (knots >= 50) return 4;
  if (knots >= 40) return 3;
  if (knots >= 30) return 2;
  if (knots >= 20) return 1;
  return 0;
}

void LoseUnitsAt(int16_t x, int16_t y) {
  for (int k = 1; k <= kUnitCount; ++k) {
    if (game.unitX[k] != x || game.unitY[k] != y) continue;
    game.unitLost[k] = true;
    game.stopRequested[k] = true;
    EraseSprite(k);
    PlaySound("taps");
    if (k <= kCrewCount) {
      DrawCrewPanel(k);
    } else {
      DrawAirPanel(k);
    }
  }
}

void Ignite(int16_t x, int16_t y, uint8_t was, int16_t colour) {
  // A full list, or row 0, lights nothing: no house is lost, no unit caught, no ember thrown
  // by a fire that did not happen.
  if (!IgniteCell(x, y, FindFreeBurningSlot(), colour)) return;
  if (game.proMode) TrySpotFire(x, y, colour);
  if (was == 5) {
    PlaySound("sbeep");
    ++game.structuresLost;
  }
  if (was == 4 || was == 11) PlaySound("sclik");
  if (was == 3) LoseUnitsAt(x, y);
}

}  // namespace

void BuildSpreadDelays(uint8_t h) {
  game.humidity = h;
  for (int direction = 0; direction < 8; ++direction) {
    for (int n = 1; n <= 9; ++n) {
      uint8_t& delay = game.spreadDelay[direction][n];
      switch (baseSpreadDelay[direction][n - 1]) {
        case 7:
          delay = h;
          break;
        case 8:
          delay = h + 1;
          break;
        case 11:
          delay = h + 4;
          break;
        default:
          break;
      }
    }
  }
}

void ResetBurningList() {
  for (int i = 1; i <= kBurningListSize; ++i) game.burningCells[i].y = 0;
}

int16_t FindFreeBurningSlot() {
  for (int16_t i = 1; i <= kBurningListSize; ++i) {
    if (game.burningCells[i].y != 0) continue;
    if (i > game.burningHighWater) game.burningHighWater = i;
    return i;
  }
  return 0;
}

bool IgniteCell(int16_t x, int16_t y, int16_t slot, int16_t colour) {
  if (slot < 1 || slot > kBurningListSize) return false;
  BurningCell& cell = game.burningCells[slot];
  // A cell in row 0 would read as a free entry and never be visited or burn out.
  if (cell.y != 0 || y == 0) return false;
  cell.y = y;
  cell.x = x;
  cell.ignitedAt = ReadClock();
  game.burnOutColour[slot] = game.pendingBurnOutColour;
  PutPixel(x, y, static_cast<uint8_t>(colour));
  ++game.acresOnFire;
  ++game.acresBurned;
  game.fireOut = false;
  return true;
}

void NextBurningEntry() {
  int high = game.burningHighWater;
  if (high < 1) high = 1;
  if (high > kBurningListSize) high = kBurningListSize;
  int cursor = game.scanCursor;
  if (cursor < 1 || cursor > high) cursor = high;  // so that the first step lands on 1
  const int start = cursor;
  do {
    cursor = cursor >= high ? 1 : cursor + 1;
  } while (game.burningCells[cursor].y == 0 && cursor != start);
  game.scanCursor = static_cast<int16_t>(cursor);
}

void SpreadFire(int16_t index) {
  if (game.fireOut || index < 1 || index > kBurningListSize) return;
  BurningCell& cell = game.burningCells[index];
  if (cell.y == 0) return;
  const int x = cell.x;
  const int y = cell.y;
  const uint16_t t = cell.ignitedAt;
  const uint8_t* delay = game.spreadDelay[game.windDirection & 7];
  const int knots = game.windSpeed;
  const bool roadsBurn = knots >= 20 && !game.proMode;
  const bool riversBurn = knots >= 40 && !game.proMode;

  int n = 0;
  for (int row = y - 1; row <= y + 1; ++row) {
    for (int column = x - 1; column <= x + 1; ++column) {
      ++n;
      const bool inside = column >= 0 && row >= 0 && column <= kSpreadRight && row <= kSpreadBottom;
      const uint8_t c = inside ? GetPixel(column, row) : kOutsideColour;
      const NeighbourClass& kind = c < 16 ? kNeighbourClass[c] : kNoFuel;
      bool burnable = true;
      int d = 0;
      switch (kind.fuel) {
        case Fuel::None:
          burnable = false;
          break;
        case Fuel::Grass:
          d = Random(2) - 1;
          break;
        case Fuel::Forest:
          d = Random(2) - 2;
          break;
        case Fuel::Structure:
          d = -2;
          break;
        case Fuel::Road:
          burnable = roadsBurn;
          d = 1;
          break;
        case Fuel::River:
          burnable = riversBurn;
          d = 2;
          break;
      }
      if (burnable) game.pendingBurnOutColour = kind.burnOutColour;
      game.spreadClock = ReadClock();
      if (!burnable) continue;

      const int delayUnits = delay[n];
      int16_t colour;
      if (delayUnits == 7) {
        colour = kYellowBurning;
        d -= WindReduction(knots);
      } else {
        colour = kRedBurning;
        if (Random(10) == 3) --d;
      }
      if (ClockUnitsBetween(t, game.spreadClock) >= delayUnits + d) {
        Ignite(static_cast<int16_t>(column), static_cast<int16_t>(row), c, colour);
      }
    }
  }

  if (ClockUnitsBetween(t, game.spreadClock) >= kBurnTime) {
    PutPixel(x, y, game.burnOutColour[index]);
    cell.y = 0;
    if (--game.acresOnFire < 0) game.acresOnFire = 0;
  }
}
