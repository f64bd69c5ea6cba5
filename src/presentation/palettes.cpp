// Presentation palettes, the simulation of colour-vision deficiency and CIEDE2000.
#include "presentation/palettes.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// One row per colour index, one column per palette. Only the colours that the meaningful pairs
// hang on move; the sprites, water, structures and road keep their EGA colours, so a player who
// changes palette still finds every unit and panel where it looked as before.
constexpr uint32_t kColourTable[kGameColours][kPaletteCount] = {
    //  ega       deutan    tritan    contrast     index: meaning on the map
    {0x000000, 0x000000, 0x000000, 0x000000},  //  0: burnt road, a line on a road
    {0x0000AA, 0x0000AA, 0x0000AA, 0x0000AA},  //  1: lake, burnt river
    {0x00AA00, 0x0A5B57, 0x007000, 0x225551},  //  2: grass, the ground of forest
    {0x00AAAA, 0x00AAAA, 0x00AAAA, 0x00AAAA},  //  3: a unit's position marker
    {0xAA0000, 0xAA0000, 0xAA0000, 0xAA0000},  //  4: crew body, tanker number
    {0xAA00AA, 0xAA00AA, 0xAA00AA, 0xAA00AA},  //  5: structure marker
    {0xAA5500, 0xAA5500, 0xAA5500, 0xAA5500},  //  6: structure
    {0xAAAAAA, 0x8D8D8D, 0x909090, 0x878787},  //  7: burnt ground, fire line
    {0x555555, 0x080808, 0x222222, 0x040404},  //  8: burnt forest, runway
    {0x5555FF, 0x5555FF, 0x5555FF, 0x5555FF},  //  9: river
    {0x55FF55, 0x9CC2A2, 0x69AF08, 0x5E9FC4},  // 10: forest specks
    {0x55FFFF, 0x55FFFF, 0x55FFFF, 0x55FFFF},  // 11: tanker body, crew number
    {0xFF5555, 0xFA8206, 0xFF2040, 0xFF9040},  // 12: burning
    {0xFF55FF, 0xFF44CC, 0xB060F0, 0x9601B0},  // 13: burnt structure, retardant
    {0xFFFF55, 0xFFF050, 0xFFE850, 0xE9E953},  // 14: burning in the wind
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},  // 15: road
};

// The table's columns as the hosts want them: 16 colours together for each palette.
constexpr auto kPalettes = [] {
  std::array<std::array<uint32_t, kGameColours>, kPaletteCount> palettes{};
  for (int index = 0; index < kGameColours; ++index) {
    for (int palette = 0; palette < kPaletteCount; ++palette)
      palettes[palette][index] = kColourTable[index][palette];
  }
  return palettes;
}();

constexpr std::string_view kPaletteNames[kPaletteCount] = {"ega", "deutan", "tritan", "contrast"};
constexpr std::string_view kVisionNames[kVisionCount] = {"normal", "protan", "deutan", "tritan"};

// Machado, Oliveira and Fernandes (2009), severity 1.0: linear RGB in, linear RGB out. Each row
// sums to 1, so greys look the same to every eye.
constexpr ColourMatrix kDichromacy[kVisionCount] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{0.152286, 1.052583, -0.204868},
     {0.114503, 0.786281, 0.099216},
     {-0.003882, -0.048116, 1.051998}},
    {{0.367322, 0.860646, -0.227968},
     {0.280085, 0.672501, 0.047413},
     {-0.011820, 0.042940, 0.968881}},
    {{1.255528, -0.076749, -0.178779},
     {-0.078411, 0.930809, 0.147602},
     {0.004733, 0.691367, 0.303900}},
};

double Linear(uint32_t level) {
  const double v = level / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double LabCurve(double t) {
  constexpr double kEpsilon = 216.0 / 24389.0, kKappa = 24389.0 / 27.0;
  return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

double Degrees(double radians) {
  return radians * 180.0 / std::numbers::pi;
}
double Radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

}  // namespace

std::string_view PaletteName(PaletteId id) {
  return kPaletteNames[static_cast<int>(id)];
}

bool PaletteByName(std::string_view name, PaletteId& id) {
  for (int palette = 0; palette < kPaletteCount; ++palette) {
    if (kPaletteNames[palette] == name) {
      id = static_cast<PaletteId>(palette);
      return true;
    }
  }
  return false;
}

const uint32_t* PresentationColours(PaletteId id) {
  return kPalettes[static_cast<int>(id)].data();
}

bool ShowsGameScreen(const ComposedFrame& frame) {
  if (frame.width != 640 || frame.height != 350) return false;
  const uint32_t* standard = PresentationColours(PaletteId::Ega);
  for (int index = 0; index < kGameColours; ++index) {
    if (frame.colours[index] != standard[index]) return false;
  }
  return true;
}

void ApplyPresentationPalette(ComposedFrame& frame, PaletteId id) {
  if (id == PaletteId::Ega || !ShowsGameScreen(frame)) return;
  // A 16-colour mode shows only the low four bits of a pixel value, as ComposeFrame does.
  const uint32_t* colours = PresentationColours(id);
  for (int value = 0; value < 256; ++value) frame.colours[value] = colours[value % kGameColours];
}

std::string_view VisionName(Vision vision) {
  return kVisionNames[static_cast<int>(vision)];
}

const ColourMatrix& DichromacyMatrix(Vision vision) {
  return kDichromacy[static_cast<int>(vision)];
}

namespace {

// The colour in linear RGB as the vision sees it, clipped to what a monitor can show.
void Simulate(uint32_t rgb, Vision vision, double out[3]) {
  const double in[3] = {Linear(rgb >> 16 & 0xFF), Linear(rgb >> 8 & 0xFF), Linear(rgb & 0xFF)};
  const ColourMatrix& m = DichromacyMatrix(vision);
  for (int row = 0; row < 3; ++row) {
    const double v = m[row][0] * in[0] + m[row][1] * in[1] + m[row][2] * in[2];
    out[row] = std::fmin(1.0, std::fmax(0.0, v));
  }
}

}  // namespace

Lab SeenAs(uint32_t rgb, Vision vision) {
  double linear[3];
  Simulate(rgb, vision, linear);
  // Linear sRGB to XYZ, and XYZ to L*a*b* relative to the D65 white.
  const double x = 0.4124564 * linear[0] + 0.3575761 * linear[1] + 0.1804375 * linear[2];
  const double y = 0.2126729 * linear[0] + 0.7151522 * linear[1] + 0.0721750 * linear[2];
  const double z = 0.0193339 * linear[0] + 0.1191920 * linear[1] + 0.9503041 * linear[2];
  const double fx = LabCurve(x / 0.95047), fy = LabCurve(y / 1.0), fz = LabCurve(z / 1.08883);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

uint32_t SeenAsRgb(uint32_t rgb, Vision vision) {
  double linear[3];
  Simulate(rgb, vision, linear);
  uint32_t seen = 0;
  for (double v : linear) {
    const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    seen = seen << 8 | static_cast<uint32_t>(std::lround(encoded * 255.0));
  }
  return seen;
}

double Ciede2000(const Lab& first, const Lab& second) {
  const double seventh25 = std::pow(25.0, 7.0);
  const double cMean = (std::hypot(first.a, first.b) + std::hypot(second.a, second.b)) / 2.0;
  const double g =
      0.5 * (1.0 - std::sqrt(std::pow(cMean, 7.0) / (std::pow(cMean, 7.0) + seventh25)));
  const double a1 = (1.0 + g) * first.a, a2 = (1.0 + g) * second.a;
  const double c1 = std::hypot(a1, first.b), c2 = std::hypot(a2, second.b);
  auto hue = [](double b, double a) {
    if (a == 0.0 && b == 0.0) return 0.0;
    const double h = Degrees(std::atan2(b, a));
    return h < 0.0 ? h + 360.0 : h;
  };
  const double h1 = hue(first.b, a1), h2 = hue(second.b, a2);

  const double deltaL = second.l - first.l;
  const double deltaC = c2 - c1;
  const bool achromatic = c1 * c2 == 0.0;
  double deltaHue = h2 - h1;
  if (achromatic) {
    deltaHue = 0.0;
  } else if (deltaHue > 180.0) {
    deltaHue -= 360.0;
  } else if (deltaHue < -180.0) {
    deltaHue += 360.0;
  }
  const double deltaH = 2.0 * std::sqrt(c1 * c2) * std::sin(Radians(deltaHue / 2.0));

  const double lMean = (first.l + second.l) / 2.0;
  const double cPrimeMean = (c1 + c2) / 2.0;
  double hMean = h1 + h2;
  if (!achromatic) {
    if (std::fabs(h1 - h2) <= 180.0) {
      hMean /= 2.0;
    } else {
      hMean = hMean < 360.0 ? (hMean + 360.0) / 2.0 : (hMean - 360.0) / 2.0;
    }
  }
  const double t =
      1.0 - 0.17 * std::cos(Radians(hMean - 30.0)) + 0.24 * std::cos(Radians(2.0 * hMean)) +
      0.32 * std::cos(Radians(3.0 * hMean + 6.0)) - 0.20 * std::cos(Radians(4.0 * hMean - 63.0));
  const double deltaTheta = 30.0 * std::exp(-std::pow((hMean - 275.0) / 25.0, 2.0));
  const double rC =
      2.0 * std::sqrt(std::pow(cPrimeMean, 7.0) / (std::pow(cPrimeMean, 7.0) + seventh25));
  const double lOffset = (lMean - 50.0) * (lMean - 50.0);
  const double sL = 1.0 + 0.015 * lOffset / std::sqrt(20.0 + lOffset);
  const double sC = 1.0 + 0.045 * cPrimeMean;
  const double sH = 1.0 + 0.015 * cPrimeMean * t;
  const double rT = -std::sin(Radians(2.0 * deltaTheta)) * rC;
  const double l = deltaL / sL, c = deltaC / sC, h = deltaH / sH;
  return std::sqrt(l * l + c * c + h * h + rT * c * h);
}

bool PaletteServes(PaletteId id, Vision vision) {
  switch (id) {
    case PaletteId::Ega:
      return false;  // the game's own look promises nothing
    case PaletteId::Deutan:
      return vision != Vision::Tritan;
    case PaletteId::Tritan:
      return vision == Vision::Normal || vision == Vision::Tritan;
    case PaletteId::Contrast:
      return true;
  }
  return false;
}

double PairDifference(PaletteId id, const MeaningfulPair& pair, Vision vision) {
  const uint32_t* colours = PresentationColours(id);
  return Ciede2000(SeenAs(colours[pair.first], vision), SeenAs(colours[pair.second], vision));
}

std::string MeasurementTables() {
  std::string text;
  char cell[64];
  // The worst pair of each palette under each vision first, then every figure.
  text += "| palette |";
  for (int v = 0; v < kVisionCount; ++v) text += " " + std::string(kVisionNames[v]) + " |";
  text += "\n|---|---|---|---|---|\n";
  for (int p = 0; p < kPaletteCount; ++p) {
    const auto id = static_cast<PaletteId>(p);
    text += "| " + std::string(kPaletteNames[p]) + " |";
    for (int v = 0; v < kVisionCount; ++v) {
      const auto vision = static_cast<Vision>(v);
      const MeaningfulPair* worst = &kMeaningfulPairs[0];
      for (const MeaningfulPair& pair : kMeaningfulPairs) {
        if (PairDifference(id, pair, vision) < PairDifference(id, *worst, vision)) worst = &pair;
      }
      const char* mark = PaletteServes(id, vision) ? "**" : "";
      std::snprintf(cell, sizeof cell, " %s%.1f%s (%d/%d) |", mark,
                    PairDifference(id, *worst, vision), mark, worst->first, worst->second);
      text += cell;
    }
    text += "\n";
  }
  for (int p = 0; p < kPaletteCount; ++p) {
    const auto id = static_cast<PaletteId>(p);
    text += "\n### " + std::string(kPaletteNames[p]) + "\n\n| pair | meaning |";
    for (int v = 0; v < kVisionCount; ++v) {
      const char* mark = PaletteServes(id, static_cast<Vision>(v)) ? "**" : "";
      text += " " + std::string(mark) + std::string(kVisionNames[v]) + mark + " |";
    }
    text += "\n|---|---|---:|---:|---:|---:|\n";
    for (const MeaningfulPair& pair : kMeaningfulPairs) {
      std::snprintf(cell, sizeof cell, "| %d / %d | ", pair.first, pair.second);
      text += cell + std::string(pair.meaning) + " |";
      for (int v = 0; v < kVisionCount; ++v) {
        const auto vision = static_cast<Vision>(v);
        const double difference = PairDifference(id, pair, vision);
        // A figure below the mark in a column the palette serves would be a broken promise.
        const char* flag = difference < kClearlyApart ? " !" : "";
        std::snprintf(cell, sizeof cell, " %.1f%s |", difference, flag);
        text += cell;
      }
      text += "\n";
    }
  }
  return text;
}
