// Where the real-window harness aims a click on a control, in every box a panel holds the pointer
// in.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/controls.h"
#include "tests/e2e/real_window.h"

namespace {

bool Inside(const ControlPoint& p, const ControlRect& r) {
  return p.x >= r.x1 && p.x <= r.x2 && p.y >= r.y1 && p.y <= r.y2;
}

// Every box the panels hold the pointer in, and the whole screen.
constexpr ControlRect kReaches[] = {
    e2e::kWholeScreen,  e2e::kOptionChoicesReach, {2, 84, 10, 330},  {0, 84, 10, 330},
    {2, 84, 274, 284},  {0, 86, 212, 246},        {2, 84, 312, 322}, {2, 84, 336, 346},
    {85, 610, 11, 330}, {85, 634, 11, 348},
};

TEST(AimAt, APressLandsOnTheControlWhereverThePointerCanReachIt) {
  for (int row = kFirstControl; row <= kLastControl; ++row) {
    const Control c = ControlOfRow(row);
    const ControlRect box = ControlBox(c);
    EXPECT_TRUE(Inside(e2e::AimAt(c), box)) << "row " << row;
    for (const ControlRect& reach : kReaches) {
      const ControlRect both{std::max(box.x1, reach.x1), std::min(box.x2, reach.x2),
                             std::max(box.y1, reach.y1), std::min(box.y2, reach.y2)};
      if (both.x1 > both.x2 || both.y1 > both.y2) continue;
      const ControlPoint at = e2e::AimAt(c, reach);
      EXPECT_TRUE(Inside(at, both))
          << "row " << row << " at " << at.x << "," << at.y << " reach " << reach.x1 << "-"
          << reach.x2 << "," << reach.y1 << "-" << reach.y2;
    }
  }
}

// A choice of an open options row: the middle of what is left of it right of x 62, well away
// from both ends, where a hand would press it.
TEST(AimAt, AnOpenOptionsRowsChoiceIsPressedInTheMiddleOfItsReachablePart) {
  const ControlRect box = ControlBox(Control::ThirdChoice);
  const ControlPoint at = e2e::AimAt(Control::ThirdChoice, e2e::kOptionChoicesReach);
  EXPECT_GE(at.x, 62 + (box.x2 - 62) / 2 - 1);
  EXPECT_LE(at.x, 62 + (box.x2 - 62) / 2 + 1);
  EXPECT_EQ(at.y, ControlCentre(Control::ThirdChoice).y);
}

}  // namespace
