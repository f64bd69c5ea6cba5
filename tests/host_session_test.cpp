// The session on the headless host's virtual time: every wait stops at the test's limit of
// virtual time, and a wait for input with nothing more to give ends the run where it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "hosts/headless.h"
#include "hosts/host.h"
#include "machine/keyboard.h"
#include "machine/machine_time.h"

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

}  // namespace
