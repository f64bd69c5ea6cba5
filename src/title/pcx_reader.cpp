// The title picture reader: header checks, palettes, run-length decoding, the line displays.
#include "title/pcx_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "machine/data_files.h"
#include "machine/input_file.h"
#include "machine/system.h"
#include "machine/video.h"

namespace {

constexpr uint8_t kPaletteMarker = 12;
constexpr size_t kPaletteTrailer = 769;  // the marker and 256 entries of red, green, blue

// Once the file has run out the block holds the same bytes on every pass, so a stretch of
// empty runs longer than the block can never end: the rest of the picture has no data.
constexpr int kEmptyRunsBeforeStall = kPictureBlockSize;
// These three belong to the picture being read, and ReadPictureHeader clears them for the next
// one. NextPictureByte notes the short read, and DecodePictureLine counts the empty runs and
// declares the stall.
bool pictureFileRunOut = false;
bool pictureDataStalled = false;
int emptyRunsInARow = 0;

// The file being decoded, read as the game read its file: blocks that come up short at its
// end, a seek to its palette and back.
std::span<const uint8_t> pictureData;
size_t pictureDataPos = 0;
std::string_view pictureDataName;

std::string_view Truncated(std::string_view text) {
  return text.substr(0, 80);
}

// False, with the message the program ends with.
bool Refuse(std::string& refusal, std::string message) {
  refusal = std::move(message);
  return false;
}

bool ReadError(std::string& refusal) {
  return Refuse(refusal, "Error reading file - " + std::string(pictureDataName));
}

// Up to count bytes from where the file stands; how many came.
size_t ReadUpTo(uint8_t* target, size_t count) {
  const size_t got = std::min(count, pictureData.size() - pictureDataPos);
  std::memcpy(target, pictureData.data() + pictureDataPos, got);
  pictureDataPos += got;
  return got;
}

bool ReadExactly(uint8_t* target, size_t count) {
  return ReadUpTo(target, count) == count;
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
bool CheckPictureGeometry(std::string& refusal) {
  if (pictureHeader.XMax() < pictureHeader.XMin() || pictureHeader.YMax() < pictureHeader.YMin()) {
    return Refuse(refusal, "PCX file has a bad picture window - It ends before it starts");
  }
  const uint32_t bytesNeeded = (PictureWidth() * pictureHeader.BitsPerPixel() + 7) / 8;
  if (pictureHeader.BytesPerLine() < bytesNeeded) {
    return Refuse(refusal, "PCX file has a bad line length - Too few bytes for the picture width");
  }
  if (LineLength() + kPictureRunOverflow > kPictureLineSize) {
    return Refuse(refusal, "PCX file is too large - A line must fit in 4034 bytes");
  }
  return true;
}

// The header, its checks and the 256-colour palette behind the picture.
bool ReadPictureHeader(std::string& refusal) {
  if (!ReadExactly(pictureHeader.bytes, sizeof pictureHeader.bytes)) return ReadError(refusal);
  if (pictureHeader.Manufacturer() != 10 || pictureHeader.Encoding() != 1) {
    return Refuse(refusal, "This is not a valid PCX image file.");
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
    return Refuse(refusal,
                  "PCX file is in wrong format - It must be a CGA, EGA, VGA, or MCGA image");
  }
  pictureVideoMode = kind->mode;
  pictureLastRow = kind->lastRow;
  if (kind->mode == VideoModeEga16 && pictureHeader.YMax() - pictureHeader.YMin() > 349) {
    pictureVideoMode = VideoModeVga16;
    pictureLastRow = 479;
  }
  if (!CheckPictureGeometry(refusal)) return false;

  if (pictureVideoMode == VideoModeVga256 && pictureHeader.Version() == 5) {
    // A file too short to end in a palette has no marker: the palette stays as it was.
    if (pictureData.size() >= kPaletteTrailer) {
      pictureDataPos = pictureData.size() - kPaletteTrailer;
      uint8_t marker = 0;
      if (!ReadExactly(&marker, 1)) return ReadError(refusal);
      if (marker == kPaletteMarker && !ReadExactly(picturePalette256, sizeof picturePalette256)) {
        return ReadError(refusal);
      }
    }
    pictureDataPos = 128;
  }
  pictureLineFill = 0;
  pictureBlockPos = kPictureBlockSize;
  pictureFileRunOut = false;
  pictureDataStalled = false;
  emptyRunsInARow = 0;
  return true;
}

void LevelsOfPalette256(Rgb6* levels) {
  for (int i = 0; i < 256; ++i) {
    levels[i] = {picturePalette256[3 * i], picturePalette256[3 * i + 1],
                 picturePalette256[3 * i + 2]};
  }
}

void SetPicturePalette(DecodedPicture& picture) {
  switch (pictureVideoMode) {
    case VideoModeVga256:
      for (uint8_t& level : picturePalette256) level /= 4;
      LevelsOfPalette256(picture.colourRegisters);
      picture.setsColourRegisters = true;
      break;
    case VideoModeVga16:
      for (int i = 0; i < 16; ++i) paletteRegisters[i] = static_cast<uint8_t>(i);
      paletteRegisters[16] = 0;
      std::memcpy(picture.paletteRegisters, paletteRegisters, sizeof paletteRegisters);
      picture.setsPaletteRegisters = true;
      for (int i = 0; i < 48; ++i) picturePalette256[i] = pictureHeader.bytes[16 + i] / 4;
      LevelsOfPalette256(picture.colourRegisters);
      picture.setsColourRegisters = true;
      break;
    default:
      for (int i = 0; i < 16; ++i)
        paletteRegisters[i] = EgaPaletteValue(pictureHeader.Palette16(i));
      paletteRegisters[16] = 0;
      std::memcpy(picture.paletteRegisters, paletteRegisters, sizeof paletteRegisters);
      picture.setsPaletteRegisters = true;
      break;
  }
}

void NextPictureByte() {
  if (pictureBlockPos == kPictureBlockSize) {
    // At the end of the file fewer bytes arrive; the rest of the block keeps what it held.
    const size_t got = ReadUpTo(pictureBlock, sizeof pictureBlock);
    if (got < sizeof pictureBlock) pictureFileRunOut = true;
    pictureBlockPos = 0;
  }
  pictureByte = pictureBlock[pictureBlockPos];
  ++pictureBlockPos;
}

// How many of the first most bytes stand for themselves (their top two bits not both set)
// before the first run: eight at a time while they last, so that a line of plain bytes is one
// look a word, not one a byte.
size_t PlainBytes(const uint8_t* bytes, size_t most) {
  size_t plain = 0;
  for (; plain + 8 <= most; plain += 8) {
    uint64_t word = 0;
    std::memcpy(&word, bytes + plain, 8);
    // Bit 6 of each byte moved onto its bit 7: set there only where both were set.
    if ((word & (word << 1) & 0x8080808080808080u) != 0) break;
  }
  while (plain < most && (bytes[plain] & 0xC0) != 0xC0) ++plain;
  return plain;
}

void DecodePictureLine() {
  const int length = static_cast<int>(LineLength());
  if (pictureDataStalled) return;
  if (pictureLineFill > 0) std::memset(pictureLine, pictureByte, pictureLineFill);
  while (pictureLineFill < length) {
    NextPictureByte();
    if ((pictureByte & 0xC0) == 0xC0) {
      const int count = pictureByte & 0x3F;
      NextPictureByte();
      std::memset(pictureLine + pictureLineFill, pictureByte, static_cast<size_t>(count));
      pictureLineFill = static_cast<int16_t>(pictureLineFill + count);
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
      // The plain bytes after it, as far as the block and the line go, in one copy.
      const size_t most =
          std::min<size_t>(length - pictureLineFill, kPictureBlockSize - pictureBlockPos);
      const size_t plain = PlainBytes(pictureBlock + pictureBlockPos, most);
      if (plain > 0) {
        std::memcpy(pictureLine + pictureLineFill, pictureBlock + pictureBlockPos, plain);
        pictureLineFill = static_cast<int16_t>(pictureLineFill + plain);
        pictureBlockPos = static_cast<uint16_t>(pictureBlockPos + plain);
        pictureByte = pictureBlock[pictureBlockPos - 1];
      }
    }
  }
  pictureLineFill = static_cast<int16_t>(pictureLineFill - length);
}

// What each line display shows of a line: the bytes of each plane, and how many pixels of the
// last byte are picture (0: all of it).
void ShownGeometry(uint32_t& bytes, uint32_t& remainder) {
  const uint32_t width = PictureWidth();
  switch (pictureVideoMode) {
    case VideoModeEga16:
    case VideoModeVga16:
      bytes = (width + 7) / 8;
      remainder = width % 8;
      if (bytes >= 80) {
        bytes = 80;
        remainder = 0;
      }
      break;
    case VideoModeVga256:
      bytes = std::min<uint32_t>(width, 320);
      remainder = 0;
      break;
    default: {
      const uint32_t perByte = 8 / pictureHeader.BitsPerPixel();
      const uint32_t lastInByte = perByte - 1;
      bytes = (width + lastInByte) / perByte;
      remainder = width & lastInByte;
      if (bytes > 80) {
        bytes = 80;
        remainder = 0;
      }
      break;
    }
  }
}

// The decoded line as the mode's line display takes it: the pixels past the width in each
// plane's last byte cleared in the line itself, then each plane's bytes.
void ShownLine(uint32_t bytes, uint32_t remainder, uint8_t* out) {
  if (pictureVideoMode == VideoModeEga16 || pictureVideoMode == VideoModeVga16) {
    for (int plane = 0; plane < pictureHeader.Planes(); ++plane) {
      uint8_t* source = pictureLine + size_t{pictureHeader.BytesPerLine()} * plane;
      if (remainder != 0) source[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - remainder));
      std::memcpy(out + size_t{bytes} * plane, source, bytes);
    }
    return;
  }
  if (remainder != 0) {
    const uint32_t bitsPerPixel = pictureHeader.BitsPerPixel();
    pictureLine[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - bitsPerPixel * remainder));
  }
  std::memcpy(out, pictureLine, bytes);
}

void ShowDecodedPicture(const DecodedPicture& picture) {
  SetVideoMode(static_cast<uint8_t>(picture.videoMode));
  if (picture.setsPaletteRegisters) SetAllPaletteRegisters(picture.paletteRegisters);
  if (picture.setsColourRegisters) SetColourRegisterBlock(0, 256, picture.colourRegisters);
  const uint8_t* row = picture.shown.data();
  const size_t rowBytes = size_t{picture.planes} * picture.planeBytes;
  for (uint32_t i = 0; i < picture.rows; ++i, row += rowBytes) {
    const uint32_t y = picture.firstRow + i;
    switch (picture.videoMode) {
      case VideoModeEga16:
      case VideoModeVga16:
        OutPortByte(PortGraphicsIndex, kGraphicsModeRegister);
        OutPortByte(PortGraphicsData, 0);
        for (uint32_t plane = 0; plane < picture.planes; ++plane) {
          OutPortByte(PortSequencerIndex, kSequencerMapMask);
          OutPortByte(PortSequencerData, static_cast<uint8_t>(1 << plane));
          WriteDisplayMemory(kSegmentGraphics, 80 * y, row + size_t{picture.planeBytes} * plane,
                             picture.planeBytes);
        }
        OutPortByte(PortSequencerIndex, kSequencerMapMask);
        OutPortByte(PortSequencerData, 0x0F);
        break;
      case VideoModeVga256:
        WriteDisplayMemory(kSegmentGraphics, 320 * y, row, picture.planeBytes);
        break;
      default:
        WriteDisplayMemory(kSegmentCga, 8192 * (y % 2) + 80 * (y / 2), row, picture.planeBytes);
        break;
    }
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

bool DecodePicture(std::span<const uint8_t> file, std::string_view fileName,
                   DecodedPicture& picture, std::string& refusal) {
  pictureData = file;
  pictureDataPos = 0;
  pictureDataName = fileName;
  picture.setsColourRegisters = false;
  picture.setsPaletteRegisters = false;
  picture.rows = 0;
  picture.shown.clear();
  if (!ReadPictureHeader(refusal)) {
    pictureData = {};
    return false;
  }
  picture.videoMode = pictureVideoMode;
  if (pictureHeader.Version() == 5) SetPicturePalette(picture);

  const uint32_t firstRow = pictureHeader.YMin();
  const uint32_t lastRow = std::min<uint32_t>(pictureHeader.YMax(), firstRow + pictureLastRow);
  uint32_t bytes = 0, remainder = 0;
  ShownGeometry(bytes, remainder);
  picture.firstRow = firstRow;
  picture.rows = lastRow - firstRow + 1;
  picture.planes = pictureVideoMode == VideoModeEga16 || pictureVideoMode == VideoModeVga16
                       ? pictureHeader.Planes()
                       : 1;
  picture.planeBytes = bytes;
  const size_t rowBytes = size_t{picture.planes} * bytes;
  picture.shown.resize(rowBytes * picture.rows);
  for (uint32_t i = 0; i < picture.rows; ++i) {
    DecodePictureLine();
    ShownLine(bytes, remainder, picture.shown.data() + rowBytes * i);
  }
  pictureData = {};
  return true;
}

void ShowPicture(std::string_view fileName) {
  pictureFileName = std::string(Truncated(fileName));
  // A folder opens on some systems and fails at the first read: it is a file that cannot be
  // read, as is a pipe or a device, none of which could hold a picture.
  std::string error;
  InputFault fault = InputFault::None;
  std::FILE* file = OpenInputFile(DataFilePath(pictureFileName), error, &fault);
  if (file == nullptr) {
    if (fault == InputFault::NotRegular) FatalError("Error reading file - " + pictureFileName);
    FatalError("Can't open file - " + pictureFileName);
  }
  // Read to one byte past the longest picture: a longer file shows itself without being read
  // to its end, and one that says so at once is not read at all.
  struct stat status {};
  if (::fstat(::fileno(file), &status) == 0 &&
      static_cast<uint64_t>(status.st_size) > kMaxPictureBytes) {
    std::fclose(file);
    FatalError("Error reading file - " + pictureFileName);
  }
  std::vector<uint8_t> bytes;
  while (bytes.size() <= kMaxPictureBytes) {
    const size_t had = bytes.size();
    bytes.resize(std::min(kMaxPictureBytes + 1, had + kPictureBlockSize * 16));
    const size_t got = std::fread(bytes.data() + had, 1, bytes.size() - had, file);
    bytes.resize(had + got);
    if (got == 0) break;
  }
  const bool readFailed = std::ferror(file) != 0;
  const bool closeFailed = std::fclose(file) != 0;
  if (readFailed || bytes.size() > kMaxPictureBytes) {
    FatalError("Error reading file - " + pictureFileName);
  }

  static DecodedPicture picture;
  std::string refusal;
  if (!DecodePicture(bytes, pictureFileName, picture, refusal)) FatalError(refusal);
  ShowDecodedPicture(picture);
  if (closeFailed) {
    FatalError("Error closing file - " + pictureFileName + " - disk may be full");
  }
}
