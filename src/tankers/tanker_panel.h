// A tanker's panel, entering a drop with two map points, and the launch.
#pragma once

void CommandEnterDrop();
void PromptDropPoint();
void LaunchTanker();
void DrawAirPanel(int unit);
