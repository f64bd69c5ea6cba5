// Checks of a drawn map against what the rest of the game expects of the ground.
#pragma once

#include <string>
#include <vector>

struct MapFinding {
  bool ok;
  std::string text;
};

// Looks at the map now on the screen: each crew's home on a road running north and south, each
// parked tanker wholly on runway, only open ground, forest or water under the screen's furniture.
std::vector<MapFinding> CheckDrawnMap();
