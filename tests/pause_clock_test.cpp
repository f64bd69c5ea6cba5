// The pause holds the world: the simulation clock and the step clocks stand still from STOP to
// RESUME.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fire/simulation_clock.h"
#include "fire/spread.h"
#include "hosts/headless.h"
#include "machine/clock.h"
#include "shell/game_state.h"
#include "shell/program.h"
#include "test_machine.h"
#include "tests/run_in_folder.h"

namespace {

using test_machine::ClickAt;
using test_machine::kMilli;
using test_machine::kSecond;

// The first microsecond of the day at which the tick count reaches ticks.
uint64_t MicrosOfTick(uint64_t ticks) {
  return (ticks * kPitDivisor * 1000000 + kPitHertz - 1) / kPitHertz;
}

// Whole clock units in a span of the machine's time.
int UnitsIn(uint64_t micros) {
  return static_cast<int>(micros * kPitHertz / kPitDivisor / 1000000 / 16);
}

struct Readings {
  uint16_t clock, crewClock, airClock;
  bool operator==(const Readings&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Readings& r) {
  return out << "clock " << r.clock << ", crew " << r.crewClock << ", air " << r.airClock;
}

Readings Read() {
  const uint16_t clock = ReadClock();
  return {clock, game.crewClock, game.airClock};
}

// The clock by itself, the machine's tick count set tick by tick.
class HeldClockTest : public ::testing::Test {
 protected:
  void TearDown() override { StartClock(); }  // no held time reaches the next test

  void StartAtTick(uint64_t tick) {
    startTick_ = tick_ = tick;
    headless::Start({.timeOfDayMicros = MicrosOfTick(tick)});
    ResetGameState();
    game.simulationStarted = true;
    // Divisors that share nothing with the 16 ticks of a unit, so that any lost tick shows.
    game.crewSpeed = 10;
    game.airSpeed = 3;
    StartClock();
  }
  void PassTicks(uint64_t ticks) {
    tick_ += ticks;
    headless::Advance(MicrosOfTick(tick_) - MicrosOfTick(startTick_) - headless::Now());
  }

  uint64_t startTick_ = 0, tick_ = 0;
};

TEST_F(HeldClockTest, HeldTicksNeverCountAndTheWrapsFallWhereTheyWouldWithoutThePause) {
  struct Segment {
    uint64_t played, paused;
  };
  struct Case {
    const char* what;
    uint64_t startTick;
    std::vector<Segment> segments;  // played, then held; the last segment's pause is 0
    Readings expected;              // worked out from the ticks played alone
  } cases[] = {
      // 16000 + 137 ticks: unit 1008 against a base of 1000.
      {"half a minute's pause", 16000, {{100, 546}, {37, 0}}, {8, 1613, 5379}},
      {"two pauses add up", 16000, {{50, 546}, {40, 1000}, {47, 0}}, {8, 1613, 5379}},
      {"a pause longer than the count's turn",
       16000,
       {{100, 65536 + 1234}, {37, 0}},
       {8, 1613, 5379}},
      // The count the simulation sees reaches 65496: the machine's own wrap changes nothing.
      {"the machine's count wraps after the pause", 65336, {{100, 50}, {60, 0}}, {10, 6549, 21832}},
      {"the machine's count wraps in the pause", 65336, {{100, 300}, {50, 0}}, {9, 6548, 21828}},
      // 65336 + 350 ticks: past the wrap the clock shows one unit less, 4095 not 4096 a turn.
      {"the simulation's count wraps after the pause", 65336, {{100, 300}, {250, 0}}, {21, 15, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAtTick(c.startTick);
    for (const Segment& s : c.segments) {
      PassTicks(s.played);
      if (s.paused == 0) continue;
      const Readings atStop = Read();
      HoldClock();
      PassTicks(s.paused);
      EXPECT_EQ(Read(), atStop) << "read while held";
      ReleaseClock();
      EXPECT_EQ(Read(), atStop) << "read at the release";
    }
    EXPECT_EQ(Read(), c.expected);
  }
}

// The whole program in data/, a fire burning, paused from the control column and resumed.
class PauseClockScenario : public test_machine::GameInDataTest {
 protected:
  void TearDown() override { StartClock(); }  // no held time reaches the next test

  static void StartFires(int fires) {
    ClickAt(Control::Start);                                      // START
    for (int i = 0; i < fires; ++i) ClickAt(Control::FireCount);  // # FIRES=
    ClickAt(Control::RandomStart);                                // RANDOM
    ClickAt(Control::Go);                                         // GO
    ASSERT_TRUE(game.running);
  }

  // Main-loop passes for a span of the machine's time; the acres burned meanwhile.
  static int32_t PlayFor(uint64_t micros) {
    const int32_t before = game.acresBurned;
    EXPECT_TRUE(test_machine::Reached(harness::RunFor(micros)));
    return game.acresBurned - before;
  }

  // The pause panel left open for a span with the pointer wandering over its boxes.
  static void WaitWithThePointerMoving(uint64_t micros) {
    const uint64_t from = headless::Now();
    for (uint64_t at = 100 * kMilli; at < micros; at += 100 * kMilli) {
      const bool right = at / (100 * kMilli) % 2 != 0;
      headless::MoveMouse(from + at, right ? 70 : 10, right ? 240 : 215);
    }
    const int16_t pointerX = game.pointerX;
    bool pointerSeenMoving = false;
    EXPECT_TRUE(test_machine::RunUntil(
        [&] {
          pointerSeenMoving = pointerSeenMoving || game.pointerX != pointerX;
          return headless::Now() >= from + micros;
        },
        micros))
        << "the pause never ended";
    EXPECT_TRUE(pointerSeenMoving) << "the pointer goes on during the pause";
  }
};

TEST_F(PauseClockScenario, AfterResumeTheFireGoesOnAsIfNoTimeHadPassed) {
  StartFires(5);
  PlayFor(60 * kSecond);
  ASSERT_FALSE(game.fireOut) << "the fire must still burn at STOP";
  const int32_t burnedBeforeStop = PlayFor(2 * kSecond);

  ClickAt(Control::Stop);  // STOP
  ASSERT_EQ(game.selectedPanel, 8);
  ASSERT_FALSE(game.running);
  const Readings atStop = Read();
  WaitWithThePointerMoving(30 * kSecond);
  EXPECT_EQ(Read(), atStop) << "held through the pause";
  ClickAt(Control::Resume);  // RESUME
  ASSERT_TRUE(game.running);

  const Readings atResume = Read();
  EXPECT_LE(atResume.clock - atStop.clock, 1);
  EXPECT_LE(atResume.crewClock - atStop.crewClock, 1) << "the crews' step clock";
  EXPECT_LE(atResume.airClock - atStop.airClock, 1) << "the tankers' step clock";
  const uint64_t resumedAt = headless::Now();
  // The same fire as at STOP, so the same pace: a quarter of the time cannot burn more than
  // the 2 s before STOP did. With the 30 s counted, every cell is overdue at once.
  const int32_t burnedAfterResume = PlayFor(500 * kMilli);
  EXPECT_LE(burnedAfterResume, burnedBeforeStop) << "in the 0.5 s after RESUME";
  // And the clock runs again, at the machine's pace.
  PlayFor(4 * kSecond);
  EXPECT_NEAR(ReadClock(), atResume.clock + UnitsIn(headless::Now() - resumedAt), 1);
}

TEST_F(PauseClockScenario, NewAfterAPauseStartsAFreshClockThatRuns) {
  for (const bool fireGoesOut : {false, true}) {
    SCOPED_TRACE(fireGoesOut ? "the fire went out" : "STOP");
    SetUp();
    StartFires(1);
    PlayFor(5 * kSecond);
    if (fireGoesOut) {
      // The last cell has just burnt out: the next status update finds nothing burning.
      ResetBurningList();
      game.acresOnFire = 0;
      PlayFor(1 * kMilli);
      ASSERT_TRUE(game.fireOut);
    } else {
      ClickAt(Control::Stop);  // STOP
    }
    ASSERT_EQ(game.selectedPanel, 8);
    WaitWithThePointerMoving(30 * kSecond);
    ClickAt(Control::New);  // NEW
    ClickAt(Control::Yes);  // YES
    const uint64_t newAt = headless::Now();
    EXPECT_EQ(ReadClock(), 0);

    StartFires(1);
    PlayFor(5 * kSecond);
    EXPECT_NEAR(ReadClock(), UnitsIn(headless::Now() - newAt), 1);
    TearDown();
  }
}

}  // namespace
