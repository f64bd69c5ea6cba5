// A tool a test cannot run without: a skip on a developer's machine, a failure under CI.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace testing_support {

// CI systems set CI=true, and so does .ci/run. There a skip would count as a pass and hide
// that the test never ran.
inline bool UnderCi() {
  const char* ci = std::getenv("CI");
  const std::string_view value = ci != nullptr ? ci : "";
  return !value.empty() && value != "false" && value != "0";
}

}  // namespace testing_support

// Ends the test when `available` is false: skipped, or failed under CI. `what` names the tool
// and where it comes from.
#define REQUIRE_TOOL(available, what)                                              \
  do {                                                                             \
    if (!(available)) {                                                            \
      if (testing_support::UnderCi()) {                                            \
        GTEST_FAIL() << what << " is not available, and CI must run this test";    \
      } else {                                                                     \
        GTEST_SKIP() << what << " is not available; CI has it and runs this test"; \
      }                                                                            \
    }                                                                              \
  } while (false)
