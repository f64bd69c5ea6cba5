// The machine's own time, its cost per clock read, and keeping it in step with real time.
#include "session/pacing.h"

#include <gtest/gtest.h>

#include "machine/machine_time.h"

namespace {

TEST(MachineTimeTest, EachClockReadCostsTheMachineItsShareOfASecondExactly) {
  struct Case {
    uint32_t readsPerSecond;
    int reads;
    uint64_t micros;
  } cases[] = {
      {20000, 1, 50},  {20000, 1000, 50000}, {30000, 3, 100}, {30000, 30000, 1000000},
      {1000000, 7, 7}, {3, 3, 1000000},      {0, 1000, 0},
  };
  for (const Case& c : cases) {
    SetClockReadsPerSecond(c.readsPerSecond);
    PowerOnMachineTime();
    for (int i = 0; i < c.reads; ++i) ReadMachineClock();
    EXPECT_EQ(MachineMicros(), c.micros) << c.reads << " reads at " << c.readsPerSecond << "/s";
  }
  // A wait moves time on, never back, and costs no read.
  SetClockReadsPerSecond(20000);
  PowerOnMachineTime();
  PassMachineTimeTo(1000);
  PassMachineTimeTo(400);
  EXPECT_EQ(MachineMicros(), 1000u);
  EXPECT_EQ(ReadMachineClock(), 1050u);
}

TEST(PacerTest, MachineTimeGoesWithRealTimeAtItsSpeedUp) {
  Pacer pacer;
  PacerAnchor(pacer, 5000, 100);
  EXPECT_EQ(PacerRealAt(pacer, 100), 5000u);
  EXPECT_EQ(PacerRealAt(pacer, 1100), 6000u);
  EXPECT_EQ(PacerMachineAt(pacer, 7000), 2100u);
  EXPECT_EQ(PacerRealAt(pacer, 50), 5000u) << "a machine behind its anchor is due at once";

  // At 8x the machine's second passes in an eighth of real time, from the moment it is chosen.
  PacerSetSpeedUp(pacer, 8, 6000, 1100);
  EXPECT_EQ(PacerRealAt(pacer, 1100 + 8000), 7000u);
  EXPECT_EQ(PacerMachineAt(pacer, 6500), 1100u + 4000);
}

TEST(PacerTest, AMachineAheadStaysAheadAcrossASpeedChange) {
  Pacer pacer;
  PacerAnchor(pacer, 0, 0);
  // The machine has run 3 ms ahead of real time 1 ms: that work is done, at any new speed.
  PacerSetSpeedUp(pacer, 2, 1000, 3000);
  EXPECT_EQ(PacerRealAt(pacer, 3000), 3000u);
  EXPECT_EQ(PacerRealAt(pacer, 5000), 4000u);
}

TEST(PacerTest, AMachineThatFellFarBehindTakesUpFromWhereItIsWithNoBurst) {
  Pacer pacer;
  PacerAnchor(pacer, 0, 0);
  // A little behind: it may catch up, the anchor stays.
  PacerKeepUp(pacer, 100000, 90000);
  EXPECT_EQ(PacerMachineAt(pacer, 100000), 100000u);
  // A whole second behind: from now on it runs on from where it is, at its own pace.
  PacerKeepUp(pacer, 2000000, 1000000);
  EXPECT_EQ(PacerMachineAt(pacer, 2000000), 1000000u);
  EXPECT_EQ(PacerMachineAt(pacer, 2500000), 1500000u);
}

}  // namespace
