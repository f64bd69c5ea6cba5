// Presentation palettes for every eye, and how far apart their colours look to each.
//
// The game never sees these. Its colour indices are the state of the ground and its rules read
// them back, so a palette changes only what the monitor shows for each index, at the last step
// before a host converts a composed frame into its own pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/video.h"

enum class PaletteId : uint8_t {
  Ega,       // the standard EGA colours: the game's own look
  Deutan,    // for deuteranopia and protanopia, the red-green deficiencies
  Tritan,    // for tritanopia, the blue-yellow deficiency
  Contrast,  // high contrast, apart under every deficiency
};
constexpr int kPaletteCount = 4;
constexpr int kGameColours = 16;

// The names a player gives on a command line or in a page's address ("ega", "deutan", "tritan",
// "contrast"). PaletteByName leaves id alone and returns false for any other name.
std::string_view PaletteName(PaletteId id);
bool PaletteByName(std::string_view name, PaletteId& id);

// The 16 colours of a palette, 0xRRGGBB, by colour index.
const uint32_t* PresentationColours(PaletteId id);

// True when the frame is the game's own screen: the 640 x 350 16-colour mode showing the
// standard colours. The title picture shares that mode but brings its own colours, and its
// fades change them step by step; neither counts.
bool ShowsGameScreen(const ComposedFrame& frame);

// Gives the game's screen the palette's colours; any other frame, and every pixel value, is
// left as it is. Call it between ComposeFrame (or ComposeLastPicture) and the conversion.
void ApplyPresentationPalette(ComposedFrame& frame, PaletteId id);

// --- Measuring a palette ---

// Normal vision and the three dichromacies, simulated at full severity in linear RGB with the
// matrices of Machado, Oliveira and Fernandes (2009).
enum class Vision : uint8_t { Normal, Protan, Deutan, Tritan };
constexpr int kVisionCount = 4;
std::string_view VisionName(Vision vision);
// The matrix of a vision (the identity for normal vision), applied to linear RGB columns.
using ColourMatrix = double[3][3];
const ColourMatrix& DichromacyMatrix(Vision vision);

struct Lab {
  double l, a, b;  // CIE L*a*b*, D65 white
};
// The colour as an eye with that vision sees it, in CIELAB.
Lab SeenAs(uint32_t rgb, Vision vision);
// The same as 0xRRGGBB, to show a picture as that eye sees it.
uint32_t SeenAsRgb(uint32_t rgb, Vision vision);
// CIEDE2000 colour difference, all weights 1.
double Ciede2000(const Lab& first, const Lab& second);

// Two colour indices that the player must tell apart at a glance, and why.
struct MeaningfulPair {
  uint8_t first, second;
  const char* meaning;
};
constexpr MeaningfulPair kMeaningfulPairs[] = {
    {12, 2, "burning against grass"},
    {10, 2, "forest specks against grass"},
    {12, 10, "burning against forest specks"},
    {14, 2, "wind-driven burning against grass"},
    {14, 10, "wind-driven burning against forest specks"},
    {8, 2, "burnt forest against grass"},
    {7, 2, "fire line against grass"},
    {7, 8, "fire line or burnt ground against burnt forest"},
    {13, 2, "retardant against grass"},
    {13, 12, "retardant against burning"},
    {15, 8, "road against runway (dark grey)"},
    {15, 7, "road against light grey runway or burnt ground"},
    // The units are drawn into the ground they stand on: a crew in red with a light cyan number,
    // a parked tanker the other way round, on grass, forest, burnt ground or a runway.
    {4, 2, "crew (red) against grass"},
    {4, 10, "crew (red) against forest specks"},
    {4, 7, "crew (red) against fire line or burnt ground"},
    {4, 8, "crew (red) against burnt forest"},
    {11, 2, "tanker (light cyan) against grass"},
    {11, 10, "tanker (light cyan) against forest specks"},
    {11, 7, "tanker (light cyan) against light grey runway or burnt ground"},
    {11, 8, "tanker (light cyan) against runway (dark grey) or burnt forest"},
    {11, 4, "a unit's number against its body"},
};
// The difference a palette must keep for every meaningful pair under each vision it serves.
constexpr double kClearlyApart = 20.0;

// Whether a palette is made for that vision: every one but "ega" serves normal vision too.
bool PaletteServes(PaletteId id, Vision vision);
double PairDifference(PaletteId id, const MeaningfulPair& pair, Vision vision);

// The figures of every pair, palette and vision, as the Markdown tables of the palettes' notes.
std::string MeasurementTables();
