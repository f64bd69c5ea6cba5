// Screenshots: our PNG files as libpng reads them, the 4:3 stretch of the screen, and the file
// that lands in the folder of pictures.
#include "session/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "session/png_image.h"
#include "session/png_writer.h"

namespace {

namespace fs = std::filesystem;

// The file read back by libpng as 8-bit RGB; false when it is not a PNG libpng takes.
bool DecodeWithLibpng(const std::vector<uint8_t>& file, RgbImage& image) {
  png_image png;
  // libpng's simplified reader wants the struct zeroed and its version set before the first call,
  // or it refuses to start.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) return false;
  // The format has to be set before PNG_IMAGE_SIZE, which works out the buffer from it: three
  // bytes a pixel, so a 37 x 61 picture needs 6771 bytes. The row stride of 0 passed below means
  // rows packed with no padding, the layout the tests compare with.
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
  const bool read = png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return read;
}

// Builds a picture by asking `colour` for each pixel as 0xRRGGBB, row by row from the left;
// 0xA05010 becomes the bytes A0, 50, 10. The order matters to callers whose function draws from a
// random generator, since each call takes the next number.
RgbImage Picture(int width, int height, const std::function<uint32_t(int, int)>& colour) {
  RgbImage image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y);
      image.rgb.insert(image.rgb.end(), {static_cast<uint8_t>(c >> 16),
                                         static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
    }
  }
  return image;
}

TEST(PngWriterTest, LibpngReadsBackEveryPixelOfPicturesOfEveryKind) {
  // A fixed seed, so the noise is the same picture on every run.
  std::mt19937 noise(7);
  // Each picture strains the compressor differently. A row of the 640-wide flat one is 1920 equal
  // bytes, while a deflate match covers at most 258. The repeated rows change with y / 8, so 40
  // rows hold five different ones. A row of the 12000-wide picture is 36000 bytes, beyond
  // deflate's window of 32768, so no match can reach the row above.
  struct Case {
    const char* what;
    RgbImage image;
  } cases[] = {
      {"one pixel", Picture(1, 1, [](int, int) { return 0xA05010u; })},
      {"one colour, runs far longer than a match",
       Picture(640, 480, [](int, int) { return 0x0000AAu; })},
      {"noise, nothing repeats", Picture(37, 61, [&](int, int) { return noise() & 0xFFFFFFu; })},
      {"stripes a pixel wide", Picture(61, 20, [](int x, int) { return x % 2 ? 0xFFFFFFu : 0; })},
      {"rows repeated, each unlike its pixels",
       Picture(300, 40, [](int x, int y) { return (x * 2654435761u) >> 8 ^ (y / 8); })},
      {"a game screen's blocks and lines", Picture(640, 350,
                                                   [](int x, int y) {
                                                     return x < 84              ? 0x0000AAu
                                                            : (x + y) % 97 == 0 ? 0xFFFF55u
                                                                                : 0x00AA00u;
                                                   })},
      {"rows farther apart than deflate reaches",
       Picture(12000, 3, [](int x, int y) { return x % 251 == 0 ? 0x123456u * (y + 1) : 0; })},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = EncodeRgbPng(c.image);
    RgbImage read;
    ASSERT_TRUE(DecodeWithLibpng(file, read)) << c.what;
    EXPECT_EQ(read.width, c.image.width) << c.what;
    EXPECT_EQ(read.height, c.image.height) << c.what;
    EXPECT_TRUE(read.rgb == c.image.rgb) << c.what;
  }
  // A flat screen is small, as a screenshot should be.
  EXPECT_LT(EncodeRgbPng(cases[1].image).size(), 20000u);
  // A refused picture comes back as an empty vector: here one with no size, then a 2 x 2 one with
  // 11 of the 12 bytes it needs.
  EXPECT_TRUE(EncodeRgbPng({}).empty());
  EXPECT_TRUE(EncodeRgbPng({2, 2, std::vector<uint8_t>(11)}).empty()) << "pixels short";
}

// A report's screens: palette pictures, four bits a pixel up to 16 colours.
TEST(PngWriterTest, PalettePicturesReadBackPixelForPixel) {
  // 16 colours is the most that four bits can index; 200 needs a whole byte a pixel.
  for (const int colours : {16, 200}) {
    IndexedImage image;
    image.width = 7;  // odd: the last byte of a row holds one pixel of four bits
    image.height = 5;
    // The colours are all different and stay within 24 bits: the last of 200 is 199 x 0x010203 =
    // 0xC89055.
    for (int i = 0; i < colours; ++i) image.colours.push_back(0x010203u * i);
    for (int i = 0; i < image.width * image.height; ++i) {
      // Steps of 7 make neighbours differ, so two pixels swapped within a byte would show. With 16
      // colours every index turns up; with 200 they climb to 196, past what four bits hold.
      image.pixels.push_back(static_cast<uint8_t>(i * 7 % colours));
    }
    // The process id keeps test processes running side by side off each other's file.
    const std::string path = "/tmp/wildblaze-png-bytes-" + std::to_string(getpid()) + ".png";
    const std::vector<uint8_t> png = EncodeIndexedPng(image);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is read back.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    IndexedImage read;
    ASSERT_TRUE(ReadIndexedPng(path, read)) << colours << " colours";
    std::remove(path.c_str());
    EXPECT_EQ(read.width, image.width);
    EXPECT_EQ(read.height, image.height);
    EXPECT_EQ(read.pixels, image.pixels);
    // The palette read back may be longer than the one written. With this checked first, the
    // resize below can only cut it, never pad it with colours that were not in the file.
    ASSERT_GE(read.colours.size(), image.colours.size());
    read.colours.resize(image.colours.size());
    EXPECT_EQ(read.colours, image.colours);
  }
}

// The reader takes pictures up to 4096 pixels a side and no larger, whatever their file holds.
TEST(PngWriterTest, TheReaderTakesPicturesOfUpTo4096PixelsASide) {
  struct Case {
    int width, height;
    bool taken;
  } cases[] = {{4096, 1, true}, {1, 4096, true}, {4097, 1, false}, {1, 4097, false}};
  for (const Case& c : cases) {
    IndexedImage image;
    image.width = c.width;
    image.height = c.height;
    image.colours = {0x000000, 0xFFFFFF};
    image.pixels.assign(static_cast<size_t>(c.width) * c.height, 1);
    const std::vector<uint8_t> png = EncodeIndexedPng(image);
    // The encoder does take 4097 pixels a side, so a refusal below comes from the reader.
    ASSERT_FALSE(png.empty());
    IndexedImage read;
    EXPECT_EQ(DecodeIndexedPng(png.data(), png.size(), read), c.taken)
        << c.width << " x " << c.height;
    if (c.taken) {
      EXPECT_EQ(read.pixels, image.pixels);
    }
  }
}

// A mode's frame of two colours: the top rows one, the rest the other.
std::unique_ptr<ComposedFrame> TwoColourFrame(int width, int height, int firstLowerRow) {
  auto frame = std::make_unique<ComposedFrame>();
  frame->width = width;
  frame->height = height;
  // Pixels are palette indexes, one byte each. With firstLowerRow 175, rows 0 to 174 hold index 1
  // and the rows from 175 on hold index 2.
  for (int y = 0; y < height; ++y) std::memset(frame->pixels[y], y < firstLowerRow ? 1 : 2, width);
  frame->colours[1] = 0x0000AA;  // through the frame's colours, as the palette shows them
  frame->colours[2] = 0xFFFF55;
  return frame;
}

TEST(ScreenshotTest, TheScreenIsStretchedTo4By3AsAWindowOfThatSizeFiltersIt) {
  const auto frame = TwoColourFrame(640, 350, 175);
  const RgbImage image = FourByThree(*frame);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  // Packs the three bytes back into 0xRRGGBB, to compare with the colours as they are written
  // here.
  const auto pixel = [&](int x, int y) {
    const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * 640 + x) * 3];
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  };
  // Row y of the 480 has its centre at (y + 0.5) x 350 / 480 - 0.5 in the mode's rows. Row 238
  // lands at 173.4 and row 241 at 175.6, each between two rows of one colour, so only 239 and 240
  // are blends. For row 240, 255 x 830/960 = 220.5 gives DC and the blue of 96.5 gives 61.
  for (int y = 0; y < 480; ++y) {
    // The centres of rows 239 and 240 fall 130/960 and 830/960 of the way from row 174 of
    // the mode to row 175: 255 x 130/960 = 34.5, 170 x 830/960 + 85 x 130/960 = 158.49, ...
    const uint32_t wanted = y < 239    ? 0x0000AA
                            : y == 239 ? 0x23239E
                            : y == 240 ? 0xDCDC61
                                       : 0xFFFF55;
    EXPECT_EQ(pixel(0, y), wanted) << "row " << y;
    EXPECT_EQ(pixel(639, y), wanted) << "row " << y;
  }
  // A mode of 4:3 already stays as it is.
  const auto square = TwoColourFrame(640, 480, 100);
  const RgbImage same = FourByThree(*square);
  ASSERT_EQ(same.height, 480);
  // The blue byte of the first pixel in rows 99 and 100, either side of the edge: a blend there
  // would give neither AA nor 55.
  EXPECT_EQ(same.rgb[(99 * 640) * 3 + 2], 0xAA);
  EXPECT_EQ(same.rgb[(100 * 640) * 3 + 2], 0x55);
}

TEST(ScreenshotTest, EachSaveIsANewFileAndAFolderThatCannotBeMadeIsSaid) {
  char name[] = "/tmp/wildblaze-shots-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const fs::path folder = name;
  const RgbImage picture = FourByThree(*TwoColourFrame(640, 350, 100));
  std::string first, second;
  // The last argument receives the path on success and the reason on failure. The folder
  // "Pictures" does not exist yet, so the first save has to make it and the second finds it there.
  ASSERT_TRUE(SaveScreenshot(picture, (folder / "Pictures").string(), first)) << first;
  ASSERT_TRUE(SaveScreenshot(picture, (folder / "Pictures").string(), second)) << second;
  EXPECT_NE(first, second) << "never over the last one";
  EXPECT_EQ(fs::path(first).parent_path(), folder / "Pictures");
  EXPECT_EQ(fs::path(first).filename().string().rfind("wildblaze-", 0), 0u) << first;
  EXPECT_EQ(fs::path(first).extension(), ".png");
  for (const std::string& path : {first, second}) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    RgbImage read;
    ASSERT_TRUE(DecodeWithLibpng(bytes, read)) << path;
    EXPECT_TRUE(read.rgb == picture.rgb);
  }

  // A plain file where a parent folder is needed stops even root, which a folder without write
  // permission would not.
  std::ofstream(folder / "a-file") << "in the way";
  std::string said;
  EXPECT_FALSE(SaveScreenshot(picture, (folder / "a-file" / "Pictures").string(), said));
  EXPECT_EQ(said.rfind("cannot make the folder " + (folder / "a-file" / "Pictures").string(), 0),
            0u)
      << said;
  EXPECT_EQ(said.find('\n'), std::string::npos) << "one line";
  EXPECT_FALSE(SaveScreenshot(picture, "", said));
  EXPECT_NE(said, "");
  fs::remove_all(folder);
}

// A write the system cuts short, as a full disk would (a file-size limit: even root cannot pass
// it), for the length of a scope.
class WritesCutAt {
 public:
  explicit WritesCutAt(rlim_t bytes) {
    // Going past the limit raises SIGXFSZ, which by default ends the process; ignored, it lets the
    // write fail with EFBIG instead.
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &before_);
    rlimit small = before_;
    // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
    // limit again without privileges. The limit holds for the whole process, so keep the scope to
    // the one write under test.
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~WritesCutAt() { setrlimit(RLIMIT_FSIZE, &before_); }
  WritesCutAt(const WritesCutAt&) = delete;
  WritesCutAt& operator=(const WritesCutAt&) = delete;

 private:
  rlimit before_{};
};

// The whole file as bytes; one that cannot be opened reads as an empty string.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

IndexedImage Noise(int width, int height) {
  std::mt19937 noise(3);
  IndexedImage image;
  image.width = width;
  image.height = height;
  // 256 greys, so any random byte is a valid index; entry 200 is 0xC8C8C8.
  for (int i = 0; i < 256; ++i) image.colours.push_back(0x010101u * static_cast<uint32_t>(i));
  for (int i = 0; i < width * height; ++i) image.pixels.push_back(static_cast<uint8_t>(noise()));
  return image;
}

TEST(PngFilesTest, APictureThatCannotBeWrittenLeavesWhatWasThereAndSaysWhyInOneLine) {
  const IndexedImage picture = Noise(200, 100);  // 20 KB, which no encoder makes much smaller
  // Linux's /dev/full fails every write with ENOSPC; a system without it skips this part.
  if (fs::is_character_file("/dev/full")) {
    std::string error;
    EXPECT_FALSE(WriteIndexedPng(picture, "/dev/full", error));
    EXPECT_EQ(error, "cannot write /dev/full: " + std::string(std::strerror(ENOSPC)));
    EXPECT_FALSE(WriteIndexedPng(picture, "/dev/full"));
    // A writer that deleted or replaced its target after a failure would take the device away when
    // run as root.
    EXPECT_TRUE(fs::is_character_file("/dev/full")) << "the device is still there";
  }

  char name[] = "/tmp/wildblaze-png-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const fs::path folder = name;
  const fs::path old = folder / "picture.png";
  std::ofstream(old) << "the user's own picture";
  std::string error;
  {
    // The picture's 20000 random bytes run well past 4096, so the write is sure to be cut. The
    // block ends the limit before the full write further down.
    const WritesCutAt cut(4096);
    EXPECT_FALSE(WriteIndexedPng(picture, old.string(), error));
  }
  EXPECT_EQ(error, "cannot write " + old.string() + ": " + std::strerror(EFBIG));
  EXPECT_EQ(Contents(old), "the user's own picture");
  // Counts the folder's entries: a half-written temporary file would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << "nothing left beside it";

  // A picture that is none is said too, and the file stays.
  EXPECT_FALSE(WriteIndexedPng(IndexedImage{}, old.string(), error));
  EXPECT_EQ(error.rfind("cannot write " + old.string() + ": ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_EQ(Contents(old), "the user's own picture");

  // The same path takes the picture once nothing hinders it, so the old file is replaced only by a
  // complete one.
  ASSERT_TRUE(WriteIndexedPng(picture, old.string(), error)) << error;
  IndexedImage read;
  ASSERT_TRUE(ReadIndexedPng(old.string(), read));
  EXPECT_EQ(read.pixels, picture.pixels);
  fs::remove_all(folder);
}

TEST(ScreenshotTest, AScreenshotCutShortLeavesNoFileAndTheOneBeforeAsItWas) {
  char name[] = "/tmp/wildblaze-shots-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const fs::path folder = name;
  std::mt19937 noise(5);
  // 320 x 100 x 3 = 96000 bytes of noise, far over the 4096 allowed below even when compressed.
  const RgbImage picture = Picture(320, 100, [&](int, int) { return noise() & 0xFFFFFFu; });
  std::string first, said;
  ASSERT_TRUE(SaveScreenshot(picture, folder.string(), first)) << first;
  const std::string before = Contents(first);
  {
    const WritesCutAt cut(4096);
    EXPECT_FALSE(SaveScreenshot(picture, folder.string(), said));
  }
  // The rest of the file name is chosen by the save, so the message is matched up to the fixed
  // part and the system's reason is searched for separately.
  EXPECT_EQ(said.rfind("cannot write " + folder.string() + "/wildblaze-", 0), 0u) << said;
  EXPECT_NE(said.find(std::strerror(EFBIG)), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), std::string::npos) << said;
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << "only the first picture";
  EXPECT_TRUE(Contents(first) == before);
  fs::remove_all(folder);
}

}  // namespace
