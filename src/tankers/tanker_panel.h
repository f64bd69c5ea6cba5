// A tanker's panel, entering a drop with two map points, and the launch.
#pragma once

void CommandEnterDrop();
void PromptDropPoint();
void LaunchTanker();
void DrawAirPanel(int unit);
// XORs the guide line from the tanker's airport to its drop start: drawn by the first drop
// click's band, it stays while the drop end is wanted, and drawing it again takes it away.
void ToggleDropGuideLine(int unit);
