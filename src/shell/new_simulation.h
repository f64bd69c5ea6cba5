// Preparing a fresh simulation: the map, the units, the state, the control column and the welcome.
#pragma once

void NewSimulation();
