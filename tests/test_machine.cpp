// The headless machine as the tests set it up, and the small readings they take of it.
#include "test_machine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "crews/targeting.h"
#include "fire/fresh_fire.h"
#include "machine/graphics.h"
#include "machine/mouse.h"
#include "machine/video.h"
#include "shell/game_state.h"
#include "shell/program.h"
#include "shell/services.h"

namespace test_machine {

void StartWithGraphics() {
  harness::PowerOn();
  OpenGameScreen();
}

// The ground is painted only once the graphics screen is open, and it overwrites the whole screen,
// so anything a test draws must come afterwards.
void StartOnGround(uint8_t colour) {
  StartWithGraphics();
  FillScreen(colour);
  ResetMouse();
}

// Both corners are included, and the solid style and colour stay set for later fills.
void Fill(int x1, int y1, int x2, int y2, uint8_t colour) {
  SetFillStyle(SolidFill, colour);
  Bar(x1, y1, x2, y2);
}

void FillScreen(uint8_t colour) {
  Fill(0, 0, kScreenWidth - 1, kScreenHeight - 1, colour);
}

// Goes pixel by pixel without touching the fill style; equal corners paint one pixel, and reversed
// ones paint nothing.
void Paint(int x1, int y1, int x2, int y2, uint8_t colour) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) PutPixel(x, y, colour);
  }
}

unsigned AllocateSprites() {
  return AllocateSpriteBuffers();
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
  StartWithGraphics();
  PrepareFire();
}

void PrepareFire() {
  PrepareFreshFire(7);
  // Set after the call, so this direction holds whatever the preparation left there.
  game.windDirection = 3;
}

std::ostream& operator<<(std::ostream& out, const Reach& r) {
  return out << "x " << r.xMin << ".." << r.xMax << ", y " << r.yMin << ".." << r.yMax;
}

// Aims far past two opposite corners and reads back where the pointer was held, which leaves it at
// the lower right.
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

// Writes the game's own pointer fields and runs the band tracking once; no mouse movement or click
// is involved.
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
  // A start at or past the log's end gives an empty list.
  for (size_t i = from; i < log.size(); ++i) names.push_back(log[i].fileName);
  return names;
}

std::vector<std::string> SoundsSince(size_t& seen) {
  std::vector<std::string> names = SoundsFrom(seen);
  // With seen at 3 and five sounds logged, entries 3 and 4 are returned and seen becomes 5; max
  // keeps it from moving back if the log is shorter.
  seen = std::max(seen, headless::SoundLog().size());
  return names;
}

void StartProgram(const headless::Options& options) {
  harness::PowerOn(options);
  harness::PassTheTitle();
}

void StartGame() {
  harness::PowerOn(headless::Options{.microsPerClockRead = 20});
  harness::StartToTheSetUpScreen({40, 100}, 10 * 3600 * kSecond);
}

::testing::AssertionResult Reached(const harness::Ran& ran) {
  if (ran) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ran.why;
}

void ClickAt(int x, int y) {
  // A click that fails is recorded with its reason, but the test carries on.
  EXPECT_TRUE(Reached(harness::ClickAt(x, y)));
}

void ClickAt(Control c) {
  EXPECT_TRUE(Reached(harness::ClickAt(c)));
}

}  // namespace test_machine
