// The picture reader: pictures written by other programs decoded as those programs decode
// them, runs across line ends, cut lines and rows, palettes, and every refusal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/headless.h"
#include "machine/video.h"
#include "session/png_image.h"
#include "tests/run_in_folder.h"
#include "title/pcx_reader.h"

namespace {

// Fixtures are opened by their short names from their folder.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.Ok());
    headless::Start();
  }

  // Shows the picture; a fatal error fails the test with its message.
  headless::Frame Show(const std::string& path) {
    try {
      ShowPicture(path);
    } catch (const headless::ProgramEnded& ended) {
      ADD_FAILURE() << path << " ended the program: " << ended.output;
    }
    return headless::CaptureFrame();
  }

  // What the program wrote when the picture stopped it; "" when it did not.
  std::string Refusal(const std::string& path) {
    try {
      ShowPicture(path);
    } catch (const headless::ProgramEnded& ended) {
      EXPECT_EQ(ended.exitCode, 0);
      EXPECT_EQ(CurrentVideoMode(), VideoModeText80) << "the message is written in text mode";
      return ended.output;
    }
    return "";
  }

  // A picture of our own making: a header with the given fields, then the image data.
  std::string Write(const std::string& name, uint8_t planes, uint8_t bitsPerPixel, uint16_t xMin,
                    uint16_t yMin, uint16_t xMax, uint16_t yMax, uint16_t bytesPerLine,
                    const std::vector<uint8_t>& data, uint8_t version = 5) {
    uint8_t header[128] = {10, version, 1, bitsPerPixel};
    auto word = [&header](int at, uint16_t value) {
      header[at] = static_cast<uint8_t>(value);
      header[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    word(4, xMin);
    word(6, yMin);
    word(8, xMax);
    word(10, yMax);
    header[65] = planes;
    word(66, bytesPerLine);
    for (int i = 0; i < 16; ++i) {  // a palette in grey steps, distinct from the standard one
      for (int c = 0; c < 3; ++c) header[16 + 3 * i + c] = static_cast<uint8_t>(i * 17);
    }
    const std::string path = testing::TempDir() + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    return path;
  }

  testing_support::RunInFolder folder{testing_support::PictureFolder()};
};

uint32_t Channel(uint32_t rgb, int c) {
  return (rgb >> (16 - 8 * c)) & 0xFF;
}

// The colours a mode can show of a 24-bit colour: the 6-bit levels of the colour registers,
// or only four levels a channel where the EGA palette registers carry the colour.
bool ShowsAs(uint32_t shown, uint32_t wanted, bool egaLevels) {
  for (int c = 0; c < 3; ++c) {
    const uint32_t s = Channel(shown, c), w = Channel(wanted, c);
    if (egaLevels ? s != w / 64 * 85 : s >> 2 != w >> 2) return false;
  }
  return true;
}

TEST_F(PictureTest, PicturesOfOtherProgramsShowAsPcxtoppmDecodesThem) {
  struct Case {
    const char* name;
    uint8_t mode;
    int shownWidth, shownHeight;  // of the picture, after the cut at the screen's edges
    bool egaLevels;
  } cases[] = {
      {"ega_350", VideoModeEga16, 37, 350, true},
      {"ega_480", VideoModeVga16, 21, 480, false},
      {"ega_wide", VideoModeEga16, 640, 20, true},
      {"mono", VideoModeCga2, 61, 40, true},
      {"cga4", VideoModeCga4, 61, 40, true},
      {"vga256_magick", VideoModeVga256, 61, 40, false},
      {"vga256_netpbm", VideoModeVga256, 320, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexedImage reference;
    ASSERT_TRUE(ReadIndexedPng(std::string(c.name) + ".png", reference));
    const headless::Frame frame = Show(std::string(c.name) + ".pcx");
    ASSERT_EQ(CurrentVideoMode(), c.mode);
    int wrong = 0;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const uint8_t value = frame.At(x, y);
        if (x < c.shownWidth && y < c.shownHeight) {
          const uint32_t wanted = reference.colours[reference.pixels[y * reference.width + x]];
          if (!ShowsAs(frame.colours[value], wanted, c.egaLevels) && ++wrong <= 5) {
            ADD_FAILURE() << "at " << x << "," << y << std::hex << " shows " << frame.colours[value]
                          << " for " << wanted;
          }
        } else if (value != 0 && ++wrong <= 5) {
          ADD_FAILURE() << "outside the picture at " << x << "," << y << ": " << int{value};
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(PictureTest, SixteenStandardColoursKeepTheirColoursInTheEgaMode) {
  // The first 16 rows of the fixture are the 16 standard colours in order, 37 / 16 wide each.
  const headless::Frame frame = Show("ega_350.pcx");
  constexpr uint32_t kStandard[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                      0xAAAA00, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                      0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(frame.colours[frame.At(i * 37 / 16 + 1, 8)], kStandard[i]) << i;
  }

  struct Case {
    uint8_t rgb[3];
    uint8_t value;
  } values[] = {{{0, 0, 170}, 1},    {{170, 85, 0}, 20},  {{255, 255, 255}, 63}, {{85, 85, 85}, 56},
                {{255, 85, 85}, 60}, {{63, 64, 127}, 24}, {{192, 128, 191}, 39}};
  for (const Case& c : values) EXPECT_EQ(EgaPaletteValue(c.rgb), c.value) << int{c.value};
}

TEST_F(PictureTest, APictureWithoutPaletteShowsInTheModesOwnColours) {
  SetVideoMode(VideoModeEga16);
  const headless::Frame standard = headless::CaptureFrame();
  const headless::Frame frame = Show("ega_version3.pcx");
  EXPECT_EQ(CurrentVideoMode(), VideoModeEga16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(frame.colours[i], standard.colours[i]) << i;
}

TEST_F(PictureTest, A256ColourPictureWithoutItsMarkerKeepsThePaletteOfThePictureBefore) {
  const headless::Frame full = Show("vga256_magick.pcx");
  const headless::Frame cut = Show("vga256_no_marker.pcx");
  EXPECT_EQ(cut.pixels, full.pixels) << "decoded from offset 128 all the same";
  for (int i = 0; i < 256; ++i) {
    // Divided by 4 once more: a quarter of each 6-bit level, widened to 8 bits.
    for (int c = 0; c < 3; ++c) {
      const uint32_t level = Channel(full.colours[i], c) >> 2 >> 2;
      ASSERT_EQ(Channel(cut.colours[i], c), (level << 2) | (level >> 4)) << i;
    }
  }

  std::memset(picturePalette256, 0, sizeof picturePalette256);  // as at program start
  const headless::Frame first = Show("vga256_no_marker.pcx");
  for (int i = 0; i < 256; ++i) ASSERT_EQ(first.colours[i], 0u) << i;
}

TEST_F(PictureTest, ARunCarriesOverTheEndOfALineIntoTheNext) {
  // 4 x 3 pixels of 256 colours: a run of 6 sevens fills line 0 and starts line 1, a run of
  // 5 nines ends line 1 and starts line 2.
  const std::string path = Write("run_across.pcx", 1, 8, 0, 0, 3, 2, 4, {0xC6, 7, 1, 0xC5, 9});
  const headless::Frame frame = Show(path);
  const uint8_t expected[3][4] = {{7, 7, 7, 7}, {7, 7, 1, 9}, {9, 9, 9, 9}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(frame.At(x, y), expected[y][x]) << x << "," << y;
  }
  EXPECT_EQ(frame.At(0, 3), 0);
}

TEST_F(PictureTest, TheHeightChoosesTheModeAndTheYWindowPlacesThePicture) {
  struct Case {
    uint16_t yMin, yMax;
    uint8_t mode;
  } cases[] = {{0, 349, VideoModeEga16},
               {0, 350, VideoModeVga16},
               {20, 369, VideoModeEga16},
               {20, 370, VideoModeVga16}};
  for (const Case& c : cases) {
    // Every line one byte a plane: plane 0 all set, plane 2 set, the others clear: colour 5.
    std::vector<uint8_t> data;
    for (int y = c.yMin; y <= c.yMax; ++y)
      data.insert(data.end(), {0xC1, 0xFF, 0x00, 0xC1, 0xFF, 0x00});
    const headless::Frame frame = Show(Write("height.pcx", 4, 1, 9, c.yMin, 16, c.yMax, 1, data));
    EXPECT_EQ(CurrentVideoMode(), c.mode) << c.yMax;
    const int lastRow = std::min<int>(c.yMax, frame.height - 1);
    EXPECT_EQ(frame.At(0, c.yMin), 5) << "the x window is ignored: lines start at the left edge";
    EXPECT_EQ(frame.At(7, lastRow), 5) << c.yMax;
    EXPECT_EQ(frame.At(8, lastRow), 0) << c.yMax;
    if (c.yMin > 0) {
      EXPECT_EQ(frame.At(0, c.yMin - 1), 0) << c.yMax;
    }
  }
}

TEST_F(PictureTest, PixelsBeyondTheWidthInALinesLastByteStayClear) {
  struct Case {
    uint8_t planes, bitsPerPixel;
    uint16_t width;
    uint8_t shownValue;
  } cases[] = {{4, 1, 3, 15}, {1, 1, 5, 1}, {1, 2, 3, 3}};
  for (const Case& c : cases) {
    // One line, every bit set: a run, since 0xFF alone would read as a run of 63.
    const std::vector<uint8_t> data = {static_cast<uint8_t>(0xC0 | c.planes), 0xFF};
    const headless::Frame frame =
        Show(Write("tail.pcx", c.planes, c.bitsPerPixel, 0, 0, c.width - 1, 0, 1, data));
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(frame.At(x, 0), x < c.width ? c.shownValue : 0) << int{c.planes} << " x " << x;
    }
  }
}

TEST_F(PictureTest, ALineOfEightyBytesKeepsOrClearsItsLastPixelsAsItsModeDoes) {
  // 637 pixels need 80 bytes, the last one holding 5 of them. The planar display takes 80 bytes
  // or more as a line cut at the screen's edge and shows all of the last byte; the CGA display
  // cuts only lines of more than 80 and clears the 3 bits past the width.
  struct Case {
    uint8_t planes;
    int lastLit;
  } cases[] = {{4, 639}, {1, 636}};
  for (const Case& c : cases) {
    std::vector<uint8_t> data;
    for (int left = 80 * c.planes; left > 0; left -= 63) {
      data.insert(data.end(), {static_cast<uint8_t>(0xC0 | std::min(left, 63)), 0xFF});
    }
    const headless::Frame frame = Show(Write("eighty.pcx", c.planes, 1, 0, 0, 636, 0, 80, data));
    for (int x = 630; x < 640; ++x) {
      EXPECT_EQ(frame.At(x, 0) != 0, x <= c.lastLit) << int{c.planes} << " planes, x " << x;
    }
  }
}

TEST_F(PictureTest, A256ColourLineShowsItsFirst320PixelsAndNoMore) {
  // Two lines, then nothing: what a line carried past 320 pixels would land at the start of
  // the row below, where in a taller picture the next line hides it.
  struct Case {
    uint16_t xMin, xMax;
  } cases[] = {{0, 299}, {0, 319}, {0, 329}, {40, 369}};
  auto value = [](int x, int y) { return static_cast<uint8_t>(1 + (x + 7 * y) % 180); };
  for (const Case& c : cases) {
    const int width = c.xMax - c.xMin + 1;
    std::vector<uint8_t> data;  // every value below 192 stands for itself
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < width; ++x) data.push_back(value(x, y));
    }
    const headless::Frame frame =
        Show(Write("wide256.pcx", 1, 8, c.xMin, 0, c.xMax, 1, static_cast<uint16_t>(width), data));
    ASSERT_EQ(CurrentVideoMode(), VideoModeVga256);
    int wrong = 0;
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 320; ++x) {
        const uint8_t wanted = y < 2 && x < width ? value(x, y) : 0;
        if (frame.At(x, y) != wanted && ++wrong <= 5) {
          ADD_FAILURE() << width << " wide, at " << x << "," << y << ": " << int{frame.At(x, y)}
                        << " for " << int{wanted};
        }
      }
    }
    EXPECT_EQ(wrong, 0) << width << " wide";
  }
}

TEST_F(PictureTest, CgaLinesGoToTheirBanks) {
  // 2-bit picture of 4 rows, each row one byte of four pixel values 0..3 shifted by the row.
  // The last needs a run of one: as a plain byte it would read as a run of 6.
  std::vector<uint8_t> data = {0x1B, 0x6C, 0xB1, 0xC1, 0xC6};  // 0123, 1230, 2301, 3012
  const headless::Frame frame = Show(Write("banks.pcx", 1, 2, 0, 0, 3, 3, 1, data));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(frame.At(x, y), (x + y) % 4) << x << "," << y;
  }
}

TEST_F(PictureTest, EveryRefusalEndsWithItsMessage) {
  struct Case {
    const char* file;
    std::string message;
  } cases[] = {
      {"broken/short_header.pcx", "Error reading file - broken/short_header.pcx"},
      {"broken/bitmap.pcx", "This is not a valid PCX image file."},
      {"broken/not_run_length.pcx", "This is not a valid PCX image file."},
      {"broken/true_colour.pcx",
       "PCX file is in wrong format - It must be a CGA, EGA, VGA, or MCGA image"},
      {"broken/four_planes_of_2_bits.pcx",
       "PCX file is in wrong format - It must be a CGA, EGA, VGA, or MCGA image"},
      {"broken/window_backwards.pcx",
       "PCX file has a bad picture window - It ends before it starts"},
      {"broken/window_upside_down.pcx",
       "PCX file has a bad picture window - It ends before it starts"},
      {"broken/line_too_short.pcx",
       "PCX file has a bad line length - Too few bytes for the picture width"},
      {"broken/empty_line.pcx",
       "PCX file has a bad line length - Too few bytes for the picture width"},
      {"broken/line_too_long.pcx", "PCX file is too large - A line must fit in 4034 bytes"},
      {"missing.pcx", "Can't open file - missing.pcx"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Refusal(c.file), "ERROR\n" + c.message.substr(0, 80) + "\n") << c.file;
  }
}

TEST_F(PictureTest, AFileUpToTheLongestPictureIsShownAndALongerOneRefusedUnread) {
  // A picture of one line with its file padded out (sparse: no disk) to the limit, then past it.
  for (const size_t size : {kMaxPictureBytes, kMaxPictureBytes + 1}) {
    const std::string path = Write("long.pcx", 1, 8, 0, 0, 3, 0, 4, {1, 2, 3, 4});
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
    if (size <= kMaxPictureBytes) {
      const headless::Frame frame = Show(path);
      EXPECT_EQ(frame.At(3, 0), 4);
    } else {
      EXPECT_EQ(Refusal(path), "ERROR\nError reading file - " + path.substr(0, 80) + "\n");
    }
  }
}

TEST_F(PictureTest, ALongNameIsCutTo80CharactersAndSoIsTheMessage) {
  const std::string name = "/nonexistent/" + std::string(100, 'n') + ".pcx";
  const std::string message = ("Can't open file - " + name.substr(0, 80)).substr(0, 80);
  EXPECT_EQ(Refusal(name), "ERROR\n" + message + "\n");
  EXPECT_EQ(pictureFileName, name.substr(0, 80));
}

TEST_F(PictureTest, DataThatRunsOutEndsThePictureWithoutHanging) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  } cases[] = {
      {"no_data.pcx", {}},
      {"half_a_run.pcx", {0xC5}},
      // Nothing but empty runs: the buffer holds the same bytes on every pass once the
      // file has run out, and the line would never fill.
      {"empty_runs.pcx", std::vector<uint8_t>(3000, 0xC0)},
  };
  for (const Case& c : cases) {
    const headless::Frame frame = Show(Write(c.name, 4, 1, 0, 0, 639, 479, 80, c.data));
    EXPECT_EQ(CurrentVideoMode(), VideoModeVga16) << c.name;
    EXPECT_EQ(frame.height, 480) << c.name;
  }
}

TEST_F(PictureTest, PlainBytesAcrossBlockEndsAndLineEndsShowAsThemselves) {
  // 320 x 48 of 256 colours, more than three blocks of data: long stretches of plain bytes,
  // broken by single values of 192 and above, which must be written as runs of one.
  auto value = [](int x, int y) {
    const int v = (x * 3 + y * 7) % 191 + 1;
    return static_cast<uint8_t>((x + 13 * y) % 97 == 0 ? 192 + (x + y) % 64 : v);
  };
  std::vector<uint8_t> data;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (value(x, y) >= 192) data.push_back(0xC1);
      data.push_back(value(x, y));
    }
  }
  ASSERT_GT(data.size(), 3u * kPictureBlockSize);
  const headless::Frame frame = Show(Write("plain.pcx", 1, 8, 0, 0, 319, 47, 320, data, 3));
  int wrong = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (frame.At(x, y) != value(x, y) && ++wrong <= 5) {
        ADD_FAILURE() << "at " << x << "," << y << ": " << int{frame.At(x, y)} << " for "
                      << int{value(x, y)};
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The pixel value the decoded rows give at (x, row), read back in the mode's own layout.
int DecodedValue(const DecodedPicture& picture, int x, int row) {
  const uint8_t* bytes = picture.shown.data() + size_t{picture.planes} * picture.planeBytes * row;
  switch (picture.videoMode) {
    case VideoModeVga256:
      return bytes[x];
    case VideoModeCga4:
      return bytes[x / 4] >> (6 - 2 * (x % 4)) & 3;
    case VideoModeCga2:
      return bytes[x / 8] >> (7 - x % 8) & 1;
    default: {
      int value = 0;
      for (uint32_t plane = 0; plane < picture.planes; ++plane) {
        value |= (bytes[picture.planeBytes * plane + x / 8] >> (7 - x % 8) & 1) << plane;
      }
      return value;
    }
  }
}

TEST_F(PictureTest, TheDecoderFromMemoryGivesWhatTheScreenShowsAndTheSameRefusals) {
  const char* const kPictures[] = {"ega_350", "ega_480", "ega_wide",      "ega_version3",
                                   "mono",    "cga4",    "vga256_magick", "vga256_netpbm"};
  for (const char* name : kPictures) {
    SCOPED_TRACE(name);
    const std::string file = std::string(name) + ".pcx";
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 128u);
    std::memset(picturePalette256, 0, sizeof picturePalette256);
    DecodedPicture picture;
    std::string refusal;
    ASSERT_TRUE(DecodePicture(bytes, file, picture, refusal)) << refusal;
    std::memset(picturePalette256, 0, sizeof picturePalette256);
    const headless::Frame frame = Show(file);
    ASSERT_EQ(CurrentVideoMode(), picture.videoMode);
    ASSERT_LE(static_cast<int>(picture.firstRow + picture.rows), frame.height);
    const int shownWidth =
        static_cast<int>(picture.planeBytes) * (picture.videoMode == VideoModeVga256 ? 1
                                                : picture.videoMode == VideoModeCga4 ? 4
                                                                                     : 8);
    int wrong = 0;
    for (uint32_t row = 0; row < picture.rows; ++row) {
      for (int x = 0; x < std::min(shownWidth, frame.width); ++x) {
        const int y = static_cast<int>(picture.firstRow + row);
        if (frame.At(x, y) != DecodedValue(picture, x, static_cast<int>(row)) && ++wrong <= 5) {
          ADD_FAILURE() << "at " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    if (picture.setsColourRegisters) {
      for (int i = 0; i < 256; ++i) {
        const Rgb6 shown = ColourRegister(i), decoded = picture.colourRegisters[i];
        ASSERT_TRUE(shown.red == decoded.red && shown.green == decoded.green &&
                    shown.blue == decoded.blue)
            << "colour register " << i;
      }
    }
    if (picture.setsPaletteRegisters) {
      for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(PaletteRegister(i), picture.paletteRegisters[i] & 0x3F) << "register " << i;
      }
    }
  }
  for (const char* broken :
       {"broken/short_header.pcx", "broken/bitmap.pcx", "broken/true_colour.pcx",
        "broken/window_backwards.pcx", "broken/line_too_short.pcx", "broken/line_too_long.pcx"}) {
    std::ifstream in(broken, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    DecodedPicture picture;
    std::string refusal;
    EXPECT_FALSE(DecodePicture(bytes, broken, picture, refusal)) << broken;
    EXPECT_EQ("ERROR\n" + refusal + "\n", Refusal(broken)) << broken;
  }
}

TEST_F(PictureTest, TheTitleShowsInTheEgaModeInTheColoursOfItsHeader) {
  const testing_support::RunInFolder data(testing_support::DataFolder());
  const std::string path = "wb2ksw.pcx";
  const headless::Frame frame = Show(path);
  ASSERT_EQ(CurrentVideoMode(), VideoModeEga16);
  ASSERT_EQ(frame.width * frame.height, 640 * 350);
  std::ifstream in(path, std::ios::binary);
  uint8_t header[128] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  EXPECT_EQ(header[1], 5) << "the palette is part of the picture";
  bool used[16] = {};
  for (uint8_t value : frame.pixels) used[value & 15] = true;
  for (int i = 0; i < 16; ++i) {
    EXPECT_TRUE(used[i]) << "colour " << i << " is never painted";
    const uint32_t wanted = header[16 + 3 * i] << 16 | header[17 + 3 * i] << 8 | header[18 + 3 * i];
    EXPECT_EQ(frame.colours[i], wanted) << i;
  }
}

}  // namespace
