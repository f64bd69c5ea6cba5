// The control-panel dispatch: every press goes to the first control whose box and state match.
#pragma once

#include <cstdint>

// The rows of the control table, numbered from 1 in the order they are tested.
constexpr int kDispatchRows = 50;

void DispatchClick();
// The first row that a press at (clickX, clickY) reaches in the present state, or 0 when the
// press goes on to the map.
int FindDispatchRow();
void SelectPanel(uint8_t panel);
void SelectOptionsSubPanel(uint8_t row);
void SetWindDirection(uint8_t direction);
