// The one program-wide game record and its reset to the program-start state.
#include "shell/game_state.h"

#include <memory>

void ResetGameState() {
  // In place: the record is about 100 kB, more than the web build's stack allows for a temporary.
  std::destroy_at(&game);
  std::construct_at(&game);
}
