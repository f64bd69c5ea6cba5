// A small map for the crew tests: plain ground, crews placed by hand, ticks on demand.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "crews/crew_movement.h"
#include "crews/sprites.h"
#include "golden.h"
#include "hosts/headless.h"
#include "machine/graphics.h"
#include "shell/game_state.h"
#include "shell/services.h"
#include "sound_card.h"
#include "test_machine.h"

namespace crews_world {

constexpr uint8_t kGrass = 2;

// Where the tests were started: some of them go to the sound files' folder for a while.
inline const std::filesystem::path startFolder = std::filesystem::current_path();

// The panel box and one pixel of map around it.
constexpr golden::Region kPanelRegion{0, 211, 88, 117};

inline std::vector<uint8_t> PanelPixels() {
  return golden::Snapshot(kPanelRegion);
}

// The colours of the panel's road arrows N, S, W, E, read inside each triangle.
inline std::array<uint8_t, 4> ArrowColours() {
  return {GetPixel(40, 235), GetPixel(40, 265), GetPixel(21, 250), GetPixel(59, 250)};
}

// Whether the crew's button in the panel column shows its caption (light cyan letters).
inline bool ButtonCaptionShown(int u) {
  const int top = 22 * (u - 1) + 15;
  for (int y = top + 6; y < top + 14; ++y) {
    for (int x = 17; x < 65; ++x) {
      if (GetPixel(x, y) == 11) return true;
    }
  }
  return false;
}

// The face colour of the crew's button, read beside its caption.
inline uint8_t ButtonFace(int u) {
  return GetPixel(12 + 20, 22 * (u - 1) + 15 + 9);
}

// Runs `step` with the game stopped at the start of the next sound it plays, as if time had run
// out there: the screen is left as the player sees it while that sound is heard. Whether a
// sound came. Only for the end of a test: every later sound stops the game too.
template <typename Step>
bool StoppedInNextSound(Step step) {
  headless::Advance(headless::Options{}.virtualTimeLimitMicros - headless::Now() - 1);
  try {
    step();
  } catch (const headless::ScriptExhausted&) {
    return true;
  }
  return false;
}

// The panel against tests/fixtures/<name>.png, a failure's pictures left where the tests run.
inline void ExpectGoldenPanel(const std::string& name) {
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(startFolder);
  golden::ExpectGolden(name, kPanelRegion);
  std::filesystem::current_path(here);
}

class CrewsWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    test_machine::StartOnGround(kGrass);
    test_machine::AllocateSprites();
    // The units nobody placed stand far off in a corner, out of every test's way.
    for (int u = 1; u <= kUnitCount; ++u) {
      game.unitX[u] = game.unitPrevX[u] = 630;
      game.unitY[u] = game.unitPrevY[u] = 340;
    }
    game.crewSpeed = 8;
    game.dropTime = 65;
  }

  // The sound card announced and the game's own sounds at hand, so that the log records them.
  void HearSounds() {
    if (!soundCard) soundCard.emplace(true);
  }

  // The crew arrives from (prevX, prevY), as a walk would have left it.
  static void PutCrew(int u, int x, int y, int prevX, int prevY) {
    MakeSprite(u);
    game.unitX[u] = static_cast<int16_t>(x);
    game.unitY[u] = static_cast<int16_t>(y);
    game.unitPrevX[u] = static_cast<int16_t>(prevX);
    game.unitPrevY[u] = static_cast<int16_t>(prevY);
    PlaceSprite(u, game.unitX[u], game.unitY[u]);
  }
  static void PutCrew(int u, int x, int y) { PutCrew(u, x, y, x, y + 1); }

  // One change of the crew clock, so one crew tick.
  static void Tick() {
    ++game.crewClock;
    CrewTick();
  }

  // A cross-country route started as an accepted target would start it.
  static void SendCrew(int u, int x, int y, bool cutting = false) {
    game.cuttingLine[u] = cutting;
    game.crewMoving[u] = true;
    game.stopRequested[u] = false;
    SetRoute(u, game.unitX[u], game.unitY[u], static_cast<int16_t>(x), static_cast<int16_t>(y));
    // Cross-country crews step on the ticks that find the half step set.
    game.crewHalfStep = true;
  }

  // Ticks `ticks` times at a stopped crew: after each, whether its button shows its caption.
  // The face stays light red and the sprite is back on the crew's centre every time.
  static std::vector<bool> CaptionsWhileTicking(int u, int ticks) {
    std::vector<bool> shown;
    for (int tick = 1; tick <= ticks; ++tick) {
      Tick();
      EXPECT_EQ(ButtonFace(u), 12) << "tick " << tick;
      EXPECT_EQ(GetPixel(game.unitX[u], game.unitY[u]), 3) << "tick " << tick << ": no sprite";
      shown.push_back(ButtonCaptionShown(u));
    }
    return shown;
  }

  // Ticks until the crew stops walking, two per step; the count of steps taken.
  static int WalkToEnd(int u, int limit = 2000) {
    int steps = 0;
    while (game.crewMoving[u] && steps < limit) {
      Tick();
      Tick();
      ++steps;
    }
    EXPECT_FALSE(game.crewMoving[u]) << "crew " << u << " still walks after " << limit << " steps";
    return steps;
  }

 private:
  std::optional<SoundCardAnnounced> soundCard;
};

}  // namespace crews_world
