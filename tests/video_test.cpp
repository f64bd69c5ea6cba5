// The video adapter's ports and display memory: planes, CGA banks, linear memory, the colour
// registers one at a time, each mode's own colours and the retrace paced by the host's frames.
#include "machine/video.h"

#include <gtest/gtest.h>

#include "hosts/headless.h"

namespace {

// Each test drives the adapter as a program would, through ports and display memory, then checks
// the result in videoMemory, the colour registers or a captured frame.
class VideoPorts : public ::testing::Test {
 protected:
  // Ports, memory and the clock are shared by the whole process, so the machine is started anew
  // before each test.
  void SetUp() override { headless::Start(); }

  static void Write(uint16_t segment, uint32_t offset, std::initializer_list<uint8_t> bytes) {
    WriteDisplayMemory(segment, offset, bytes.begin(), bytes.size());
  }
  // A word sent to an index port puts its low byte in the index and its high byte in the data port
  // after it: planes 0x05 goes out as 0x0502, selecting register 2 and giving it 5.
  static void MapMask(uint8_t planes) { OutPortWord(PortSequencerIndex, planes << 8 | 2); }
};

TEST_F(VideoPorts, APlanarWriteSetsTheBitsOfTheMaskedPlanesOnly) {
  SetVideoMode(VideoModeEga16);
  MapMask(0x0F);
  Write(kSegmentGraphics, 80 * 3 + 2, {0xFF});  // colour 15 at x 16..23 of row 3
  MapMask(0x05);
  // All eight pixels change in planes 0 and 2, as zero bits clear them, while planes 1 and 3 keep
  // their ones. So x 16 and 18 stay 15 and the other six drop to 10.
  Write(kSegmentGraphics, 80 * 3 + 2, {0xA0});  // planes 0 and 2 only: 1010 0000
  for (int x = 16; x < 24; ++x) {
    const uint8_t expected = x == 16 || x == 18 ? 15 : 15 & ~5;
    EXPECT_EQ(videoMemory[3][x], expected) << x;
  }
  EXPECT_EQ(videoMemory[3][15], 0);
  EXPECT_EQ(videoMemory[3][24], 0);

  // Other write modes are not wired: nothing lands.
  OutPortByte(PortGraphicsIndex, kGraphicsModeRegister);
  OutPortByte(PortGraphicsData, 2);
  // The mask is still 0x05, so an ordinary write would leave 5 in the first pixel.
  Write(kSegmentGraphics, 0, {0xFF});
  EXPECT_EQ(videoMemory[0][0], 0);
}

TEST_F(VideoPorts, EachModeMapsItsOwnMemoryAndDropsWhatItCannotShow) {
  struct Case {
    uint8_t mode;
    uint16_t segment;
    uint32_t offset;
    uint8_t byte;
    int x, y;  // the first pixel the byte lands on, or -1
    // The values expected at x and x + 1. The planar cases expect 15 without a MapMask call, so
    // all four planes must be open once the mode is set. In the CGA modes the bank at 0x2000 holds
    // the odd rows: 0x2000 + 161 is row 2 of that bank, byte 1, hence y 5 and x 4.
    uint8_t first, second;
  } cases[] = {
      {VideoModeEga16, kSegmentGraphics, 80 * 349 + 79, 0xC0, 632, 349, 15, 15},
      {VideoModeEga16, kSegmentGraphics, 80 * 350, 0xFF, -1, 0, 0, 0},
      {VideoModeVga16, kSegmentGraphics, 80 * 479, 0x40, 0, 479, 0, 15},
      {VideoModeEga16, kSegmentCga, 0, 0xFF, -1, 0, 0, 0},
      {VideoModeCga4, kSegmentCga, 0x2000 + 80 * 2 + 1, 0x9C, 4, 5, 2, 1},  // 10 01 11 00
      {VideoModeCga4, kSegmentCga, 80 * 99, 0xE4, 0, 198, 3, 2},
      {VideoModeCga4, kSegmentCga, 8000, 0xFF, -1, 0, 0, 0},  // the gap after a bank
      {VideoModeCga4, kSegmentCga, 0x4000, 0xFF, -1, 0, 0, 0},
      {VideoModeCga4, kSegmentGraphics, 0, 0xFF, -1, 0, 0, 0},
      {VideoModeCga2, kSegmentCga, 0x2000 + 80 * 99 + 79, 0x80, 632, 199, 1, 0},
      {VideoModeVga256, kSegmentGraphics, 320 * 199 + 318, 0xAB, 318, 199, 0xAB, 0},
      {VideoModeVga256, kSegmentGraphics, 64000, 0xAB, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SetVideoMode(c.mode);
    Write(c.segment, c.offset, {c.byte});
    // Counting over the whole memory also requires the mode set to have cleared what the case
    // before it drew.
    int written = 0;
    for (const auto& row : videoMemory) {
      for (uint8_t pixel : row) written += pixel != 0;
    }
    if (c.x < 0) {
      EXPECT_EQ(written, 0) << std::hex << c.offset;
      // An x of -1 must not reach the indexing below.
      continue;
    }
    EXPECT_EQ(videoMemory[c.y][c.x], c.first) << std::hex << c.offset;
    EXPECT_EQ(videoMemory[c.y][c.x + 1], c.second) << std::hex << c.offset;
  }
}

TEST_F(VideoPorts, ColourRegistersGoThroughTheIndexPortsOneAtATime) {
  SetVideoMode(VideoModeVga256);
  OutPortByte(PortDacWriteIndex, 254);
  // Three levels fill a register, red first, and the index then steps on: 1, 2, 3 go to 254 and
  // 70, 5, 6 to 255, where 70 keeps its low six bits, 6.
  for (uint8_t level : {1, 2, 3, 70, 5, 6}) OutPortByte(PortDacData, level);  // 70: 6 bits kept
  EXPECT_EQ(ColourRegister(254).blue, 3);
  EXPECT_EQ(ColourRegister(255).red, 70 & 63);
  EXPECT_EQ(InPortByte(PortDacWriteIndex), 0) << "the index runs on past the last register";

  OutPortByte(PortDacWriteIndex, 9);
  OutPortByte(PortDacData, 33);
  OutPortByte(PortDacData, 33);  // blue never arrives: the register is unchanged
  // Choosing an index again drops the unfinished triple, so the next level sent would count as a
  // red.
  OutPortByte(PortDacWriteIndex, 10);
  EXPECT_NE(ColourRegister(9).red, 33);

  OutPortByte(PortDacReadIndex, 255);
  // Each read moves the adapter on, so order matters; a braced list is evaluated left to right.
  const uint8_t read[6] = {InPortByte(PortDacData), InPortByte(PortDacData),
                           InPortByte(PortDacData), InPortByte(PortDacData),
                           InPortByte(PortDacData), InPortByte(PortDacData)};
  EXPECT_EQ(read[0], 70 & 63);
  EXPECT_EQ(read[2], 6);
  EXPECT_EQ(read[3], ColourRegister(0).red) << "register 0 follows register 255";
}

TEST_F(VideoPorts, EveryModeStartsWithItsOwnColoursAndSize) {
  struct Case {
    uint8_t mode;
    int width, height;
    std::vector<uint32_t> colours;  // of pixel values 0, 1, ...
  } cases[] = {
      {VideoModeCga4, 320, 200, {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF}},
      {VideoModeCga2, 640, 200, {0x000000, 0xFFFFFF}},
      {VideoModeEga16,
       640,
       350,
       {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA, 0x555555,
        0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF}},
      {VideoModeVga16,
       640,
       480,
       {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA, 0x555555,
        0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF}},
      {VideoModeVga256,
       320,
       200,
       {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA, 0x555555,
        0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF, 0x000000}},
      {VideoModeText80, 640, 400, {0x000000}},
  };
  for (const Case& c : cases) {
    SetColourRegister(1, {63, 0, 0});  // a change the mode set undoes
    SetVideoMode(c.mode);
    const headless::Frame frame = headless::CaptureFrame();
    EXPECT_EQ(frame.width, c.width) << int{c.mode};
    EXPECT_EQ(frame.height, c.height) << int{c.mode};
    for (size_t i = 0; i < c.colours.size(); ++i) {
      EXPECT_EQ(frame.colours[i], c.colours[i]) << int{c.mode} << " value " << i;
    }
  }
}

TEST_F(VideoPorts, PollingTheRetraceBitSeesOneRetraceAFrame) {
  // The way every program waited for it: while in a retrace, then until the next begins.
  auto waitRetrace = [] {
    while (InPortByte(PortInputStatus) & kInputStatusRetrace) {
    }
    // Without the first loop, a call made during a retrace would return at once and count the same
    // one twice.
    while (!(InPortByte(PortInputStatus) & kInputStatusRetrace)) {
    }
  };
  // Starts the count at the beginning of a retrace, so the 64 waits cover whole frames.
  waitRetrace();
  const int framesBefore = headless::FramesPresented();
  const uint64_t before = headless::Now();
  for (int i = 0; i < 64; ++i) waitRetrace();
  EXPECT_EQ(headless::FramesPresented() - framesBefore, 64);
  const uint64_t elapsed = headless::Now() - before;
  EXPECT_GT(elapsed, 63u * 1000000 / 60);
  // In microseconds at 60 frames a second, 64 frames come to 1066666 rounded down; the 1 allows
  // for that rounding.
  EXPECT_LE(elapsed, 64u * 1000000 / 60 + 1);
}

}  // namespace
