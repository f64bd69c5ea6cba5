// The headless machine as the tests set it up, and the small readings they take of it.
#include "test_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "crews/targeting.h"
#include "fire/fresh_fire.h"
#include "machine/graphics.h"
#include "machine/mouse.h"
#include "machine/video.h"
#include "shell/dispatch.h"
#include "shell/game_state.h"
#include "shell/program.h"
#include "shell/services.h"

namespace test_machine {

void StartWithGraphics() {
  harness::PowerOn();
  int16_t driver = EGA, mode = EGAHi;
  InitGraph(driver, mode, "");
}

void StartOnGround(uint8_t colour) {
  StartWithGraphics();
  FillScreen(colour);
  ResetMouse();
}

void Fill(int x1, int y1, int x2, int y2, uint8_t colour) {
  SetFillStyle(SolidFill, colour);
  Bar(x1, y1, x2, y2);
}

void FillScreen(uint8_t colour) {
  Fill(0, 0, kScreenWidth - 1, kScreenHeight - 1, colour);
}

void Paint(int x1, int y1, int x2, int y2, uint8_t colour) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) PutPixel(x, y, colour);
  }
}

unsigned AllocateSprites() {
  const unsigned bytes = ImageSize(0, 0, 10, 8);
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    game.spriteImage[unit] = std::make_unique<uint8_t[]>(bytes);
    game.spriteUnder[unit] = std::make_unique<uint8_t[]>(bytes);
  }
  return bytes;
}

void SetOptionDefaults() {
  game.humidity = 7;
  game.crewSpeed = 8;
  game.airSpeed = 2;
  game.dropTime = 65;
  game.fuelTime = 15;
  game.proMode = false;
}

void StartFireGround() {
  headless::Start();
  SetVideoMode(VideoModeEga16);
  ResetGameState();
  PrepareFire();
}

void PrepareFire() {
  PrepareFreshFire(7);
  game.windDirection = 3;
}

std::ostream& operator<<(std::ostream& out, const Reach& r) {
  return out << "x " << r.xMin << ".." << r.xMax << ", y " << r.yMin << ".." << r.yMax;
}

Reach PointerReach() {
  SetMousePosition(-1000, -1000);
  const MouseReading low = ReadMouse();
  SetMousePosition(1000, 1000);
  const MouseReading high = ReadMouse();
  return {low.x, high.x, low.y, high.y};
}

Reach PushedPointerReach() {
  MouseHostMovedTo(-1000, -1000);
  const MouseStatus low = MouseGetStatus();
  MouseHostMovedTo(2000, 2000);
  const MouseStatus high = MouseGetStatus();
  return {low.x, high.x, low.y, high.y};
}

std::vector<uint8_t> Screen() {
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(kScreenWidth) * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    pixels.insert(pixels.end(), videoMemory[y], videoMemory[y] + kScreenWidth);
  }
  return pixels;
}

std::vector<std::string> Picture(int x, int y, int width, int height) {
  std::vector<std::string> rows;
  for (int r = 0; r < height; ++r) {
    std::string row;
    for (int c = 0; c < width; ++c) row += "0123456789abcdef"[GetPixel(x + c, y + r)];
    rows.push_back(row);
  }
  return rows;
}

void Press(int x, int y) {
  game.clickX = static_cast<int16_t>(x);
  game.clickY = static_cast<int16_t>(y);
  DispatchClick();
}

void PointAt(int x, int y) {
  game.pointerX = static_cast<int16_t>(x);
  game.pointerY = static_cast<int16_t>(y);
  TrackRubberBand();
}

std::vector<std::string> SoundsPlayed() {
  return SoundsFrom(0);
}

std::vector<std::string> SoundsFrom(size_t from) {
  std::vector<std::string> names;
  const std::vector<headless::SoundRequest>& log = headless::SoundLog();
  for (size_t i = from; i < log.size(); ++i) names.push_back(log[i].fileName);
  return names;
}

std::vector<std::string> SoundsSince(size_t& seen) {
  std::vector<std::string> names = SoundsFrom(seen);
  seen = std::max(seen, headless::SoundLog().size());
  return names;
}

void StartProgram(const headless::Options& options) {
  harness::PowerOn(options);
  harness::PassTheTitle();
}

void StartGame() {
  StartProgram(headless::Options{.microsPerClockRead = 20});
  headless::MoveMouse(10 * 3600 * kSecond, 40, 100);
  StartUp();
}

void ClickAt(int x, int y) {
  // A click is taken within about a hundred passes; a game that never takes it must fail the
  // test, not spin on until the script's far end hours of virtual time later.
  constexpr int kMostPasses = 100000;
  game.clickX = game.clickY = -1;
  headless::Click(headless::Now() + 20 * kMilli, x, y);
  for (int pass = 0; game.clickX != x || game.clickY != y; ++pass) {
    if (pass == kMostPasses) {
      ADD_FAILURE() << "the click at " << x << "," << y << " was not taken in " << kMostPasses
                    << " main-loop passes";
      return;
    }
    MainLoopPass();
  }
}

}  // namespace test_machine
