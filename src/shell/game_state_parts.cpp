// The game's record and its random generator as parts of the machine's state.
#include "shell/game_state_parts.h"

#include "machine/machine_state.h"
#include "shell/game_state.h"
#include "shell/program.h"
#include "shell/random.h"

namespace {

void SaveRandom(StateWriter& out) {
  out.U64(RandomState());
}

// Every 64-bit value is a state the generator can be in.
void RestoreRandom(StateReader& in, bool apply) {
  const uint64_t value = in.U64();
  if (in.Ok() && apply) SetRandomState(value);
}

}  // namespace

void AddGameStateParts() {
  AddStatePart({"game record", &SaveGameRecord, &RestoreGameRecord});
  AddStatePart({"random generator", &SaveRandom, &RestoreRandom});
  SetInPlayCheck(&GameInPlay);
}
