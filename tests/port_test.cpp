// The port's own controls through their public calls on the headless host: the player's keys,
// the menu's lines, what a held game hears, the messages on the screen, and a save that fails.
#include "session/port.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "hosts/headless.h"
#include "hosts/host.h"
#include "machine/keyboard.h"
#include "machine/machine_time.h"
#include "machine/mouse.h"
#include "session/host_session.h"
#include "session/replay.h"
#include "session/report_written.h"

namespace {

// What the call wrote to standard error.
std::string ErrorsOf(const std::function<void()>& action) {
  std::fflush(stderr);
  char name[] = "/tmp/wildblaze-port-test-XXXXXX";
  const int file = mkstemp(name);
  const int saved = dup(2);
  dup2(file, 2);
  action();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  char buffer[4096];
  lseek(file, 0, SEEK_SET);
  for (ssize_t got; (got = read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  close(file);
  unlink(name);
  return text;
}

bool Said(const std::string& text) {
  const std::vector<std::string>& said = SaidOnScreen();
  return std::find(said.begin(), said.end(), text) != said.end();
}

bool Called(const std::string& call) {
  const std::vector<std::string>& calls = headless::Port().calls;
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// A fresh machine, with the port's settings kept and in effect as given.
void StartWith(const PortSettings& kept = {}) {
  headless::Start();
  StartPort(kept, false, kept);
}

// The menu opened afresh, on its line `line` (0 is "continue"), walked to with Down.
void OnMenuLine(int line) {
  ClosePortMenu();
  OpenPortMenu();
  for (int i = 0; i < line; ++i) MoveInPortMenu(MenuMove::Down);
  ASSERT_EQ(SessionOverlay().Panel().chosen, line);
}

// The lines of the menu's first page, as the player counts them down from "continue", when
// no game is offered to continue and no replay is watched.
enum Line {
  kContinue,
  kSpeed,
  kSave,
  kLoad,
  kPalette,
  kPicture,
  kFull,
  kVolume,
  kMute,
  kFocus,
  kKeys,
  kHelp
};
constexpr int kReport = 12, kReplays = 13;

TEST(PortKeys, EachDefaultKeyDoesItsActionAndTheGameHasTheRest) {
  struct Case {
    PortKey key;
    bool taken;
    std::function<bool()> done;
    const char* what;
  } cases[] = {
      {PortKey::F6, true, [] { return SpeedUp() == 2; }, "F6: 2x"},
      {PortKey::F9, true, [] { return SpeedUp() == 16; }, "F9: 16x"},
      {PortKey::F10, true, [] { return ShownPalette() == PaletteId::Deutan; }, "F10: palette"},
      {PortKey::F11, true, [] { return headless::Port().fullscreen; }, "F11: full screen"},
      {PortKey::F12, true, [] { return Called("screenshot"); }, "F12: screenshot"},
      {PortKey::F3, true, [] { return Called("report opened"); }, "F3: the report"},
      {PortKey::F1, true, [] { return PortMenuOpen(); }, "F1: the menu"},
      {PortKey::F2, true, [] { return SpeedUp() == 1 && !PortMenuOpen(); }, "F2: quick save"},
      {PortKey::F4, true, [] { return SpeedUp() == 1 && !PortMenuOpen(); }, "F4: quick load"},
  };
  for (const Case& c : cases) {
    StartWith();
    EXPECT_EQ(TakePortKey(c.key), c.taken) << c.what;
    EXPECT_TRUE(c.done()) << c.what;
  }
  StartWith();
  TakePortKey(PortKey::F1);
  TakePortKey(PortKey::F1);
  EXPECT_FALSE(PortMenuOpen()) << "the menu's key again closes it";
}

// The player gives 4x the key F2: F2 does it from then on, F7 (its old key) goes to the quick
// save that had F2, and the choice is kept. Chosen in the menu's page of keys, Esc there lets
// the key go to no action.
TEST(PortKeys, AKeyChosenInTheMenuDoesItsActionAndItsOldKeyNothing) {
  StartWith();
  OnMenuLine(kKeys);
  MoveInPortMenu(MenuMove::Choose);
  for (int i = 0; i < static_cast<int>(PortAction::Speed4); ++i) MoveInPortMenu(MenuMove::Down);
  MoveInPortMenu(MenuMove::Choose);  // waiting for the key
  EXPECT_TRUE(TakePortKey(PortKey::F2));
  EXPECT_EQ(SpeedUp(), 1u) << "the key chosen does not act as it is chosen";
  ASSERT_FALSE(headless::Port().saved.empty());
  EXPECT_EQ(headless::Port().saved.back().keys.KeyOf(PortAction::Speed4), PortKey::F2);
  const OverlayPanel& panel = SessionOverlay().Panel();
  EXPECT_EQ(panel.lines[static_cast<int>(PortAction::Speed4)].value, "F2");
  ClosePortMenu();
  EXPECT_TRUE(TakePortKey(PortKey::F2));
  EXPECT_EQ(SpeedUp(), 4u);
  TakePortKey(PortKey::F5);
  EXPECT_TRUE(TakePortKey(PortKey::F7)) << "its old key is the quick save's";
  EXPECT_EQ(SpeedUp(), 1u);
  EXPECT_EQ(PortSettingsInEffect().keys.KeyOf(PortAction::QuickSave), PortKey::F7);

  // Esc while the page waits: no key is chosen, and F4 stays the quick load's.
  OnMenuLine(kKeys);
  MoveInPortMenu(MenuMove::Choose);
  MoveInPortMenu(MenuMove::Choose);
  MoveInPortMenu(MenuMove::Back);
  MoveInPortMenu(MenuMove::Back);
  EXPECT_TRUE(PortMenuOpen()) << "Esc went back to the first page, not out";
  ClosePortMenu();
  EXPECT_EQ(PortSettingsInEffect().keys.KeyOf(PortAction::QuickLoad), PortKey::F4);
  EXPECT_EQ(PortSettingsInEffect().keys.KeyOf(PortAction::Menu), PortKey::F1);
}

TEST(PortMenu, EachLineDoesWhatItSaysAndKeepsWhatIsKept) {
  struct Case {
    const char* what;
    int line;
    std::vector<MenuMove> moves;
    std::function<bool()> done;
    std::function<bool(const PortSettings&)> kept;  // the last save, or none for no save
  } cases[] = {
      {"speed faster",
       kSpeed,
       {MenuMove::Right, MenuMove::Right},
       [] { return SpeedUp() == 4; },
       nullptr},
      {"speed no slower than 1x", kSpeed, {MenuMove::Left}, [] { return SpeedUp() == 1; }, nullptr},
      {"palette",
       kPalette,
       {MenuMove::Right, MenuMove::Right},
       [] { return ShownPalette() == PaletteId::Tritan; },
       [](const PortSettings& s) { return s.palette == PaletteId::Tritan; }},
      {"palette backwards",
       kPalette,
       {MenuMove::Left},
       [] { return ShownPalette() == PaletteId::Contrast; },
       [](const PortSettings& s) { return s.palette == PaletteId::Contrast; }},
      {"picture",
       kPicture,
       {MenuMove::Right},
       [] { return ShownPictureMode() == PictureMode::Whole && Called("settings changed"); },
       [](const PortSettings& s) { return s.picture == PictureMode::Whole; }},
      {"full screen",
       kFull,
       {MenuMove::Choose},
       [] { return headless::Port().fullscreen; },
       [](const PortSettings& s) { return s.fullscreen; }},
      {"volume",
       kVolume,
       {MenuMove::Left, MenuMove::Left, MenuMove::Right},
       [] { return SoundVolumePercent() == 90 && Called("settings changed"); },
       [](const PortSettings& s) { return s.volume == 90; }},
      {"volume no louder than 100",
       kVolume,
       {MenuMove::Right},
       [] { return SoundVolumePercent() == 100; },
       nullptr},
      {"mute",
       kMute,
       {MenuMove::Choose},
       [] { return SoundVolumePercent() == 0 && Called("settings changed"); },
       [](const PortSettings& s) { return s.mute && s.volume == 100; }},
      {"pause on focus loss",
       kFocus,
       {MenuMove::Choose},
       [] { return !PortSettingsInEffect().pauseOnFocusLoss; },
       [](const PortSettings& s) { return !s.pauseOnFocusLoss; }},
      {"the last report",
       kReport,
       {MenuMove::Choose},
       [] { return Called("report opened"); },
       nullptr},
      {"the last replays",
       kReplays,
       {MenuMove::Choose, MenuMove::Down, MenuMove::Choose},
       [] { return Called("watch b.wbreplay") && PortMenuOpen(); },
       nullptr},
      {"continue", kContinue, {MenuMove::Choose}, [] { return !PortMenuOpen(); }, nullptr},
  };
  for (const Case& c : cases) {
    StartWith();
    headless::Port().replays = {"a.wbreplay", "b.wbreplay"};
    OnMenuLine(c.line);
    for (const MenuMove move : c.moves) MoveInPortMenu(move);
    EXPECT_TRUE(c.done()) << c.what;
    const std::vector<PortSettings>& saved = headless::Port().saved;
    if (c.kept) {
      ASSERT_FALSE(saved.empty()) << c.what << ": not kept";
      EXPECT_TRUE(c.kept(saved.back())) << c.what;
      EXPECT_TRUE(c.kept(PortSettingsInEffect())) << c.what << ": not in effect";
    } else {
      EXPECT_TRUE(saved.empty()) << c.what << ": nothing to keep, yet saved";
    }
  }
}

// The menu's panel says what is in effect, and its pages go back to the first with Esc; Esc
// on the first closes it.
TEST(PortMenu, ThePanelShowsTheValuesAndEscGoesBackAPageAtATime) {
  StartWith();
  SetSpeedUp(8);
  OpenPortMenu();
  const OverlayPanel top = SessionOverlay().Panel();
  ASSERT_GT(top.lines.size(), static_cast<size_t>(kReplays));
  EXPECT_EQ(top.lines[kSpeed].value, "8x");
  EXPECT_EQ(top.lines[kPalette].value, "ega");
  EXPECT_EQ(top.lines[kVolume].value, "100 %");
  EXPECT_EQ(top.lines[kMute].value, "off");
  OnMenuLine(kHelp);
  MoveInPortMenu(MenuMove::Choose);
  const std::string first = SessionOverlay().Panel().title;
  EXPECT_NE(first.find("(1/"), std::string::npos) << first;
  MoveInPortMenu(MenuMove::Right);
  EXPECT_NE(SessionOverlay().Panel().title.find("(2/"), std::string::npos);
  MoveInPortMenu(MenuMove::Back);
  EXPECT_EQ(SessionOverlay().Panel().chosen, kHelp) << "back on the line it came from";
  MoveInPortMenu(MenuMove::Back);
  EXPECT_FALSE(PortMenuOpen());
  EXPECT_TRUE(SessionOverlay().Panel().lines.empty()) << "a closed menu leaves no panel";
}

// The pointer over the drawn panel: it chooses the line it is over and a click does that line;
// a click off the panel closes the menu.
TEST(PortMenu, APointerChoosesTheLineUnderItAndAClickOffThePanelClosesIt) {
  StartWith();
  OpenPortMenu();
  SessionOverlay().Draw(640, 480, {0, 0, 640, 480}, MachineMicros());
  int x = -1, y = -1;
  for (int row = 0; row < 480 && y < 0; ++row) {
    for (int column = 0; column < 640 && y < 0; column += 4) {
      if (SessionOverlay().PanelLineAt(column, row) == kMute) x = column, y = row;
    }
  }
  ASSERT_GE(y, 0) << "the mute line is drawn somewhere";
  PointInPortMenu(x, y, false);
  EXPECT_EQ(SessionOverlay().Panel().chosen, kMute) << "the pointer over a line chooses it";
  EXPECT_EQ(SoundVolumePercent(), 100) << "without a click nothing is done";
  PointInPortMenu(x, y, true);
  EXPECT_EQ(SoundVolumePercent(), 0) << "a click on mute mutes";
  EXPECT_TRUE(PortMenuOpen());
  PointInPortMenu(0, 0, true);
  EXPECT_FALSE(PortMenuOpen()) << "a click off the panel";
}

// While the menu is open or the window is away, what the host delivers never reaches the game;
// focus back and the menu closed, it does again. With the pause on focus loss off, a window
// away does not hold.
TEST(PortHold, AHeldGameHearsNothingAndFocusHoldsOnlyWhenTheSettingSaysSo) {
  StartWith();
  KeyboardHostClear();
  OpenPortMenu();
  EXPECT_TRUE(GameHeld());
  DeliverHostInput({InputKind::Key, 'x', 0});
  DeliverHostInput({InputKind::Button, 0, 1});
  EXPECT_FALSE(KeyboardHasKey()) << "a key with the menu open";
  EXPECT_EQ(MouseGetStatus().buttons & 1, 0) << "a click with the menu open";
  ClosePortMenu();
  EXPECT_FALSE(GameHeld());

  HostFocusChanged(false);
  EXPECT_TRUE(GameHeld()) << "the window away";
  DeliverHostInput({InputKind::Key, 'y', 0});
  EXPECT_FALSE(KeyboardHasKey()) << "a key with the window away";
  HostFocusChanged(true);
  EXPECT_FALSE(GameHeld());
  DeliverHostInput({InputKind::Key, 'z', 0});
  ASSERT_TRUE(KeyboardHasKey());
  EXPECT_EQ(KeyboardReadChar(), 'z');

  PortSettings noPause;
  noPause.pauseOnFocusLoss = false;
  StartWith(noPause);
  HostFocusChanged(false);
  EXPECT_FALSE(GameHeld());
  // Turned on in the menu while the window is away, it holds from then on.
  OnMenuLine(kFocus);
  MoveInPortMenu(MenuMove::Choose);
  ClosePortMenu();
  EXPECT_TRUE(GameHeld());
}

TEST(PortMessages, EachEventIsSaidOnTheScreen) {
  StartWith();
  SetSpeedUp(4);
  EXPECT_TRUE(Said("speed 4x"));
  TakePortKey(PortKey::F5);
  EXPECT_TRUE(Said("speed 1x"));
  TakePortKey(PortKey::F10);
  TakePortKey(PortKey::F10);
  TakePortKey(PortKey::F10);
  EXPECT_TRUE(Said("palette: deutan"));
  EXPECT_TRUE(Said("palette: contrast"));
  host::ReportWritten("/tmp/report.html");
  EXPECT_TRUE(Said("report saved: F3 opens it"));

  // The report's key as the player has chosen it.
  PortSettings keys;
  keys.keys.Choose(PortAction::OpenReport, PortKey::F4);
  StartWith(keys);
  host::ReportWritten("/tmp/report.html");
  EXPECT_TRUE(Said("report saved: F4 opens it"));

  // A game not recorded: its line on standard error as before, and on the screen.
  host::Start({});
  const std::string errors = ErrorsOf([] { SayNotRecorded("cannot write x: No space left"); });
  EXPECT_EQ(errors, "wildblaze: this game is not being recorded: cannot write x: No space left\n");
  EXPECT_TRUE(Said("this game is not being recorded: cannot write x: No space left"));
}

// The layer is drawn in the palette's lightest colour on its darkest, and follows the palette.
TEST(PortMessages, TheLayerTakesItsColoursFromThePaletteShown) {
  StartWith();
  const auto light = [](uint32_t rgb) {
    return 299 * ((rgb >> 16) & 0xFF) + 587 * ((rgb >> 8) & 0xFF) + 114 * (rgb & 0xFF);
  };
  for (int step = 0; step < kPaletteCount; ++step) {
    const uint32_t* colours = PresentationColours(ShownPalette());
    uint32_t lightest = 0, darkest = 1000000;
    for (int i = 0; i < kGameColours; ++i) {
      lightest = std::max<uint32_t>(lightest, light(colours[i]));
      darkest = std::min<uint32_t>(darkest, light(colours[i]));
    }
    OpenPortMenu();
    SessionOverlay().Draw(640, 480, {0, 0, 640, 480}, MachineMicros());
    const OverlayImage& image = SessionOverlay().Image();
    ASSERT_FALSE(image.argb.empty()) << "the menu's panel is drawn";
    // The panel is mostly paper (which may let the picture show through), with letters of ink.
    std::map<uint32_t, int> counts;
    for (const uint32_t pixel : image.argb) {
      if ((pixel >> 24) != 0) ++counts[light(pixel & 0xFFFFFF)];
    }
    ASSERT_GE(counts.size(), 2u);
    const auto paper = std::max_element(counts.begin(), counts.end(),
                                        [](auto& a, auto& b) { return a.second < b.second; });
    EXPECT_EQ(paper->first, darkest) << PaletteName(ShownPalette()) << ": the paper";
    EXPECT_EQ(counts.rbegin()->first, lightest) << PaletteName(ShownPalette()) << ": the ink";
    ClosePortMenu();
    TakePortKey(PortKey::F10);
  }
}

// A save that fails is said once, on standard error with its cause and on the screen, and the
// run goes on with the setting in effect; a save that works again says nothing.
TEST(PortSettingsKept, ASaveThatFailsIsSaidOnceAndTheSettingStaysInEffect) {
  StartWith();
  headless::Port().saveError = "cannot write /full/settings: No space left on device";
  const std::string errors = ErrorsOf([] {
    OnMenuLine(kVolume);
    MoveInPortMenu(MenuMove::Left);
    MoveInPortMenu(MenuMove::Left);
    OnMenuLine(kMute);
    MoveInPortMenu(MenuMove::Choose);
  });
  EXPECT_EQ(errors,
            "wildblaze: the settings are not kept: cannot write /full/settings: No space left on "
            "device\n");
  EXPECT_TRUE(Said("settings not kept: cannot write /full/settings: No space left on device"));
  EXPECT_EQ(PortSettingsInEffect().volume, 80);
  EXPECT_TRUE(PortSettingsInEffect().mute);
  headless::Port().saveError.clear();
  const std::string after = ErrorsOf([] { MoveInPortMenu(MenuMove::Choose); });
  EXPECT_EQ(after, "");
  ASSERT_EQ(headless::Port().saved.size(), 1u);
  EXPECT_EQ(headless::Port().saved[0].volume, 80) << "what failed before is kept with it";
  EXPECT_FALSE(headless::Port().saved[0].mute);
}

}  // namespace
