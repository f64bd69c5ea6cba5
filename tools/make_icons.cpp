// Draws the program's icons from the title picture: the burning forest on its right, square as
// a monitor of the time showed it, at every size a desktop asks for.
//
//   make_icons TITLE.pcx OUTPUT_DIR          writes wildblaze-N.png for every size
//   make_icons --check TITLE.pcx DIR         exit 1 unless DIR holds exactly what TITLE makes
//
// The title is read by the game's own picture reader, so the icons show what the title
// screen shows. Each icon pixel is the mean of the screen pixels under it, in linear light,
// so the dithered flames and smoke blend as they do to an eye at a distance.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless.h"
#include "session/output_file.h"
#include "title/pcx_reader.h"

namespace {

constexpr std::array kSizes = {16, 22, 24, 32, 48, 64, 128, 256};

// The part of the screen an icon shows, in screen pixels. The screen's pixels are taller
// than wide (350 lines fill a 4:3 monitor), so 160 lines stand as tall as 220 columns are
// wide.
constexpr double kLeft = 420, kTop = 186, kWidth = 220, kHeight = 160;

struct Picture {
  int size = 0;
  std::vector<uint8_t> rgb;  // row by row, three bytes a pixel
};

double ToLinear(uint8_t level) {
  const double v = level / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

uint8_t FromLinear(double v) {
  const double s = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
  return static_cast<uint8_t>(std::lround(std::clamp(s, 0.0, 1.0) * 255));
}

// The mean over the screen rectangle [x0, x1) x [y0, y1), each screen pixel weighed by how
// much of it lies inside.
std::array<double, 3> Mean(const headless::Frame& frame, double x0, double x1, double y0,
                           double y1) {
  std::array<double, 3> sum{};
  double weight = 0;
  for (int y = static_cast<int>(std::floor(y0)); y < y1; ++y) {
    const double h = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
    for (int x = static_cast<int>(std::floor(x0)); x < x1; ++x) {
      const double w = (std::min<double>(x + 1, x1) - std::max<double>(x, x0)) * h;
      if (w <= 0) continue;
      const uint32_t colour = frame.colours[frame.At(x, y)];
      sum[0] += w * ToLinear(static_cast<uint8_t>(colour >> 16));
      sum[1] += w * ToLinear(static_cast<uint8_t>(colour >> 8));
      sum[2] += w * ToLinear(static_cast<uint8_t>(colour));
      weight += w;
    }
  }
  for (double& channel : sum) channel /= weight;
  return sum;
}

Picture Draw(const headless::Frame& frame, int size) {
  Picture picture{size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 3)};
  const double sx = kWidth / size, sy = kHeight / size;
  uint8_t* out = picture.rgb.data();
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const auto mean =
          Mean(frame, kLeft + x * sx, kLeft + (x + 1) * sx, kTop + y * sy, kTop + (y + 1) * sy);
      for (double channel : mean) *out++ = FromLinear(channel);
    }
  }
  return picture;
}

// The icon encoded in memory and written whole: a failed write leaves the icon that was there.
bool Write(const Picture& picture, const std::string& path, std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = png.height = static_cast<png_uint_32>(picture.size);
  png.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  std::vector<uint8_t> bytes;
  if (png_image_write_to_memory(&png, nullptr, &size, 0, picture.rgb.data(), 0, nullptr) != 0) {
    bytes.resize(size);
    if (png_image_write_to_memory(&png, bytes.data(), &size, 0, picture.rgb.data(), 0, nullptr) ==
        0) {
      bytes.clear();
    }
    bytes.resize(std::min<size_t>(bytes.size(), size));
  }
  png_image_free(&png);
  if (bytes.empty()) {
    error = "cannot write " + path + ": the picture could not be encoded";
    return false;
  }
  return WriteWholeFile(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

// What the file at path shows, as RGB of the picture's size; false when it is missing, not
// a regular file, not a PNG or of another size.
bool Read(const std::string& path, int size, std::vector<uint8_t>& rgb) {
  // An icon of 256 x 256 stored without compression, and room for any chunks beside it.
  constexpr size_t kMaxIconBytes = size_t{1} << 20;
  std::vector<uint8_t> bytes;
  std::string ignored;
  if (!ReadInputFile(path, kMaxIconBytes, bytes, ignored)) return false;
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return false;
  if (png.width != static_cast<png_uint_32>(size) || png.height != png.width) {
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGB;
  rgb.assign(static_cast<size_t>(size) * size * 3, 0);
  const bool ok = png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return ok;
}

// The picture reader's refusal ("ERROR", then why) as the one line a tool says.
std::string OneLine(const std::string& said) {
  std::string line = said.rfind("ERROR\n", 0) == 0 ? said.substr(6) : said;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  for (char& c : line) c = c == '\n' ? ' ' : c;
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 4 && std::string(argv[1]) == "--check";
  if (argc != 3 && !check) {
    std::fprintf(stderr, "usage: make_icons [--check] TITLE.pcx DIR\n");
    return 2;
  }
  const std::string title = argv[check ? 2 : 1], directory = argv[check ? 3 : 2];
  headless::Start();
  try {
    ShowPicture(title);
  } catch (const headless::ProgramEnded& ended) {
    std::fprintf(stderr, "make_icons: %s: %s\n", title.c_str(), OneLine(ended.output).c_str());
    return 1;
  }
  const headless::Frame frame = headless::CaptureFrame();
  if (frame.width < kLeft + kWidth || frame.height < kTop + kHeight) {
    std::fprintf(stderr, "%s: a %d x %d picture is too small for the icons\n", title.c_str(),
                 frame.width, frame.height);
    return 1;
  }
  int differing = 0;
  for (int size : kSizes) {
    const Picture picture = Draw(frame, size);
    const std::string path = directory + "/wildblaze-" + std::to_string(size) + ".png";
    if (check) {
      std::vector<uint8_t> found;
      if (!Read(path, size, found) || found != picture.rgb) {
        std::fprintf(stderr, "%s is not what %s makes\n", path.c_str(), title.c_str());
        ++differing;
      }
    } else if (std::string error; !Write(picture, path, error)) {
      std::fprintf(stderr, "make_icons: %s\n", error.c_str());
      return 1;
    }
  }
  return differing == 0 ? 0 : 1;
}
