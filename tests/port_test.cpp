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
#include "machine/machine_state.h"
#include "machine/machine_time.h"
#include "machine/mouse.h"
#include "replay_minutes.h"
#include "session/game_moves.h"
#include "session/host_session.h"
#include "session/replay.h"
#include "session/report_written.h"
#include "session/save_file.h"
#include "shell/game_events.h"
#include "shell/game_state.h"
#include "shell/game_state_parts.h"
#include "shell/program.h"
#include "shell/random.h"
#include "tests/harness/harness.h"
#include "tests/run_in_folder.h"
#include "tests/temp_folder.h"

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

// --- Saves, a watched replay and the offer to continue, through the session's own moves ---

bool inPlay = false;
bool InPlay() {
  return inPlay;
}
bool At47(GameClock& clock) {
  clock = {1, 0, 47};
  return true;
}

std::vector<GameMove> moved;
void Moved(GameMove move) {
  moved.push_back(move);
}

// A fresh machine whose session keeps its slots in a folder of the test's and whose game is in
// play at 0:47, or a replay watched, or a folder of kept games; the rests come when the test
// calls them.
class PortMovesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.Path().empty());
    inPlay = true;
    moved.clear();
    SetInPlayCheck(&InPlay);
    SetSessionGameClock(&At47);
    WatchGameMoves(&Moved);
  }
  void TearDown() override {
    WatchGameMoves(nullptr);
    SetSessionGameClock(nullptr);
    SetInPlayCheck(&GameInPlay);
  }
  void Start(LaunchSettings settings) {
    headless::Start();
    settings.saveFolder = folder / "saves";
    host::Start(settings);
    // The machine of a game played, whose speed a save keeps (a virtual one has none of its own).
    SetClockReadsPerSecond(kDefaultClockReadsPerSecond);
    StartPort({}, false, {});
  }
  void StartPlaying() { Start({}); }
  void StartWatching() {
    SetSessionGameClock(nullptr);  // the replay's own clock: at its start, none yet
    LaunchSettings settings;
    settings.replayPath = replay;
    Start(settings);
  }
  std::vector<std::string> LineTexts() const {
    std::vector<std::string> texts;
    for (const PanelLine& line : SessionOverlay().Panel().lines) texts.push_back(line.text);
    return texts;
  }
  int LineOf(const std::string& text) const {
    const std::vector<std::string> texts = LineTexts();
    const auto at = std::find(texts.begin(), texts.end(), text);
    return at == texts.end() ? -1 : static_cast<int>(at - texts.begin());
  }
  // The menu opened afresh on the line with that text, walked to with Down.
  void OnLine(const std::string& text) {
    ClosePortMenu();
    OpenPortMenu();
    const int line = LineOf(text);
    ASSERT_GE(line, 0) << text;
    for (int i = 0; i < line; ++i) MoveInPortMenu(MenuMove::Down);
    ASSERT_EQ(SessionOverlay().Panel().chosen, line);
  }

  testing_support::TempFolder folder;
  testing_support::RunInFolder inData{testing_support::DataFolder()};
  const std::string replay =
      std::string(WILDBLAZE_SOURCE_DIR) + "/tests/replays/crews_and_tanker.wbreplay";
};

// Save game lists the eight slots; the one chosen is saved at the next rest and then listed
// with the game's clock; load game greys the empty ones and passes over them, and loads the
// one chosen at the next rest. Esc from a slot page goes back to its own line.
TEST_F(PortMovesTest, ASlotChosenIsSavedAtTheRestListedWithItsClockAndLoadedBack) {
  StartPlaying();
  OnLine("save game");
  MoveInPortMenu(MenuMove::Choose);
  OverlayPanel panel = SessionOverlay().Panel();
  EXPECT_EQ(panel.title, "save game");
  ASSERT_EQ(panel.lines.size(), static_cast<size_t>(kSaveSlots));
  for (const PanelLine& line : panel.lines) {
    EXPECT_TRUE(line.choosable) << line.text << ": any slot takes a save";
    EXPECT_EQ(line.value, "empty") << line.text;
  }
  MoveInPortMenu(MenuMove::Back);
  EXPECT_EQ(SessionOverlay().Panel().chosen, LineOf("save game")) << "back on its line";
  MoveInPortMenu(MenuMove::Choose);
  MoveInPortMenu(MenuMove::Down);
  MoveInPortMenu(MenuMove::Down);
  MoveInPortMenu(MenuMove::Choose);
  EXPECT_FALSE(PortMenuOpen()) << "the menu gives the machine back for the rest to come";
  EXPECT_TRUE(moved.empty()) << "nothing is done before the rest";
  ProgramAtRest();
  ASSERT_EQ(moved, std::vector<GameMove>{GameMove::Saved});
  EXPECT_TRUE(Said("saved in slot 3 at 0:47 simulated"));

  OnLine("load game");
  MoveInPortMenu(MenuMove::Choose);
  panel = SessionOverlay().Panel();
  EXPECT_EQ(panel.title, "load game");
  ASSERT_EQ(panel.lines.size(), static_cast<size_t>(kSaveSlots));
  for (int i = 0; i < kSaveSlots; ++i) {
    const PanelLine& line = panel.lines[static_cast<size_t>(i)];
    EXPECT_EQ(line.text, "slot " + std::to_string(i + 1));
    EXPECT_EQ(line.choosable, i == 2) << line.text;
    EXPECT_EQ(line.grey, i != 2) << line.text;
  }
  EXPECT_NE(panel.lines[2].value.find("0:47"), std::string::npos) << panel.lines[2].value;
  EXPECT_EQ(panel.chosen, 2) << "on the one slot there is to load";
  MoveInPortMenu(MenuMove::Down);
  MoveInPortMenu(MenuMove::Up);
  MoveInPortMenu(MenuMove::Up);
  EXPECT_EQ(SessionOverlay().Panel().chosen, 2) << "the empty slots are passed over";
  MoveInPortMenu(MenuMove::Choose);
  EXPECT_FALSE(PortMenuOpen());
  ProgramAtRest();
  EXPECT_EQ(moved.back(), GameMove::Loaded);
  EXPECT_TRUE(Said("loaded slot 3 at 0:47 simulated"));
}

// The quick keys save into slot 1 and load it, on the keys the player has given them.
TEST_F(PortMovesTest, TheQuickKeysSaveAndLoadTheFirstSlotOnTheKeysChosen) {
  struct Case {
    const char* what;
    PortKey save, load;
  } cases[] = {{"the defaults", PortKey::F2, PortKey::F4}, {"chosen", PortKey::F9, PortKey::F1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartPlaying();
    PortSettings settings;
    settings.keys.Choose(PortAction::QuickSave, c.save);
    settings.keys.Choose(PortAction::QuickLoad, c.load);
    StartPort(settings, false, settings);
    moved.clear();
    EXPECT_TRUE(TakePortKey(c.save));
    EXPECT_FALSE(PortMenuOpen());
    ProgramAtRest();
    ASSERT_EQ(moved, std::vector<GameMove>{GameMove::Saved});
    EXPECT_TRUE(Said("saved in slot 1 at 0:47 simulated"));
    EXPECT_TRUE(TakePortKey(c.load));
    ProgramAtRest();
    EXPECT_EQ(moved.back(), GameMove::Loaded);
    EXPECT_TRUE(Said("loaded slot 1 at 0:47 simulated"));
  }
}

// A game not in play is not saved, and the session says why; the port has asked, nothing more.
TEST_F(PortMovesTest, ASaveAskedBeforeGoIsRefusedInOneLine) {
  StartPlaying();
  inPlay = false;
  TakePortKey(PortKey::F2);
  for (int i = 0; i < 50 && SaidOnScreen().empty(); ++i) {
    headless::Advance(100 * 1000);
    ProgramAtRest();
  }
  EXPECT_TRUE(moved.empty());
  ASSERT_FALSE(SaidOnScreen().empty());
  EXPECT_EQ(SaidOnScreen().back().rfind("not saved: ", 0), 0u) << SaidOnScreen().back();
}

// The replay's own lines show only while one is watched; pause becomes play once paused, and
// each of them hands the machine back for the rest.
TEST_F(PortMovesTest, AWatchedReplaysLinesComeWithItAndEachDoesItsMove) {
  StartPlaying();
  OpenPortMenu();
  for (const char* line :
       {"pause", "step a minute", "go to minute...", "take over: play on from here"}) {
    EXPECT_EQ(LineOf(line), -1) << line << " with no replay";
  }
  ClosePortMenu();

  StartWatching();
  ASSERT_TRUE(Timeline().shown);
  OpenPortMenu();
  EXPECT_EQ(LineTexts().at(0), "continue");
  EXPECT_EQ(LineTexts().at(1), "pause") << "the replay's lines come first";
  EXPECT_EQ(SessionOverlay().Panel().lines.at(3).value, "0:00") << "the minute now";
  OnLine("pause");
  MoveInPortMenu(MenuMove::Choose);
  EXPECT_FALSE(PortMenuOpen());
  EXPECT_TRUE(Timeline().paused);
  EXPECT_EQ(SessionOverlay().Timeline().left, "paused 0:00");
  OnLine("play");
  MoveInPortMenu(MenuMove::Choose);
  EXPECT_FALSE(Timeline().paused);
  EXPECT_EQ(SessionOverlay().Timeline().left, "0:00");

  OnLine("step a minute");
  MoveInPortMenu(MenuMove::Choose);
  EXPECT_FALSE(PortMenuOpen());
  EXPECT_TRUE(Timeline().seeking) << "on to the next minute";
  EXPECT_EQ(SessionOverlay().Timeline().left, "seeking 0:00");

  StartWatching();
  OnLine("take over: play on from here");
  MoveInPortMenu(MenuMove::Choose);
  EXPECT_FALSE(PortMenuOpen());
  ProgramAtRest();
  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(moved.back(), GameMove::TakenOver);
  EXPECT_FALSE(Timeline().shown);
  OpenPortMenu();
  EXPECT_EQ(LineOf("pause"), -1) << "a replay taken over is a game";
  EXPECT_FALSE(SessionOverlay().Timeline().shown) << "and has no bar";
}

// The page of a minute to go to starts at the minute now, moves by the step chosen, never
// before the first minute nor past the last, and goes there on Enter.
TEST_F(PortMovesTest, GoToMinuteMovesByItsStepWithinTheRecordingAndGoesThere) {
  StartWatching();
  const uint32_t last = Timeline().lastMinute;
  ASSERT_GT(last, 12u) << "a replay long enough for the steps";
  OnLine("go to minute...");
  MoveInPortMenu(MenuMove::Choose);
  const auto minuteShown = [] { return SessionOverlay().Panel().lines.at(0).text; };
  const auto stepShown = [] { return SessionOverlay().Panel().lines.at(1).value; };
  EXPECT_EQ(SessionOverlay().Panel().title, "go to minute");
  EXPECT_EQ(minuteShown(), "go to 0:00");
  MoveInPortMenu(MenuMove::Left);
  EXPECT_EQ(minuteShown(), "go to 0:00") << "nothing before the first minute";
  MoveInPortMenu(MenuMove::Right);
  MoveInPortMenu(MenuMove::Right);
  EXPECT_EQ(minuteShown(), "go to 0:02");
  MoveInPortMenu(MenuMove::Down);
  EXPECT_EQ(stepShown(), "1 minute");
  MoveInPortMenu(MenuMove::Right);
  EXPECT_EQ(stepShown(), "10 minutes");
  MoveInPortMenu(MenuMove::Up);
  MoveInPortMenu(MenuMove::Right);
  EXPECT_EQ(minuteShown(), "go to 0:12");
  for (int i = 0; i < 40; ++i) MoveInPortMenu(MenuMove::Right);
  GameClock lastClock;
  lastClock.day = static_cast<uint8_t>(1 + last / 1440);
  lastClock.hour = static_cast<uint8_t>(last / 60 % 24);
  lastClock.minute = static_cast<uint8_t>(last % 60);
  EXPECT_EQ(minuteShown(), "go to " + ClockText(lastClock)) << "nothing past the last";
  EXPECT_EQ(SessionOverlay().Panel().lines.at(0).value, "of " + ClockText(lastClock));
  MoveInPortMenu(MenuMove::Left);
  MoveInPortMenu(MenuMove::Choose);
  EXPECT_FALSE(PortMenuOpen());
  EXPECT_TRUE(Timeline().seeking);
  // Esc from the page is back on its line.
  OnLine("go to minute...");
  const int line = SessionOverlay().Panel().chosen;
  MoveInPortMenu(MenuMove::Choose);
  MoveInPortMenu(MenuMove::Back);
  EXPECT_EQ(SessionOverlay().Panel().chosen, line);
}

// A click on the timeline's bar seeks to the minute under it and is the port's, not the
// game's; a click off the bar, or with the menu open, is not the layer's.
TEST_F(PortMovesTest, AClickOnTheTimelineSeeksAndOnlyThere) {
  StartPlaying();
  SessionOverlay().Draw(640, 480, {0, 0, 640, 480}, MachineMicros());
  EXPECT_FALSE(PortWantsPointer());
  EXPECT_FALSE(ClickOnLayer(600, 470)) << "no replay, no bar";

  StartWatching();
  const OverlayImage& image = SessionOverlay().Draw(640, 480, {0, 0, 640, 480}, MachineMicros());
  ASSERT_FALSE(image.box.Empty()) << "the bar is drawn";
  EXPECT_TRUE(PortWantsPointer());
  const int y = image.box.y + image.box.height / 2;
  EXPECT_FALSE(ClickOnLayer(320, 100)) << "above the bar";
  EXPECT_FALSE(Timeline().seeking);
  OpenPortMenu();
  EXPECT_FALSE(ClickOnLayer(600, y)) << "the menu has the pointer";
  ClosePortMenu();
  EXPECT_FALSE(Timeline().seeking);
  EXPECT_TRUE(ClickOnLayer(600, y));
  EXPECT_TRUE(Timeline().seeking);
  EXPECT_FALSE(Said("the replay ends at")) << "a minute within the recording";
}

// A kept game left after GO is offered on the title: a standing line saying the menu's key,
// and the menu's first line. The offer goes once this run's own game is in play, for good.
TEST_F(PortMovesTest, AKeptGameIsOfferedUntilThisRunsGameIsInPlay) {
  inPlay = false;
  const std::string kept = folder / "replays";
  ASSERT_TRUE(std::filesystem::create_directories(kept));
  std::filesystem::copy_file(replay, kept + "/kept.wbreplay");
  LaunchSettings settings;
  settings.replayFolder = kept;
  Start(settings);
  ASSERT_TRUE(OfferedContinue().offered);
  const std::string notice = SessionOverlay().Notice();
  EXPECT_EQ(notice.rfind("continue the game of ", 0), 0u) << notice;
  EXPECT_NE(notice.find(" simulated? F1"), std::string::npos) << notice;
  OpenPortMenu();
  EXPECT_EQ(SessionOverlay().Notice(), "") << "the menu asks it itself";
  const std::string first = LineTexts().at(0);
  EXPECT_EQ(first.rfind("continue the game of ", 0), 0u) << first;
  EXPECT_EQ(first.find("?"), std::string::npos);
  EXPECT_EQ(LineTexts().at(1), "continue");
  ClosePortMenu();
  EXPECT_FALSE(SessionOverlay().Notice().empty());

  // The menu's key as chosen.
  PortSettings keys;
  keys.keys.Choose(PortAction::Menu, PortKey::F7);
  StartPort(keys, false, keys);
  EXPECT_NE(SessionOverlay().Notice().find("? F7"), std::string::npos);

  inPlay = true;
  EXPECT_EQ(SessionOverlay().Notice(), "");
  inPlay = false;
  EXPECT_EQ(SessionOverlay().Notice(), "") << "gone for good";
  OpenPortMenu();
  EXPECT_EQ(LineTexts().at(0), "continue");
}

// --- The menu and the bar over the whole program, as main runs it ---

// What the test does at each move the session makes, and what it saw there.
std::function<void(GameMove)> atMove;
void AtMove(GameMove move) {
  if (atMove) atMove(move);
}

// A point on the bar as drawn at 640 x 480, a share of the way along it.
void PointOnBar(double share, int& x, int& y) {
  const OverlayImage& image = SessionOverlay().Draw(640, 480, {0, 0, 640, 480}, 0);
  x = image.box.x + static_cast<int>(share * image.box.width);
  y = image.box.y + image.box.height - 4;  // the bar is the layer's foot
}

// A replay watched from --at: the menu's go to minute, then a click on the bar, each land the
// replay held at the minute chosen, and the menu's take over hands the game to the player.
TEST(PortWholeProgram, GoToMinuteAndAClickOnTheBarLandWhereChosenAndTakeOverHandsOver) {
  testing_support::RunInFolder inData(testing_support::DataFolder());
  gameListener = nullptr;
  ListenForReplayMinutes();
  AddGameStateParts();
  WatchGameMoves(&AtMove);
  std::vector<uint32_t> landed;
  int64_t clicked = -1;
  bool handedOver = false;
  atMove = [&](GameMove move) {
    if (move == GameMove::TakenOver) {
      handedOver = true;
      headless::TypeKey(headless::Now() + 2 * harness::kSecond, harness::kCtrlQ);
      return;
    }
    if (move != GameMove::Sought) return;
    landed.push_back(Timeline().minute);
    EXPECT_TRUE(Timeline().paused) << "held where it landed";
    if (landed.size() == 1) {
      // From 0:02, three minutes on by the page of a minute to go to.
      OpenPortMenu();
      const std::vector<PanelLine>& lines = SessionOverlay().Panel().lines;
      int line = 0;
      while (line < static_cast<int>(lines.size()) && lines[line].text != "go to minute...") ++line;
      for (int i = 0; i < line; ++i) MoveInPortMenu(MenuMove::Down);
      MoveInPortMenu(MenuMove::Choose);
      for (int i = 0; i < 3; ++i) MoveInPortMenu(MenuMove::Right);
      MoveInPortMenu(MenuMove::Choose);
      EXPECT_FALSE(PortMenuOpen());
    } else if (landed.size() == 2) {
      int x = 0, y = 0;
      PointOnBar(0.6, x, y);
      clicked = SessionOverlay().TimelineMinuteAt(x, y);
      EXPECT_TRUE(ClickOnLayer(x, y));
    } else {
      OpenPortMenu();
      MoveInPortMenu(MenuMove::Up);  // from "continue" round to the last line, and back up
      const std::vector<PanelLine>& lines = SessionOverlay().Panel().lines;
      int line = 0;
      while (line < static_cast<int>(lines.size()) &&
             lines[line].text != "take over: play on from here") {
        ++line;
      }
      ClosePortMenu();
      OpenPortMenu();
      for (int i = 0; i < line; ++i) MoveInPortMenu(MenuMove::Down);
      MoveInPortMenu(MenuMove::Choose);
    }
  };
  SeedRandom(1);
  ResetGameState();
  LaunchSettings settings;
  settings.replayPath =
      std::string(WILDBLAZE_SOURCE_DIR) + "/tests/replays/crews_and_tanker.wbreplay";
  settings.seekAt = true;
  settings.seekMinute = 2;
  headless::Start();
  host::Start(settings);
  StartPort({}, false, {});
  const harness::ProgramRun run = harness::RunTheProgram();
  atMove = nullptr;
  WatchGameMoves(nullptr);
  gameListener = nullptr;
  ASSERT_TRUE(run.ended) << run.why;
  ASSERT_GE(landed.size(), 3u);
  EXPECT_EQ(landed[0], 2u) << "--at 0:02";
  EXPECT_EQ(landed[1], 5u) << "three minutes on, by the menu";
  ASSERT_GT(clicked, 5) << "the bar was found, and a minute on it far from the first";
  EXPECT_EQ(landed[2], static_cast<uint32_t>(clicked)) << "the minute under the click";
  EXPECT_TRUE(handedOver);
}

}  // namespace
