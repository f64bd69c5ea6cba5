// Screenshots: the 4:3 stretch and the PNG file in the folder of pictures.
#include "platform/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

// Turns an indexed frame into an RGB picture stretched to 4:3 and writes such a picture to disk as
// a PNG. The stretch uses integer arithmetic only and blends vertically, leaving each row's width
// alone. Saving is a separate step that takes a finished picture, and its one string result
// carries either the path or the reason for failure.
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
    // Clamped because the first centre can lie above row 0's: 350 rows to 480 give -130 at y = 0,
    // so 0, and 570 at y = 1, row 0 with weight 570 of 960.
    const int64_t at = std::max<int64_t>(0, (2 * int64_t{y} + 1) * frame.height - image.height);
    const int top = static_cast<int>(std::min<int64_t>(at / steps, frame.height - 1));
    // At y = 479 of that example top is 349, the last row, which is then blended with itself
    // instead of reading past the picture.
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
  namespace fs = std::filesystem;
  if (folder.empty()) {
    pathOrError = "no folder to save a screenshot in (neither XDG_PICTURES_DIR nor HOME is set)";
    return false;
  }
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    pathOrError = "cannot make " + folder + " (" + error.message() + ")";
    return false;
  }
  // Encoded before the file is opened, so an empty result leaves no file behind.
  const std::vector<uint8_t> png = EncodeRgbPng(picture);
  if (png.empty()) {
    pathOrError = "there is no picture to save";
    return false;
  }
  const std::string stem = folder + "/" + ScreenshotName(std::time(nullptr));
  std::string path = stem + ".png";
  // Names run stem.png, stem-2.png, stem-3.png. If the check itself fails, exists returns false
  // and the loop ends, leaving fopen to report the trouble.
  for (int n = 2; fs::exists(path, error); ++n) path = stem + "-" + std::to_string(n) + ".png";
  // "x": never over a file that appeared meanwhile.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wbx"),
                                                             &std::fclose);
  if (!file) {
    pathOrError = "cannot write " + path + " (" + std::strerror(errno) + ")";
    return false;
  }
  // The flush brings out write errors still hidden in the buffer, such as a full disk, while they
  // can be reported.
  const bool written = std::fwrite(png.data(), 1, png.size(), file.get()) == png.size() &&
                       std::fflush(file.get()) == 0;
  if (!written) {
    // The message is built before the removal, which could change errno.
    pathOrError = "cannot write " + path + " (" + std::strerror(errno) + ")";
    std::error_code ignored;
    fs::remove(path, ignored);
    return false;
  }
  pathOrError = path;
  return true;
}
