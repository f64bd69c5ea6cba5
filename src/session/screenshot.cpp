// Screenshots: the 4:3 stretch and the PNG file in the folder of pictures.
#include "session/screenshot.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "session/output_file.h"
#include "session/png_image.h"

RgbImage FourByThree(const ComposedFrame& frame) {
  RgbImage image;
  if (frame.width <= 0 || frame.height <= 0) return image;
  image.width = frame.width;
  image.height = frame.width * 3 / 4;
  image.rgb.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
  // The centre of each picture row, in the mode's rows: (2y + 1) h / 2H - 1/2, in steps of 1/2H.
  const int64_t steps = 2 * int64_t{image.height};
  uint8_t* out = image.rgb.data();
  for (int y = 0; y < image.height; ++y) {
    const int64_t at = std::max<int64_t>(0, (2 * int64_t{y} + 1) * frame.height - image.height);
    const int top = static_cast<int>(std::min<int64_t>(at / steps, frame.height - 1));
    const int bottom = std::min(top + 1, frame.height - 1);
    const int64_t weight = at % steps;  // of the row below, out of steps
    for (int x = 0; x < image.width; ++x) {
      const uint32_t upper = frame.colours[frame.pixels[top][x]];
      const uint32_t lower = frame.colours[frame.pixels[bottom][x]];
      for (int shift = 16; shift >= 0; shift -= 8) {
        const int64_t a = upper >> shift & 0xFF, b = lower >> shift & 0xFF;
        *out++ = static_cast<uint8_t>((a * (steps - weight) + b * weight + steps / 2) / steps);
      }
    }
  }
  return image;
}

std::string ScreenshotName(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "wildblaze-%Y-%m-%d_%H-%M-%S", &local);
  return stamp;
}

bool SaveScreenshot(const RgbImage& picture, const std::string& folder, std::string& pathOrError) {
  if (folder.empty()) {
    pathOrError = "no folder to save a screenshot in (neither XDG_PICTURES_DIR nor HOME is set)";
    return false;
  }
  if (!MakeFolder(folder, pathOrError)) return false;
  const std::vector<uint8_t> png = EncodeRgbPng(picture);
  if (png.empty()) {
    pathOrError = "there is no picture to save";
    return false;
  }
  // A new name every time, taken only once the picture is whole: never over an earlier one,
  // not even one saved by another game in the same second.
  std::string path;
  if (!WriteNewFile(folder, ScreenshotName(std::time(nullptr)), ".png",
                    std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), path,
                    pathOrError)) {
    return false;
  }
  pathOrError = path;
  return true;
}

namespace {

bool SaveFrame(const ComposedFrame* frame, const std::string& path, std::string& error) {
  IndexedImage image;
  image.width = frame->width;
  image.height = frame->height;
  for (int y = 0; y < frame->height; ++y) {
    image.pixels.insert(image.pixels.end(), frame->pixels[y], frame->pixels[y] + frame->width);
  }
  image.colours.assign(frame->colours, frame->colours + 256);
  return WriteIndexedPng(image, path, error);
}

}  // namespace

bool SaveLastScreen(const std::string& path, std::string& error) {
  // A composed frame is 300 kB: kept off the stack.
  const auto frame = std::make_unique<ComposedFrame>();
  ComposeLastPicture(*frame);
  return SaveFrame(frame.get(), path, error);
}

bool SaveScreenNow(const std::string& path, std::string& error) {
  const auto frame = std::make_unique<ComposedFrame>();
  ComposeFrame(*frame);
  return SaveFrame(frame.get(), path, error);
}
