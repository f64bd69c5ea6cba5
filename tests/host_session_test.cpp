// The session on the headless host's virtual time: every wait stops at the test's limit of
// virtual time, a wait for input with nothing more to give ends the run where it is, frames are
// counted as a monitor shows them, and the time of day goes on with the machine's.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "hosts/headless.h"
#include "hosts/host.h"
#include "machine/keyboard.h"
#include "machine/machine_time.h"
#include "machine/video.h"

namespace {

constexpr uint64_t kLimit = 1'000'000;

TEST(VirtualSession, EveryWaitStopsAtTheLimitOfVirtualTimeAndGoesOnBelowIt) {
  struct Case {
    const char* what;
    std::function<void(uint64_t)> waitTo;  // a wait whose end is at the given machine time
  } cases[] = {
      {"a wait until a time", [](uint64_t end) { host::WaitUntil(end); }},
      {"a wait for input", [](uint64_t end) { host::WaitForInput(end); }},
      {"a wait for the next frame",
       [](uint64_t end) {
         headless::Advance(end - kRetraceMicros - 1 - headless::Now());
         host::WaitForFrame();
       }},
  };
  for (const Case& c : cases) {
    headless::Start({.virtualTimeLimitMicros = kLimit});
    // Input that would come long after the limit: a wait for it must not wait that long.
    headless::TypeKey(10 * kLimit, 'x');
    c.waitTo(kLimit / 2);
    EXPECT_GE(MachineMicros(), kLimit / 2 - kRetraceMicros) << c.what << ": below the limit";
    EXPECT_THROW(c.waitTo(kLimit + kRetraceMicros), headless::ScriptExhausted) << c.what;
    EXPECT_LE(MachineMicros(), kLimit) << c.what << ": no time passed beyond the limit";
  }
}

TEST(VirtualSession, AWaitForInputWithTheScriptSpentEndsTheRunWhereItIs) {
  headless::Start();
  headless::TypeKey(1000, 'a');
  host::WaitForInput(10'000'000);
  EXPECT_EQ(MachineMicros(), 1000u) << "the wait ends as the key comes";
  ASSERT_TRUE(KeyboardHasKey());
  try {
    host::WaitForInput(10'000'000);
    ADD_FAILURE() << "a wait for input that nothing can end went on";
  } catch (const headless::ScriptExhausted& exhausted) {
    EXPECT_EQ(exhausted.at, 1000u);
  }
  EXPECT_EQ(MachineMicros(), 1000u);
}

// The headless monitor shows at most one frame a retrace, and none while nothing changes.
TEST(VirtualSession, AFrameIsCountedAtMostOnceARetraceAndOnlyForAChange) {
  headless::Start();
  const int before = headless::FramesPresented();
  videoChanged = false;
  for (int pass = 0; pass < 100; ++pass) headless::Advance(1000);
  EXPECT_EQ(headless::FramesPresented(), before) << "an unchanged screen";
  for (int pass = 0; pass < 100; ++pass) {
    videoChanged = true;
    headless::Advance(1000);
  }
  // 100 ms of changes every millisecond: one frame a sixtieth of a second.
  EXPECT_GE(headless::FramesPresented() - before, 5);
  EXPECT_LE(headless::FramesPresented() - before, 7);
}

// The time of day starts where the options put it and goes on with the machine's time.
TEST(VirtualSession, TheTimeOfDayGoesOnWithTheMachinesTime) {
  headless::Start({.timeOfDayMicros = 13ull * 3600 * 1000000});
  EXPECT_EQ(host::TimeOfDayMicros(), 13ull * 3600 * 1000000 + MachineMicros());
  headless::Advance(5'000'000);
  EXPECT_GE(MachineMicros(), 5'000'000u);
  EXPECT_EQ(host::TimeOfDayMicros(), 13ull * 3600 * 1000000 + MachineMicros());
}

}  // namespace
