// The title picture reader: PCX files in the CGA, EGA/VGA and 256-colour kinds, decoded
// straight into display memory in the picture's own video mode.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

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

// The reader's state, reused for every picture. Only picturePalette256 carries over from one
// picture to the next.
inline std::string pictureFileName;
inline std::FILE* pictureFile = nullptr;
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

// The steps of ShowPicture, in the order it takes them.
void ReadPictureHeader();
void ReadPicturePalette256();
void SetPicturePalette();
void NextPictureByte();
void DecodePictureLine();
void ShowPlanarLine(uint32_t y);
void ShowCgaLine(uint32_t y);
void ShowLinearLine(uint32_t y);

// Switches to the text mode, writes "ERROR" and the message (at most 80 characters) on two
// lines and ends the program with exit code 0.
[[noreturn]] void FatalError(std::string_view message);

// The palette register the 16-colour modes of the EGA show for a header colour: each
// channel's level (0..3) with its high bit as the two-thirds bit and its low bit as the
// one-third bit of the rgbRGB value.
uint8_t EgaPaletteValue(const uint8_t* rgb);
