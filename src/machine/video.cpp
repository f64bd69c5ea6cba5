// The video adapter: mode sets, palette and colour registers, and the frame the host shows.
#include "machine/video.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "machine/backend.h"
#include "machine/machine.h"
#include "machine/machine_state_parts.h"
#include "machine/mouse.h"

namespace {

struct ModeGeometry {
  uint8_t mode;
  int width, height;
};

constexpr ModeGeometry kModes[] = {
    {VideoModeText80, 640, 400}, {VideoModeCga4, 320, 200},  {VideoModeCga2, 640, 200},
    {VideoModeEga16, 640, 350},  {VideoModeVga16, 640, 480}, {VideoModeVga256, 320, 200},
};

// The palette registers a 16-colour mode starts with: colour 6 is brown, not dark yellow.
constexpr uint8_t kStandardPaletteRegisters[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                                   56, 57, 58, 59, 60, 61, 62, 63};

// The CGA modes start with their own colours, as rgbRGB values: mode 4 shows palette 1 at
// high intensity (light cyan, light magenta, white), mode 6 white on black.
constexpr uint8_t kCga4PaletteRegisters[4] = {0, 59, 61, 63};
constexpr uint8_t kCga2PaletteRegisters[2] = {0, 63};

// Each byte as the eight pixels it covers, leftmost first: 1 where its bit is set.
constexpr auto kBitsToPixels = [] {
  struct Table {
    uint8_t pixels[256][8];
    constexpr const uint8_t* operator[](int byte) const { return pixels[byte]; }
  } table{};
  for (int byte = 0; byte < 256; ++byte) {
    for (int bit = 0; bit < 8; ++bit) table.pixels[byte][bit] = (byte >> (7 - bit)) & 1;
  }
  return table;
}();

uint8_t currentMode = VideoModeText80;
uint8_t paletteRegisters[17];
Rgb6 colourRegisters[256];

struct PortState {
  uint8_t sequencerIndex = 0;
  uint8_t sequencer[8] = {};
  uint8_t graphicsIndex = 0;
  uint8_t graphics[16] = {};
  // The colour registers' ports: which register and which of red, green, blue comes next.
  uint8_t dacReadIndex = 0, dacReadStep = 0;
  uint8_t dacWriteIndex = 0, dacWriteStep = 0;
  uint8_t dacPending[3] = {};
  // A retrace lasts until it has been seen once; the display period that follows, until it
  // has been seen once too. Polling on past it waits for the host's next frame.
  enum class Beam : uint8_t { Retrace, Display, DisplaySeen } beam = Beam::Retrace;
};
PortState ports;

// The colour of a 6-bit EGA colour value rgbRGB: capitals two thirds, small letters one third.
Rgb6 EgaColour(int value) {
  auto level = [value](int high, int low) {
    return static_cast<uint8_t>(((value >> high) & 1) * 42 + ((value >> low) & 1) * 21);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

// The 256-colour mode's standard table: the 16 EGA colours, 16 greys, then hues in three
// saturations at three intensities, as the VGA BIOS loads it.
void LoadStandard256() {
  for (int i = 0; i < 16; ++i) colourRegisters[i] = EgaColour(kStandardPaletteRegisters[i]);
  static constexpr uint8_t kGreys[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                         28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) colourRegisters[16 + i] = {kGreys[i], kGreys[i], kGreys[i]};
  int index = 32;
  static constexpr int kTops[3] = {63, 28, 16};
  for (int intensity = 0; intensity < 3; ++intensity) {
    const int top = kTops[intensity];
    for (int saturation = 0; saturation < 3; ++saturation) {
      // The low level of each saturation step, as a share of the top level.
      const int low = top * (saturation == 0 ? 0 : saturation == 1 ? 2 : 3) / 4;
      const int steps[5] = {low, low + (top - low) / 4, low + (top - low) / 2,
                            low + 3 * (top - low) / 4, top};
      // Around the colour wheel: blue to red to yellow to green to cyan and back to blue.
      for (int hue = 0; hue < 24; ++hue) {
        const int segment = hue / 4, step = hue % 4;
        int r = low, g = low, b = low;
        switch (segment) {
          case 0:
            b = top;
            r = steps[step];
            break;
          case 1:
            r = top;
            b = steps[4 - step];
            break;
          case 2:
            r = top;
            g = steps[step];
            break;
          case 3:
            g = top;
            r = steps[4 - step];
            break;
          case 4:
            g = top;
            b = steps[step];
            break;
          default:
            b = top;
            g = steps[4 - step];
            break;
        }
        if (index < 248) {
          colourRegisters[index++] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                      static_cast<uint8_t>(b)};
        }
      }
    }
  }
  while (index < 256) colourRegisters[index++] = {0, 0, 0};
}

void LoadStandardRegisters(uint8_t mode) {
  if (mode == VideoModeVga256) {
    for (int i = 0; i < 16; ++i) paletteRegisters[i] = static_cast<uint8_t>(i);
    LoadStandard256();
  } else {
    std::memcpy(paletteRegisters, kStandardPaletteRegisters, 16);
    if (mode == VideoModeCga4) std::memcpy(paletteRegisters, kCga4PaletteRegisters, 4);
    if (mode == VideoModeCga2) std::memcpy(paletteRegisters, kCga2PaletteRegisters, 2);
    for (int i = 0; i < 64; ++i) colourRegisters[i] = EgaColour(i);
    for (int i = 64; i < 256; ++i) colourRegisters[i] = {0, 0, 0};
  }
  paletteRegisters[16] = 0;
}

void ResetPorts() {
  const PortState::Beam beam = ports.beam;
  ports = PortState{};
  ports.beam = beam;  // the beam runs on through a mode set
  ports.sequencer[kSequencerMapMask] = 0x0F;
  ports.graphics[8] = 0xFF;  // bit mask: every pixel of a byte
}

const ModeGeometry& Geometry(uint8_t mode) {
  for (const ModeGeometry& m : kModes) {
    if (m.mode == mode) return m;
  }
  return kModes[0];
}

uint32_t ToRgb(Rgb6 c) {
  auto widen = [](uint8_t v) { return static_cast<uint32_t>(((v & 63) << 2) | ((v & 63) >> 4)); };
  return widen(c.red) << 16 | widen(c.green) << 8 | widen(c.blue);
}

}  // namespace

// Kept when a mode set clears a picture, for a replay's last screen.
std::unique_ptr<ComposedFrame> lastPicture;
// Counts the changes of the last picture: a state made while it stays the same keeps the same
// bytes of it, written once.
uint64_t lastPictureChanges = 0;

void SetVideoMode(uint8_t mode) {
  if (!lastPicture) lastPicture = std::make_unique<ComposedFrame>();
  ComposeFrame(*lastPicture);
  ++lastPictureChanges;
  currentMode = Geometry(mode).mode;
  std::memset(videoMemory, 0, sizeof videoMemory);
  LoadStandardRegisters(currentMode);
  ResetPorts();
  videoChanged = true;
}

uint8_t CurrentVideoMode() {
  return currentMode;
}
int VideoModeWidth() {
  return Geometry(currentMode).width;
}
int VideoModeHeight() {
  return Geometry(currentMode).height;
}

void SetAllPaletteRegisters(const uint8_t registers[17]) {
  for (int i = 0; i < 16; ++i) paletteRegisters[i] = registers[i] & 0x3F;
  paletteRegisters[16] = registers[16];
  videoChanged = true;
}

uint8_t PaletteRegister(int index) {
  return paletteRegisters[index & 15];
}
uint8_t OverscanRegister() {
  return paletteRegisters[16];
}

void SetColourRegisterBlock(int first, int count, const Rgb6* levels) {
  for (int i = 0; i < count && first + i < 256; ++i) {
    if (first + i >= 0) SetColourRegister(first + i, levels[i]);
  }
}

void SetColourRegister(int index, Rgb6 levels) {
  colourRegisters[index & 255] = {static_cast<uint8_t>(levels.red & 63),
                                  static_cast<uint8_t>(levels.green & 63),
                                  static_cast<uint8_t>(levels.blue & 63)};
  videoChanged = true;
}

Rgb6 ColourRegister(int index) {
  return colourRegisters[index & 255];
}

void OutPortByte(uint16_t port, uint8_t value) {
  switch (port) {
    case PortSequencerIndex:
      ports.sequencerIndex = value;
      break;
    case PortSequencerData:
      ports.sequencer[ports.sequencerIndex & 7] = value;
      break;
    case PortGraphicsIndex:
      ports.graphicsIndex = value;
      break;
    case PortGraphicsData:
      ports.graphics[ports.graphicsIndex & 15] = value;
      break;
    case PortDacReadIndex:
      ports.dacReadIndex = value;
      ports.dacReadStep = 0;
      break;
    case PortDacWriteIndex:
      ports.dacWriteIndex = value;
      ports.dacWriteStep = 0;
      break;
    case PortDacData:
      // The DAC takes a register only when its blue level has arrived.
      ports.dacPending[ports.dacWriteStep++] = value;
      if (ports.dacWriteStep == 3) {
        SetColourRegister(ports.dacWriteIndex++,
                          {ports.dacPending[0], ports.dacPending[1], ports.dacPending[2]});
        ports.dacWriteStep = 0;
      }
      break;
    default:
      break;
  }
}

void OutPortWord(uint16_t port, uint16_t value) {
  OutPortByte(port, static_cast<uint8_t>(value & 0xFF));
  OutPortByte(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t InPortByte(uint16_t port) {
  switch (port) {
    case PortSequencerData:
      return ports.sequencer[ports.sequencerIndex & 7];
    case PortGraphicsData:
      return ports.graphics[ports.graphicsIndex & 15];
    case PortDacWriteIndex:
      return ports.dacWriteIndex;
    case PortDacData: {
      const Rgb6 levels = colourRegisters[ports.dacReadIndex];
      const uint8_t value = ports.dacReadStep == 0   ? levels.red
                            : ports.dacReadStep == 1 ? levels.green
                                                     : levels.blue;
      if (++ports.dacReadStep == 3) {
        ports.dacReadStep = 0;
        ++ports.dacReadIndex;
      }
      return value;
    }
    case PortInputStatus:
      switch (ports.beam) {
        case PortState::Beam::Retrace:
          ports.beam = PortState::Beam::Display;
          return kInputStatusRetrace;
        case PortState::Beam::Display:
          ports.beam = PortState::Beam::DisplaySeen;
          return 0;
        case PortState::Beam::DisplaySeen:
          host::WaitForFrame();
          ports.beam = PortState::Beam::Display;
          return kInputStatusRetrace;
      }
      return 0;
    default:
      return 0xFF;  // nothing answers: the bus floats high
  }
}

void WriteDisplayMemory(uint16_t segment, uint32_t offset, const uint8_t* bytes, size_t count) {
  const uint32_t base = segment == kSegmentGraphics ? 0xA0000u
                        : segment == kSegmentCga    ? 0xB8000u
                                                    : uint32_t{segment} << 4;
  const bool planar = currentMode == VideoModeEga16 || currentMode == VideoModeVga16;
  const bool cga = currentMode == VideoModeCga4 || currentMode == VideoModeCga2;
  const uint32_t window = planar || currentMode == VideoModeVga256 ? 0xA0000u : cga ? 0xB8000u : 0;
  if (window == 0 || base != window) return;
  const int rows = VideoModeHeight();
  const uint8_t planes = ports.sequencer[kSequencerMapMask] & 0x0F;
  const bool writeModeZero = (ports.graphics[kGraphicsModeRegister] & 3) == 0;
  for (size_t i = 0; i < count; ++i) {
    const uint64_t address = uint64_t{offset} + i;
    const uint8_t byte = bytes[i];
    if (planar) {
      const uint64_t y = address / 80;
      if (y >= static_cast<uint64_t>(rows) || !writeModeZero) continue;
      // All eight pixels of the byte at once: bit p of each, for every plane p written.
      uint64_t eight, spread;
      std::memcpy(&eight, &videoMemory[y][address % 80 * 8], 8);
      std::memcpy(&spread, kBitsToPixels[byte], 8);
      const uint64_t planeMask = planes * 0x0101010101010101ull;
      eight = (eight & ~planeMask) | (spread * planes);
      std::memcpy(&videoMemory[y][address % 80 * 8], &eight, 8);
    } else if (cga) {
      // Bit 13 of the address picks the bank; 80 bytes a row within it, 8000 bytes shown.
      if (address >= 0x4000) continue;
      const uint64_t inBank = address & 0x1FFF;
      const uint64_t y = inBank / 80 * 2 + (address >> 13);
      if (inBank >= 8000 || y >= static_cast<uint64_t>(rows)) continue;
      const int bitsPerPixel = currentMode == VideoModeCga4 ? 2 : 1;
      const int perByte = 8 / bitsPerPixel;
      uint8_t* pixel = &videoMemory[y][inBank % 80 * static_cast<uint64_t>(perByte)];
      const int valueMask = (1 << bitsPerPixel) - 1;
      for (int k = 0; k < perByte; ++k) {
        pixel[k] = static_cast<uint8_t>((byte >> (8 - bitsPerPixel * (k + 1))) & valueMask);
      }
    } else {
      if (address >= 320u * 200u) continue;
      videoMemory[address / 320][address % 320] = byte;
    }
  }
  videoChanged = true;
}

void ComposeLastPicture(ComposedFrame& frame) {
  if (lastPicture) {
    frame = *lastPicture;
  } else {
    ComposeFrame(frame);
  }
}

void ComposeFrame(ComposedFrame& frame) {
  frame.width = VideoModeWidth();
  frame.height = VideoModeHeight();
  const bool textMode = currentMode == VideoModeText80;
  for (int y = 0; y < frame.height; ++y) {
    if (textMode) {
      std::memset(frame.pixels[y], 0, static_cast<size_t>(frame.width));
    } else {
      std::memcpy(frame.pixels[y], videoMemory[y], static_cast<size_t>(frame.width));
    }
  }
  if (currentMode == VideoModeVga256) {
    for (int i = 0; i < 256; ++i) frame.colours[i] = ToRgb(colourRegisters[i]);
  } else {
    // Planar and CGA modes: a pixel value picks a palette register, which picks a colour register.
    for (int i = 0; i < 256; ++i)
      frame.colours[i] = ToRgb(colourRegisters[paletteRegisters[i & 15]]);
  }

  const MousePointerShape pointer = MousePointer();
  if (!pointer.visible || textMode) return;
  // The driver draws in pixel values: AND with the screen mask, XOR with the cursor mask.
  const uint8_t allBits = currentMode == VideoModeVga256 ? 0xFF
                          : currentMode == VideoModeCga4 ? 0x03
                          : currentMode == VideoModeCga2 ? 0x01
                                                         : 0x0F;
  for (int row = 0; row < 16; ++row) {
    const int y = pointer.y - pointer.hotY + row;
    if (y < 0 || y >= frame.height) continue;
    for (int column = 0; column < 16; ++column) {
      const int x = pointer.x - pointer.hotX + column;
      if (x < 0 || x >= frame.width) continue;
      const uint16_t bit = static_cast<uint16_t>(0x8000u >> column);
      uint8_t value = frame.pixels[y][x];
      if (!(pointer.masks[row] & bit)) value = 0;
      if (pointer.masks[16 + row] & bit) value ^= allBits;
      frame.pixels[y][x] = value;
    }
  }
}

void FrameToArgb(const ComposedFrame& frame, uint32_t* argb, int pitchPixels) {
  uint32_t lookup[256];
  for (int i = 0; i < 256; ++i) lookup[i] = 0xFF000000u | frame.colours[i];
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* source = frame.pixels[y];
    uint32_t* target = argb + static_cast<std::ptrdiff_t>(y) * pitchPixels;
    for (int x = 0; x < frame.width; ++x) target[x] = lookup[source[x]];
  }
}

void PowerOnVideo() {
  // A fresh machine's beam starts anew: it must not remember where an earlier one stopped.
  ports.beam = PortState::Beam::Retrace;
  SetVideoMode(VideoModeText80);
  lastPicture.reset();
  ++lastPictureChanges;
}

namespace {

bool KnownMode(uint8_t mode) {
  return std::any_of(std::begin(kModes), std::end(kModes),
                     [mode](const ModeGeometry& m) { return m.mode == mode; });
}

// The rows a state keeps of display memory: the mode's own, and never fewer than the graphics
// surface draws into whatever the mode (every row below stays clear: nothing writes there).
int KeptRows(uint8_t mode) {
  return std::max(Geometry(mode).height, 350);
}

// Sixteen-colour and CGA pixels are below 16 whatever draws them, two to a byte; the
// 256-colour mode keeps a byte each.
size_t KeptBytes(uint8_t mode) {
  const size_t pixels = size_t{kVideoMemoryWidth} * static_cast<size_t>(KeptRows(mode));
  return mode == VideoModeVga256 ? pixels : pixels / 2;
}

// A state is the same bytes on every host: the pixels' bytes are read eight at a time.
static_assert(std::endian::native == std::endian::little);

// Pixels below 16, two to a byte (the first in the low half), then in runs. Eight pixels at a
// time: a state is taken every few minutes of a replay played at full speed.
void PackPixels(StateWriter& out, const uint8_t* pixels, size_t count) {
  static std::vector<uint8_t> packed;
  packed.resize(count / 2);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t eight;
    std::memcpy(&eight, pixels + i, 8);
    // Byte k holds pixel k (the machine's order, low byte first on every host we build for).
    eight &= 0x0F0F0F0F0F0F0F0Full;
    eight = (eight | eight >> 4) & 0x00FF00FF00FF00FFull;
    eight = (eight | eight >> 8) & 0x0000FFFF0000FFFFull;
    eight = (eight | eight >> 16) & 0x00000000FFFFFFFFull;
    const auto four = static_cast<uint32_t>(eight);
    packed[i / 2] = static_cast<uint8_t>(four);
    packed[i / 2 + 1] = static_cast<uint8_t>(four >> 8);
    packed[i / 2 + 2] = static_cast<uint8_t>(four >> 16);
    packed[i / 2 + 3] = static_cast<uint8_t>(four >> 24);
  }
  for (; i + 2 <= count; i += 2) {
    packed[i / 2] = static_cast<uint8_t>((pixels[i] & 0x0F) | (pixels[i + 1] & 0x0F) << 4);
  }
  out.Runs(packed.data(), packed.size());
}

// What a state's runs give back, before it is put in place: a refused state must leave display
// memory as it was.
std::vector<uint8_t>& Unpacked(size_t size) {
  static std::vector<uint8_t> bytes;
  bytes.resize(size);
  return bytes;
}

void UnpackPixels(const uint8_t* packed, size_t count, uint8_t* pixels) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint64_t four = uint64_t{packed[i / 2]} | uint64_t{packed[i / 2 + 1]} << 8 |
                          uint64_t{packed[i / 2 + 2]} << 16 | uint64_t{packed[i / 2 + 3]} << 24;
    uint64_t eight = (four | four << 16) & 0x0000FFFF0000FFFFull;
    eight = (eight | eight << 8) & 0x00FF00FF00FF00FFull;
    eight = (eight | eight << 4) & 0x0F0F0F0F0F0F0F0Full;
    std::memcpy(pixels + i, &eight, 8);
  }
  for (; i + 2 <= count; i += 2) {
    pixels[i] = packed[i / 2] & 0x0F;
    pixels[i + 1] = static_cast<uint8_t>(packed[i / 2] >> 4);
  }
}

}  // namespace

// The picture the last mode set cleared away is what a game that ends without closing its
// graphics leaves on the screen: a replay's last screen, so it belongs to the state too. Its
// pixels are two to a byte unless it was a 256-colour picture.
namespace {

void WriteLastPicture(StateWriter& out) {
  out.Bool(lastPicture != nullptr);
  if (!lastPicture) return;
  const ComposedFrame& frame = *lastPicture;
  out.U16(static_cast<uint16_t>(frame.width));
  out.U16(static_cast<uint16_t>(frame.height));
  for (const uint32_t colour : frame.colours) out.U32(colour);
  bool small = frame.width % 2 == 0;
  for (int y = 0; y < frame.height && small; ++y) {
    small = std::all_of(frame.pixels[y], frame.pixels[y] + frame.width,
                        [](uint8_t p) { return p < 16; });
  }
  out.Bool(small);
  const auto width = static_cast<size_t>(frame.width);
  static std::vector<uint8_t> flat;
  flat.resize(width * static_cast<size_t>(frame.height));
  for (int y = 0; y < frame.height; ++y) {
    std::memcpy(flat.data() + width * static_cast<size_t>(y), frame.pixels[y], width);
  }
  if (small) {
    PackPixels(out, flat.data(), flat.size());
  } else {
    out.Runs(flat.data(), flat.size());
  }
}

void ReadLastPicture(StateReader& in, bool apply) {
  if (!in.Bool()) {
    if (in.Ok() && apply) lastPicture.reset();
    return;
  }
  const int width = in.U16();
  const int height = in.U16();
  in.Check(
      std::any_of(std::begin(kModes), std::end(kModes),
                  [&](const ModeGeometry& m) { return m.width == width && m.height == height; }),
      "the last picture is of no mode's size");
  static uint32_t colours[256];
  for (uint32_t& colour : colours) {
    colour = in.U32();
    in.Check(colour <= 0xFFFFFF, "the last picture has a colour of no monitor");
  }
  const bool small = in.Bool();
  if (!in.Ok()) return;
  const size_t rowBytes = small ? static_cast<size_t>(width) / 2 : static_cast<size_t>(width);
  std::vector<uint8_t>& unpacked = Unpacked(rowBytes * static_cast<size_t>(height));
  if (!in.Runs(unpacked.data(), unpacked.size()) || !apply) return;
  const uint8_t* rows = unpacked.data();
  if (!lastPicture) lastPicture = std::make_unique<ComposedFrame>();
  ComposedFrame& frame = *lastPicture;
  frame.width = width;
  frame.height = height;
  std::memcpy(frame.colours, colours, sizeof colours);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rows + rowBytes * static_cast<size_t>(y);
    if (small) {
      UnpackPixels(row, static_cast<size_t>(width), frame.pixels[y]);
    } else {
      std::memcpy(frame.pixels[y], row, rowBytes);
    }
  }
}

// The bytes of the last picture as the last state saved or put in place had them, while the
// picture has not changed since.
struct KeptPicture {
  uint64_t changes = ~uint64_t{0};
  std::vector<uint8_t> bytes;
};
KeptPicture keptPicture;

}  // namespace

void SaveLastPictureState(StateWriter& out) {
  if (keptPicture.changes != lastPictureChanges) {
    StateWriter picture;
    WriteLastPicture(picture);
    keptPicture.bytes = picture.Take();
    keptPicture.changes = lastPictureChanges;
  }
  out.Bytes(keptPicture.bytes.data(), keptPicture.bytes.size());
}

void RestoreLastPictureState(StateReader& in, bool apply) {
  const uint8_t* start = in.Here();
  const size_t left = in.Left();
  const std::vector<uint8_t>& kept = keptPicture.bytes;
  // The picture in place already: a checkpoint of the same game, put back.
  if (keptPicture.changes == lastPictureChanges && left >= kept.size() &&
      std::equal(kept.begin(), kept.end(), start)) {
    in.Take(kept.size());
    return;
  }
  ReadLastPicture(in, apply);
  if (!in.Ok() || !apply) return;
  ++lastPictureChanges;
  keptPicture.bytes.assign(start, start + (left - in.Left()));
  keptPicture.changes = lastPictureChanges;
}

namespace {

struct VideoRegisters {
  uint8_t mode;
  uint8_t palette[17];
  Rgb6 colours[256];
  PortState ports;
};
VideoRegisters scratchRegisters;

}  // namespace

void SaveVideoState(StateWriter& out) {
  out.U8(currentMode);
  out.Bytes(paletteRegisters, sizeof paletteRegisters);
  for (const Rgb6& c : colourRegisters) {
    out.U8(c.red);
    out.U8(c.green);
    out.U8(c.blue);
  }
  out.U8(ports.sequencerIndex);
  out.Bytes(ports.sequencer, sizeof ports.sequencer);
  out.U8(ports.graphicsIndex);
  out.Bytes(ports.graphics, sizeof ports.graphics);
  out.U8(ports.dacReadIndex);
  out.U8(ports.dacReadStep);
  out.U8(ports.dacWriteIndex);
  out.U8(ports.dacWriteStep);
  out.Bytes(ports.dacPending, sizeof ports.dacPending);
  out.U8(static_cast<uint8_t>(ports.beam));
}

void SaveDisplayMemoryState(StateWriter& out) {
  const int rows = KeptRows(currentMode);
  if (currentMode == VideoModeVga256) {
    out.Runs(&videoMemory[0][0], size_t{kVideoMemoryWidth} * static_cast<size_t>(rows));
  } else {
    PackPixels(out, &videoMemory[0][0], size_t{kVideoMemoryWidth} * static_cast<size_t>(rows));
  }
}

void RestoreVideoState(StateReader& in, bool apply) {
  VideoRegisters& r = scratchRegisters;
  r.mode = in.U8();
  in.Check(KnownMode(r.mode), "the video mode is none the adapter has");
  in.Bytes(r.palette, sizeof r.palette);
  for (int i = 0; i < 16; ++i) in.Check(r.palette[i] <= 63, "a palette register is out of range");
  for (Rgb6& c : r.colours) {
    c.red = in.U8();
    c.green = in.U8();
    c.blue = in.U8();
    in.Check(c.red <= 63 && c.green <= 63 && c.blue <= 63, "a colour register is out of range");
  }
  r.ports.sequencerIndex = in.U8();
  in.Bytes(r.ports.sequencer, sizeof r.ports.sequencer);
  r.ports.graphicsIndex = in.U8();
  in.Bytes(r.ports.graphics, sizeof r.ports.graphics);
  r.ports.dacReadIndex = in.U8();
  r.ports.dacReadStep = in.U8();
  r.ports.dacWriteIndex = in.U8();
  r.ports.dacWriteStep = in.U8();
  in.Bytes(r.ports.dacPending, sizeof r.ports.dacPending);
  in.Check(r.ports.dacReadStep < 3 && r.ports.dacWriteStep < 3,
           "a colour register port is past its blue level");
  const uint8_t beam = in.U8();
  in.Check(beam <= static_cast<uint8_t>(PortState::Beam::DisplaySeen),
           "the display's beam is nowhere");
  r.ports.beam = static_cast<PortState::Beam>(beam);
  if (!in.Ok() || !apply) return;
  currentMode = r.mode;
  std::memcpy(paletteRegisters, r.palette, sizeof paletteRegisters);
  std::memcpy(colourRegisters, r.colours, sizeof colourRegisters);
  ports = r.ports;
  videoChanged = true;
}

void RestoreDisplayMemoryState(StateReader& in, bool apply) {
  // In the mode the registers' part read, whether or not it is in place yet.
  const uint8_t mode = scratchRegisters.mode;
  if (!in.Ok()) return;
  const size_t bytes = KeptBytes(mode);
  std::vector<uint8_t>& unpacked = Unpacked(bytes);
  if (!in.Runs(unpacked.data(), bytes) || !apply) return;
  const uint8_t* kept = unpacked.data();
  const int rows = KeptRows(currentMode);
  if (currentMode == VideoModeVga256) {
    std::memcpy(videoMemory, kept, bytes);
  } else {
    UnpackPixels(kept, bytes * 2, &videoMemory[0][0]);
  }
  if (rows < kVideoMemoryHeight) {
    std::memset(&videoMemory[rows][0], 0,
                size_t{kVideoMemoryWidth} * static_cast<size_t>(kVideoMemoryHeight - rows));
  }
  videoChanged = true;
}
