// A plain field with the six units at home for the tanker tests, air ticks on demand.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "crews/sprites.h"
#include "display/widgets.h"
#include "hosts/headless.h"
#include "machine/graphics.h"
#include "shell/game_state.h"
#include "shell/services.h"
#include "tankers/air_tanker.h"
#include "tankers/tanker_panel.h"
#include "test_machine.h"

namespace tanker_world {

constexpr uint8_t kGrass = 2;
constexpr uint8_t kRetardant = 13;
constexpr int kAir1 = 5;
constexpr int kAir2 = 6;

using Point = std::pair<int, int>;

class TankerWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    test_machine::StartOnGround(kGrass);
    test_machine::AllocateSprites();
    PlaceUnits();
    for (int u = kAir1; u <= kAir2; ++u) DrawTankerButtonReady(u);
    game.airSpeed = 2;
    game.dropTime = 65;
    game.fuelTime = 15;
    game.running = true;
    game.simulationStarted = true;
  }

  // The drop as the two clicks leave it, then the launch; the panel shown is then `shown`.
  static void Launch(int u, Point start, Point end, uint8_t shown = 0) {
    game.selectedPanel = static_cast<uint8_t>(u);
    game.dropStartX[u] = static_cast<int16_t>(start.first);
    game.dropStartY[u] = static_cast<int16_t>(start.second);
    game.dropEndX[u] = static_cast<int16_t>(end.first);
    game.dropEndY[u] = static_cast<int16_t>(end.second);
    game.flightLeg[u] = 0;
    LaunchTanker();
    game.selectedPanel = shown;
  }

  // One change of the air clock, so one air tick.
  static void Tick() {
    ++game.airClock;
    AirTick();
  }

  // Ticks until done() holds, at most limit of them; whether it came.
  static bool TickUntil(const std::function<bool()>& done, int limit = 5000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Tick();
    }
    return done();
  }

  static bool FlyHome(int u) {
    return TickUntil([u] { return !game.tankerFlying[u]; });
  }

  // Whether the two tanker buttons wear these faces where they belong, AIR 1 at (12, 103) and
  // AIR 2 at (12, 125): drawing them so once more changes nothing on the screen.
  static bool ButtonsShow(uint8_t air1Face, uint8_t air2Face) {
    const std::vector<uint8_t> before = test_machine::Screen();
    DrawPanelButton(12, 103, air1Face, 4, "AIR  1");
    DrawPanelButton(12, 125, air2Face, 4, "AIR  2");
    return test_machine::Screen() == before;
  }

  static std::set<Point> PixelsOf(uint8_t colour) {
    std::set<Point> found;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        if (GetPixel(x, y) == colour) found.insert({x, y});
      }
    }
    return found;
  }

  // The pixels marked by footprints with these centres: the centre, its right and below.
  static std::set<Point> Footprints(const std::vector<Point>& centres) {
    std::set<Point> marked;
    for (const auto& [x, y] : centres) {
      marked.insert({x, y});
      marked.insert({x + 1, y});
      marked.insert({x, y + 1});
    }
    return marked;
  }

  // The centres start, start + d, ... : n of them.
  static std::vector<Point> Track(Point start, Point d, int n) {
    std::vector<Point> centres;
    for (int k = 0; k < n; ++k) {
      centres.push_back({start.first + k * d.first, start.second + k * d.second});
    }
    return centres;
  }
};

}  // namespace tanker_world
