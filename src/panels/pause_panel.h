// The pause panel: RESUME, NEW and EXIT with their confirmations.
#pragma once

void DrawPausePanel();
