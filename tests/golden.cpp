// Golden pictures: screen regions against indexed PNGs, with an update switch and a diff.
#include "golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "hosts/headless.h"
#include "machine/graphics.h"
#include "session/png_image.h"

namespace golden {

namespace {

// The palette comes from the frame on screen at the time of the call, so the diff picture, whose
// indices the caller makes up, is coloured by the same 16 entries as the actual one.
IndexedImage ImageOf(const Region& r, std::vector<uint8_t> pixels) {
  IndexedImage image;
  image.width = r.width;
  image.height = r.height;
  image.pixels = std::move(pixels);
  const headless::Frame frame = headless::CaptureFrame();
  image.colours.assign(frame.colours, frame.colours + 16);
  return image;
}

}  // namespace

std::vector<uint8_t> Snapshot(const Region& r) {
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(r.width) * r.height);
  for (int y = r.y; y < r.y + r.height; ++y) {
    for (int x = r.x; x < r.x + r.width; ++x) pixels.push_back(GetPixel(x, y));
  }
  return pixels;
}

void ExpectGolden(const std::string& name, const Region& region) {
  const std::string path = std::string(WILDBLAZE_FIXTURES) + "/" + name + ".png";
  const IndexedImage actual = ImageOf(region, Snapshot(region));
  const char* update = std::getenv("WILDBLAZE_UPDATE_GOLDEN");
  // Just the exact value "1" rewrites the picture; with another value, or none, the comparison
  // below runs. A rewrite returns before the fixture is read, so nothing is compared on that run.
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(WriteIndexedPng(actual, path)) << path;
    std::cout << "rewrote " << path << "\n";
    return;
  }
  IndexedImage expected;
  ASSERT_TRUE(ReadIndexedPng(path, expected))
      << path << " is missing; run with WILDBLAZE_UPDATE_GOLDEN=1 to make it";
  // The sizes must agree before the pixels are looked at, because the loop below indexes both
  // pictures by the size of the actual one. A failed ASSERT returns from this function alone; the
  // calling test carries on.
  ASSERT_EQ(expected.width, actual.width) << name;
  ASSERT_EQ(expected.height, actual.height) << name;
  if (expected.pixels == actual.pixels) return;

  // The diff: matching pixels dimmed to dark grey, differing ones in light red.
  std::vector<uint8_t> diff(actual.pixels.size());
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < diff.size(); ++i) {
    const bool same = expected.pixels[i] == actual.pixels[i];
    diff[i] = same ? (actual.pixels[i] == 0 ? 0 : 8) : 12;
    // The count is tested before it is raised, so first is set once, at the lowest differing
    // index. With a region 10 wide, index 23 is reported as column 3, row 2, plus the region's own
    // corner.
    if (!same && differing++ == 0) first = i;
  }
  const std::filesystem::path out = std::filesystem::current_path() / "golden_failures";
  std::filesystem::create_directories(out);
  WriteIndexedPng(actual, (out / (name + ".actual.png")).string());
  WriteIndexedPng(ImageOf(region, diff), (out / (name + ".diff.png")).string());
  ADD_FAILURE() << name << ": " << differing << " pixels differ, the first at ("
                << region.x + static_cast<int>(first % region.width) << ", "
                << region.y + static_cast<int>(first / region.width) << "); see " << out;
}

}  // namespace golden
