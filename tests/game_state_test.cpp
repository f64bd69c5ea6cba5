// The reset of the whole game record to its program-start state.
#include "shell/game_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(GameStateTest, ResetZeroesEveryByteAndReleasesTheSpriteBuffers) {
  ResetGameState();
  // Poison every byte but the buffer owners, which must stay valid pointers to be released.
  auto* bytes = reinterpret_cast<unsigned char*>(&game);
  auto* ownersBegin = reinterpret_cast<unsigned char*>(&game.spriteImage[0]);
  auto* ownersEnd = reinterpret_cast<unsigned char*>(&game.spriteUnder[kUnitCount + 1]);
  std::memset(bytes, 0xA5, static_cast<size_t>(ownersBegin - bytes));
  std::memset(ownersEnd, 0xA5, static_cast<size_t>(bytes + sizeof game - ownersEnd));
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    game.spriteImage[unit] = std::make_unique<uint8_t[]>(103);
    game.spriteUnder[unit] = std::make_unique<uint8_t[]>(103);
  }

  ResetGameState();

  const std::vector<unsigned char> zeros(sizeof game, 0);
  EXPECT_EQ(std::memcmp(bytes, zeros.data(), sizeof game), 0);
  for (int unit = 0; unit <= kUnitCount; ++unit) {
    EXPECT_EQ(game.spriteImage[unit], nullptr);
    EXPECT_EQ(game.spriteUnder[unit], nullptr);
  }
}

}  // namespace
