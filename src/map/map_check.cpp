// Checks of a drawn map: the crews' homes, the airports, the ground under the screen's furniture.
#include "map/map_check.h"

#include "machine/graphics.h"
#include "map/colours.h"

namespace {

// Compares pixels of the drawn map with fixed positions where crews, tankers and screen furniture
// will stand. CheckDrawnMap reads the screen back through GetPixel, so the map must be drawn first
// and nothing laid over it. It reports one finding per place, pass or fail, and its text names the
// first wrong pixel met there.
struct Point {
  int x, y;
};
constexpr Point kCrewHomes[] = {{470, 165}, {258, 250}, {190, 117}, {122, 34}};
constexpr Point kTankerBases[] = {{102, 309}, {362, 42}};
// A parked tanker covers 11 x 9 pixels around its position.
constexpr int kTankerHalfWidth = 5, kTankerHalfHeight = 4;

struct Area {
  const char* name;
  int x1, y1, x2, y2;
};
// The map ends at row 348; the screen's last row is never map.
constexpr Area kFurniture[] = {
    {"control column", 0, 0, 86, 348},    {"status bar", 0, 0, 639, 10},
    {"compass rose", 577, 278, 627, 323}, {"status box", 543, 328, 639, 348},
    {"title line", 102, 341, 181, 348},
};

std::string At(int x, int y) {
  return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

bool Ordinary(uint8_t colour) {
  return colour == Grass || colour == ForestSpeck || colour == Lake || colour == River;
}

}  // namespace

std::vector<MapFinding> CheckDrawnMap() {
  std::vector<MapFinding> findings;
  int crew = 1;
  for (const Point& home : kCrewHomes) {
    const std::string where = "crew " + std::to_string(crew++) + " home " + At(home.x, home.y);
    std::string fault;
    // Three pixels in one column stand for a north-south road: for home (470,165) these are rows
    // 164, 165 and 166.
    for (int dy = -1; dy <= 1 && fault.empty(); ++dy) {
      if (GetPixel(home.x, home.y + dy) != Road) {
        fault = ": no road at " + At(home.x, home.y + dy) + " (colour " +
                std::to_string(GetPixel(home.x, home.y + dy)) + ")";
      }
    }
    findings.push_back({fault.empty(), where + (fault.empty() ? " on a north-south road" : fault)});
  }
  // Numbering goes on from the four crew homes, so this start must follow a change in their count.
  int tanker = 5;
  for (const Point& base : kTankerBases) {
    const std::string where = "tanker " + std::to_string(tanker++) + " base " + At(base.x, base.y);
    std::string fault;
    // The break below leaves one row; the fault.empty() test here ends the rest. Base (102,309)
    // covers columns 97 to 107 and rows 305 to 313.
    for (int y = base.y - kTankerHalfHeight; y <= base.y + kTankerHalfHeight && fault.empty();
         ++y) {
      for (int x = base.x - kTankerHalfWidth; x <= base.x + kTankerHalfWidth; ++x) {
        const uint8_t colour = GetPixel(x, y);
        if (colour != Runway && colour != BurntGround) {
          fault = ": " + At(x, y) + " under the aircraft is colour " + std::to_string(colour) +
                  ", not runway (7 or 8)";
          break;
        }
      }
    }
    findings.push_back({fault.empty(), where + (fault.empty() ? " on runway" : fault)});
  }
  // Corners are inclusive and areas overlap, so one road pixel at (5,5) fails both control column
  // and status bar.
  for (const Area& area : kFurniture) {
    std::string fault;
    for (int y = area.y1; y <= area.y2 && fault.empty(); ++y) {
      for (int x = area.x1; x <= area.x2; ++x) {
        if (!Ordinary(GetPixel(x, y))) {
          fault = ": " + At(x, y) + " is colour " + std::to_string(GetPixel(x, y)) +
                  "; keep it to grass, forest or water";
          break;
        }
      }
    }
    findings.push_back(
        {fault.empty(), std::string(area.name) + (fault.empty() ? " over open ground" : fault)});
  }
  return findings;
}
