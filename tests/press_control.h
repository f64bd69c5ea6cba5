// Presses and clicks on the panel column's controls by name, at the middles of their boxes.
#pragma once

#include "shell/controls.h"
#include "test_machine.h"

namespace test_machine {

// A press in the middle of the control, as the main loop hands it over to the dispatch.
inline void Press(Control c) {
  const ControlPoint p = ControlCentre(c);
  Press(p.x, p.y);
}

// A press and release in the middle of the control, and the passes up to the one that takes it.
inline void ClickAt(Control c) {
  const ControlPoint p = ControlCentre(c);
  ClickAt(p.x, p.y);
}

}  // namespace test_machine
