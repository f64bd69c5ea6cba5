// The video adapter: BIOS video modes, the display memory, palette and colour registers.
//
// Display memory is kept one byte per pixel whatever the mode: a 16-colour pixel holds its
// colour index 0..15 (the four planes are its four bits), a CGA pixel its value 0..3 or 0..1,
// a 256-colour pixel its index 0..255. Writes through the processor's window onto display
// memory (WriteDisplayMemory) are translated from each mode's own layout into that store.
// The host shows whatever mode is current through ComposeFrame.
#pragma once

#include <cstddef>
#include <cstdint>

// BIOS video mode numbers.
enum VideoModeNumber : uint8_t {
  VideoModeText80 = 0x03,  // 80 x 25 colour text
  VideoModeCga4 = 0x04,    // 320 x 200, 4 colours
  VideoModeCga2 = 0x06,    // 640 x 200, 2 colours
  VideoModeEga16 = 0x10,   // 640 x 350, 16 colours
  VideoModeVga16 = 0x12,   // 640 x 480, 16 colours
  VideoModeVga256 = 0x13,  // 320 x 200, 256 colours
};

constexpr int kVideoMemoryWidth = 640;
constexpr int kVideoMemoryHeight = 480;

// One byte per pixel, rows of kVideoMemoryWidth; a mode uses the top-left part it needs.
// Written directly by the graphics surface, which is the hot path of the whole game.
inline uint8_t videoMemory[kVideoMemoryHeight][kVideoMemoryWidth];

// Set by every change of what the screen shows (pixels, palette, mode, the pointer); the host
// clears it when it presents. Cheaper than comparing frames.
inline bool videoChanged = true;

struct Rgb6 {
  uint8_t red, green, blue;  // colour register levels, 0..63
};

// Sets a BIOS video mode: clears display memory and restores that mode's standard palette
// registers and colour registers, as the video BIOS does.
void SetVideoMode(uint8_t mode);
uint8_t CurrentVideoMode();
int VideoModeWidth();
int VideoModeHeight();

// The 16 palette registers and the overscan register (all at once, as BIOS function 1002h).
// A palette register holds a 6-bit value: the colour register that pixel value shows.
void SetAllPaletteRegisters(const uint8_t registers[17]);
uint8_t PaletteRegister(int index);
uint8_t OverscanRegister();

// The 256 colour registers: a block at once (BIOS function 1012h) or one at a time.
void SetColourRegisterBlock(int first, int count, const Rgb6* levels);
void SetColourRegister(int index, Rgb6 levels);
Rgb6 ColourRegister(int index);

// The adapter's I/O ports that programs reach directly.
enum VgaPort : uint16_t {
  PortSequencerIndex = 0x3C4,  // index 2: map mask, the planes a write reaches
  PortSequencerData = 0x3C5,
  PortDacReadIndex = 0x3C7,   // then three reads of PortDacData: red, green, blue
  PortDacWriteIndex = 0x3C8,  // then three writes of PortDacData: red, green, blue
  PortDacData = 0x3C9,
  PortGraphicsIndex = 0x3CE,  // index 5: mode register, bits 0-1 the write mode
  PortGraphicsData = 0x3CF,
  PortInputStatus = 0x3DA,  // bit 3: vertical retrace under way
};
constexpr uint8_t kSequencerMapMask = 2;
constexpr uint8_t kGraphicsModeRegister = 5;
constexpr uint8_t kInputStatusRetrace = 0x08;

void OutPortByte(uint16_t port, uint8_t value);
// The low byte to port, the high byte to port + 1: an index and its data register at once.
void OutPortWord(uint16_t port, uint16_t value);
// Reading the input status register while no retrace is under way lets time pass until the
// host presents its next frame: a program polling for the retrace sees one per frame.
uint8_t InPortByte(uint16_t port);

// Display memory as the processor sees it, in the current mode's layout: segment A000h holds
// the planes of modes 10h and 12h (80 bytes a row, one bit a pixel, the planes chosen by the
// map mask; write mode 0 only) and the linear pixels of mode 13h (320 bytes a row); segment
// B800h holds modes 4 and 6 in two banks, even rows from offset 0, odd rows from 2000h, 80
// bytes a row. Bytes that land outside what the mode shows are dropped.
constexpr uint16_t kSegmentGraphics = 0xA000;
constexpr uint16_t kSegmentCga = 0xB800;
void WriteDisplayMemory(uint16_t segment, uint32_t offset, const uint8_t* bytes, size_t count);

// What the monitor shows now, for the host: the pixels of the current mode with the mouse
// pointer composed over them, and the colour of each pixel value.
struct ComposedFrame {
  int width = 0;
  int height = 0;
  uint8_t pixels[kVideoMemoryHeight][kVideoMemoryWidth];
  uint32_t colours[256];  // 0xRRGGBB for each pixel value
};
void ComposeFrame(ComposedFrame& frame);
// The picture the last mode set cleared away: the game's own screen once it has closed its
// graphics at the end. The current picture while no mode has been set since power-on.
void ComposeLastPicture(ComposedFrame& frame);

// The composed frame as 0xAARRGGBB pixels (alpha 255), rows of pitchPixels: what a host
// uploads to its texture.
void FrameToArgb(const ComposedFrame& frame, uint32_t* argb, int pitchPixels);
