// Reading and writing the map's readable form.
#include "map/map_source.h"

#include <array>
#include <cstring>

#include "map/load_map.h"

namespace {

// Converts the map between its two-byte cell records and a readable text of one terrain grid plus
// road and river lines. ParseMapSource hands each line to the terrain loop, ReadRoad or ReadRiver,
// which gather bits per cell in a Reader, and packs them into bytes once the whole text has
// passed. WriteMapSource goes the other way: it turns the bits into steps on a Lattice, which Walk
// uses up path by path and WritePath prints. The bytes hold bits and not paths, so a text read and
// written again may group its roads and rivers into different lines.
constexpr int kCellCount = kMapColumns * kMapRows;
// River paths run along cell edges, from corner to corner.
constexpr int kCornerColumns = kMapColumns + 1;
// A row of cells has an edge above and one below, so there is one more row of corners than of
// cells: 117 for 116.
constexpr int kCornerRows = kMapRows + 1;

// The eight directions clockwise from north; a road bit for each, rivers use the even ones.
struct Direction {
  const char* name;
  int dx, dy;
  uint16_t roadBit;
};
// The order carries meaning. Opposite adds 4, Walk turns by adding to the index, an odd index is a
// diagonal, and the first four directions reach each pair of neighbours once. Reordering the table
// breaks all of these.
constexpr Direction kDirections[8] = {
    {"N", 0, -1, kRoadN}, {"NE", 1, -1, kRoadNE}, {"E", 1, 0, kRoadE},  {"SE", 1, 1, kRoadSE},
    {"S", 0, 1, kRoadS},  {"SW", -1, 1, kRoadSW}, {"W", -1, 0, kRoadW}, {"NW", -1, -1, kRoadNW},
};
constexpr int kNorth = 0, kEast = 2, kSouth = 4, kWest = 6;
// Half a turn on the circle of eight: NE (1) gives SW (5), and W (6) wraps round to E (2).
int Opposite(int direction) {
  return (direction + 4) % 8;
}
std::string StepName(int direction, bool lowerCase) {
  std::string name = kDirections[direction].name;
  if (lowerCase) {
    for (char& c : name) c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

constexpr char kHeader[] =
    "# Wildblaze terrain map: 160 columns by 116 rows of cells, 4 x 3 pixels each.\n"
    "#\n"
    "# The grid under \"terrain\" has one character a cell, 160 a row, 116 rows:\n"
    "#   .  grass               T  forest              ~  lake\n"
    "#   H  structure           =  runway (dark grey)  -  light grey ground\n"
    "#   w  water (as a lake)   ,  :  grass (as .)     0 3 4 5 b c d  the other values\n"
    "#\n"
    "# road C,R STEPS   a road from the cell in column C (0..159), row R (0..115). A step is a\n"
    "#   direction N NE E SE S SW W NW, with a count if it repeats (S12): it joins this cell\n"
    "#   to the next one. A step off the map runs to the edge and ends the road. A step in\n"
    "#   lower case (n, se...) draws only this cell's half towards that side and stays.\n"
    "# river X,Y STEPS  a river along the cell edges from corner X,Y (0..160, 0..116), in\n"
    "#   steps N E S W. Each edge is drawn by the cell below or right of it, which keeps it\n"
    "#   whole; lower case (n, e, s, w) has the cell above or left of it draw it instead.\n"
    "# Lines starting with # are comments; so is the rest of a road or river line after #.\n";

// The grid of corners or cells a path walks on, and for each point the steps not yet written.
struct Lattice {
  int width, height;
  std::vector<uint8_t> steps;  // bit d: a step in direction d, kept at both of its ends
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // There is no bounds check here: a caller must know the point is inside.
  uint8_t& At(int x, int y) { return steps[static_cast<size_t>(y) * width + x]; }
};

// Marks the step at both ends so that Walk can take it from either. East from (3,5) sets bit 2 at
// (3,5) and bit 6 at (4,5). Both points must lie inside the lattice.
void AddStep(Lattice& lattice, int x, int y, int direction) {
  lattice.At(x, y) |= 1 << direction;
  lattice.At(x + kDirections[direction].dx, y + kDirections[direction].dy) |=
      1 << Opposite(direction);
}

// ---------------------------------------------------------------------------------------------
// Reading.

struct Reader {
  // The arrays start at zero and roads and rivers are added with OR, so lines may cross or repeat
  // a stretch without harm. River bits are kept where the file's second byte wants them, above the
  // terrain value.
  std::array<uint8_t, kCellCount> terrain{};
  std::array<uint16_t, kCellCount> roads{};
  std::array<uint8_t, kCellCount> rivers{};
  // Counts blank and comment lines too, so that messages match the line numbers of the text.
  int lineNumber = 0;
  std::string error;

  // Returns false so that a reader can record the message and give up in one return statement.
  bool Fail(const std::string& message) {
    error = "line " + std::to_string(lineNumber) + ": " + message;
    return false;
  }
};

// Dropping '\r' lets text with CRLF line ends pass the exact length test on terrain rows.
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// The words are views into the caller's text and last no longer than it does. Runs of blanks give
// no empty words.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < s.size()) {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
    const size_t start = at;
    while (at < s.size() && s[at] != ' ' && s[at] != '\t') ++at;
    if (at > start) words.push_back(s.substr(start, at - start));
  }
  return words;
}

// Up to four digits and nothing else: no sign, so that no coordinate is ever negative.
bool ParseNumber(std::string_view s, int& value) {
  // Four digits keep the value at 9999 or less, so the sum below cannot overflow. A failed call
  // may still have changed value.
  if (s.empty() || s.size() > 4) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// Splits at the first comma; a second one lands in the row part and fails there as a non-digit. A
// missing number, as in "12,", fails too.
bool ParsePoint(std::string_view word, int& x, int& y) {
  const size_t comma = word.find(',');
  return comma != std::string_view::npos && ParseNumber(word.substr(0, comma), x) &&
         ParseNumber(word.substr(comma + 1), y);
}

struct Step {
  int direction;
  int count;
  bool lowerCase;
};

// Splits a word into letters and an optional count: "S12" is direction 4, count 12, and "se" is
// direction 3 in lower case. Mixed case such as "Ne", a zero count, and letters that name no
// direction, such as "EN", are refused.
bool ParseStep(std::string_view word, Step& step) {
  size_t letters = 0;
  while (letters < word.size() && std::strchr("NESWnesw", word[letters]) != nullptr) ++letters;
  if (letters == 0 || letters > 2) return false;
  std::string name(word.substr(0, letters));
  step.lowerCase = name[0] >= 'a';
  for (char& c : name) {
    if ((c >= 'a') != step.lowerCase) return false;
    if (step.lowerCase) c = static_cast<char>(c - 'a' + 'A');
  }
  step.direction = -1;
  for (int d = 0; d < 8; ++d) {
    if (name == kDirections[d].name) step.direction = d;
  }
  step.count = 1;
  if (letters < word.size() && !ParseNumber(word.substr(letters), step.count)) return false;
  return step.direction >= 0 && step.count >= 1;
}

// Sets the bit for leaving a cell and the opposite bit in the cell entered. "road 5,7 E2" gives
// (5,7) E, (6,7) W and E, (7,7) W. Bits set before an error stay in the Reader, but then no map is
// built from them.
bool ReadRoad(Reader& r, const std::vector<std::string_view>& words) {
  int x, y;
  if (words.size() < 2 || !ParsePoint(words[1], x, y)) {
    return r.Fail("a road starts at a cell: road COLUMN,ROW STEPS");
  }
  // ParseNumber accepts no sign, so the upper limits are enough.
  if (x >= kMapColumns || y >= kMapRows) {
    return r.Fail("the road's first cell " + std::string(words[1]) + " is off the map");
  }
  if (words.size() < 3) return r.Fail("the road has no steps");
  bool leftMap = false;
  for (size_t w = 2; w < words.size(); ++w) {
    Step step;
    if (!ParseStep(words[w], step)) {
      return r.Fail("'" + std::string(words[w]) + "' is not a step (N NE E SE S SW W NW)");
    }
    // A half step does not move, so a count would set the same bit again.
    if (step.lowerCase && step.count > 1) {
      return r.Fail("'" + std::string(words[w]) + "': a half step takes no count");
    }
    const Direction& d = kDirections[step.direction];
    for (int i = 0; i < step.count; ++i) {
      // Tested inside the count as well as between words: N3 from row 1 reaches row 0, runs off
      // the map, and fails on its third step.
      if (leftMap) return r.Fail("the road has run off the map; nothing can follow");
      // Set before the edge test, so that a step off the map still draws this cell's half up to
      // the border.
      r.roads[static_cast<size_t>(y) * kMapColumns + x] |= d.roadBit;
      if (step.lowerCase) continue;
      const int nx = x + d.dx, ny = y + d.dy;
      if (nx < 0 || ny < 0 || nx >= kMapColumns || ny >= kMapRows) {
        leftMap = true;
        continue;
      }
      x = nx;
      y = ny;
      r.roads[static_cast<size_t>(y) * kMapColumns + x] |=
          kDirections[Opposite(step.direction)].roadBit;
    }
  }
  return true;
}

// The cell that draws an edge, and which of its four bits that is.
bool EdgeCell(int sx, int sy, bool horizontal, bool lowerCase, int& cell, uint8_t& bit) {
  // (sx, sy) is the left or top corner of the edge. The horizontal edge at corner (3,5) is the top
  // of cell 803 (5 * 160 + 3) in upper case, or the bottom of cell 643 in lower case.
  if (horizontal) {
    if (!lowerCase && sy < kMapRows) {
      cell = sy * kMapColumns + sx, bit = kRiverTop;
    } else if (!lowerCase) {
      // No cell lies below the map's last edge, so upper case falls back to the cell above.
      cell = (sy - 1) * kMapColumns + sx, bit = kRiverBottom;
    } else if (sy > 0 && sy < kMapRows) {
      // Lower case is refused on both borders: at row 0 there is no cell above, and at row 116
      // upper case already names that cell.
      cell = (sy - 1) * kMapColumns + sx, bit = kRiverBottom;
    } else {
      return false;
    }
  } else {
    // Vertical edges follow the same rule, with left and right in place of top and bottom.
    if (!lowerCase && sx < kMapColumns) {
      cell = sy * kMapColumns + sx, bit = kRiverLeft;
    } else if (!lowerCase) {
      cell = sy * kMapColumns + sx - 1, bit = kRiverRight;
    } else if (sx > 0 && sx < kMapColumns) {
      cell = sy * kMapColumns + sx - 1, bit = kRiverRight;
    } else {
      return false;
    }
  }
  return true;
}

// Moves from corner to corner and gives each edge to the one cell EdgeCell picks. Unlike a road, a
// river may not step off the map.
bool ReadRiver(Reader& r, const std::vector<std::string_view>& words) {
  int x, y;
  if (words.size() < 2 || !ParsePoint(words[1], x, y)) {
    return r.Fail("a river starts at a cell corner: river X,Y STEPS");
  }
  if (x >= kCornerColumns || y >= kCornerRows) {
    return r.Fail("the river's first corner " + std::string(words[1]) + " is off the map");
  }
  if (words.size() < 3) return r.Fail("the river has no steps");
  for (size_t w = 2; w < words.size(); ++w) {
    Step step;
    // Odd directions are diagonals, which no cell edge follows.
    if (!ParseStep(words[w], step) || step.direction % 2 != 0) {
      return r.Fail("'" + std::string(words[w]) + "' is not a river step (N E S W)");
    }
    const Direction& d = kDirections[step.direction];
    for (int i = 0; i < step.count; ++i) {
      const int nx = x + d.dx, ny = y + d.dy;
      if (nx < 0 || ny < 0 || nx >= kCornerColumns || ny >= kCornerRows) {
        return r.Fail("the river runs off the map at corner " + std::to_string(x) + "," +
                      std::to_string(y));
      }
      int cell;
      uint8_t bit;
      // Taking the smaller corner makes an edge the same whichever way it is walked: W from (4,5)
      // and E from (3,5) both give (3,5).
      if (!EdgeCell(std::min(x, nx), std::min(y, ny), d.dy == 0, step.lowerCase, cell, bit)) {
        return r.Fail("'" + std::string(words[w]) + "' at corner " + std::to_string(x) + "," +
                      std::to_string(y) + ": no cell on that side of the map's edge");
      }
      r.rivers[static_cast<size_t>(cell)] |= bit;
      x = nx;
      y = ny;
    }
  }
  return true;
}

// A character's position in the list is its terrain value. Zero is handled apart because strchr
// would find the list's terminator and return a position past the last character.
int TerrainOf(char c) {
  const char* at = c == 0 ? nullptr : std::strchr(kTerrainCharacters, c);
  return at == nullptr ? -1 : static_cast<int>(at - kTerrainCharacters);
}

// ---------------------------------------------------------------------------------------------
// Writing.

void AppendNumber(std::string& out, int value) {
  out += std::to_string(value);
}

// Walks one path from (x, y) over the steps not yet written, keeping straight on where it can
// and turning as little as it can otherwise; returns the directions walked.
std::vector<int> Walk(Lattice& lattice, int& x, int& y, uint8_t allowed) {
  // Each step taken is cleared at both ends, so none is walked twice and the loop must end. On
  // return x and y hold the point where the path stopped.
  std::vector<int> path;
  int heading = -1;
  for (;;) {
    const uint8_t open = lattice.At(x, y) & allowed;
    if (open == 0) break;
    int next = -1;
    // The first step has no heading to keep, so the lowest open direction wins, north first.
    if (heading < 0) {
      for (int d = 0; d < 8 && next < 0; ++d) {
        if (open & (1 << d)) next = d;
      }
    } else {
      // Turns in eighths clockwise, smallest first and right before left. Heading E tries E, SE,
      // NE, S, N, SW, NW and last W.
      static constexpr int kTurns[8] = {0, 1, 7, 2, 6, 3, 5, 4};
      for (int turn : kTurns) {
        const int d = (heading + turn) % 8;
        if (open & (1 << d)) {
          next = d;
          break;
        }
      }
    }
    lattice.At(x, y) &= static_cast<uint8_t>(~(1 << next));
    x += kDirections[next].dx;
    y += kDirections[next].dy;
    lattice.At(x, y) &= static_cast<uint8_t>(~(1 << Opposite(next)));
    path.push_back(next);
    heading = next;
  }
  return path;
}

// Writes "KEYWORD X,Y STEPS" lines for one path, starting a new line at the current point when
// a line grows long.
void WritePath(std::string& out, const char* keyword, int x, int y, const std::vector<int>& path,
               bool lowerCase, const std::string& tail) {
  std::string line;
  // Uses x and y as they stand, so a continuation line begins at the point where the line before
  // it stopped.
  auto startLine = [&] {
    line = keyword;
    line += ' ';
    AppendNumber(line, x);
    line += ',';
    AppendNumber(line, y);
  };
  startLine();
  size_t stepsOnLine = 0;
  for (size_t i = 0; i < path.size();) {
    // Equal directions merge into one count: E E E S prints as "E3 S". The cap of 9999 is the
    // longest count ParseNumber accepts.
    size_t run = 1;
    while (i + run < path.size() && path[i + run] == path[i] && run < 9999) ++run;
    // Length is tested before a step is added, so a line can pass 88 characters by a little. The
    // second test keeps at least one step on a line, since the reader refuses a line without any.
    if (line.size() > 88 && stepsOnLine > 0) {
      out += line + "\n";
      startLine();
      stepsOnLine = 0;
    }
    line += ' ' + StepName(path[i], lowerCase);
    if (run > 1) AppendNumber(line, static_cast<int>(run));
    for (size_t k = 0; k < run; ++k) {
      x += kDirections[path[i]].dx;
      y += kDirections[path[i]].dy;
    }
    i += run;
    ++stepsOnLine;
  }
  out += line + tail + "\n";
}

// Each round clears the lowest set bit: 10100 becomes 10000, then 0, which makes two.
size_t StepCount(uint8_t bits) {
  size_t n = 0;
  for (; bits != 0; bits &= static_cast<uint8_t>(bits - 1)) ++n;
  return n;
}

// Every path of a lattice: first from the points where paths must end (an odd number of steps),
// then around whatever is left. `stubs`, for roads, holds each cell's half steps; a path that
// ends heading into one of them takes it along as its last step.
void WritePaths(std::string& out, const char* keyword, Lattice& lattice, uint8_t allowed,
                bool lowerCase, std::vector<uint8_t>* stubs) {
  // A walk from an odd point stops at another odd point, and both are even afterwards. The first
  // pass therefore leaves only closed loops for the second; starting anywhere at once would cut
  // paths into more pieces.
  for (int oddOnly = 1; oddOnly >= 0; --oddOnly) {
    for (int y = 0; y < lattice.height; ++y) {
      for (int x = 0; x < lattice.width; ++x) {
        for (;;) {
          const size_t n = StepCount(lattice.At(x, y) & allowed);
          if (n == 0 || (oddOnly && n % 2 == 0)) break;
          // Walk moves the end point, while x and y stay at the start for WritePath.
          int endX = x, endY = y;
          std::vector<int> path = Walk(lattice, endX, endY, allowed);
          std::string tail;
          if (stubs != nullptr) {
            // Indexed by kMapColumns, so stubs may be passed only with a lattice of cells, not of
            // corners.
            uint8_t& stub = (*stubs)[static_cast<size_t>(endY) * kMapColumns + endX];
            const int last = path.back();
            if (stub & (1 << last)) {
              // Cleared so that the caller does not print this half step again among the
              // leftovers.
              stub &= static_cast<uint8_t>(~(1 << last));
              const bool offMap =
                  !lattice.Inside(endX + kDirections[last].dx, endY + kDirections[last].dy);
              // Upper case is used only when the step leaves the map. Towards a cell on the map it
              // would also set that neighbour's half, which the map does not have.
              tail = " " + StepName(last, !offMap);
            }
          }
          WritePath(out, keyword, x, y, path, lowerCase, tail);
        }
      }
    }
  }
}

}  // namespace

// On failure map is left as it was and error holds the message. Road and river lines may stand
// before or after the terrain grid.
bool ParseMapSource(std::string_view text, std::vector<uint8_t>& map, std::string& error) {
  Reader r;
  bool terrainSeen = false;
  size_t at = 0;
  // Shared by the main loop and the grid loop, so both advance the same position and line count.
  // After a last line without '\n', at lies past the end, which is why the test is >=.
  auto nextLine = [&](std::string_view& line) {
    if (at >= text.size()) return false;
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    line = TrimRight(text.substr(at, end - at));
    at = end + 1;
    ++r.lineNumber;
    return true;
  };
  std::string_view line;
  bool ok = true;
  while (ok && nextLine(line)) {
    const size_t comment = line.find('#');
    const std::vector<std::string_view> words =
        Words(comment == std::string_view::npos ? line : line.substr(0, comment));
    if (words.empty()) continue;
    if (words[0] == "terrain" && words.size() == 1) {
      if (terrainSeen) {
        ok = r.Fail("a second terrain grid");
        break;
      }
      terrainSeen = true;
      // Grid rows are taken whole, without cutting comments or skipping blank lines, so all 116
      // must follow directly.
      for (int row = 0; row < kMapRows && ok; ++row) {
        if (!nextLine(line)) {
          ++r.lineNumber;  // the line that should have been there
          ok = r.Fail("the terrain grid ends after " + std::to_string(row) + " of 116 rows");
        } else if (line.size() != kMapColumns) {
          ok = r.Fail("a terrain row has " + std::to_string(line.size()) + " characters, not 160");
        }
        // The test of ok comes before line[column], so a row of the wrong length is not indexed.
        for (int column = 0; ok && column < kMapColumns; ++column) {
          const int value = TerrainOf(line[column]);
          if (value < 0) {
            ok = r.Fail("column " + std::to_string(column + 1) + ": '" +
                        std::string(1, line[column]) + "' is not a terrain character");
          } else {
            r.terrain[static_cast<size_t>(row) * kMapColumns + column] =
                static_cast<uint8_t>(value);
          }
        }
      }
    } else if (words[0] == "road") {
      ok = ReadRoad(r, words);
    } else if (words[0] == "river") {
      ok = ReadRiver(r, words);
    } else {
      ok = r.Fail("expected terrain, road or river, not '" + std::string(words[0]) + "'");
    }
  }
  if (ok && !terrainSeen) {
    // Set without Fail, because what is missing belongs to no line.
    r.error = "no terrain grid: a line \"terrain\" and then 116 rows of 160 characters";
    ok = false;
  }
  if (!ok) {
    error = r.error;
    return false;
  }
  map.resize(kMapFileSize);
  for (int i = 0; i < kCellCount; ++i) {
    // Roads fill the first byte, rivers and terrain share the second. A road E and W (0x5000) on
    // grass (2) with a river on top (0x80) becomes 0x50, 0x82.
    map[2 * i] = static_cast<uint8_t>(r.roads[i] >> 8);
    map[2 * i + 1] = static_cast<uint8_t>(r.rivers[i] | r.terrain[i]);
  }
  return true;
}

// Expects a whole map of kMapFileSize bytes and does not check the size.
std::string WriteMapSource(const std::vector<uint8_t>& map) {
  std::string out = kHeader;
  out += "\nterrain\n";
  for (int row = 0; row < kMapRows; ++row) {
    for (int column = 0; column < kMapColumns; ++column) {
      out += kTerrainCharacters[map[2 * (row * kMapColumns + column) + 1] & kTerrainBits];
    }
    out += '\n';
  }

  // Roads: a step where two neighbours carry the two halves of it, a half step where one does.
  auto roadsOf = [&](int x, int y) {
    // Moves the road byte back to the high half, where the road bits are defined.
    return static_cast<uint16_t>(map[2 * (static_cast<size_t>(y) * kMapColumns + x)] << 8);
  };
  Lattice roads{kMapColumns, kMapRows, std::vector<uint8_t>(kCellCount)};
  // Begins with every road bit of the map; the pairing below takes out those that form whole
  // steps, and what remains are half steps.
  std::vector<uint8_t> stubs(kCellCount);
  for (int y = 0; y < kMapRows; ++y) {
    for (int x = 0; x < kMapColumns; ++x) {
      for (int d = 0; d < 8; ++d) {
        if (roadsOf(x, y) & kDirections[d].roadBit) stubs[y * kMapColumns + x] |= 1 << d;
      }
    }
  }
  for (int y = 0; y < kMapRows; ++y) {
    for (int x = 0; x < kMapColumns; ++x) {
      for (int d = 0; d < 4; ++d) {  // N, NE, E, SE: each pair of neighbours looked at once
        const int nx = x + kDirections[d].dx, ny = y + kDirections[d].dy;
        // A half pointing off the map has no partner and stays a stub, for WritePaths to take as a
        // tail or the loop after it to print.
        if (!roads.Inside(nx, ny)) continue;
        uint8_t& here = stubs[y * kMapColumns + x];
        uint8_t& there = stubs[ny * kMapColumns + nx];
        if ((here & (1 << d)) && (there & (1 << Opposite(d)))) {
          here &= static_cast<uint8_t>(~(1 << d));
          there &= static_cast<uint8_t>(~(1 << Opposite(d)));
          AddStep(roads, x, y, d);
        }
      }
    }
  }
  out += '\n';
  // Must run before the leftovers are printed, since it removes the stubs it uses as tails.
  WritePaths(out, "road", roads, 0xFF, false, &stubs);
  for (int y = 0; y < kMapRows; ++y) {
    for (int x = 0; x < kMapColumns; ++x) {
      const uint8_t left = stubs[y * kMapColumns + x];
      if (left == 0) continue;
      out += "road " + std::to_string(x) + "," + std::to_string(y);
      // Half steps do not move, so all those of one cell fit on a single line, as in "road 5,7 n
      // se".
      for (int d = 0; d < 8; ++d) {
        if (left & (1 << d)) out += " " + StepName(d, true);
      }
      out += '\n';
    }
  }

  // Rivers: every edge belongs to the cell below or right of it, unless the other cell draws it.
  Lattice upper{kCornerColumns, kCornerRows, std::vector<uint8_t>(kCornerColumns * kCornerRows)};
  // Copied while still empty. An edge drawn by both of its cells enters both lattices and is
  // printed twice, once in each case.
  Lattice lower = upper;
  for (int y = 0; y < kMapRows; ++y) {
    for (int x = 0; x < kMapColumns; ++x) {
      const uint8_t bits = map[2 * (y * kMapColumns + x) + 1] & kRiverBits;
      if (bits & kRiverTop) AddStep(upper, x, y, kEast);
      if (bits & kRiverLeft) AddStep(upper, x, y, kSouth);
      // The bottom edge of row y lies on corner row y + 1. In the last row it goes to upper,
      // matching EdgeCell, which refuses lower case there. The right edge of the last column is
      // treated alike.
      if (bits & kRiverBottom) AddStep(y + 1 == kMapRows ? upper : lower, x, y + 1, kEast);
      if (bits & kRiverRight) AddStep(x + 1 == kMapColumns ? upper : lower, x + 1, y, kSouth);
    }
  }
  constexpr uint8_t kEdgeSteps = 1 << kNorth | 1 << kEast | 1 << kSouth | 1 << kWest;
  out += '\n';
  // The lattice decides the case of the letters, and so which cell gets the bit when the text is
  // read back.
  WritePaths(out, "river", upper, kEdgeSteps, false, nullptr);
  WritePaths(out, "river", lower, kEdgeSteps, true, nullptr);
  return out;
}
