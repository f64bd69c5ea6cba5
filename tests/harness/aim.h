// Where a click on a control is aimed: the middle of the part of its box the pointer can reach.
#pragma once

#include <algorithm>

#include "shell/controls.h"

namespace harness {

// The middle of the part of the control's box inside reach (an open options row holds the
// pointer to the right of its choices), or of the whole box across or down where none of it is.
inline ControlPoint AimWithin(Control c, const ControlRect& reach) {
  const ControlRect box = ControlBox(c);
  const int x1 = std::max(box.x1, reach.x1), x2 = std::min(box.x2, reach.x2);
  const int y1 = std::max(box.y1, reach.y1), y2 = std::min(box.y2, reach.y2);
  const ControlPoint middle = ControlCentre(c);
  return {x1 <= x2 ? (x1 + x2) / 2 : middle.x, y1 <= y2 ? (y1 + y2) / 2 : middle.y};
}

}  // namespace harness
