// The one program-wide game record and its reset to the program-start state.
#include "shell/game_state.h"

#include <cstddef>
#include <memory>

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

static_assert(sizeof(GameState) - (offsetof(GameState, bandEndY) + sizeof(int16_t)) < 8,
              "the state digest reads up to bandEndY: new variables go before it");

uint64_t GameStateDigest() {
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
