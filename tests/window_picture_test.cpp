// The window's own picture: the boxes a frame changed, and the sharp scaling redrawn under them.
#include "presentation/window_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "presentation/picture_geometry.h"

namespace {

constexpr int kPitch = 640;

// A screen of random pixel values 0..15, the same every run.
struct Screen {
  int width = 640, height = 350;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(kPitch) * 480);
  uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * kPitch + x]; }
};

Screen RandomScreen(uint32_t seed, int width = 640, int height = 350) {
  Screen screen;
  screen.width = width;
  screen.height = height;
  for (uint8_t& pixel : screen.pixels) {
    seed = seed * 1103515245u + 12345u;
    pixel = static_cast<uint8_t>((seed >> 16) & 15);
  }
  return screen;
}

// Sixteen colours far apart in every channel, 8 bits each.
const uint32_t* Colours() {
  static const auto colours = [] {
    std::vector<uint32_t> c(256, 0);
    for (uint32_t i = 0; i < 16; ++i)
      c[i] = (i * 17) << 16 | ((15 - i) * 17) << 8 | ((i * 7) % 16) * 17;
    return c;
  }();
  return colours.data();
}

struct Output {
  int width, height;
  std::vector<uint32_t> pixels;
  Output(int w, int h, uint32_t fill = 0xDEADBEEF)
      : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

PixelBox Whole(const Screen& screen) {
  return {0, 0, screen.width, screen.height};
}

void DrawAll(const SharpPicture& picture, const Screen& screen, Output& output) {
  picture.Draw(screen.pixels.data(), kPitch, Colours(), Whole(screen), output.pixels.data(),
               output.width);
}

struct Layout {
  int outputWidth, outputHeight, modeWidth, modeHeight;
};

// The window sizes players use, and the modes the game shows: the game's screen, the title's.
constexpr Layout kLayouts[] = {
    {640, 480, 640, 350},   {1280, 960, 640, 350}, {1920, 1080, 640, 350}, {1000, 700, 640, 350},
    {320, 240, 640, 350},   {1281, 959, 640, 350}, {1280, 700, 640, 350},  {1920, 1080, 320, 200},
    {2560, 1440, 640, 480}, {803, 611, 640, 400},
};

}  // namespace

// At whole multiples the picture is each screen pixel as a block, with nothing mixed.
TEST(SharpPicture, WholeMultiplesAreBlocksOfTheScreenPixels) {
  struct Case {
    int width, height, multipleX, multipleY;
  };
  for (const Case c : {Case{640, 350, 1, 1}, Case{1280, 700, 2, 2}, Case{1920, 1050, 3, 3},
                       Case{1280, 1050, 2, 3}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    Screen screen = RandomScreen(7);
    SharpPicture picture;
    picture.Lay({0, 0, c.width, c.height}, 640, 350);
    Output output(c.width, c.height);
    DrawAll(picture, screen, output);
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        wrong += output.at(x, y) != Colours()[screen.at(x / c.multipleX, y / c.multipleY)];
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// At any size, the output pixel where the pointer maps a screen pixel's centre shows that
// pixel's own colour, unmixed, wherever the screen is scaled up by two or more.
TEST(SharpPicture, EveryScreenPixelsCentreShowsItsOwnColour) {
  for (const Layout& layout :
       {kLayouts[2], kLayouts[7], kLayouts[8], Layout{1500, 1125, 640, 350}}) {
    SCOPED_TRACE(testing::Message() << layout.outputWidth << "x" << layout.outputHeight);
    const PictureRect place = FillPicture(layout.outputWidth, layout.outputHeight);
    Screen screen = RandomScreen(11, layout.modeWidth, layout.modeHeight);
    SharpPicture picture;
    picture.Lay(place, layout.modeWidth, layout.modeHeight);
    Output output(layout.outputWidth, layout.outputHeight);
    DrawAll(picture, screen, output);
    int wrong = 0;
    for (int y = 0; y < layout.modeHeight; ++y) {
      for (int x = 0; x < layout.modeWidth; ++x) {
        int outputX = 0, outputY = 0;
        PictureFromScreen(place, layout.modeWidth, layout.modeHeight, x, y, outputX, outputY);
        wrong += output.at(outputX, outputY) != Colours()[screen.at(x, y)];
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Sharp, not blurred: the filter mixes two screen pixels side by side over one pixel of the
// whole-multiple picture, never more than two output pixels, so that in columns of alternating
// black and white every screen column shows pure somewhere.
TEST(SharpPicture, SharpNotBlurred) {
  for (const Layout& layout : {kLayouts[2], Layout{1500, 1125, 640, 350}}) {
    SCOPED_TRACE(testing::Message() << layout.outputWidth << "x" << layout.outputHeight);
    const PictureRect place = FillPicture(layout.outputWidth, layout.outputHeight);
    Screen screen;
    for (int y = 0; y < 350; ++y) {
      for (int x = 0; x < 640; ++x) screen.at(x, y) = static_cast<uint8_t>(x % 2 ? 15 : 0);
    }
    SharpPicture picture;
    picture.Lay(place, 640, 350);
    Output output(layout.outputWidth, layout.outputHeight);
    DrawAll(picture, screen, output);
    for (const int y : {place.y + place.height / 3, place.y + place.height / 2}) {
      int mixed = 0;
      for (int x = place.x; x < place.x + place.width; ++x) {
        const uint32_t pixel = output.at(x, y);
        mixed += pixel != Colours()[0] && pixel != Colours()[15];
      }
      EXPECT_LE(mixed, 2 * 639) << "row " << y;
      EXPECT_GE(place.width - mixed, 640) << "row " << y;
    }
  }
}

// The picture scaled the long way, in floating point: each screen pixel as a block of whole
// multiples, then that picture sampled with a bilinear filter at each output pixel's centre,
// its edge pixels repeated beyond it, as a GPU's texture unit does.
uint32_t Reference(const Screen& screen, const PictureRect& place, int i, int j) {
  const SharpScale scale = {std::max(1, place.width / screen.width),
                            std::max(1, place.height / screen.height)};
  const int betweenWidth = screen.width * scale.x, betweenHeight = screen.height * scale.y;
  const double u = (i + 0.5) * betweenWidth / place.width - 0.5;
  const double v = (j + 0.5) * betweenHeight / place.height - 0.5;
  const auto clampTo = [](double value, int size) {
    return std::min(std::max(static_cast<int>(std::floor(value)), 0), size - 1);
  };
  const int u0 = clampTo(u, betweenWidth), u1 = clampTo(u + 1, betweenWidth);
  const int v0 = clampTo(v, betweenHeight), v1 = clampTo(v + 1, betweenHeight);
  const double fu = u < 0 ? 0 : u - std::floor(u), fv = v < 0 ? 0 : v - std::floor(v);
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const auto channel = [&](int x, int y) {
      return static_cast<double>(
          (Colours()[const_cast<Screen&>(screen).at(x / scale.x, y / scale.y)] >> shift) & 255);
    };
    const double top = channel(u0, v0) * (1 - fu) + channel(u1, v0) * fu;
    const double bottom = channel(u0, v1) * (1 - fu) + channel(u1, v1) * fu;
    result |= static_cast<uint32_t>(std::lround(top * (1 - fv) + bottom * fv)) << shift;
  }
  return result;
}

// Every output pixel is what the long way gives, within one level a channel, at every size.
TEST(SharpPicture, IsTheWholeMultiplesPictureFiltered) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(testing::Message() << layout.outputWidth << "x" << layout.outputHeight << " of "
                                    << layout.modeWidth << "x" << layout.modeHeight);
    const PictureRect place = FillPicture(layout.outputWidth, layout.outputHeight);
    const Screen screen = RandomScreen(13, layout.modeWidth, layout.modeHeight);
    SharpPicture picture;
    picture.Lay(place, layout.modeWidth, layout.modeHeight);
    Output output(layout.outputWidth, layout.outputHeight);
    DrawAll(picture, screen, output);
    int wrong = 0;
    for (int j = 0; j < place.height; ++j) {
      for (int i = 0; i < place.width; ++i) {
        const uint32_t expected = Reference(screen, place, i, j);
        const uint32_t actual = output.at(place.x + i, place.y + j);
        for (int shift = 0; shift < 24; shift += 8) {
          const int difference = static_cast<int>((expected >> shift) & 255) -
                                 static_cast<int>((actual >> shift) & 255);
          if (std::abs(difference) > 2) {
            if (wrong++ == 0) ADD_FAILURE() << "first at " << i << "," << j;
            break;
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Only the screen's own pixels are shown: what display memory holds beyond the mode's width
// and height never bleeds into the picture's last columns and rows.
TEST(SharpPicture, NeverMixesInPixelsBeyondTheScreen) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(testing::Message() << layout.outputWidth << "x" << layout.outputHeight << " of "
                                    << layout.modeWidth << "x" << layout.modeHeight);
    Screen screen;
    screen.width = layout.modeWidth;
    screen.height = layout.modeHeight;
    std::fill(screen.pixels.begin(), screen.pixels.end(), uint8_t{9});
    for (int y = 0; y < screen.height; ++y) {
      for (int x = 0; x < screen.width; ++x) screen.at(x, y) = 2;
    }
    const PictureRect place = FillPicture(layout.outputWidth, layout.outputHeight);
    SharpPicture picture;
    picture.Lay(place, layout.modeWidth, layout.modeHeight);
    Output output(layout.outputWidth, layout.outputHeight);
    DrawAll(picture, screen, output);
    int other = 0;
    for (int y = place.y; y < place.y + place.height; ++y) {
      for (int x = place.x; x < place.x + place.width; ++x)
        other += output.at(x, y) != Colours()[2];
    }
    EXPECT_EQ(other, 0);
  }
}

// The picture is drawn into its place and nowhere else: the bars beside it keep what they had.
TEST(SharpPicture, DrawsItsPlaceAndNothingElse) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(testing::Message() << layout.outputWidth << "x" << layout.outputHeight << " of "
                                    << layout.modeWidth << "x" << layout.modeHeight);
    const PictureRect place = FillPicture(layout.outputWidth, layout.outputHeight);
    Screen screen = RandomScreen(3, layout.modeWidth, layout.modeHeight);
    SharpPicture picture;
    picture.Lay(place, layout.modeWidth, layout.modeHeight);
    Output output(layout.outputWidth, layout.outputHeight);
    const PixelBox drawn = picture.Draw(screen.pixels.data(), kPitch, Colours(), Whole(screen),
                                        output.pixels.data(), output.width);
    EXPECT_EQ(drawn.x, place.x);
    EXPECT_EQ(drawn.y, place.y);
    EXPECT_EQ(drawn.width, place.width);
    EXPECT_EQ(drawn.height, place.height);
    int outsideTouched = 0, insideLeft = 0;
    for (int y = 0; y < layout.outputHeight; ++y) {
      for (int x = 0; x < layout.outputWidth; ++x) {
        const bool inside =
            x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
        const bool untouched = output.at(x, y) == 0xDEADBEEF;
        outsideTouched += !inside && !untouched;
        insideLeft += inside && untouched;
      }
    }
    EXPECT_EQ(outsideTouched, 0);
    EXPECT_EQ(insideLeft, 0);
  }
}

// What a frame changed, redrawn alone over the last frame's output, gives exactly the output
// of drawing the new frame whole: the pointer moved, a pixel at each corner, a line, a fire.
TEST(SharpPicture, RedrawingTheChangedBoxesGivesTheWholeNewPicture) {
  struct Change {
    const char* what;
    void (*make)(Screen&);
  };
  const Change changes[] = {
      {"a corner pixel each",
       [](Screen& s) {
         for (const int x : {0, s.width - 1}) {
           for (const int y : {0, s.height - 1}) s.at(x, y) ^= 5;
         }
       }},
      {"the pointer at the right edge",
       [](Screen& s) {
         for (int y = 100; y < 116; ++y) {
           for (int x = s.width - 9; x < s.width; ++x) s.at(x, y) ^= 15;
         }
       }},
      {"a line across",
       [](Screen& s) {
         for (int x = 0; x < s.width; ++x) s.at(x, 17) ^= 1;
       }},
      {"a fire's scattered front",
       [](Screen& s) {
         for (int i = 0; i < 400; ++i) s.at((i * 37) % s.width, (i * 53) % s.height) ^= 9;
       }},
  };
  for (const Layout& layout : kLayouts) {
    const PictureRect place = FillPicture(layout.outputWidth, layout.outputHeight);
    SharpPicture picture;
    picture.Lay(place, layout.modeWidth, layout.modeHeight);
    for (const Change& change : changes) {
      SCOPED_TRACE(testing::Message()
                   << layout.outputWidth << "x" << layout.outputHeight << " of " << layout.modeWidth
                   << "x" << layout.modeHeight << ": " << change.what);
      const Screen before = RandomScreen(5, layout.modeWidth, layout.modeHeight);
      Screen after = before;
      change.make(after);
      Output redrawn(layout.outputWidth, layout.outputHeight);
      DrawAll(picture, before, redrawn);
      for (const PixelBox& box : ChangedBoxes(before.pixels.data(), after.pixels.data(), kPitch,
                                              layout.modeWidth, layout.modeHeight)) {
        picture.Draw(after.pixels.data(), kPitch, Colours(), box, redrawn.pixels.data(),
                     redrawn.width);
      }
      Output whole(layout.outputWidth, layout.outputHeight);
      DrawAll(picture, after, whole);
      int differing = 0;
      for (size_t i = 0; i < whole.pixels.size(); ++i) {
        differing += whole.pixels[i] != redrawn.pixels[i];
      }
      EXPECT_EQ(differing, 0);
    }
  }
}

// The boxes cover every changed pixel, stay few, and keep far-apart changes apart, so that a
// frame costs what it changed and not the screen between.
TEST(ChangedBoxes, CoverEveryChangeAndLittleElse) {
  const Screen before = RandomScreen(9);
  EXPECT_TRUE(ChangedBoxes(before.pixels.data(), before.pixels.data(), kPitch, 640, 350).empty());

  Screen corners = before;
  corners.at(0, 0) ^= 1;
  corners.at(639, 349) ^= 1;
  const std::vector<PixelBox> two =
      ChangedBoxes(before.pixels.data(), corners.pixels.data(), kPitch, 640, 350);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].x, 0);
  EXPECT_EQ(two[0].y, 0);
  EXPECT_EQ(two[0].width * two[0].height, 1);
  EXPECT_EQ(two[1].x, 639);
  EXPECT_EQ(two[1].y, 349);
  EXPECT_EQ(two[1].width * two[1].height, 1);

  // A change every 20 rows, at columns all over: more boxes than are kept.
  Screen scattered = before;
  std::vector<std::pair<int, int>> changed;
  for (int y = 0; y < 350; y += 20) {
    const int x = (y * 97) % 640;
    scattered.at(x, y) ^= 3;
    changed.emplace_back(x, y);
  }
  const std::vector<PixelBox> boxes =
      ChangedBoxes(before.pixels.data(), scattered.pixels.data(), kPitch, 640, 350);
  EXPECT_LE(static_cast<int>(boxes.size()), kMostChangedBoxes);
  EXPECT_GT(boxes.size(), 1u);
  for (const auto& [x, y] : changed) {
    const bool covered = std::any_of(boxes.begin(), boxes.end(), [&](const PixelBox& box) {
      return x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
    });
    EXPECT_TRUE(covered) << x << "," << y;
  }
  for (const PixelBox& box : boxes) {
    EXPECT_GE(box.x, 0);
    EXPECT_GE(box.y, 0);
    EXPECT_LE(box.x + box.width, 640);
    EXPECT_LE(box.y + box.height, 350);
  }
}

// What a host draws of a new frame: nothing for the same picture, the whole of it when asked or
// when its size or colours moved on, else boxes that hold the changed pixel.
TEST(ChangeToShow, DrawsWhatDiffersAndTheWholeWhenItMust) {
  const auto shown = std::make_unique<ComposedFrame>();
  shown->width = 640;
  shown->height = 350;
  std::memset(shown->pixels, 1, sizeof shown->pixels);
  for (int i = 0; i < 256; ++i) shown->colours[i] = 0x010101u * static_cast<uint32_t>(i);

  struct Case {
    const char* what;
    bool wholeAsked;
    void (*change)(ComposedFrame&);
    bool whole;
    bool drawn;
  };
  const Case cases[] = {
      {"the same picture", false, [](ComposedFrame&) {}, false, false},
      {"the same picture, exposed", true, [](ComposedFrame&) {}, true, true},
      {"one pixel", false, [](ComposedFrame& f) { f.pixels[200][300] = 7; }, false, true},
      {"one colour", false, [](ComposedFrame& f) { f.colours[255] = 0x123456; }, true, true},
      {"another height", false, [](ComposedFrame& f) { f.height = 480; }, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto frame = std::make_unique<ComposedFrame>(*shown);
    c.change(*frame);
    const FrameChange change = ChangeToShow(*shown, *frame, c.wholeAsked);
    EXPECT_EQ(change.whole, c.whole);
    EXPECT_EQ(!change.boxes.empty(), c.drawn);
    if (c.whole) {
      ASSERT_EQ(change.boxes.size(), 1u);
      EXPECT_EQ(change.boxes[0].width, frame->width);
      EXPECT_EQ(change.boxes[0].height, frame->height);
    } else if (c.drawn) {
      const bool covered =
          std::any_of(change.boxes.begin(), change.boxes.end(), [](const PixelBox& b) {
            return b.x <= 300 && 300 < b.x + b.width && b.y <= 200 && 200 < b.y + b.height;
          });
      EXPECT_TRUE(covered);
    }
  }
}
