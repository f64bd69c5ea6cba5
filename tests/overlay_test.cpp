// The port's layer over the picture: messages that fade, the menu's panel, where they land at
// every output size, the letters' multiples, and blending the layer over a window's pixels.
#include "presentation/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "machine/font8x8.h"
#include "presentation/picture_geometry.h"

namespace {

constexpr uint32_t kInk = 0xFFFF55;
constexpr uint32_t kPaper = 0x000000;

Overlay Layer() {
  Overlay layer;
  layer.SetColours(kInk, kPaper);
  return layer;
}

uint32_t At(const OverlayImage& image, int x, int y) {
  return image.argb[static_cast<size_t>(y - image.box.y) * image.box.width + (x - image.box.x)];
}

uint32_t MostAlpha(const OverlayImage& image) {
  uint32_t most = 0;
  for (const uint32_t pixel : image.argb) most = std::max(most, pixel >> 24);
  return most;
}

bool Inside(const PixelBox& box, const PictureRect& picture) {
  return box.x >= picture.x && box.y >= picture.y &&
         box.x + box.width <= picture.x + picture.width &&
         box.y + box.height <= picture.y + picture.height;
}

// The bounds of every pixel of the layer drawn in `rgb` at full opacity.
PixelBox BoundsOf(const OverlayImage& image, uint32_t rgb) {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  for (int y = image.box.y; y < image.box.y + image.box.height; ++y) {
    for (int x = image.box.x; x < image.box.x + image.box.width; ++x) {
      if (At(image, x, y) != (0xFF000000u | rgb)) continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
  }
  if (right < 0) return {};
  return {left, top, right - left, bottom - top};
}

OverlayPanel LongPanel() {
  OverlayPanel panel;
  panel.title = "WILDBLAZE";
  for (int i = 0; i < 14; ++i) {
    panel.lines.push_back({"line number " + std::to_string(i), "value", i % 3 != 2});
  }
  panel.lines.push_back({"pause when the window loses focus", "on", true});
  panel.lines.push_back({std::string(120, 'W'), "F12", true});
  panel.chosen = 14;
  panel.footer = "Enter: choose   Left/Right: change   Esc: back";
  return panel;
}

TEST(OverlayMessage, ShowsWholeThenFadesInStepsThenGoes) {
  Overlay layer = Layer();
  const PictureRect picture = FillPicture(1280, 960);
  const uint64_t start = 1000000;
  EXPECT_FALSE(layer.Showing(start));
  layer.Say("speed 4x", start);
  EXPECT_TRUE(layer.Showing(start));
  ASSERT_TRUE(layer.Changed(1280, 960, picture, start));
  const OverlayImage& first = layer.Draw(1280, 960, picture, start);
  ASSERT_FALSE(first.box.Empty());
  EXPECT_EQ(MostAlpha(first), 0xFFu);  // the letters are opaque
  EXPECT_FALSE(layer.Changed(1280, 960, picture, start));
  // Unchanged, and as opaque, until its time is up.
  EXPECT_FALSE(layer.Changed(1280, 960, picture, start + kMessageMicros - 1));
  EXPECT_EQ(MostAlpha(layer.Draw(1280, 960, picture, start + kMessageMicros - 1)), 0xFFu);
  EXPECT_TRUE(layer.Showing(start + kMessageMicros + kMessageFadeMicros / 2)) << "while it fades";

  // Through the fade: each step is one redraw, fainter than the one before, and nothing
  // changes between steps; the host's wake-up time is the next step's.
  uint32_t last = 0xFF;
  int redraws = 0;
  uint64_t wake = layer.NextStepAt(start + kMessageMicros - 1);
  for (uint64_t now = start + kMessageMicros - 1;
       now <= start + kMessageMicros + kMessageFadeMicros + 1000; now += 997) {
    if (!layer.Changed(1280, 960, picture, now)) {
      EXPECT_LT(now, wake);
      continue;
    }
    EXPECT_GE(now, wake);
    EXPECT_LT(now, wake + 997);
    ++redraws;
    const OverlayImage& image = layer.Draw(1280, 960, picture, now);
    const uint32_t alpha = image.box.Empty() ? 0 : MostAlpha(image);
    EXPECT_LT(alpha, last) << "at " << now - start;
    last = alpha;
    EXPECT_FALSE(layer.Changed(1280, 960, picture, now));
    wake = layer.NextStepAt(now);
  }
  EXPECT_EQ(redraws, kFadeSteps);
  EXPECT_EQ(last, 0u);
  EXPECT_TRUE(layer.Image().box.Empty());
  EXPECT_FALSE(layer.Showing(start + kMessageMicros + kMessageFadeMicros));
  EXPECT_FALSE(layer.Changed(1280, 960, picture, start + 10 * kMessageMicros));
}

TEST(OverlayMessage, ANewMessageOrANewPlaceIsAChange) {
  Overlay layer = Layer();
  const PictureRect picture = FillPicture(800, 600);
  layer.Say("one", 0);
  layer.Draw(800, 600, picture, 0);
  layer.Say("two", 10);  // as opaque as the first: only its being said changes the layer
  EXPECT_TRUE(layer.Changed(800, 600, picture, 10));
  layer.Draw(800, 600, picture, 10);
  EXPECT_TRUE(layer.Changed(1024, 768, picture, 10));
  EXPECT_TRUE(layer.Changed(800, 600, FillPicture(1024, 768), 10));
  layer.SetColours(kPaper, kInk);
  EXPECT_TRUE(layer.Changed(800, 600, picture, 10));
  layer.Draw(800, 600, picture, 10);
  layer.SetPanel(layer.Panel());  // the same panel again is no change
  EXPECT_FALSE(layer.Changed(800, 600, picture, 10));
  // Three showing, and a fourth in place of the oldest: as many, as opaque, yet a change.
  layer.Say("three", 10);
  layer.Draw(800, 600, picture, 10);
  layer.Say("four", 10);
  EXPECT_TRUE(layer.Changed(800, 600, picture, 10));
  layer.ClearMessages();
  EXPECT_TRUE(layer.Changed(800, 600, picture, 10));
  EXPECT_TRUE(layer.Draw(800, 600, picture, 10).box.Empty());
}

// Strips of the message box from top to bottom, by the widths of their rows of paper.
std::vector<int> StripWidths(const OverlayImage& image) {
  std::vector<int> widths;
  int lastWidth = -1;
  for (int y = image.box.y; y < image.box.y + image.box.height; ++y) {
    int width = 0;
    for (int x = image.box.x; x < image.box.x + image.box.width; ++x) {
      if ((At(image, x, y) >> 24) != 0) ++width;
    }
    if (width != lastWidth && width != 0) widths.push_back(width);
    lastWidth = width;
  }
  return widths;
}

TEST(OverlayMessage, FourSaidShowTheNewestThreeWithTheNewestAtTheBottom) {
  Overlay layer = Layer();
  const PictureRect picture = FillPicture(640, 480);
  layer.Say("a", 0);
  layer.Say("bbbbbb", 1);
  layer.Say("cc", 2);
  layer.Say("dddd", 3);
  const OverlayImage& image = layer.Draw(640, 480, picture, 4);
  // Letters of one pixel at 640 x 480, a letter's room either side of the text.
  EXPECT_EQ(StripWidths(image), (std::vector<int>{8 * 8, 4 * 8, 6 * 8}));
  // At the foot of the picture, its lower half.
  EXPECT_GT(image.box.y, picture.y + picture.height / 2);
}

TEST(OverlayPanel, ChosenLineIsReversedAndLinesAreFoundWhereDrawn) {
  Overlay layer = Layer();
  OverlayPanel panel;
  panel.title = "WILDBLAZE";
  panel.lines = {{"continue the game here", "", true},
                 {"speed", "4x", true},
                 {"a heading", "", false},
                 {"volume", "80 %", true}};
  panel.chosen = 1;
  panel.footer = "Esc: back";
  layer.SetPanel(panel);
  const PictureRect picture = FillPicture(1280, 960);
  ASSERT_TRUE(layer.Changed(1280, 960, picture, 0));
  const OverlayImage& image = layer.Draw(1280, 960, picture, 0);
  ASSERT_FALSE(image.box.Empty());

  // Every output pixel asked: which line is there, and the rows each line covers.
  std::vector<PixelBox> found(panel.lines.size());
  for (int y = 0; y < 960; ++y) {
    for (int x = 0; x < 1280; ++x) {
      const int line = layer.PanelLineAt(x, y);
      if (line == -1) continue;
      ASSERT_GE(line, 0);
      ASSERT_LT(line, 4);
      ASSERT_NE(line, 2) << "a heading is never chosen";
      ASSERT_TRUE(x >= image.box.x && x < image.box.x + image.box.width && y >= image.box.y &&
                  y < image.box.y + image.box.height);
      PixelBox& box = found[static_cast<size_t>(line)];
      if (box.Empty()) box = {x, y, 1, 1};
      box.width = std::max(box.width, x + 1 - box.x);
      box.height = std::max(box.height, y + 1 - box.y);
    }
  }
  for (const int line : {0, 1, 3}) ASSERT_FALSE(found[static_cast<size_t>(line)].Empty()) << line;
  EXPECT_TRUE(found[2].Empty());
  EXPECT_LT(found[0].y + found[0].height, found[1].y + 1);
  EXPECT_LT(found[1].y + found[1].height, found[3].y);
  EXPECT_EQ(layer.PanelLineAt(0, 0), -1);
  EXPECT_EQ(layer.PanelLineAt(image.box.x + 2, image.box.y + 2), -1);  // the title's row

  // The chosen line is ink with paper letters; the others paper with ink letters.
  const auto count = [&](const PixelBox& box, uint32_t argb) {
    int n = 0;
    for (int y = box.y; y < box.y + box.height; ++y) {
      for (int x = box.x; x < box.x + box.width; ++x) n += At(image, x, y) == argb;
    }
    return n;
  };
  const int area = found[1].width * found[1].height;
  EXPECT_GT(count(found[1], 0xFF000000u | kInk), area / 2);
  EXPECT_GT(count(found[1], 0xFF000000u | kPaper), 0);
  EXPECT_EQ(count(found[1], (0xD9u << 24) | kPaper), 0);
  EXPECT_GT(count(found[0], (0xD9u << 24) | kPaper), area / 2);
  EXPECT_GT(count(found[0], 0xFF000000u | kInk), 0);

  // The value keeps to the line's right: its last ink is near the line's end, its text's first
  // near its start.
  const PixelBox letters = [&] {
    OverlayImage row;
    row.box = found[3];
    for (int y = found[3].y; y < found[3].y + found[3].height; ++y) {
      for (int x = found[3].x; x < found[3].x + found[3].width; ++x) {
        row.argb.push_back(At(image, x, y));
      }
    }
    return BoundsOf(row, kInk);
  }();
  EXPECT_LT(found[3].x + found[3].width - (letters.x + letters.width), found[3].width / 8);
  EXPECT_LT(letters.x - found[3].x, found[3].width / 8);

  layer.SetPanel({});
  EXPECT_TRUE(layer.Changed(1280, 960, picture, 0));
  EXPECT_TRUE(layer.Draw(1280, 960, picture, 0).box.Empty());
  EXPECT_EQ(layer.PanelLineAt(found[1].x, found[1].y), -1);
}

struct Output {
  int width, height;
  PictureRect picture;
};

// Windows from the smallest the window allows to a 4K screen, and a phone upright, its picture
// at the top as the page shows it.
const Output kOutputs[] = {
    {320, 240, FillPicture(320, 240)},     {640, 480, FillPicture(640, 480)},
    {800, 600, FitPicture(800, 600)},      {1280, 960, FillPicture(1280, 960)},
    {1920, 1080, FillPicture(1920, 1080)}, {1920, 1080, FitPicture(1920, 1080)},
    {3840, 2160, FillPicture(3840, 2160)}, {1170, 2532, {0, 0, 1170, 877}},
    {2532, 1170, FillPicture(2532, 1170)}, {333, 1000, FillPicture(333, 1000)},
};

TEST(OverlayPlace, TheLayerAlwaysLiesInsideThePicture) {
  for (const Output& output : kOutputs) {
    SCOPED_TRACE(std::to_string(output.width) + " x " + std::to_string(output.height));
    Overlay layer = Layer();
    layer.SetPanel(LongPanel());
    layer.Say("this game is not being recorded: " + std::string(200, 'x'), 0);
    layer.Say("speed 16x", 0);
    layer.Say("screenshot saved: wildblaze-2027-01-05-02-03-04.png", 0);
    const OverlayImage& image = layer.Draw(output.width, output.height, output.picture, 0);
    ASSERT_FALSE(image.box.Empty());
    EXPECT_TRUE(Inside(image.box, output.picture));
    ASSERT_EQ(image.argb.size(), static_cast<size_t>(image.box.width) * image.box.height);
    // The panel is drawn whole: its frame of ink is all there, top to bottom.
    const PixelBox ink = BoundsOf(image, kInk);
    EXPECT_TRUE(Inside(ink, output.picture));
    EXPECT_GT(ink.height, output.picture.height / 3);
    // And every line that can be chosen is found, the chosen one among them.
    std::set<int> lines;
    for (int y = image.box.y; y < image.box.y + image.box.height; ++y) {
      lines.insert(layer.PanelLineAt(image.box.x + image.box.width / 2, y));
    }
    EXPECT_TRUE(lines.contains(14));
  }
}

TEST(OverlayPlace, APanelTallerThanThePictureShowsWholeWithTheChosenLineAmongItsLines) {
  for (const Output& output : {kOutputs[0], kOutputs[9]}) {
    SCOPED_TRACE(std::to_string(output.width) + " x " + std::to_string(output.height));
    Overlay layer = Layer();
    OverlayPanel panel;
    panel.title = "the last replays";
    for (int i = 0; i < 30; ++i) panel.lines.push_back({"game " + std::to_string(i), "", true});
    panel.chosen = 29;
    panel.footer = "Esc: back";
    layer.SetPanel(panel);
    const OverlayImage& image = layer.Draw(output.width, output.height, output.picture, 0);
    const PixelBox frame = BoundsOf(image, kInk);
    ASSERT_FALSE(frame.Empty());
    EXPECT_TRUE(Inside(frame, output.picture));
    // The frame's four sides all there: nothing of the panel was cut off by the picture's edge.
    const uint32_t ink = 0xFF000000u | kInk;
    for (int x = frame.x; x < frame.x + frame.width; ++x) {
      ASSERT_EQ(At(image, x, frame.y), ink) << x;
      ASSERT_EQ(At(image, x, frame.y + frame.height - 1), ink) << x;
    }
    for (int y = frame.y; y < frame.y + frame.height; ++y) {
      ASSERT_EQ(At(image, frame.x, y), ink) << y;
      ASSERT_EQ(At(image, frame.x + frame.width - 1, y), ink) << y;
    }
    std::set<int> lines;
    for (int y = frame.y; y < frame.y + frame.height; ++y) {
      lines.insert(layer.PanelLineAt(frame.x + frame.width / 2, y));
    }
    EXPECT_TRUE(lines.contains(29)) << "the chosen line shows";
    EXPECT_FALSE(lines.contains(0)) << "lines above it make room for it";
  }
}

TEST(OverlayPlace, OnASmallPictureThePanelRisesClearOfTheMessages) {
  const PictureRect picture = FillPicture(320, 240);
  OverlayPanel panel = LongPanel();
  panel.lines.resize(12);
  panel.chosen = 1;
  Overlay alone = Layer(), messages = Layer(), both = Layer();
  alone.SetPanel(panel);
  both.SetPanel(panel);
  for (Overlay* layer : {&messages, &both}) {
    layer->Say("speed 4x", 0);
    layer->Say("screenshot saved: wildblaze.png", 0);
  }
  const PixelBox frame = BoundsOf(alone.Draw(320, 240, picture, 0), kInk);
  const int messagesTop = messages.Draw(320, 240, picture, 0).box.y;
  ASSERT_GT(frame.y + frame.height, messagesTop) << "a case where they would meet";
  const OverlayImage& image = both.Draw(320, 240, picture, 0);
  const PixelBox risen = BoundsOf(image, kInk);
  EXPECT_EQ(risen.width, frame.width);
  EXPECT_GE(risen.y, picture.y);
  EXPECT_LE(risen.y + frame.height, messagesTop);
  for (int x = risen.x; x < risen.x + risen.width; ++x) {
    ASSERT_EQ(At(image, x, risen.y + frame.height - 1), 0xFF000000u | kInk) << x;
  }
}

// The shape of c, as the layer drew it in ink with its top left at x, y, at that multiple.
bool DrawnAsGlyph(const OverlayImage& image, int x, int y, int multiple, char c) {
  const uint8_t* rows = GlyphRows(static_cast<unsigned char>(c));
  for (int j = 0; j < 8 * multiple; ++j) {
    for (int i = 0; i < 8 * multiple; ++i) {
      const bool set = (rows[j / multiple] & (0x80 >> (i / multiple))) != 0;
      const bool drawn = At(image, x + i, y + j) == (0xFF000000u | kInk);
      if (set != drawn) return false;
    }
  }
  return true;
}

TEST(OverlayLetters, AreTheFontsShapesAtAWholeMultipleThatGrowsWithThePicture) {
  int previous = 0;
  for (const Output& output : {kOutputs[1], kOutputs[3], kOutputs[6]}) {
    SCOPED_TRACE(output.picture.height);
    Overlay layer = Layer();
    layer.Say("H", 0);
    const OverlayImage& image = layer.Draw(output.width, output.height, output.picture, 0);
    const PixelBox ink = BoundsOf(image, kInk);
    ASSERT_FALSE(ink.Empty());
    // H's ink starts at its glyph's first set column and row: find the multiple from its height.
    const uint8_t* rows = GlyphRows('H');
    int firstRow = 0, lastRow = 7;
    while (rows[firstRow] == 0) ++firstRow;
    while (rows[lastRow] == 0) --lastRow;
    const int multiple = ink.height / (lastRow - firstRow + 1);
    ASSERT_EQ(ink.height % (lastRow - firstRow + 1), 0);
    uint8_t columns = 0;
    for (int j = 0; j < 8; ++j) columns |= rows[j];
    int firstColumn = 0;
    while ((columns & (0x80 >> firstColumn)) == 0) ++firstColumn;
    EXPECT_TRUE(DrawnAsGlyph(image, ink.x - firstColumn * multiple, ink.y - firstRow * multiple,
                             multiple, 'H'));
    // About one to each 480 rows of the picture, and never less than one.
    EXPECT_GE(multiple, 1);
    EXPECT_LE(std::abs(multiple * 480 - output.picture.height), 480);
    EXPECT_GT(multiple, previous);
    previous = multiple;
  }
}

TEST(OverlayLetters, APanelTooWideForTheMultipleTakesASmallerOne) {
  // At 1280 x 960 letters are two pixels; a line of 80 letters does not fit at two.
  Overlay narrow = Layer(), wide = Layer();
  OverlayPanel panel;
  panel.title = "T";
  panel.lines = {{"short", "", true}};
  wide.SetPanel(panel);
  panel.lines.push_back({std::string(80, 'M'), "", true});
  narrow.SetPanel(panel);
  const PictureRect picture = FillPicture(1280, 960);
  const PixelBox wideInk = BoundsOf(wide.Draw(1280, 960, picture, 0), kInk);
  const OverlayImage& image = narrow.Draw(1280, 960, picture, 0);
  const PixelBox narrowInk = BoundsOf(image, kInk);
  EXPECT_TRUE(Inside(narrowInk, picture));
  // The title's letter, drawn at each multiple m: inside the frame of ink (m thick), a letter's
  // width in, and half a letter and the line's room above its letters down.
  EXPECT_TRUE(DrawnAsGlyph(image, narrowInk.x + 9, narrowInk.y + 7, 1, 'T'));
  EXPECT_TRUE(DrawnAsGlyph(wide.Image(), wideInk.x + 18, wideInk.y + 14, 2, 'T'));
}

TEST(OverlayLetters, AMessageTooLongForTheLineGoesOnBelowInLettersOfTheSameSize) {
  // At 1280 x 960 letters are two pixels: 78 of them fit a line. The cause of a game not being
  // recorded can be a long path; its words go on over a second strip, never smaller.
  Overlay layer = Layer();
  const std::string first(60, 'A'), second(50, 'B');
  layer.Say(first + " " + second, 0);
  const PictureRect picture = FillPicture(1280, 960);
  const OverlayImage& image = layer.Draw(1280, 960, picture, 0);
  EXPECT_TRUE(Inside(image.box, picture));
  // Two strips, each a letter's room either side of its own words.
  EXPECT_EQ(StripWidths(image), (std::vector<int>{62 * 16, 52 * 16}));
  // The first strip's first letter at the multiple the picture's size gives: a letter in from
  // the strip's left, two of its pixels down from its top.
  const int left = image.box.x + (image.box.width - 62 * 16) / 2 + 16;
  EXPECT_TRUE(DrawnAsGlyph(image, left, image.box.y + 4, 2, 'A'));
}

TEST(OverlayLetters, ALineTooLongEvenForOnePixelLettersEndsInDots) {
  // The smallest window: a line of 120 letters cannot fit, and loses its end to "...".
  Overlay layer = Layer();
  OverlayPanel panel;
  panel.title = "T";
  panel.lines = {{"continue", "", true}, {std::string(120, 'M'), "", true}};
  panel.chosen = 0;
  layer.SetPanel(panel);
  const PictureRect picture = FillPicture(320, 240);
  const OverlayImage& image = layer.Draw(320, 240, picture, 0);
  EXPECT_TRUE(Inside(image.box, picture));
  PixelBox line{-1, -1, 0, 0};  // the long line's box, from where the layer finds it
  for (int y = 0; y < 240 && line.x < 0; ++y) {
    for (int x = 0; x < 320 && line.x < 0; ++x) {
      if (layer.PanelLineAt(x, y) == 1) line = {x, y, 0, 0};
    }
  }
  ASSERT_GE(line.x, 0);
  while (layer.PanelLineAt(line.x + line.width, line.y) == 1) ++line.width;
  // Its letters keep a letter's room each side: the last three cells before it are dots, the
  // one before them an M.
  const int cells = (line.width - 16) / 8;
  const int top = line.y + 2;
  for (int k = cells - 3; k < cells; ++k) {
    EXPECT_TRUE(DrawnAsGlyph(image, line.x + 8 + 8 * k, top, 1, '.')) << k;
  }
  EXPECT_TRUE(DrawnAsGlyph(image, line.x + 8 + 8 * (cells - 4), top, 1, 'M'));
}

TEST(OverlayLetters, ALetterBeyondTheFontIsOneQuestionMarkAndAControlOneSpace) {
  // A folder of the player's own language in a message: "é" is two bytes, one cell.
  Overlay layer = Layer();
  layer.Say("jos\xC3\xA9\t", 0);
  const OverlayImage& image = layer.Draw(640, 480, FillPicture(640, 480), 0);
  EXPECT_EQ(StripWidths(image), (std::vector<int>{(5 + 2) * 8}));
  const PixelBox ink = BoundsOf(image, kInk);
  // The text's first cell starts a letter in from the strip's left; its fourth is the "?".
  const int left = image.box.x + 8, top = image.box.y + 2;
  EXPECT_TRUE(DrawnAsGlyph(image, left, top, 1, 'j'));
  EXPECT_TRUE(DrawnAsGlyph(image, left + 3 * 8, top, 1, '?'));
  EXPECT_TRUE(DrawnAsGlyph(image, left + 4 * 8, top, 1, ' '));
  EXPECT_LE(ink.x + ink.width, left + 4 * 8);
}

TEST(OverlayPlace, AnOutputFarLargerThanAnyScreenStillMakesAModestLayer) {
  Overlay layer = Layer();
  layer.SetPanel(LongPanel());
  layer.Say("speed 16x", 0);
  const PictureRect picture = FillPicture(100000, 75000);
  const OverlayImage& image = layer.Draw(100000, 75000, picture, 0);
  EXPECT_TRUE(Inside(image.box, picture));
  EXPECT_LT(image.argb.size(), size_t{7680} * 4320);
}

TEST(OverlayBlend, AlphaNoneAllAndBetweenWithinTheClip) {
  OverlayImage image;
  image.box = {2, 1, 4, 1};
  image.argb = {0x00FFFFFFu, 0xFF102030u, 0x80FF0080u, 0x40FFFFFFu};
  std::vector<uint32_t> output(8 * 3, 0xAA204060u);
  BlendOverlay(image, output.data(), 8, {0, 0, 8, 3});
  EXPECT_EQ(output[8 + 2], 0xAA204060u);  // none of it
  EXPECT_EQ(output[8 + 3], 0xAA102030u);  // all of it, the output's top byte kept
  const uint32_t between = output[8 + 4];
  const auto expect = [](uint32_t s, uint32_t d) { return (s * 0x80 + d * 0x7F + 127) / 255; };
  EXPECT_EQ(between >> 24, 0xAAu);
  EXPECT_NEAR(static_cast<int>((between >> 16) & 0xFF), static_cast<int>(expect(0xFF, 0x20)), 1);
  EXPECT_NEAR(static_cast<int>((between >> 8) & 0xFF), static_cast<int>(expect(0x00, 0x40)), 1);
  EXPECT_NEAR(static_cast<int>(between & 0xFF), static_cast<int>(expect(0x80, 0x60)), 1);
  // A quarter of white: nearer the output than the layer.
  const auto quarter = [&](uint32_t d) {
    return static_cast<int>((0xFF * 0x40 + d * 0xBF + 127) / 255);
  };
  EXPECT_NEAR(static_cast<int>((output[8 + 5] >> 16) & 0xFF), quarter(0x20), 1);
  EXPECT_NEAR(static_cast<int>(output[8 + 5] & 0xFF), quarter(0x60), 1);
  for (size_t i = 0; i < output.size(); ++i) {
    if (i < 8 + 3 || i > 8 + 5) {
      EXPECT_EQ(output[i], 0xAA204060u) << i;
    }
  }

  // Clipped: only the part inside the clip is touched.
  std::vector<uint32_t> clipped(8 * 3, 0xAA204060u);
  BlendOverlay(image, clipped.data(), 8, {0, 0, 4, 3});
  EXPECT_EQ(clipped[8 + 3], 0xAA102030u);
  EXPECT_EQ(clipped[8 + 4], 0xAA204060u);
  // An image whose pixels do not match its box is drawn not at all.
  image.argb.pop_back();
  std::vector<uint32_t> short_(8 * 3, 0xAA204060u);
  BlendOverlay(image, short_.data(), 8, {0, 0, 8, 3});
  EXPECT_EQ(short_[8 + 3], 0xAA204060u);
}

}  // namespace

namespace {

OverlayTimeline Bar(uint32_t minute, uint32_t last, std::vector<uint32_t> marks = {}) {
  OverlayTimeline bar;
  bar.shown = true;
  bar.minute = minute;
  bar.lastMinute = last;
  bar.marks = std::move(marks);
  bar.left = "paused 0:47";
  bar.right = "1:30";
  return bar;
}

// The rows of the layer that hold any pixel at all between x and x + width.
std::set<int> RowsWithPixels(const OverlayImage& image, int x, int width) {
  std::set<int> rows;
  for (int y = image.box.y; y < image.box.y + image.box.height; ++y) {
    for (int i = std::max(x, image.box.x); i < std::min(x + width, image.box.x + image.box.width);
         ++i) {
      if ((At(image, i, y) >> 24) != 0) {
        rows.insert(y);
        break;
      }
    }
  }
  return rows;
}

// The minute the bar gives at each column of its row, left to right.
std::vector<int64_t> MinutesAlong(const Overlay& layer, int y, int from, int to) {
  std::vector<int64_t> minutes;
  for (int x = from; x < to; ++x) minutes.push_back(layer.TimelineMinuteAt(x, y));
  return minutes;
}

}  // namespace

// At every output the bar lies along the picture's foot, inside it; a click along it gives the
// minutes from the first at its left to the last at its right, never going back; off the bar,
// no minute.
TEST(OverlayTimeline, TheBarLiesAlongThePicturesFootAndItsMinutesRunLeftToRight) {
  for (const Output& output : kOutputs) {
    SCOPED_TRACE(std::to_string(output.width) + " x " + std::to_string(output.height));
    Overlay layer = Layer();
    layer.SetTimeline(Bar(47, 90, {0, 10, 20, 30, 40}));
    const OverlayImage& image = layer.Draw(output.width, output.height, output.picture, 0);
    ASSERT_FALSE(image.box.Empty());
    EXPECT_TRUE(Inside(image.box, output.picture));
    const PictureRect& p = output.picture;
    const int bottom = image.box.y + image.box.height;
    EXPECT_GE(bottom, p.y + p.height - 8) << "along the foot";
    EXPECT_GE(image.box.width, p.width - 16) << "across the picture";
    const int y = bottom - image.box.height / 2;
    const std::vector<int64_t> minutes = MinutesAlong(layer, y, p.x, p.x + p.width);
    EXPECT_EQ(*std::min_element(minutes.begin(), minutes.end()), -1) << "beyond the bar's ends";
    std::vector<int64_t> on;
    for (const int64_t m : minutes) {
      if (m >= 0) on.push_back(m);
    }
    ASSERT_FALSE(on.empty());
    EXPECT_EQ(on.front(), 0);
    EXPECT_EQ(on.back(), 90);
    EXPECT_TRUE(std::is_sorted(on.begin(), on.end()));
    std::set<int64_t> distinct(on.begin(), on.end());
    EXPECT_EQ(distinct.size(), 91u) << "every minute can be clicked";
    EXPECT_EQ(layer.TimelineMinuteAt(p.x + p.width / 2, p.y + p.height / 4), -1) << "above it";
  }
}

// The track is full ink from its start up to the minute now and faint after it; the minute now
// is one full-height stroke, the checkpoints shorter ones at their own minutes.
TEST(OverlayTimeline, ThePartPlayedTheMinuteNowAndTheMarksAreDrawnWhereTheirMinutesAre) {
  const PictureRect picture = FillPicture(1280, 960);
  Overlay layer = Layer();
  layer.SetTimeline(Bar(30, 90, {60}));
  const OverlayImage& image = layer.Draw(1280, 960, picture, 0);
  const int middle = image.box.y + image.box.height - image.box.height / 2;
  // Where a minute is: the middle of the columns the bar gives it at.
  const auto columnOf = [&](int64_t minute) {
    int first = -1, last = -1;
    for (int x = image.box.x; x < image.box.x + image.box.width; ++x) {
      if (layer.TimelineMinuteAt(x, middle) != minute) continue;
      if (first < 0) first = x;
      last = x;
    }
    return first < 0 ? -1 : (first + last) / 2;
  };
  const int start = columnOf(0), now = columnOf(30), mark = columnOf(60), end = columnOf(90);
  ASSERT_GE(start, 0);
  ASSERT_GT(now, start);
  ASSERT_GT(mark, now);
  ASSERT_GT(end, mark);
  const uint32_t ink = 0xFF000000u | kInk;
  EXPECT_EQ(At(image, (start + now) / 2, middle), ink) << "played";
  const uint32_t ahead = At(image, (now + mark) / 2, middle);
  EXPECT_EQ(ahead & 0xFFFFFFu, kInk) << "the track goes on ahead";
  EXPECT_LT(ahead >> 24, 0xC0u) << "faint ahead of the minute now";
  // The minute now stands the bar's height; the mark stands higher than the track, lower than it.
  const auto height = [&](int x) { return static_cast<int>(RowsWithPixels(image, x, 1).size()); };
  const auto inked = [&](int x) {
    int rows = 0;
    for (int y = image.box.y; y < image.box.y + image.box.height; ++y) {
      if ((At(image, x, y) & 0xFFFFFFu) == kInk && (At(image, x, y) >> 24) >= 0x90) ++rows;
    }
    return rows;
  };
  EXPECT_GT(height(now), 0);
  // The most rows inked in the few columns about x: a stroke is narrower than a minute.
  const auto inkedAbout = [&](int x) {
    int most = 0;
    for (int i = x - 3; i <= x + 3; ++i) most = std::max(most, inked(i));
    return most;
  };
  const int nowRows = inkedAbout(now), markRows = inkedAbout(mark),
            trackRows = inked((now + mark) / 2);
  EXPECT_GT(nowRows, markRows);
  EXPECT_GT(markRows, trackRows);
  EXPECT_EQ(trackRows, 0) << "the track ahead is only faint";
}

// A change of the minute, the marks or the texts is a change to draw; the same timeline again,
// or none twice, is not; a timeline taken away leaves no bar to click.
TEST(OverlayTimeline, EachChangeIsAChangeAndATimelineTakenAwayLeavesNothingToClick) {
  const PictureRect picture = FillPicture(640, 480);
  Overlay layer = Layer();
  layer.Draw(640, 480, picture, 0);
  layer.SetTimeline({});
  EXPECT_FALSE(layer.Changed(640, 480, picture, 0)) << "no timeline, as before";
  const OverlayTimeline bar = Bar(5, 90);
  layer.SetTimeline(bar);
  EXPECT_TRUE(layer.Changed(640, 480, picture, 0));
  layer.Draw(640, 480, picture, 0);
  layer.SetTimeline(bar);
  EXPECT_FALSE(layer.Changed(640, 480, picture, 0)) << "the same again";
  struct Case {
    const char* what;
    void (*change)(OverlayTimeline&);
  } cases[] = {
      {"the minute", [](OverlayTimeline& t) { ++t.minute; }},
      {"the last minute", [](OverlayTimeline& t) { ++t.lastMinute; }},
      {"a mark", [](OverlayTimeline& t) { t.marks.push_back(3); }},
      {"the text", [](OverlayTimeline& t) { t.left = "seeking 0:05"; }},
  };
  for (const Case& c : cases) {
    OverlayTimeline changed = bar;
    c.change(changed);
    layer.SetTimeline(changed);
    EXPECT_TRUE(layer.Changed(640, 480, picture, 0)) << c.what;
    layer.Draw(640, 480, picture, 0);
    layer.SetTimeline(bar);
    layer.Draw(640, 480, picture, 0);
  }
  const int y = layer.Image().box.y + layer.Image().box.height / 2;
  EXPECT_GE(layer.TimelineMinuteAt(320, y), 0);
  layer.SetTimeline({});
  layer.Draw(640, 480, picture, 0);
  EXPECT_EQ(layer.TimelineMinuteAt(320, y), -1);
  EXPECT_TRUE(layer.Image().box.Empty());

  // A click lands on the bar the player saw: a timeline handed over since, but not drawn yet,
  // does not move its minutes under the pointer.
  layer.SetTimeline(Bar(5, 90));
  layer.Draw(640, 480, picture, 0);
  const int64_t seen = layer.TimelineMinuteAt(600, y);
  ASSERT_GT(seen, 80);
  layer.SetTimeline(Bar(5, 45));
  EXPECT_EQ(layer.TimelineMinuteAt(600, y), seen);
  layer.Draw(640, 480, picture, 0);
  EXPECT_LT(layer.TimelineMinuteAt(600, y), 46);

  // A recording of no minutes yet: the whole bar is its one minute.
  layer.SetTimeline(Bar(0, 0));
  layer.Draw(640, 480, picture, 0);
  EXPECT_EQ(layer.TimelineMinuteAt(320, y), 0);
}

// With the bar shown, the messages and the menu's panel stand above it, never over it, even
// on the smallest picture.
TEST(OverlayTimeline, TheMessagesAndThePanelStandClearAboveTheBar) {
  for (const Output& output : {kOutputs[0], kOutputs[1], kOutputs[4], kOutputs[7]}) {
    SCOPED_TRACE(std::to_string(output.width) + " x " + std::to_string(output.height));
    Overlay bar = Layer();
    bar.SetTimeline(Bar(10, 90));
    const PixelBox barBox = bar.Draw(output.width, output.height, output.picture, 0).box;
    Overlay layer = Layer();
    layer.SetTimeline(Bar(10, 90));
    OverlayPanel panel = LongPanel();
    panel.lines.resize(6);
    panel.chosen = 1;
    layer.SetPanel(panel);
    layer.Say("at 0:10 simulated", 0);
    layer.Say("the replay has no minute after this one", 0);
    const OverlayImage& image = layer.Draw(output.width, output.height, output.picture, 0);
    EXPECT_TRUE(Inside(image.box, output.picture));
    // The bar is where it is alone, and a clear row above it parts it from the boxes above,
    // which would run down into it if they lay over it.
    EXPECT_EQ(image.box.y + image.box.height, barBox.y + barBox.height);
    const std::set<int> rows = RowsWithPixels(image, image.box.x, image.box.width);
    EXPECT_FALSE(rows.contains(barBox.y - 1)) << "something runs into the bar";
    EXPECT_TRUE(rows.contains(barBox.y - 8)) << "the messages stand just above it";
    // And the panel's lines are all found above the bar.
    for (int y = barBox.y; y < barBox.y + barBox.height; ++y) {
      EXPECT_EQ(layer.PanelLineAt(image.box.x + image.box.width / 2, y), -1) << y;
    }
  }
}

// The notice stands at the foot, never fading, with the messages below it; "" takes it away.
TEST(OverlayNotice, StandsWithoutFadingUntilTakenAway) {
  const PictureRect picture = FillPicture(640, 480);
  Overlay layer = Layer();
  layer.SetNotice("continue the game of 4 Jan 2027 21:14, 0:47 simulated? F1: yes, from the menu");
  EXPECT_TRUE(layer.Changed(640, 480, picture, 0));
  const uint64_t late = 10 * (kMessageMicros + kMessageFadeMicros);
  const OverlayImage& image = layer.Draw(640, 480, picture, late);
  ASSERT_FALSE(image.box.Empty()) << "long after a message would have gone";
  EXPECT_EQ(MostAlpha(image), 0xFFu);
  EXPECT_FALSE(layer.Changed(640, 480, picture, late * 2)) << "nothing fades";
  EXPECT_FALSE(layer.Showing(late)) << "no frames owed for a fade";
  const PixelBox alone = image.box;

  layer.Say("speed 2x", late);
  const OverlayImage& both = layer.Draw(640, 480, picture, late);
  EXPECT_GT(both.box.height, alone.height) << "the message takes a strip of its own";
  EXPECT_EQ(both.box.y + both.box.height, alone.y + alone.height) << "at the same foot";
  const PixelBox below = BoundsOf(both, kInk);
  EXPECT_GT(below.y + below.height, alone.y + alone.height / 2)
      << "the message's letters are below the notice's";

  layer.SetNotice("");
  EXPECT_TRUE(layer.Changed(640, 480, picture, late));
  layer.Draw(640, 480, picture, late + 2 * (kMessageMicros + kMessageFadeMicros));
  EXPECT_TRUE(layer.Image().box.Empty());
}

// A greyed line's letters are there but fainter than a line's that can be chosen.
TEST(OverlayPanel, AGreyLineIsDrawnFainter) {
  const auto lettersAlpha = [](bool grey) {
    Overlay layer = Layer();
    OverlayPanel panel;
    panel.title = "load game";
    panel.lines.push_back({"slot 1", "4 Jan 2027 21:14  0:47", true});
    panel.lines.push_back({"slot 2", "empty", false});
    panel.lines[1].grey = grey;
    panel.chosen = 0;
    layer.SetPanel(panel);
    const OverlayImage& image = layer.Draw(640, 480, {0, 0, 640, 480}, 0);
    // The second line's row of letters: below the chosen line's reversed band.
    const PixelBox band = BoundsOf(image, kInk);
    uint32_t most = 0;
    int line = -1;
    for (int y = band.y; y < band.y + band.height; ++y) {
      if (layer.PanelLineAt(band.x + band.width / 2, y) == 0) line = y;
    }
    for (int y = line + 1; y < line + 1 + 12; ++y) {
      for (int x = band.x + 2; x < band.x + band.width - 2; ++x) {
        if ((At(image, x, y) & 0xFFFFFFu) == kInk) most = std::max(most, At(image, x, y) >> 24);
      }
    }
    return most;
  };
  EXPECT_EQ(lettersAlpha(false), 0xFFu);
  const uint32_t grey = lettersAlpha(true);
  EXPECT_GT(grey, 0x20u) << "still readable";
  EXPECT_LT(grey, 0xC0u) << "but plainly fainter";
}

// The menu's panel, however long, fits above the bar rather than over it, its chosen line
// among those shown.
TEST(OverlayTimeline, ThePanelFitsAboveTheBar) {
  // Every window height in steps, since where a panel of whole lines ends against the bar
  // shifts with each.
  std::vector<Output> outputs(std::begin(kOutputs), std::end(kOutputs));
  for (int height = 240; height <= 1200; height += 7) {
    outputs.push_back({height * 4 / 3, height, FillPicture(height * 4 / 3, height)});
  }
  for (const Output& output : outputs) {
    SCOPED_TRACE(std::to_string(output.width) + " x " + std::to_string(output.height));
    Overlay bar = Layer();
    bar.SetTimeline(Bar(10, 90));
    const OverlayImage& alone = bar.Draw(output.width, output.height, output.picture, 0);
    const PixelBox barBox = alone.box;
    Overlay layer = Layer();
    layer.SetTimeline(Bar(10, 90));
    layer.SetPanel(LongPanel());
    const OverlayImage& image = layer.Draw(output.width, output.height, output.picture, 0);
    ASSERT_FALSE(image.box.Empty());
    // The bar is drawn as it is alone, pixel for pixel: nothing of the panel lies over it.
    int differ = 0;
    for (int y = barBox.y; y < barBox.y + barBox.height; ++y) {
      for (int x = barBox.x; x < barBox.x + barBox.width; ++x)
        differ += At(image, x, y) != At(alone, x, y);
    }
    EXPECT_EQ(differ, 0);
    // And the panel's frame is whole above it: its bottom edge is not under the bar.
    const uint32_t ink = 0xFF000000u | kInk;
    int left = 1 << 30, right = -1, bottom = -1;
    for (int y = image.box.y; y < barBox.y; ++y) {
      for (int x = image.box.x; x < image.box.x + image.box.width; ++x) {
        if (At(image, x, y) != ink) continue;
        left = std::min(left, x);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
    }
    ASSERT_GT(right, left);
    int edge = 0;
    for (int x = left; x < right; ++x) edge += At(image, x, bottom - 1) == ink;
    EXPECT_EQ(edge, right - left) << "the frame's bottom edge, at row " << bottom - 1;
    const int middle = output.picture.x + output.picture.width / 2;
    for (int y = barBox.y; y < barBox.y + barBox.height; ++y) {
      EXPECT_EQ(layer.PanelLineAt(middle, y), -1) << y;
    }
    std::set<int> lines;
    for (int y = image.box.y; y < barBox.y; ++y) lines.insert(layer.PanelLineAt(middle, y));
    EXPECT_TRUE(lines.contains(14)) << "the chosen line shows";
  }
}
