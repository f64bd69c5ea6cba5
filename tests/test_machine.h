// The headless machine as the tests set it up, and the small readings they take of it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "hosts/headless.h"
#include "tests/harness/harness.h"
#include "tests/run_in_folder.h"

namespace test_machine {

using harness::kMilli;
using harness::kSecond;
using harness::Picture;
using harness::Press;
using harness::Screen;

// A fresh machine and game state with the game's screen open as the program opens it.
void StartWithGraphics();

// StartWithGraphics on a screen of one colour, the mouse driver reset.
void StartOnGround(uint8_t colour);

// The rectangle, edges included, drawn as the game draws it.
void Fill(int x1, int y1, int x2, int y2, uint8_t colour);
void FillScreen(uint8_t colour);

// The rectangle, edges included, pixel by pixel: for tests that never open the graphics.
void Paint(int x1, int y1, int x2, int y2, uint8_t colour);

// Room for every unit's symbol and for what lies under it; the bytes each buffer holds.
unsigned AllocateSprites();

// The settings every new simulation starts with.
void SetOptionDefaults();

// The ground and clock the fire tests start from: a fresh machine with the game's screen open,
// PrepareFire, and no fire yet.
void StartFireGround();
// The fire of a new game (its clock started, nothing burning, NORMAL humidity) and a west wind.
void PrepareFire();

// The pointer's reach: where it stops when pushed past each corner of the screen.
struct Reach {
  int xMin, xMax, yMin, yMax;
  bool operator==(const Reach&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Reach& r);

// Through the game's own calls to place the pointer.
Reach PointerReach();
// As the player's hand would push it.
Reach PushedPointerReach();

// The pointer moved to (x, y) and seen by the main loop's band tracking.
void PointAt(int x, int y);

// The sound files played since the machine started.
std::vector<std::string> SoundsPlayed();
// The files played from the log's entry `from` on.
std::vector<std::string> SoundsFrom(size_t from);
// The files played since `seen` sounds had been heard; `seen` moves on past them.
std::vector<std::string> SoundsSince(size_t& seen);

// The whole program about to run in the current folder, the title passed by a key.
void StartProgram(const headless::Options& options = {});
// The program started up to the set-up screen, every clock read costing a little virtual time
// so that a running fire moves the clock; the script is kept open for hours.
void StartGame();

// A whole game in data/, where its map, its title and its sounds are, at its set-up screen.
class GameInDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.Ok());
    StartGame();
    ASSERT_FALSE(game.mapMissing) << "no fmap.dat in data/";
  }

  testing_support::RunInFolder folder{testing_support::DataFolder()};
};

// The harness's run as a test's verdict: a failure says what stopped it.
::testing::AssertionResult Reached(const harness::Ran& ran);
// Main-loop passes until done, within micros of machine time.
template <class Done>
::testing::AssertionResult RunUntil(Done done, uint64_t micros) {
  return Reached(harness::RunUntil(done, micros));
}

// A click at (x, y), or on the control where the pointer can reach it, and the main-loop
// passes up to the one that takes it; a click never taken fails the test.
void ClickAt(int x, int y);
void ClickAt(Control c);

}  // namespace test_machine
