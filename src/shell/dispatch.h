// The control-panel dispatch: every press goes to the first control whose box and state match.
#pragma once

#include <cstdint>

void DispatchClick();
void SelectPanel(uint8_t panel);
void SelectOptionsSubPanel(uint8_t row);
void SetWindDirection(uint8_t direction);
