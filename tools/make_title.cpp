// Paints the title picture from its scene file and writes it as a 16-colour PCX, 640 x 350.
//
// Usage: make_title SCENE.txt OUTPUT.pcx [PREVIEW.png]
// The scene file is a list of painting steps, one a line, each painted over the ones before
// (see data/wb2ksw_scene.txt). The preview is the written file read back by the game's own
// picture reader, as the title screen shows it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless.h"
#include "machine/graphics.h"
#include "session/output_file.h"
#include "session/png_image.h"
#include "title/pcx_reader.h"
#include "title_painting.h"

namespace {

using namespace painting;

// ---- The scene file.

struct Scene {
  // Both start empty and grow as the colour steps are read. A palette entry the scene never sets
  // stays at zero in all three levels, so WritePcx writes it as black.
  std::array<std::array<uint8_t, 3>, 16> palette{};
  std::map<std::string, int> names;
};

// Leaves through exit, so callers may treat a failed read as never returning. Painting comes
// before WritePcx, so a bad scene ends the tool with the output file still untouched.
[[noreturn]] void Fail(int line, const std::string& why) {
  std::fprintf(stderr, "scene line %d: %s\n", line, why.c_str());
  std::exit(1);
}

// The word "none" is answered before the names are searched, so -1 stands for no colour even if
// the scene defines one called none. Any other name must come from a colour step above the line
// that uses it.
int Colour(const Scene& scene, const std::string& name, int line) {
  if (name == "none") return -1;
  const auto found = scene.names.find(name);
  if (found == scene.names.end()) Fail(line, "no colour named " + name);
  return found->second;
}

// The list is one word of the scene line, so it holds no spaces. "a,b" and "a,b," both give two
// colours, but "a,,b" fails, since the empty name between the commas is never defined.
std::vector<int> Colours(const Scene& scene, const std::string& list, int line) {
  std::vector<int> colours;
  std::istringstream names(list);
  for (std::string name; std::getline(names, name, ',');)
    colours.push_back(Colour(scene, name, line));
  return colours;
}

// A scene is a page of text.
constexpr size_t kMaxSceneBytes = size_t{1} << 20;

// The painters draw straight to the graphics screen, so InitGraph must have run. Only the palette
// and the names come back in scene; the picture itself stays on the screen for WritePcx to read.
void Paint(const std::string& scenePath, Scene& scene) {
  std::string text, error;
  if (!ReadInputFile(scenePath, kMaxSceneBytes, text, error)) {
    std::fprintf(stderr, "make_title: %s\n", error.c_str());
    std::exit(1);
  }
  std::istringstream in(text);
  int number = 0;
  for (std::string text; std::getline(in, text);) {
    ++number;
    // Without a '#', find gives npos and the whole line is kept. Blank and comment lines are
    // skipped below but have already been counted, so messages give the line as an editor shows
    // it.
    text = text.substr(0, text.find('#'));
    std::istringstream line(text);
    std::string step;
    if (!(line >> step)) continue;
    // Takes the type of the variable it is given, so one lambda reads int, double and uint32_t. It
    // fills the variable or ends the tool.
    auto number_of = [&](auto& value) {
      if (!(line >> value)) Fail(number, "missing number for " + step);
    };
    auto word = [&]() {
      std::string w;
      if (!(line >> w)) Fail(number, "missing word for " + step);
      return w;
    };
    // Shared by all the steps, with a meaning that changes from one to the next. They start unset,
    // so a step must read each one it passes on.
    int a, b, c, d, e;
    double f;
    uint32_t seed;
    if (step == "colour") {
      number_of(a);
      const std::string name = word();
      for (uint8_t& level : scene.palette.at(static_cast<size_t>(a))) {
        // Read as an int because >> into a uint8_t takes a single character: "85" would give the
        // code of '8', which is 56.
        int v;
        number_of(v);
        level = static_cast<uint8_t>(v);
      }
      // A name given twice points to its latest index from here on; what was painted before keeps
      // the index it was painted with.
      scene.names[name] = a;
    } else if (step == "gradient") {
      number_of(a), number_of(b);
      Gradient(a, b, Colours(scene, word(), number));
    } else if (step == "glow") {
      number_of(a), number_of(b), number_of(c), number_of(d);
      const int colour = Colour(scene, word(), number);
      number_of(f);
      Glow(a, b, c, d, colour, f);
    } else if (step == "ridge") {
      const int colour = Colour(scene, word(), number);
      number_of(a), number_of(b), number_of(f), number_of(seed), number_of(c);
      Ridge(colour, a, b, f, seed, c);
    } else if (step == "forest") {
      number_of(a), number_of(b), number_of(c), number_of(d), number_of(e), number_of(seed);
      // Each word is taken from the line as it is read, so the order matters. Declarators run from
      // left to right, but the order of a call's arguments is not fixed by C++; that is why at
      // most one argument of any call here reads from the line.
      const int dark = Colour(scene, word(), number), light = Colour(scene, word(), number);
      Forest(a, b, c, d, e, seed, dark, light, Colour(scene, word(), number));
    } else if (step == "tree") {
      number_of(a), number_of(b), number_of(c), number_of(seed);
      const int dark = Colour(scene, word(), number), light = Colour(scene, word(), number);
      Conifer(a, b, c, dark, light, Colour(scene, word(), number), seed);
    } else if (step == "flames") {
      number_of(a), number_of(b), number_of(c), number_of(d), number_of(seed);
      Flames(a, b, c, d, seed, Colours(scene, word(), number));
    } else if (step == "smoke") {
      number_of(a), number_of(b), number_of(c), number_of(d), number_of(e), number_of(seed);
      // Held in a variable because the list stands before the last number on the line and has to
      // be read first.
      const std::vector<int> shades = Colours(scene, word(), number);
      number_of(f);
      Smoke(a, b, c, d, e, seed, shades, f);
    } else if (step == "tanker") {
      number_of(a), number_of(b), number_of(f);
      const int body = Colour(scene, word(), number), stripe = Colour(scene, word(), number);
      Tanker(a, b, f, body, stripe, Colour(scene, word(), number));
    } else if (step == "drop") {
      number_of(a), number_of(b), number_of(c), number_of(d), number_of(seed);
      Drop(a, b, c, d, seed, Colours(scene, word(), number));
    } else if (step == "crew") {
      number_of(a), number_of(b), number_of(c), number_of(d), number_of(f);
      const std::vector<int> kit = Colours(scene, word(), number);
      // The kit is passed on as a bare list and told apart by position, so its length is checked
      // before Crew sees it.
      if (kit.size() != 6) Fail(number, "crew takes shirt,trousers,skin,helmet,tool,pack");
      Crew(a, b, c, d, f, kit);
    } else if (step == "letters") {
      number_of(a), number_of(b), number_of(c);
      const std::string textWord = word();
      const std::vector<int> fill = Colours(scene, word(), number);
      const int outline = Colour(scene, word(), number);
      Letters(a, b, c, textWord, fill, outline, Colour(scene, word(), number));
    } else if (step == "text") {  // the game's own 8 x 8 font; underscores stand for spaces
      number_of(a), number_of(b);
      std::string t = word();
      for (char& ch : t) ch = ch == '_' ? ' ' : ch;
      SetColor(static_cast<uint8_t>(Colour(scene, word(), number)));
      OutTextXY(a, b, t);
    } else {
      Fail(number, "unknown step " + step);
    }
  }
}

// ---- The PCX file: version 5 with its 16-colour palette, four planes of 80 bytes a line.

void Encode(std::vector<uint8_t>& out, const std::vector<uint8_t>& line) {
  // Run-length packing: a count byte has its top two bits set and the count in the low six, hence
  // the limit of 63. A line of 320 equal bytes becomes five runs of 63 and one of 5, 12 bytes in
  // all. Runs may cross from one plane to the next, but not from one screen line to another, as
  // each call packs one line.
  for (size_t i = 0; i < line.size();) {
    size_t run = 1;
    while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
    // A lone byte of 0xC0 or more would be read as a count, so it gets a count of one: 0xC5 is
    // written as C1 C5, while 0x25 goes out as it is.
    if (run > 1 || (line[i] & 0xC0) == 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
    out.push_back(line[i]);
    i += run;
  }
}

// Takes the pixels from the screen and the palette from scene, so it must follow Paint while the
// screen still holds the painting.
bool WritePcx(const std::string& path, const Scene& scene, std::string& error) {
  std::vector<uint8_t> out(128, 0);
  auto word = [&out](int at, int value) {
    // Low byte first: 639 is 0x027F and is stored as 7F 02.
    out[static_cast<size_t>(at)] = static_cast<uint8_t>(value);
    out[static_cast<size_t>(at) + 1] = static_cast<uint8_t>(value >> 8);
  };
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = 1;
  // The header holds the last column and row, not the size, hence the minus one. The first column
  // and row are the zeros the header was filled with.
  word(8, kScreenWidth - 1);
  word(10, kScreenHeight - 1);
  word(12, 96);
  word(14, 96);
  for (int i = 0; i < 16; ++i) {
    for (int c = 0; c < 3; ++c) out[static_cast<size_t>(16 + 3 * i + c)] = scene.palette[i][c];
  }
  out[65] = 4;
  word(66, kScreenWidth / 8);
  word(68, 1);  // colour palette
  for (int y = 0; y < kScreenHeight; ++y) {
    std::vector<uint8_t> line(4 * kScreenWidth / 8, 0);
    for (int plane = 0; plane < 4; ++plane) {
      for (int x = 0; x < kScreenWidth; ++x) {
        // The shift binds tighter than the &, so this tests one bit of the colour. Colour 10 is
        // binary 1010: at x = 9 it sets 0x40 in the second byte of planes 1 and 3, which are
        // line[81] and line[241].
        if (GetPixel(x, y) >> plane & 1) {
          line[static_cast<size_t>(plane * kScreenWidth / 8 + x / 8)] |=
              static_cast<uint8_t>(0x80 >> (x % 8));
        }
      }
    }
    Encode(out, line);
  }
  return WriteWholeFile(
      path, std::string_view(reinterpret_cast<const char*>(out.data()), out.size()), error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s SCENE.txt OUTPUT.pcx [PREVIEW.png]\n", argv[0]);
    return 2;
  }
  // The title is a picture the game shows before it opens its own screen: painting it needs
  // the machine's EGA screen, but none of the game's record, sprites or map cells.
  headless::Start();
  int16_t driver = EGA, mode = EGAHi;
  InitGraph(driver, mode, "");
  Scene scene;
  // Fills the screen and the scene's palette; WritePcx needs both.
  Paint(argv[1], scene);
  std::string error;
  if (!WritePcx(argv[2], scene, error)) {
    std::fprintf(stderr, "make_title: %s\n", error.c_str());
    return 1;
  }
  if (argc == 4) {
    try {
      // A picture the reader refuses comes back as ProgramEnded, carrying the reader's own output.
      // The PCX is already written by then and stays on disk.
      ShowPicture(argv[2]);
    } catch (const headless::ProgramEnded& ended) {
      // The reader's "ERROR" line and its reason, as one line of ours.
      std::string why =
          ended.output.rfind("ERROR\n", 0) == 0 ? ended.output.substr(6) : ended.output;
      while (!why.empty() && why.back() == '\n') why.pop_back();
      std::fprintf(stderr, "make_title: %s: %s\n", argv[2], why.c_str());
      return 1;
    }
    if (!WriteIndexedPng(headless::CapturePicture(), argv[3], error)) {
      std::fprintf(stderr, "make_title: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
