// The game record: its reset to the program-start state, and its digest by value.
#include "shell/game_state.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <type_traits>
#include <vector>

#include "machine/digest.h"
#include "machine/graphics.h"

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

// Every member of the record in the order it declares them, whatever they are called: the
// binding stops compiling when the record gains or loses one.
template <class Visit>
void ForEachMember(GameState& state, Visit&& visit) {
  auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19,
         m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37,
         m38, m39, m40, m41, m42, m43, m44, m45, m46, m47, m48, m49, m50, m51, m52, m53, m54, m55,
         m56, m57, m58, m59, m60, m61, m62, m63, m64, m65, m66, m67, m68, m69, m70, m71, m72, m73,
         m74, m75, m76, m77, m78, m79, m80, m81, m82, m83, m84, m85, m86, m87, m88, m89, m90, m91,
         m92, m93, m94, m95, m96, m97, m98, m99, m100, m101, m102] = state;
  [&](auto&... members) { (visit(members), ...); }(
      m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20,
      m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39,
      m40, m41, m42, m43, m44, m45, m46, m47, m48, m49, m50, m51, m52, m53, m54, m55, m56, m57, m58,
      m59, m60, m61, m62, m63, m64, m65, m66, m67, m68, m69, m70, m71, m72, m73, m74, m75, m76, m77,
      m78, m79, m80, m81, m82, m83, m84, m85, m86, m87, m88, m89, m90, m91, m92, m93, m94, m95, m96,
      m97, m98, m99, m100, m101, m102);
}

using SpriteBuffer = std::unique_ptr<uint8_t[]>;

// Any value a variable of its kind may hold: a bool is 0 or 1, a double a number.
template <class T>
void Fill(T& value, std::mt19937& random) {
  if constexpr (std::is_array_v<T>) {
    for (auto& element : value) Fill(element, random);
  } else if constexpr (std::is_same_v<T, bool>) {
    value = (random() & 1) != 0;
  } else if constexpr (std::is_same_v<T, double>) {
    value = (static_cast<double>(random()) - 2147483648.0) / 4096.0;
  } else if constexpr (!std::is_same_v<T, SpriteBuffer>) {
    static_assert(std::is_trivially_copyable_v<T> && std::has_unique_object_representations_v<T>);
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    for (size_t i = 0; i < sizeof value; ++i) bytes[i] = static_cast<unsigned char>(random());
  }
}

unsigned SpriteBytes() {
  return ImageSize(0, 0, 10, 8);
}

// A game as nothing plays it: every variable, and a few of the sprite buffers, filled with
// whatever its kind may hold.
void FillTheRecord(uint32_t seed) {
  ResetGameState();
  std::mt19937 random(seed);
  ForEachMember(game, [&](auto& member) { Fill(member, random); });
  for (const int unit : {1, 4, 6}) {
    game.spriteImage[unit] = std::make_unique<uint8_t[]>(SpriteBytes());
    for (unsigned i = 0; i < SpriteBytes(); ++i) game.spriteImage[unit][i] = random();
  }
  game.spriteUnder[2] = std::make_unique<uint8_t[]>(SpriteBytes());
  game.spriteUnder[2][SpriteBytes() - 1] = 7;
}

// What the digest must read, as this machine holds it: a little-endian machine keeps every
// integer low byte first and a double as its IEEE-754 bits, so each variable's own bytes, one
// after the other with nothing between them, are the values in the order and widths of the
// digest.
uint64_t ExpectedDigest() {
  static_assert(std::endian::native == std::endian::little &&
                std::numeric_limits<double>::is_iec559);
  std::vector<unsigned char> values;
  ForEachMember(game, [&](auto& member) {
    if constexpr (!std::is_same_v<
                      std::remove_all_extents_t<std::remove_reference_t<decltype(member)>>,
                      SpriteBuffer>) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(&member);
      values.insert(values.end(), bytes, bytes + sizeof member);
    }
  });
  uint64_t digest = Fnv1a(values.data(), values.size());
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    if (game.spriteImage[unit]) digest = Fnv1a(game.spriteImage[unit].get(), SpriteBytes(), digest);
    if (game.spriteUnder[unit]) digest = Fnv1a(game.spriteUnder[unit].get(), SpriteBytes(), digest);
  }
  return digest;
}

TEST(GameStateDigestTest, ReadsEveryVariableByItsValueInItsWidthLowByteFirstThenTheSprites) {
  for (const uint32_t seed : {1u, 2u, 3u}) {
    FillTheRecord(seed);
    EXPECT_EQ(GameStateDigest(), ExpectedDigest()) << "seed " << seed;
  }
  ResetGameState();
  EXPECT_EQ(GameStateDigest(), ExpectedDigest()) << "the program-start state";
  ResetGameState();
}

// The bytes the machine leaves between variables, and where it put the sprite buffers, are no
// part of the game: another machine lays the record out otherwise.
TEST(GameStateDigestTest, NeitherThePaddingNorTheBuffersAddressesChangeIt) {
  FillTheRecord(4);
  const uint64_t digest = GameStateDigest();
  std::vector<bool> held(sizeof game, false);
  ForEachMember(game, [&](auto& member) {
    const size_t at = reinterpret_cast<const unsigned char*>(&member) -
                      reinterpret_cast<const unsigned char*>(&game);
    for (size_t i = 0; i < sizeof member; ++i) held[at + i] = true;
  });
  size_t padding = 0;
  for (size_t i = 0; i < sizeof game; ++i) {
    if (held[i]) continue;
    reinterpret_cast<unsigned char*>(&game)[i] = 0xA5;
    ++padding;
  }
  ASSERT_GT(padding, 0u) << "a record with padding to fill";
  EXPECT_EQ(GameStateDigest(), digest) << "the padding filled";
  // The same sprite held somewhere else.
  auto moved = std::make_unique<uint8_t[]>(SpriteBytes());
  std::memcpy(moved.get(), game.spriteImage[4].get(), SpriteBytes());
  game.spriteImage[4] = std::move(moved);
  EXPECT_EQ(GameStateDigest(), digest) << "a sprite buffer moved";
  game.spriteImage[4][SpriteBytes() - 1] ^= 1;
  EXPECT_NE(GameStateDigest(), digest) << "what a sprite buffer holds";
  ResetGameState();
}

// The record's variables by name, as the replays of formats 1 to 3 held them, in the order a
// game filled here draws their values: a variable added to the record later is none of these.
// clang-format off
#define WILDBLAZE_RECORD_VARIABLES(X)                                                            \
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

// A game as nothing plays it, each of those variables filled by its name, and the sprite buffers
// of two units.
void FillTheOldRecord(uint32_t seed) {
  ResetGameState();
  std::mt19937 random(seed);
#define WILDBLAZE_FILL(name) Fill(game.name, random);
  WILDBLAZE_RECORD_VARIABLES(WILDBLAZE_FILL)
#undef WILDBLAZE_FILL
  for (const int unit : {2, 5}) {
    game.spriteImage[unit] = std::make_unique<uint8_t[]>(SpriteBytes());
    game.spriteUnder[unit] = std::make_unique<uint8_t[]>(SpriteBytes());
    for (unsigned i = 0; i < SpriteBytes(); ++i) {
      game.spriteImage[unit][i] = random();
      game.spriteUnder[unit][i] = random();
    }
  }
}

// The digests the replays of formats 1 to 3 hold for these games, as the build that wrote them
// took them: players keep such files, so a change to the record must leave these as they are.
TEST(GameStateRecordDigestTest, GivesTheDigestsTheOldReplaysHold) {
  const struct {
    const char* game;
    uint32_t seed;  // 0 the program-start state
    uint64_t digest;
  } cases[] = {
      {"the program-start state", 0, 0x62858e5df7bbacddull},
      {"a filled record", 1, 0xdea00742292136cbull},
      {"another", 2, 0xfea842920454889full},
      {"a third", 3, 0xd2458013f8e1878dull},
  };
  for (const auto& c : cases) {
    if (c.seed == 0) {
      ResetGameState();
    } else {
      FillTheOldRecord(c.seed);
    }
    EXPECT_EQ(GameStateRecordDigest(), c.digest) << c.game;
  }
  // The first variable and the last, each alone: where the record starts and where it ends.
  ResetGameState();
  game.selectedPanel = 1;
  EXPECT_EQ(GameStateRecordDigest(), 0x575e7a6ed4d39b84ull) << "selectedPanel 1";
  ResetGameState();
  game.bandEndY = 1;
  EXPECT_EQ(GameStateRecordDigest(), 0x6282285df7b8c9b4ull) << "bandEndY 1";
  ResetGameState();
}

// The old digest takes the values, as the new one does: whatever the machine leaves between the
// variables today, or where it puts the sprite buffers, is no part of it.
TEST(GameStateRecordDigestTest, NeitherThePaddingNorTheBuffersAddressesChangeIt) {
  FillTheOldRecord(4);
  const uint64_t digest = GameStateRecordDigest();
  EXPECT_EQ(digest, 0x505718984671eeadull);
  std::vector<bool> held(sizeof game, false);
  ForEachMember(game, [&](auto& member) {
    const size_t at = reinterpret_cast<const unsigned char*>(&member) -
                      reinterpret_cast<const unsigned char*>(&game);
    for (size_t i = 0; i < sizeof member; ++i) held[at + i] = true;
  });
  for (size_t i = 0; i < sizeof game; ++i) {
    if (!held[i]) reinterpret_cast<unsigned char*>(&game)[i] = 0xA5;
  }
  EXPECT_EQ(GameStateRecordDigest(), digest) << "the padding filled";
  auto moved = std::make_unique<uint8_t[]>(SpriteBytes());
  std::memcpy(moved.get(), game.spriteUnder[5].get(), SpriteBytes());
  game.spriteUnder[5] = std::move(moved);
  EXPECT_EQ(GameStateRecordDigest(), digest) << "a sprite buffer moved";
  game.spriteUnder[5][0] ^= 1;
  EXPECT_NE(GameStateRecordDigest(), digest) << "what a sprite buffer holds";
  ResetGameState();
}

}  // namespace
