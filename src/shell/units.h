// Which unit a number names: crews 1 to 4, the air tankers 5 and 6, anything else none.
#pragma once

#include "shell/game_state.h"

// A number the player's panels, the map's symbols and the state's unit arrays all answer to.
constexpr bool IsUnit(int unit) {
  return unit >= 1 && unit <= kUnitCount;
}
constexpr bool IsCrew(int unit) {
  return unit >= 1 && unit <= kCrewCount;
}
constexpr bool IsTanker(int unit) {
  return unit >= kFirstTanker && unit <= kUnitCount;
}
