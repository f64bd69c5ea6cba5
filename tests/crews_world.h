// A small map for the crew tests: plain ground, crews placed by hand, ticks on demand.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crews/crew_movement.h"
#include "crews/sprites.h"
#include "platform/graphics.h"
#include "platform/host_headless.h"
#include "platform/png_image.h"
#include "shell/game_state.h"
#include "shell/services.h"

namespace crews_world {

constexpr uint8_t kGrass = 2;

// Where the tests were started: some of them go to the sound files' folder for a while.
inline const std::filesystem::path startFolder = std::filesystem::current_path();

// The panel box and one pixel of map around it.
constexpr int kLeft = 0, kTop = 211, kWidth = 88, kHeight = 117;

inline std::vector<uint8_t> PanelPixels() {
  std::vector<uint8_t> pixels;
  for (int y = kTop; y < kTop + kHeight; ++y) {
    for (int x = kLeft; x < kLeft + kWidth; ++x) pixels.push_back(GetPixel(x, y));
  }
  return pixels;
}

inline IndexedImage PanelImage(std::vector<uint8_t> pixels) {
  IndexedImage image;
  image.width = kWidth;
  image.height = kHeight;
  image.pixels = std::move(pixels);
  const headless::Frame frame = headless::CaptureFrame();
  image.colours.assign(frame.colours, frame.colours + 16);
  return image;
}

// Compares the panel with tests/fixtures/<name>.png. WILDBLAZE_UPDATE_GOLDEN=1 rewrites the
// picture instead; a mismatch leaves the actual picture and a diff in golden_failures/.
inline void ExpectGoldenPanel(const std::string& name) {
  const std::string path = std::string(WILDBLAZE_FIXTURES) + "/" + name + ".png";
  const IndexedImage actual = PanelImage(PanelPixels());
  const char* update = std::getenv("WILDBLAZE_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(WriteIndexedPng(actual, path)) << path;
    std::cout << "rewrote " << path << "\n";
    return;
  }
  IndexedImage expected;
  ASSERT_TRUE(ReadIndexedPng(path, expected))
      << path << " is missing; run with WILDBLAZE_UPDATE_GOLDEN=1 to make it";
  ASSERT_EQ(expected.width, actual.width) << name;
  ASSERT_EQ(expected.height, actual.height) << name;
  if (expected.pixels == actual.pixels) return;
  std::vector<uint8_t> diff(actual.pixels.size());
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < diff.size(); ++i) {
    const bool same = expected.pixels[i] == actual.pixels[i];
    diff[i] = same ? (actual.pixels[i] == 0 ? 0 : 8) : 12;
    if (!same && differing++ == 0) first = i;
  }
  const std::filesystem::path out = startFolder / "golden_failures";
  std::filesystem::create_directories(out);
  WriteIndexedPng(actual, (out / (name + ".actual.png")).string());
  WriteIndexedPng(PanelImage(diff), (out / (name + ".diff.png")).string());
  ADD_FAILURE() << name << ": " << differing << " pixels differ, the first at ("
                << kLeft + static_cast<int>(first % kWidth) << ", "
                << kTop + static_cast<int>(first / kWidth) << "); see " << out;
}

class CrewsWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    ResetGameState();
    int16_t driver = EGA, mode = EGAHi;
    InitGraph(driver, mode, "");
    Fill(0, 0, kScreenWidth - 1, kScreenHeight - 1, kGrass);
    ResetMouse();
    const unsigned bytes = ImageSize(0, 0, 10, 8);
    for (int u = 1; u <= kUnitCount; ++u) {
      game.spriteImage[u] = std::make_unique<uint8_t[]>(bytes);
      game.spriteUnder[u] = std::make_unique<uint8_t[]>(bytes);
    }
    // The units nobody placed stand far off in a corner, out of every test's way.
    for (int u = 1; u <= kUnitCount; ++u) {
      game.unitX[u] = game.unitPrevX[u] = 630;
      game.unitY[u] = game.unitPrevY[u] = 340;
    }
    game.crewSpeed = 8;
    game.dropTime = 65;
  }

  void TearDown() override {
    if (!soundsFrom) return;
    std::filesystem::current_path(*soundsFrom);
    if (savedBlaster) {
      setenv("BLASTER", savedBlaster->c_str(), 1);
    } else {
      unsetenv("BLASTER");
    }
  }

  // The sound card announced and the game's own sounds at hand, so that the log records them.
  void HearSounds() {
    if (!soundsFrom) {
      soundsFrom = std::filesystem::current_path();
      if (const char* blaster = std::getenv("BLASTER")) savedBlaster = blaster;
    }
    setenv("BLASTER", "A220 I5 D1 T4", 1);
    std::filesystem::current_path(std::string(WILDBLAZE_SOURCE_DIR) + "/data");
  }

  // The names of the sounds played since the machine started.
  static std::vector<std::string> SoundsPlayed() {
    std::vector<std::string> names;
    for (const headless::SoundRequest& r : headless::SoundLog()) names.push_back(r.fileName);
    return names;
  }

  static void Fill(int x1, int y1, int x2, int y2, uint8_t colour) {
    SetFillStyle(SolidFill, colour);
    Bar(x1, y1, x2, y2);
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
  std::optional<std::filesystem::path> soundsFrom;
  std::optional<std::string> savedBlaster;
};

}  // namespace crews_world
