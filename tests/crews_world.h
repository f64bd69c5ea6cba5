// A small map for the crew tests: plain ground, crews placed by hand, ticks on demand.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "crews/crew_movement.h"
#include "crews/sprites.h"
#include "golden.h"
#include "platform/graphics.h"
#include "platform/host_headless.h"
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

  // Ticks until the crew stops walking, two per step; the count of steps taken.
  static int WalkToEnd(int u, int limit = 2000) {
    int steps = 0;
    while (game.crewMoving[u] && steps < limit) {
      Tick();
      Tick();
      ++steps;
    }
    return steps;
  }

 private:
  std::optional<SoundCardAnnounced> soundCard;
};

}  // namespace crews_world
