// Picture files: every host writes the page's own PNG bytes, and libpng reads them back whole.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "session/png_image.h"
#include "session/png_writer.h"

namespace fs = std::filesystem;

namespace {

struct Picture {
  const char* what;
  IndexedImage image;
};

// Each index drawn from the picture's own colours, in a pattern with runs and changes.
IndexedImage Patterned(int width, int height, int colours) {
  IndexedImage image;
  image.width = width;
  image.height = height;
  for (int i = 0; i < colours; ++i)
    image.colours.push_back(0x030507u * static_cast<uint32_t>(i) & 0xFFFFFFu);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.pixels.push_back(static_cast<uint8_t>((x / 9 + y * 5 + (x * y) % 7) % colours));
    }
  }
  return image;
}

std::vector<uint8_t> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(PngFilesTest, EveryHostWritesThePagesBytesAndLibpngReadsBackEveryPixel) {
  const Picture pictures[] = {
      {"the game's screen", Patterned(640, 350, 16)},
      {"an odd width of four-bit pixels", Patterned(7, 5, 16)},
      {"one pixel of one colour", Patterned(1, 1, 1)},
      {"seventeen colours, a byte a pixel", Patterned(33, 4, 17)},
      {"a full palette", Patterned(256, 3, 256)},
  };
  char name[] = "/tmp/wildblaze-png-files-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const fs::path path = fs::path(name) / "picture.png";
  for (const Picture& p : pictures) {
    std::string error;
    ASSERT_TRUE(WriteIndexedPng(p.image, path.string(), error)) << p.what << ": " << error;
    // The page writes with EncodeIndexedPng alone: a screenshot is the same file in every host.
    EXPECT_EQ(Bytes(path), EncodeIndexedPng(p.image)) << p.what;
    IndexedImage read;
    ASSERT_TRUE(ReadIndexedPng(path.string(), read)) << p.what;
    EXPECT_EQ(read.width, p.image.width) << p.what;
    EXPECT_EQ(read.height, p.image.height) << p.what;
    EXPECT_EQ(read.pixels, p.image.pixels) << p.what;
    ASSERT_GE(read.colours.size(), p.image.colours.size()) << p.what;
    read.colours.resize(p.image.colours.size());
    EXPECT_EQ(read.colours, p.image.colours) << p.what;
  }
  fs::remove_all(name);
}

// A picture that is none, has too many colours or too few pixels writes no file at all.
TEST(PngFilesTest, APictureThatIsNoneWritesNothing) {
  IndexedImage tooMany = Patterned(4, 4, 256);
  tooMany.colours.push_back(0xFFFFFF);
  IndexedImage short_ = Patterned(4, 4, 16);
  short_.pixels.pop_back();
  IndexedImage noColours = Patterned(4, 4, 16);
  noColours.colours.clear();
  const Picture pictures[] = {
      {"no pixels", IndexedImage{}},
      {"257 colours", tooMany},
      {"a pixel short", short_},
      {"no colours", noColours},
  };
  char name[] = "/tmp/wildblaze-png-none-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const fs::path path = fs::path(name) / "picture.png";
  for (const Picture& p : pictures) {
    std::string error;
    EXPECT_FALSE(WriteIndexedPng(p.image, path.string(), error)) << p.what;
    EXPECT_EQ(error.rfind("cannot write " + path.string() + ": ", 0), 0u)
        << p.what << ": " << error;
    EXPECT_FALSE(fs::exists(path)) << p.what;
  }
  fs::remove_all(name);
}

}  // namespace
