// The title picture reader: PCX files in the CGA, EGA/VGA and 256-colour kinds, decoded
// from memory and shown in the picture's own video mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/video.h"

// The 128 bytes at the start of a PCX file, as they lie in it.
struct PictureHeader {
  uint8_t bytes[128];

  uint8_t Manufacturer() const { return bytes[0]; }
  uint8_t Version() const { return bytes[1]; }
  uint8_t Encoding() const { return bytes[2]; }
  uint8_t BitsPerPixel() const { return bytes[3]; }
  uint16_t XMin() const { return Word(4); }
  uint16_t YMin() const { return Word(6); }
  uint16_t XMax() const { return Word(8); }
  uint16_t YMax() const { return Word(10); }
  // Entry i of the 16-colour palette: red, green, blue, 0..255.
  const uint8_t* Palette16(int i) const { return &bytes[16 + 3 * i]; }
  uint8_t Planes() const { return bytes[65]; }
  uint16_t BytesPerLine() const { return Word(66); }

 private:
  uint16_t Word(int at) const { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }
};

constexpr int kPictureBlockSize = 4096;
// The decoded line: all planes of one line and what a run carried past its end (at most 62
// bytes). Pictures whose line would not fit are refused.
constexpr int kPictureRunOverflow = 62;
constexpr int kPictureLineSize = 4096;

// The longest picture file read: the tallest picture of the longest lines, every byte of it a
// run of its own, with the 256-colour palette behind it, comes to under 4 MiB. A longer file
// is refused unread.
constexpr size_t kMaxPictureBytes = 8u << 20;

// The reader's state, reused for every picture. picturePalette256 carries over from one picture
// to the next, and so does what pictureBlock holds past the end of a short file.
inline std::string pictureFileName;
inline uint8_t pictureBlock[kPictureBlockSize];
inline uint16_t pictureBlockPos = kPictureBlockSize;
inline PictureHeader pictureHeader;
inline uint8_t picturePalette256[768];
inline uint8_t paletteRegisters[17];
inline uint8_t pictureLine[kPictureLineSize];
inline int16_t pictureLineFill = 0;
inline uint8_t pictureByte = 0;
inline uint16_t pictureVideoMode = 0;
inline uint16_t pictureLastRow = 0;

// Shows the picture in fileName and returns with its video mode and palette still set. Any
// file error or a picture of a kind it cannot show ends the program with a message.
void ShowPicture(std::string_view fileName);

// What a picture shows, decoded with no screen: its mode, the palette it sets and every row as
// it goes into display memory.
struct DecodedPicture {
  uint16_t videoMode = 0;
  bool setsColourRegisters = false;   // all 256, from colourRegisters
  bool setsPaletteRegisters = false;  // all 16 and the border, from paletteRegisters
  Rgb6 colourRegisters[256] = {};
  uint8_t paletteRegisters[17] = {};
  uint32_t firstRow = 0;
  uint32_t rows = 0;
  uint32_t planes = 0;         // 4 in the planar modes, else 1
  uint32_t planeBytes = 0;     // bytes of each plane of a row
  std::vector<uint8_t> shown;  // row after row, plane after plane
};

// Decodes the whole of a picture file from memory with the reader's state, as ShowPicture does
// (fileName only names it in the messages): true and picture filled, or false and the message
// ShowPicture would end the program with in refusal.
bool DecodePicture(std::span<const uint8_t> file, std::string_view fileName,
                   DecodedPicture& picture, std::string& refusal);

// Switches to the text mode, writes "ERROR" and the message (at most 80 characters) on two
// lines and ends the program with exit code 0.
[[noreturn]] void FatalError(std::string_view message);

// The palette register the 16-colour modes of the EGA show for a header colour: each
// channel's level (0..3) with its high bit as the two-thirds bit and its low bit as the
// one-third bit of the rgbRGB value.
uint8_t EgaPaletteValue(const uint8_t* rgb);
