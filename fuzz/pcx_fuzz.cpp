// libFuzzer target for the picture reader: any bytes as the picture file, decoded from memory by
// the game's own decoder, with no file and no screen.
#include <cstdint>
#include <cstring>
#include <set>
#include <span>
#include <string>

#include "title/pcx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::set<std::string> kRefusals = {
      "Error reading file - fuzz.pcx",
      "This is not a valid PCX image file.",
      "PCX file is in wrong format - It must be a CGA, EGA, VGA, or MCGA image",
      "PCX file has a bad picture window - It ends before it starts",
      "PCX file has a bad line length - Too few bytes for the picture width",
      "PCX file is too large - A line must fit in 4034 bytes",
  };
  // As at program start: the palette and the block carry over from one picture to the next.
  std::memset(picturePalette256, 0, sizeof picturePalette256);
  std::memset(pictureBlock, 0, sizeof pictureBlock);
  static DecodedPicture picture;
  std::string refusal;
  if (!DecodePicture(std::span<const uint8_t>(data, size), "fuzz.pcx", picture, refusal)) {
    if (kRefusals.count(refusal) == 0) __builtin_trap();
    return 0;
  }
  // A picture fits the screen of its mode, and every row holds what the line display writes.
  const bool planar = picture.videoMode == VideoModeEga16 || picture.videoMode == VideoModeVga16;
  const uint32_t mostRows = picture.videoMode == VideoModeVga16   ? 480
                            : picture.videoMode == VideoModeEga16 ? 350
                                                                  : 200;
  const uint32_t mostBytes = picture.videoMode == VideoModeVga256 ? 320 : 80;
  if (picture.rows == 0 || picture.rows > mostRows) __builtin_trap();
  if (picture.planes != (planar ? 4u : 1u)) __builtin_trap();
  if (picture.planeBytes == 0 || picture.planeBytes > mostBytes) __builtin_trap();
  if (picture.shown.size() != size_t{picture.rows} * picture.planes * picture.planeBytes) {
    __builtin_trap();
  }
  return 0;
}
