// Presses and clicks on the panel column's controls by name, at the middles of their boxes.
#pragma once

#include <algorithm>

#include "machine/mouse.h"
#include "shell/controls.h"
#include "test_machine.h"

namespace test_machine {

// A press in the middle of the control, as the main loop hands it over to the dispatch.
inline void Press(Control c) {
  const ControlPoint p = ControlCentre(c);
  Press(p.x, p.y);
}

// A press and release through the pointer, in the middle of the part of the control's box that
// the pointer can reach now (an open options row holds it to the right of the panel), and the
// passes up to the one that takes it.
inline void ClickAt(Control c) {
  const ControlRect box = ControlBox(c);
  const MouseRangeBox reach = MouseRange();
  const int x1 = std::max(box.x1, reach.xMin), x2 = std::min(box.x2, reach.xMax);
  const int y1 = std::max(box.y1, reach.yMin), y2 = std::min(box.y2, reach.yMax);
  const ControlPoint middle = ControlCentre(c);
  ClickAt(x1 <= x2 ? (x1 + x2) / 2 : middle.x, y1 <= y2 ? (y1 + y2) / 2 : middle.y);
}

}  // namespace test_machine
