// The title picture reader: header checks, palettes, run-length decoding, the line displays.
#include "title/pcx_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/data_files.h"
#include "platform/system.h"
#include "platform/video.h"

namespace {

constexpr uint8_t kPaletteMarker = 12;
// 1 + 256 * 3 = 769 bytes, counted back from the end of the file.
constexpr long kPaletteTrailer = 769;  // the marker and 256 entries of red, green, blue

// Once the file has run out the block holds the same bytes on every pass, so a stretch of
// empty runs longer than the block can never end: the rest of the picture has no data.
constexpr int kEmptyRunsBeforeStall = kPictureBlockSize;
// These three belong to the picture being read, and ReadPictureHeader clears them for the next
// one. NextPictureByte notes the short read, and DecodePictureLine counts the empty runs and
// declares the stall.
bool pictureFileRunOut = false;
bool pictureDataStalled = false;
int emptyRunsInARow = 0;

std::string_view Truncated(std::string_view text) {
  return text.substr(0, 80);
}

// Clearing the pointer lets this be called again with no file open, as ShowPicture does before it
// opens one.
void ClosePictureFile() {
  if (pictureFile != nullptr) std::fclose(pictureFile);
  pictureFile = nullptr;
}

// Format errors close the file before they stop; read errors leave it to the end of the
// program, which closes it anyway.
[[noreturn]] void FormatError(std::string_view message) {
  ClosePictureFile();
  FatalError(message);
}

// FatalError keeps 80 characters, and the words here take 21, so a name longer than 59 characters
// is cut.
[[noreturn]] void ReadError() {
  FatalError("Error reading file - " + pictureFileName);
}

// For the header and the palette, where a short read is fatal. Picture data goes through
// NextPictureByte instead, which tolerates a file that ends early.
void ReadExactly(uint8_t* target, size_t count) {
  if (std::fread(target, 1, count, pictureFile) != count) ReadError();
}

void SeekTo(long offset) {
  if (offset < 0 || std::fseek(pictureFile, offset, SEEK_SET) != 0) ReadError();
}

// Both edges belong to the window: 0 to 319 gives 320. The sum is made in 32 bits, so 0 to 65535
// gives 65536 and not 0. XMax must not be below XMin, which CheckPictureGeometry tests before it
// calls this.
uint32_t PictureWidth() {
  return uint32_t{pictureHeader.XMax()} - pictureHeader.XMin() + 1;
}

// The decoded bytes of one row with all its planes, one after the other: 4 planes of 80 bytes make
// 320.
uint32_t LineLength() {
  return uint32_t{pictureHeader.Planes()} * pictureHeader.BytesPerLine();
}

// The window and the line length must be able to hold a picture before any of it is read.
void CheckPictureGeometry() {
  if (pictureHeader.XMax() < pictureHeader.XMin() || pictureHeader.YMax() < pictureHeader.YMin()) {
    FormatError("PCX file has a bad picture window - It ends before it starts");
  }
  // The bits of one plane's row, rounded up to whole bytes: 641 pixels of 1 bit need 81 bytes.
  const uint32_t bytesNeeded = (PictureWidth() * pictureHeader.BitsPerPixel() + 7) / 8;
  if (pictureHeader.BytesPerLine() < bytesNeeded) {
    FormatError("PCX file has a bad line length - Too few bytes for the picture width");
  }
  // A run is written whole even when it passes the end of the line. One of 63 that starts on the
  // last byte reaches 62 bytes beyond, so the buffer needs that room after the line.
  if (LineLength() + kPictureRunOverflow > kPictureLineSize) {
    FormatError("PCX file is too large - A line must fit in 4034 bytes");
  }
}

}  // namespace

// Dividing by 64 brings a channel to 0 to 3, whose high bit goes to the two-thirds group and low
// bit to the one-third group. Red 170, green 85, blue 0 give levels 2, 1, 0, so bits 2 and 4 are
// set and the result is 20.
uint8_t EgaPaletteValue(const uint8_t* rgb) {
  uint8_t value = 0;
  // Bits 2, 1, 0 are red, green, blue at two thirds; bits 5, 4, 3 the same at one third.
  for (int channel = 0; channel < 3; ++channel) {
    const int level = rgb[channel] / 64;
    const int shift = 2 - channel;
    value = static_cast<uint8_t>(value | ((level >> 1) & 1) << shift | (level & 1) << (shift + 3));
  }
  return value;
}

// Errors can come after ShowPicture has set a graphics mode, so text mode is set before the
// message is handed on.
void FatalError(std::string_view message) {
  const std::string kept(Truncated(message));
  SetVideoMode(VideoModeText80);
  EndProgram(0, "ERROR\n" + kept + "\n");
}

void ShowPicture(std::string_view fileName) {
  pictureFileName = std::string(Truncated(fileName));
  ClosePictureFile();
  pictureFile = std::fopen(DataFilePath(pictureFileName).c_str(), "rb");
  if (pictureFile == nullptr) FatalError("Can't open file - " + pictureFileName);

  // The header comes first because it chooses the mode and the row limit and readies the decoder.
  // The palette follows the mode switch, since setting a mode loads that mode's own colours.
  ReadPictureHeader();
  SetVideoMode(static_cast<uint8_t>(pictureVideoMode));
  if (pictureHeader.Version() == 5) SetPicturePalette();

  const uint32_t firstRow = pictureHeader.YMin();
  // Rows beyond the mode's limit are not decoded: a window of rows 0 to 399 in a 200-line mode
  // stops at row 199.
  const uint32_t lastRow = std::min<uint32_t>(pictureHeader.YMax(), firstRow + pictureLastRow);
  for (uint32_t y = firstRow; y <= lastRow; ++y) {
    DecodePictureLine();
    switch (pictureVideoMode) {
      case VideoModeEga16:
      case VideoModeVga16:
        ShowPlanarLine(y);
        break;
      case VideoModeVga256:
        ShowLinearLine(y);
        break;
      default:
        ShowCgaLine(y);
        break;
    }
  }

  // The pointer is cleared before the result is looked at, because a stream is gone after fclose
  // even when that fails and must not be closed again.
  const int closed = std::fclose(pictureFile);
  pictureFile = nullptr;
  if (closed != 0) {
    FatalError("Error closing file - " + pictureFileName + " - disk may be full");
  }
}

void ReadPictureHeader() {
  ReadExactly(pictureHeader.bytes, sizeof pictureHeader.bytes);
  if (pictureHeader.Manufacturer() != 10 || pictureHeader.Encoding() != 1) {
    FormatError("This is not a valid PCX image file.");
  }
  struct Kind {
    uint8_t planes, bitsPerPixel;
    uint16_t mode, lastRow;
  };
  static constexpr Kind kKinds[] = {
      {4, 1, VideoModeEga16, 349},
      {1, 1, VideoModeCga2, 199},
      {1, 2, VideoModeCga4, 199},
      {1, 8, VideoModeVga256, 199},
  };
  const Kind* kind = nullptr;
  for (const Kind& k : kKinds) {
    if (k.planes == pictureHeader.Planes() && k.bitsPerPixel == pictureHeader.BitsPerPixel()) {
      kind = &k;
    }
  }
  if (kind == nullptr) {
    FormatError("PCX file is in wrong format - It must be a CGA, EGA, VGA, or MCGA image");
  }
  pictureVideoMode = kind->mode;
  pictureLastRow = kind->lastRow;
  // The table gives 4-plane pictures the 350-line mode; taller ones move to 480 lines. Rows 0 to
  // 479 differ by 479, which is above 349. A window that ends before it starts gives a negative
  // difference here and is refused just below.
  if (kind->mode == VideoModeEga16 && pictureHeader.YMax() - pictureHeader.YMin() > 349) {
    pictureVideoMode = VideoModeVga16;
    pictureLastRow = 479;
  }
  // DecodePictureLine does not check its writes against the size of the buffer, so this test must
  // pass before the first line is decoded.
  CheckPictureGeometry();

  if (pictureVideoMode == VideoModeVga256 && pictureHeader.Version() == 5) {
    ReadPicturePalette256();
  }
  pictureLineFill = 0;
  // A position at the end of the block makes the first NextPictureByte read from the file instead
  // of using bytes left by an earlier picture.
  pictureBlockPos = kPictureBlockSize;
  pictureFileRunOut = false;
  pictureDataStalled = false;
  emptyRunsInARow = 0;
}

void ReadPicturePalette256() {
  if (std::fseek(pictureFile, 0, SEEK_END) != 0) ReadError();
  const long size = std::ftell(pictureFile);
  if (size < 0) ReadError();
  // A file too short to end in a palette has no marker: the palette stays as it was.
  if (size >= kPaletteTrailer) {
    SeekTo(size - kPaletteTrailer);
    uint8_t marker = 0;
    ReadExactly(&marker, 1);
    // Without the marker these bytes may be picture data, so they are not taken as colours.
    if (marker == kPaletteMarker) ReadExactly(picturePalette256, sizeof picturePalette256);
  }
  // The picture data follows the 128-byte header, and the search for the palette has moved the
  // file position away from it.
  SeekTo(128);
}

void SetPicturePalette() {
  switch (pictureVideoMode) {
    case VideoModeVga256: {
      // File levels run to 255 and the colour registers to 63, so 255 becomes 63. The scaling is
      // done in place: the array no longer holds the file's values afterwards.
      for (uint8_t& level : picturePalette256) level /= 4;
      Rgb6 levels[256];
      for (int i = 0; i < 256; ++i) {
        levels[i] = {picturePalette256[3 * i], picturePalette256[3 * i + 1],
                     picturePalette256[3 * i + 2]};
      }
      SetColourRegisterBlock(0, 256, levels);
      break;
    }
    case VideoModeVga16: {
      // Palette register i points at colour register i, so that a pixel value selects the colour
      // of the same number loaded below. Entry 16 is the border.
      for (int i = 0; i < 16; ++i) paletteRegisters[i] = static_cast<uint8_t>(i);
      paletteRegisters[16] = 0;
      SetAllPaletteRegisters(paletteRegisters);
      // The 16 colours lie in the header from byte 16, three bytes each. All 256 registers are
      // loaded below, and those from 16 up take what the array already held.
      for (int i = 0; i < 48; ++i) picturePalette256[i] = pictureHeader.bytes[16 + i] / 4;
      Rgb6 levels[256];
      for (int i = 0; i < 256; ++i) {
        levels[i] = {picturePalette256[3 * i], picturePalette256[3 * i + 1],
                     picturePalette256[3 * i + 2]};
      }
      SetColourRegisterBlock(0, 256, levels);
      break;
    }
    default:
      for (int i = 0; i < 16; ++i)
        paletteRegisters[i] = EgaPaletteValue(pictureHeader.Palette16(i));
      paletteRegisters[16] = 0;
      SetAllPaletteRegisters(paletteRegisters);
      break;
  }
}

// The end of the file is not reported to the caller: the block is simply gone through again. Only
// pictureFileRunOut tells DecodePictureLine that the bytes are no longer new.
void NextPictureByte() {
  if (pictureBlockPos == kPictureBlockSize) {
    // At the end of the file fewer bytes arrive; the rest of the block keeps what it held.
    const size_t got = std::fread(pictureBlock, 1, sizeof pictureBlock, pictureFile);
    if (got < sizeof pictureBlock) pictureFileRunOut = true;
    pictureBlockPos = 0;
  }
  pictureByte = pictureBlock[pictureBlockPos];
  ++pictureBlockPos;
}

// Runs may cross from one line into the next, so lines must be decoded in order and
// pictureLineFill carries the excess. With a length of 80, a run of 5 at position 78 fills up to
// 83 and leaves 3 for the next call.
void DecodePictureLine() {
  const int length = static_cast<int>(LineLength());
  if (pictureDataStalled) return;
  // Only a run can pass the end of a line, so the bytes carried over all equal the last one read,
  // and pictureByte must stay unchanged between calls.
  if (pictureLineFill > 0) std::memset(pictureLine, pictureByte, pictureLineFill);
  while (pictureLineFill < length) {
    NextPictureByte();
    // Two set top bits mark a count: 0xC5 means five copies of the byte that follows. A single
    // pixel byte of 0xC0 or more therefore has to come as a run of one.
    if ((pictureByte & 0xC0) == 0xC0) {
      const int count = pictureByte & 0x3F;
      NextPictureByte();
      std::memset(pictureLine + pictureLineFill, pictureByte, static_cast<size_t>(count));
      pictureLineFill = static_cast<int16_t>(pictureLineFill + count);
      // A run of 0 does not advance the line, so without this test a finished file could keep the
      // loop going for good. After a stall the buffer is left as it is, and the remaining rows
      // repeat it.
      if (count == 0 && pictureFileRunOut && ++emptyRunsInARow > kEmptyRunsBeforeStall) {
        pictureDataStalled = true;
        pictureLineFill = 0;
        return;
      }
      if (count != 0) emptyRunsInARow = 0;
    } else {
      pictureLine[pictureLineFill] = pictureByte;
      ++pictureLineFill;
      emptyRunsInARow = 0;
    }
  }
  pictureLineFill = static_cast<int16_t>(pictureLineFill - length);
}

// The planes lie one after another in the buffer, BytesPerLine apart, and go to the same display
// address in turn. A width of 100 gives 13 bytes with 4 pixels in the last, so the mask 0xF0
// blanks the padding bits.
void ShowPlanarLine(uint32_t y) {
  const uint32_t width = PictureWidth();
  uint32_t bytes = (width + 7) / 8;
  uint32_t remainder = width % 8;
  if (bytes >= 80) {
    bytes = 80;
    remainder = 0;
  }
  OutPortByte(PortGraphicsIndex, kGraphicsModeRegister);
  // Write mode 0 stores the bytes as they are sent, in the planes that the map mask selects.
  OutPortByte(PortGraphicsData, 0);
  for (int plane = 0; plane < pictureHeader.Planes(); ++plane) {
    uint8_t* source = pictureLine + size_t{pictureHeader.BytesPerLine()} * plane;
    if (remainder != 0) source[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - remainder));
    OutPortByte(PortSequencerIndex, kSequencerMapMask);
    OutPortByte(PortSequencerData, static_cast<uint8_t>(1 << plane));
    WriteDisplayMemory(kSegmentGraphics, 80 * y, source, bytes);
  }
  // All four planes are enabled again, or later drawing would reach the last plane alone.
  OutPortByte(PortSequencerIndex, kSequencerMapMask);
  OutPortByte(PortSequencerData, 0x0F);
}

void ShowCgaLine(uint32_t y) {
  const uint32_t bitsPerPixel = pictureHeader.BitsPerPixel();
  const uint32_t perByte = 8 / bitsPerPixel;
  const uint32_t lastInByte = perByte - 1;
  const uint32_t width = PictureWidth();
  uint32_t bytes = (width + lastInByte) / perByte;
  uint32_t remainder = width & lastInByte;
  if (bytes > 80) {
    bytes = 80;
    remainder = 0;
  }
  if (remainder != 0) {
    // With 2 bits a pixel and a width of 101 there are 26 bytes and 1 pixel in the last, so the
    // mask is 0xC0.
    pictureLine[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - bitsPerPixel * remainder));
  }
  // Even rows lie in the first bank and odd rows 8192 bytes further on: row 5 starts at 8192 + 80
  // * 2 = 8352.
  WriteDisplayMemory(kSegmentCga, 8192 * (y % 2) + 80 * (y / 2), pictureLine, bytes);
}

// One byte is one pixel here, so the width is also the byte count. Padding after the width is not
// copied, and a wider picture is cut at 320 so that it does not run into the next row.
void ShowLinearLine(uint32_t y) {
  WriteDisplayMemory(kSegmentGraphics, 320 * y, pictureLine,
                     std::min<uint32_t>(PictureWidth(), 320));
}
