// The whole machine and game saved at a rest and put back: the same game goes on, a bad state none.
#include "machine/machine_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "hosts/headless.h"
#include "machine/clock.h"
#include "machine/digest.h"
#include "machine/graphics.h"
#include "machine/keyboard.h"
#include "machine/machine_time.h"
#include "machine/mouse.h"
#include "machine/video.h"
#include "session/replay.h"
#include "shell/game_state.h"
#include "shell/game_state_parts.h"
#include "shell/program.h"
#include "shell/random.h"
#include "test_machine.h"

namespace {

using harness::kSecond;
using test_machine::ClickAt;

constexpr uint64_t kKeepOpen = 10 * 3600 * kSecond;

// What tells one moment of a game from another: the monitor's picture now, the screen a replay
// ends on, the record, and every byte of the state (the drivers and the generator included).
struct Moment {
  uint64_t shown;
  uint64_t screen;
  uint64_t record;
  std::vector<uint8_t> state;
  bool operator==(const Moment&) const = default;
};

uint64_t Shown() {
  const headless::Frame frame = headless::CaptureFrame();
  return Fnv1a(frame.colours, sizeof frame.colours,
               Fnv1a(frame.pixels.data(), frame.pixels.size()));
}

std::string Describe(const Moment& m) {
  return "shown " + std::to_string(m.shown) + ", screen " + std::to_string(m.screen) + ", record " +
         std::to_string(m.record) + ", " + std::to_string(m.state.size()) + " bytes";
}

void PrintTo(const Moment& m, std::ostream* out) {
  *out << Describe(m);
}

Moment Now() {
  return {Shown(), ScreenDigest(), GameStateDigest(), SaveMachineState()};
}

// A fire of three burning and a crew walking to it: most of what a game keeps is in use.
class MachineStateGame : public test_machine::GameInDataTest {
 protected:
  void SetUp() override {
    test_machine::GameInDataTest::SetUp();
    AddGameStateParts();
    ClickAt(Control::Start);
    for (int i = 0; i < 3; ++i) ClickAt(Control::FireCount);
    ClickAt(Control::RandomStart);
    ClickAt(Control::Go);
    ASSERT_TRUE(game.running);
    ASSERT_TRUE(test_machine::Reached(harness::RunFor(20 * kSecond)));
    ClickAt(Control::Crew1);
    ClickAt(Control::GoSector);
    ASSERT_TRUE(game.awaitingTarget);
    ClickAt(300, 200);
    ASSERT_TRUE(test_machine::Reached(harness::RunFor(2 * kSecond)));
    ASSERT_GT(game.acresOnFire, 0);
  }

  // The main loop for as long as a few simulated minutes take.
  static Moment PlayOn() {
    EXPECT_TRUE(test_machine::Reached(harness::RunFor(15 * kSecond)));
    return Now();
  }

  static void Restore(const std::vector<uint8_t>& state) {
    std::string why;
    ASSERT_TRUE(RestoreMachineState(state, why)) << why;
  }
};

TEST_F(MachineStateGame, PutBackTheSameGameGoesOnTheSameWay) {
  const std::vector<uint8_t> saved = SaveMachineState();
  const Moment atSave = Now();
  const Moment played = PlayOn();
  ASSERT_NE(played.record, atSave.record) << "the game did not move on: nothing is tested";
  ASSERT_NE(played.shown, atSave.shown);
  const uint8_t crewBefore = game.crewMoving[1];

  // Put back in the machine that played on.
  Restore(saved);
  EXPECT_EQ(Now(), atSave) << "put back: " << Describe(Now()) << ", saved " << Describe(atSave);
  EXPECT_EQ(PlayOn(), played) << "played on again from the state";

  // Put into a machine powered on afresh, as a new process finds it.
  harness::PowerOn(headless::Options{});
  headless::MoveMouse(kKeepOpen, 40, 100);
  AddGameStateParts();
  Restore(saved);
  EXPECT_EQ(Now(), atSave) << "put in a fresh machine: " << Describe(Now());
  EXPECT_EQ(PlayOn(), played) << "played on in a fresh machine";
  EXPECT_EQ(game.crewMoving[1], crewBefore);
}

TEST_F(MachineStateGame, SavedRestoredAndSavedAgainIsTheSameBytes) {
  const std::vector<uint8_t> saved = SaveMachineState();
  Restore(saved);
  EXPECT_EQ(SaveMachineState(), saved) << "put back where it was taken";
  // Put back over another moment: every part of it goes back.
  PlayOn();
  ASSERT_NE(MachineStateDigest(SaveMachineState()), MachineStateDigest(saved))
      << "another moment has another digest";
  Restore(saved);
  const std::vector<uint8_t> again = SaveMachineState();
  ASSERT_EQ(again.size(), saved.size());
  for (size_t i = 0; i < saved.size(); ++i) {
    ASSERT_EQ(again[i], saved[i]) << "the first byte that differs is at " << i << " of "
                                  << saved.size();
  }
  EXPECT_EQ(MachineStateDigest(again), MachineStateDigest(saved));
}

TEST_F(MachineStateGame, TheRandomGeneratorGoesOnFromTheState) {
  const std::vector<uint8_t> saved = SaveMachineState();
  const uint64_t before = RandomState();
  Random(100);
  ASSERT_NE(RandomState(), before);
  Restore(saved);
  EXPECT_EQ(RandomState(), before);
}

// What the game leaves alone while it plays, but a state holds all the same: the adapter's
// registers, a colour half written through its port, the time of day held for a seeded game.
TEST_F(MachineStateGame, TheAdaptersRegistersAndTheHeldTimeGoBackIntoAFreshMachine) {
  const uint8_t palette[17] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 9, 6};
  SetAllPaletteRegisters(palette);
  SetColourRegister(9, {10, 20, 30});
  OutPortByte(PortDacWriteIndex, 40);
  OutPortByte(PortDacData, 11);  // red; green and blue are still to come
  HoldDosTime(4321);
  const std::vector<uint8_t> saved = SaveMachineState();

  harness::PowerOn(headless::Options{});
  ReleaseDosTime();
  AddGameStateParts();
  Restore(saved);
  for (int i = 0; i < 17; ++i) {
    EXPECT_EQ(i < 16 ? PaletteRegister(i) : OverscanRegister(), palette[i]) << "register " << i;
  }
  const Rgb6 nine = ColourRegister(9);
  EXPECT_EQ(nine.red * 10000 + nine.green * 100 + nine.blue, 102030);
  OutPortByte(PortDacData, 22);
  OutPortByte(PortDacData, 33);
  const Rgb6 forty = ColourRegister(40);
  EXPECT_EQ(forty.red * 10000 + forty.green * 100 + forty.blue, 112233)
      << "the colour half written went on from its red";
  uint32_t held = 0;
  EXPECT_TRUE(DosTimeHeld(held));
  EXPECT_EQ(held, 4321u);
  ReleaseDosTime();
}

// What the host learns of a state put in place: the picture has changed, and the desktop
// pointer must go where the game's pointer is now.
TEST_F(MachineStateGame, AStatePutInPlaceIsShownAndThePointerFollows) {
  const std::vector<uint8_t> saved = SaveMachineState();
  const MousePointerShape pointer = MousePointer();
  int x = 0, y = 0;
  while (MouseHostTakeWarp(x, y)) {
  }
  MouseHostMovedTo(pointer.x + 50, pointer.y + 40);
  videoChanged = false;
  Restore(saved);
  EXPECT_TRUE(videoChanged) << "the host would go on showing the picture from before";
  ASSERT_TRUE(MouseHostTakeWarp(x, y)) << "the desktop pointer stays where it was";
  EXPECT_EQ(x, pointer.x);
  EXPECT_EQ(y, pointer.y);
}

// The last picture is taken at every mode set: a state saved after one holds the new picture,
// not the one an earlier state held.
TEST_F(MachineStateGame, ALaterLastPictureIsTheOneSaved) {
  SaveMachineState();
  SetVideoMode(VideoModeEga16);  // the game's screen becomes the last picture
  const uint64_t lastScreen = ScreenDigest();
  const std::vector<uint8_t> saved = SaveMachineState();
  harness::PowerOn(headless::Options{});
  AddGameStateParts();
  Restore(saved);
  EXPECT_EQ(ScreenDigest(), lastScreen);
}

// The machine's speed and what a clock read left over, and a click the game has not read yet,
// go into a fresh machine: it reads its clock and its buttons as the first would have.
TEST_F(MachineStateGame, TheClocksCarryAndAnUnreadClickGoOn) {
  SetClockReadsPerSecond(30000);  // a read costs 33 1/3 us: a third is carried over
  ReadMachineClock();
  MouseHostButton(0, true);
  MouseHostButton(0, false);
  const std::vector<uint8_t> saved = SaveMachineState();
  for (int i = 0; i < 5; ++i) ReadMachineClock();
  const uint64_t afterFive = MachineMicros();

  harness::PowerOn(headless::Options{});
  headless::MoveMouse(kKeepOpen, 40, 100);
  AddGameStateParts();
  Restore(saved);
  EXPECT_EQ(ClockReadsPerSecond(), 30000u);
  for (int i = 0; i < 5; ++i) ReadMachineClock();
  EXPECT_EQ(MachineMicros(), afterFive);
  EXPECT_EQ(MouseGetStatus().buttons, 1) << "the click made before the state was lost";
}

// The 256-colour mode keeps a byte a pixel, and the graphics surface's rows below the mode's
// own are kept too.
TEST_F(MachineStateGame, DisplayMemoryOfThe256ColourModeGoesBackWhole) {
  SetVideoMode(VideoModeVga256);
  const uint8_t line[4] = {200, 17, 255, 3};
  WriteDisplayMemory(kSegmentGraphics, 320 * 150 + 10, line, sizeof line);
  PutPixel(600, 300, 9);  // below the mode's 200 rows, where only the surface draws
  const std::vector<uint8_t> saved = SaveMachineState();
  harness::PowerOn(headless::Options{});
  AddGameStateParts();
  Restore(saved);
  EXPECT_EQ(CurrentVideoMode(), VideoModeVga256);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(videoMemory[150][10 + i], line[i]) << i;
  EXPECT_EQ(GetPixel(600, 300), 9);
}

// A state of a program that had not opened its screen yet has no symbols: one put in place
// leaves none behind from the game before.
TEST(MachineStateBeforeTheScreen, LeavesNoSymbolsBehind) {
  harness::PowerOn(headless::Options{});
  AddGameStateParts();
  const std::vector<uint8_t> saved = SaveMachineState();
  AllocateSpriteBuffers();
  std::string why;
  ASSERT_TRUE(RestoreMachineState(saved, why)) << why;
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    EXPECT_EQ(game.spriteImage[unit], nullptr) << unit;
    EXPECT_EQ(game.spriteUnder[unit], nullptr) << unit;
  }
}

// Runs give back exactly the bytes written, and a run that would fill past its end is refused
// without a byte written past it.
TEST(StateRuns, GiveBackTheBytesAndNeverFillPastTheEnd) {
  auto repeated = [](size_t n, uint8_t value) { return std::vector<uint8_t>(n, value); };
  std::vector<uint8_t> mixed;
  for (int i = 0; i < 1000; ++i) mixed.push_back(static_cast<uint8_t>(i % 7 == 0 ? 5 : i * 37));
  const std::vector<std::vector<uint8_t>> cases = {
      {},
      {7},
      {1, 1},
      {1, 1, 1},
      repeated(130, 4),
      repeated(131, 4),
      repeated(133, 4),
      repeated(1000, 0),
      mixed,
      {1, 2, 2, 3, 3, 3, 4, 4, 4, 4, 5},
  };
  for (const std::vector<uint8_t>& bytes : cases) {
    StateWriter out;
    out.Runs(bytes.data(), bytes.size());
    out.U8(0xEE);  // what follows is read where it was written
    const std::vector<uint8_t> written = out.Take();
    StateReader in(written.data(), written.size());
    std::vector<uint8_t> back(bytes.size() + 16, 0xAB);
    EXPECT_TRUE(in.Runs(back.data(), bytes.size())) << in.Error();
    EXPECT_EQ(in.U8(), 0xEE) << bytes.size() << " bytes";
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin())) << bytes.size() << " bytes";
  }
  EXPECT_LT(
      [&] {
        StateWriter out;
        out.Runs(cases[7].data(), cases[7].size());
        return out.Written().size();
      }(),
      20u)
      << "a thousand bytes alike take a few bytes";

  struct Bad {
    const char* what;
    std::vector<uint8_t> stream;
    size_t size;
  };
  const Bad bads[] = {
      {"a run past the end", {200, 9}, 10},
      {"a literal past the end",
       {20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21},
       10},
      {"a run after a literal, past the end", {3, 1, 2, 3, 4, 129, 9}, 6},
      {"the stream ends first", {130, 9}, 10},
      {"a literal cut short", {5, 1, 2}, 6},
  };
  for (const Bad& bad : bads) {
    StateReader in(bad.stream.data(), bad.stream.size());
    std::vector<uint8_t> back(bad.size + 64, 0xAB);
    EXPECT_FALSE(in.Runs(back.data(), bad.size)) << bad.what;
    EXPECT_FALSE(in.Error().empty()) << bad.what;
    EXPECT_TRUE(std::all_of(back.begin() + static_cast<std::ptrdiff_t>(bad.size), back.end(),
                            [](uint8_t b) { return b == 0xAB; }))
        << bad.what << ": written past the end";
  }
}

// The state's layout, as the machine writes it: the magic and the format, the machine's time,
// the tick count, the video adapter (mode, palette, colour registers, ports), the drawing state,
// the mouse, the keyboard, then display memory (two pixels a byte, in runs), the last picture,
// the parts.
constexpr size_t kFormatAt = 15;
constexpr size_t kTimeAt = 17;  // now, the cost of a read over its divisor, the carry, the speed
constexpr size_t kCostDivisorAt = kTimeAt + 16;
constexpr size_t kClockAt = kTimeAt + 36;  // its time of day, its machine time, held, held time
constexpr size_t kHeldTimeAt = kClockAt + 17;
constexpr size_t kVideoModeAt = 17 + 36 + 21;
constexpr size_t kPaletteAt = kVideoModeAt + 1;
constexpr size_t kColoursAt = kPaletteAt + 17;
constexpr size_t kDacWriteStepAt = kColoursAt + 768 + 1 + 8 + 1 + 16 + 3;
constexpr size_t kDrawingAt = kDacWriteStepAt + 1 + 3 + 1;
constexpr size_t kWriteModeAt = kDrawingAt + 1 + 2 + 1 + 2 + 2 + 2;
constexpr size_t kModeBeforeGraphicsAt = kDrawingAt + 14;
constexpr size_t kBeamAt = kDacWriteStepAt + 4;
constexpr size_t kMouseAt = kDrawingAt + 15;
constexpr size_t kMouseXAt = kMouseAt + 21;
constexpr size_t kMouseHeldAt = kMouseAt + 37;
constexpr size_t kHotSpotAt = kMouseAt + 41;
constexpr size_t kKeyboardAt = kMouseAt + 113;
constexpr size_t kKeyboardHeadAt = kKeyboardAt + 16;
constexpr size_t kDisplayAt = kKeyboardHeadAt + 2;

void PutU32(std::vector<uint8_t>& s, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The last picture follows display memory, whose runs the machine's own reader walks past: its
// presence, width, height, then its 256 colours.
size_t LastPictureAt(const std::vector<uint8_t>& s) {
  StateReader in(s.data() + kDisplayAt, s.size() - kDisplayAt);
  std::vector<uint8_t> pixels(640 * 350 / 2);
  EXPECT_TRUE(in.Runs(pixels.data(), pixels.size())) << in.Error();
  return s.size() - in.Left();
}

// The digest at the end made right again, so that the damage is what the restore meets.
void Reseal(std::vector<uint8_t>& state) {
  const uint64_t digest = Fnv1a(state.data(), state.size() - 8);
  for (int i = 0; i < 8; ++i) state[state.size() - 8 + i] = static_cast<uint8_t>(digest >> (8 * i));
}

struct Damage {
  const char* what;
  void (*apply)(std::vector<uint8_t>& state);
  const char* line;  // a word of the one line the refusal gives
};

const Damage kDamages[] = {
    {"empty", [](std::vector<uint8_t>& s) { s.clear(); }, "ends too soon"},
    {"cut in the header", [](std::vector<uint8_t>& s) { s.resize(10); }, "ends too soon"},
    {"cut in display memory, sealed",
     [](std::vector<uint8_t>& s) {
       s.resize(kDisplayAt + 1000);
       s.resize(s.size() + 8);
       Reseal(s);
     },
     "ends too soon"},
    {"cut at the end, sealed",
     [](std::vector<uint8_t>& s) {
       s.erase(s.end() - 9);
       Reseal(s);
     },
     "ends too soon"},
    {"longer, sealed",
     [](std::vector<uint8_t>& s) {
       s.insert(s.end() - 8, 3, 0);
       Reseal(s);
     },
     "goes on past"},
    {"wrong magic", [](std::vector<uint8_t>& s) { s[0] = 'X'; }, "not a state of this game"},
    {"another format",
     [](std::vector<uint8_t>& s) {
       s[kFormatAt] = 2;
       Reseal(s);
     },
     "format 2"},
    {"a byte flipped in display memory",
     [](std::vector<uint8_t>& s) { s[kDisplayAt + 5000] ^= 0x10; }, "damaged"},
    {"a byte flipped in the digest", [](std::vector<uint8_t>& s) { s.back() ^= 1; }, "damaged"},
    {"an unknown video mode",
     [](std::vector<uint8_t>& s) {
       s[kVideoModeAt] = 0x55;
       Reseal(s);
     },
     "video mode"},
    {"a palette register past 63",
     [](std::vector<uint8_t>& s) {
       s[kPaletteAt + 3] = 64;
       Reseal(s);
     },
     "palette register"},
    {"a colour register past 63",
     [](std::vector<uint8_t>& s) {
       s[kColoursAt + 100] = 200;
       Reseal(s);
     },
     "colour register"},
    {"the colour port past its blue",
     [](std::vector<uint8_t>& s) {
       s[kDacWriteStepAt] = 3;
       Reseal(s);
     },
     "colour register port"},
    {"a write mode of neither kind",
     [](std::vector<uint8_t>& s) {
       s[kWriteModeAt] = 7;
       Reseal(s);
     },
     "write mode"},
    {"a fill pattern of none the surface draws",
     [](std::vector<uint8_t>& s) {
       s[kDrawingAt + 1] = 5;
       Reseal(s);
     },
     "fill pattern"},
    {"a line style of none the surface draws",
     [](std::vector<uint8_t>& s) {
       s[kDrawingAt + 4] = 2;
       Reseal(s);
     },
     "line style"},
    {"lines of a thickness the surface lacks",
     [](std::vector<uint8_t>& s) {
       s[kDrawingAt + 8] = 2;
       Reseal(s);
     },
     "line style"},
    {"a drawing colour past 15",
     [](std::vector<uint8_t>& s) {
       s[kDrawingAt] = 16;
       Reseal(s);
     },
     "drawing colour"},
    {"a fill colour past 15",
     [](std::vector<uint8_t>& s) {
       s[kDrawingAt + 3] = 16;
       Reseal(s);
     },
     "drawing colour"},
    {"a background colour past 15",
     [](std::vector<uint8_t>& s) {
       s[kDrawingAt + 12] = 200;
       Reseal(s);
     },
     "drawing colour"},
    {"the keyboard's head past its buffer",
     [](std::vector<uint8_t>& s) {
       s[kKeyboardHeadAt] = 16;
       Reseal(s);
     },
     "keyboard"},
    {"the keyboard's tail past its buffer",
     [](std::vector<uint8_t>& s) {
       s[kKeyboardHeadAt + 1] = 200;
       Reseal(s);
     },
     "keyboard"},
    {"the beam nowhere",
     [](std::vector<uint8_t>& s) {
       s[kBeamAt] = 3;
       Reseal(s);
     },
     "beam"},
    {"no mode to go back to",
     [](std::vector<uint8_t>& s) {
       s[kModeBeforeGraphicsAt] = 0x55;
       Reseal(s);
     },
     "mode before graphics"},
    {"the pointer outside its range",
     [](std::vector<uint8_t>& s) {
       PutU32(s, kMouseXAt, 5000);
       Reseal(s);
     },
     "outside its range"},
    {"a fourth mouse button",
     [](std::vector<uint8_t>& s) {
       s[kMouseHeldAt] = 8;
       Reseal(s);
     },
     "mouse button"},
    {"a clock read over no divisor",
     [](std::vector<uint8_t>& s) {
       std::fill_n(s.begin() + kCostDivisorAt, 8, 0);
       Reseal(s);
     },
     "speed"},
    {"the tick count started past midnight",
     [](std::vector<uint8_t>& s) {
       std::fill_n(s.begin() + kClockAt, 8, 0xFF);
       Reseal(s);
     },
     "time of day"},
    {"the tick count started in the machine's future",
     [](std::vector<uint8_t>& s) {
       std::fill_n(s.begin() + kClockAt + 8, 8, 0x7F);
       Reseal(s);
     },
     "after the machine's time"},
    {"a held time past midnight",
     [](std::vector<uint8_t>& s) {
       PutU32(s, kHeldTimeAt, 8640000);
       Reseal(s);
     },
     "past midnight"},
    {"a pointer shown past its level",
     [](std::vector<uint8_t>& s) {
       s[kMouseAt + 1] = 1;
       Reseal(s);
     },
     "hidden"},
    {"a hot spot past a word",
     [](std::vector<uint8_t>& s) {
       PutU32(s, kHotSpotAt, 0x12345678);
       Reseal(s);
     },
     "hot spot"},
    {"a last picture of no mode's size",
     [](std::vector<uint8_t>& s) {
       const size_t at = LastPictureAt(s);
       ASSERT_EQ(s[at], 1) << "no last picture in the state";
       s[at + 1] = 100;
       Reseal(s);
     },
     "no mode's size"},
    {"a last picture in a colour of no monitor",
     [](std::vector<uint8_t>& s) {
       PutU32(s, LastPictureAt(s) + 5 + 4 * 7, 0x01000000);
       Reseal(s);
     },
     "no monitor"},
    {"a part of another name, sealed",
     [](std::vector<uint8_t>& s) {
       const std::string name = "game record";
       const auto at = std::search(s.begin(), s.end(), name.begin(), name.end());
       ASSERT_NE(at, s.end());
       *at = 'G';
       Reseal(s);
     },
     "other parts"},
    {"a yes-or-no of 2 (the mouse reset)",
     [](std::vector<uint8_t>& s) {
       s[kMouseAt] = 2;
       Reseal(s);
     },
     "yes-or-no"},
};

class RefusedState : public MachineStateGame, public ::testing::WithParamInterface<Damage> {};

TEST_P(RefusedState, SaysWhyInOneLineAndChangesNothing) {
  const std::vector<uint8_t> good = SaveMachineState();
  std::vector<uint8_t> damaged = good;
  GetParam().apply(damaged);
  // Another moment in place, so that a restore that went ahead would show.
  PlayOn();
  const Moment before = Now();
  std::string why;
  EXPECT_FALSE(RestoreMachineState(damaged, why));
  EXPECT_NE(why.find(GetParam().line), std::string::npos) << why;
  EXPECT_EQ(why.find('\n'), std::string::npos) << why;
  EXPECT_EQ(Now(), before) << "a refused state changed the machine";
  Restore(good);  // and the good one still goes in
}

INSTANTIATE_TEST_SUITE_P(Damages, RefusedState, ::testing::ValuesIn(kDamages),
                         [](const auto& info) {
                           std::string name;
                           for (const char c : std::string(info.param.what)) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// Values no game can have, put in the record and saved, so that each is sealed as a real state
// is: the restore refuses each by its own check, not by the digest.
struct BadValue {
  const char* what;
  void (*set)();
  const char* line;
};

const BadValue kBadValues[] = {
    {"burning cursor past the list", [] { game.scanCursor = kBurningListSize + 1; }, "cursor"},
    {"burning cursor below 0", [] { game.scanCursor = -3; }, "cursor"},
    {"high water past the list", [] { game.burningHighWater = 6001; }, "cursor"},
    {"a burning cell off the screen",
     [] {
       game.burningCells[17] = {400, 10, 5};
     },
     "off the screen"},
    {"a burning cell left of the screen",
     [] {
       game.burningCells[18] = {10, -1, 5};
     },
     "off the screen"},
    {"selected panel 10", [] { game.selectedPanel = 10; }, "panel"},
    {"options row 7", [] { game.optionsSubPanel = 7; }, "options row"},
    {"wind direction 8", [] { game.windDirection = 8; }, "wind"},
    {"shown wind direction 9", [] { game.shownWindDirection = 9; }, "wind"},
    {"wind of 61 knots", [] { game.windSpeed = 61; }, "wind"},
    {"six fires", [] { game.fireCount = 6; }, "fires"},
    {"six markers", [] { game.markerCount = 6; }, "fires"},
    {"road heading 5", [] { game.roadHeading[3] = 5; }, "road"},
    {"flight leg 4", [] { game.flightLeg[6] = 4; }, "leg"},
    {"a crew speed of no choice", [] { game.crewSpeed = 7; }, "option"},
    {"a burn-out colour of 16", [] { game.burnOutColour[40] = 16; }, "colour"},
    {"a step slope that is not a number", [] { game.stepSlope[2] = std::nan(""); }, "step"},
    {"minute 60", [] { game.simMinute = 60; }, "clock"},
    {"clock past its turn", [] { game.elapsedClock = 4096; }, "clock"},
    {"a sprite header larger than its buffer", [] { game.spriteUnder[4][0] = 200; }, "symbol"},
    {"map cells of another size", [] { game.cellWidth = 0; }, "cells"},
    {"a crew blinking for ever", [] { game.blinkCount[2] = 7; }, "blinks"},
    {"a symbol of colour 16", [] { game.spriteImage[5][20] = 16; }, "symbol"},
    {"the pointer off the screen", [] { game.pointerX = 700; }, "pointer"},
    {"the mouse range off the screen", [] { MouseSetHorizontalRange(-5, 700); }, "range"},
    {"the pointer hidden past any count",
     [] {
       for (int i = 0; i < 1100; ++i) MouseHideCursor();
     },
     "hidden"},
};

class RefusedValue : public MachineStateGame, public ::testing::WithParamInterface<BadValue> {};

TEST_P(RefusedValue, IsCheckedAgainstWhatTheGameCanHave) {
  const std::vector<uint8_t> good = SaveMachineState();
  GetParam().set();
  const std::vector<uint8_t> bad = SaveMachineState();
  Restore(good);
  const Moment before = Now();
  std::string why;
  EXPECT_FALSE(RestoreMachineState(bad, why));
  EXPECT_NE(why.find(GetParam().line), std::string::npos) << why;
  EXPECT_EQ(Now(), before) << "a refused state changed the machine";
}

INSTANTIATE_TEST_SUITE_P(Values, RefusedValue, ::testing::ValuesIn(kBadValues),
                         [](const auto& info) {
                           std::string name;
                           for (const char c : std::string(info.param.what)) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// A program that added its parts in another order reads the same state: each part goes by its
// name. A part twice, in place of another, is a state of other parts.
TEST_F(MachineStateGame, PartsGoByTheirNames) {
  const std::vector<uint8_t> saved = SaveMachineState();
  const std::string record = "game record", generator = "random generator";
  const auto recordAt = std::search(saved.begin(), saved.end(), record.begin(), record.end());
  const auto generatorAt =
      std::search(saved.begin(), saved.end(), generator.begin(), generator.end());
  ASSERT_NE(recordAt, saved.end());
  ASSERT_NE(generatorAt, saved.end());
  // Each part: its name's length, its name, what it wrote; the generator's is its 8 bytes.
  const auto recordStart = recordAt - 4, generatorStart = generatorAt - 4;
  const auto generatorEnd = generatorAt + static_cast<std::ptrdiff_t>(generator.size()) + 8;

  std::vector<uint8_t> swapped(saved.begin(), recordStart);
  swapped.insert(swapped.end(), generatorStart, generatorEnd);
  swapped.insert(swapped.end(), recordStart, generatorStart);
  swapped.insert(swapped.end(), generatorEnd, saved.end());
  Reseal(swapped);
  ASSERT_EQ(swapped.size(), saved.size());
  PlayOn();
  Restore(swapped);
  EXPECT_EQ(SaveMachineState(), saved);

  std::vector<uint8_t> twice(saved.begin(), recordStart);
  twice.insert(twice.end(), generatorStart, generatorEnd);
  twice.insert(twice.end(), generatorStart, generatorEnd);
  twice.insert(twice.end(), generatorEnd, saved.end());
  Reseal(twice);
  std::string why;
  EXPECT_FALSE(RestoreMachineState(twice, why));
  EXPECT_NE(why.find("other parts"), std::string::npos) << why;
}

// The parts the program adds: a state of other parts is refused, and a part is added once.
TEST_F(MachineStateGame, AStateOfOtherPartsIsRefused) {
  const std::vector<uint8_t> saved = SaveMachineState();
  AddGameStateParts();  // again: nothing new
  EXPECT_EQ(SaveMachineState().size(), saved.size());
  static bool restored = false;
  AddStatePart({"test part", [](StateWriter& out) { out.U16(0xBEEF); },
                [](StateReader& in, bool apply) {
                  in.Check(in.U16() == 0xBEEF, "the test part is damaged");
                  if (apply) restored = true;
                }});
  std::string why;
  EXPECT_FALSE(RestoreMachineState(saved, why)) << "a state without the new part went in";
  EXPECT_NE(why.find("other parts"), std::string::npos) << why;
  const std::vector<uint8_t> withPart = SaveMachineState();
  EXPECT_EQ(withPart.size(), saved.size() + 4 + 9 + 2);
  EXPECT_TRUE(RestoreMachineState(withPart, why)) << why;
  EXPECT_TRUE(restored);
}

}  // namespace
