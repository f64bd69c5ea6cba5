// The port's own controls above the game: keys, menu, messages, settings and the hold.
#include "session/port.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>

#include "machine/machine_state.h"
#include "presentation/palettes.h"
#include "session/host_session.h"
#include "session/how_to_play.h"
#include "session/pacing.h"
#include "session/save_file.h"

namespace {

enum class MenuPage : uint8_t { Top, Keys, Help, Replays, Save, Load, GoTo };

// The lines the menu's first page may show, in the order shown: the offer of a game to
// continue only while there is one, and the replay's own lines only while one is watched.
enum class TopLine : uint8_t {
  ContinueOffer,
  Continue,
  PausePlay,
  Step,
  GoTo,
  TakeOver,
  Speed,
  Save,
  Load,
  Palette,
  Picture,
  FullScreen,
  Volume,
  Mute,
  FocusPause,
  Keys,
  Help,
  Report,
  Replays,
};
constexpr int kVolumeStep = 10;
// The steps the page of a minute to go to moves by.
constexpr uint32_t kGoToSteps[] = {1, 10, 60};
// How often the layer asks the session again whether a kept game is offered (real time): the
// offer comes and goes with the title, which the eye sees at this pace.
constexpr uint64_t kOfferReadMicros = 250000;

struct Port {
  Overlay overlay;
  PortSettings kept;
  bool keptDamaged = false;
  PortSettings inEffect;
  bool menuOpen = false;
  bool focused = true;
  bool hadFocus = false;
  MenuPage page = MenuPage::Top;
  // The line of the first page a page was opened from, which Esc goes back to.
  TopLine openedFrom = TopLine::Continue;
  std::vector<TopLine> topLines;  // the first page's lines as last shown
  int chosen = 0;
  int helpPage = 0;
  // On the keys page: the action waiting for the key the player presses next.
  std::optional<PortAction> choosingKeyFor;
  std::vector<std::string> replays;  // the replays page's names, as LastReplays gave them
  std::vector<SaveSlot> slots;       // the slots pages' slots, as SaveSlots gave them
  // What the session says of a replay watched and of a game offered, as last asked.
  ReplayTimeline timeline;
  ContinueOffer offer;
  // The offer stands on the title and until this run's own game is under way: continuing
  // starts the program again, and a game in play would be lost to it.
  bool offerStands = false;
  bool offerSpent = false;
  bool offerRead = false;
  uint64_t offerReadAt = 0;
  uint32_t goToMinute = 0;    // the minute the page of a minute to go to shows
  int goToStep = 0;           // its step, in kGoToSteps
  std::string lastSaveError;  // a save that failed is said once for each cause
  bool verdictShowing = false;
  std::vector<std::string> said;
};

constexpr size_t kSaidKept = 64;

Port port;

HostBackend& Backend() {
  return TheHostBackend();
}

const char* OnOff(bool on) {
  return on ? "on" : "off";
}

std::string PictureTitle(PictureMode mode) {
  switch (mode) {
    case PictureMode::Sharp:
      return "sharp";
    case PictureMode::Whole:
      return "whole multiples only";
    case PictureMode::Smooth:
      return "smooth";
  }
  return "sharp";
}

// Every change of a kept setting is written at once; a file that cannot be written leaves the
// setting in effect for this run, and is said once for each cause.
void Keep() {
  std::string error;
  if (Backend().SaveSettings(port.kept, port.keptDamaged, error)) {
    port.keptDamaged = false;
    port.lastSaveError.clear();
    return;
  }
  if (error == port.lastSaveError) return;
  port.lastSaveError = error;
  std::fprintf(stderr, "wildblaze: the settings are not kept: %s\n", error.c_str());
  std::fflush(stderr);
  SayOnScreen("settings not kept: " + error);
}

// A count of simulated minutes since GO as the status bar would show that moment.
std::string MinuteText(uint32_t minutes) {
  GameClock clock;
  clock.day = static_cast<uint8_t>(std::min<uint32_t>(1 + minutes / (24 * 60), 255));
  clock.hour = static_cast<uint8_t>(minutes / 60 % 24);
  clock.minute = static_cast<uint8_t>(minutes % 60);
  return ClockText(clock);
}

std::string OfferText(const ContinueOffer& offer) {
  return "continue the game of " + offer.when + ", " + ClockText(offer.clock) + " simulated";
}

// The layer's timeline and notice from what the session said last.
void ShowSessionState() {
  OverlayTimeline bar;
  const ReplayTimeline& t = port.timeline;
  if (t.shown) {
    bar.shown = true;
    bar.minute = t.minute;
    bar.lastMinute = t.lastMinute;
    bar.marks = t.marks;
    bar.left = (t.seeking ? "seeking " : t.paused ? "paused " : "") + MinuteText(t.minute);
    bar.right = MinuteText(t.lastMinute);
  }
  port.overlay.SetTimeline(bar);
  // The answer is the menu's: any other key ends the title, and with it the offer, as the
  // game has always done; the port's keys never reach the game, so the offer takes none of its.
  const std::string menuKey(PortKeyName(port.inEffect.keys.KeyOf(PortAction::Menu)));
  port.overlay.SetNotice(port.offerStands && !port.menuOpen
                             ? OfferText(port.offer) + "? " + menuKey + ": yes, from the menu"
                             : "");
}

// Asks the session again what it holds for the layer: the replay's timeline at once, the offer
// at most every kOfferReadMicros unless now.
void ReadSession(bool offerNow) {
  port.timeline = Timeline();
  const uint64_t now = Backend().Now();
  if (offerNow || !port.offerRead || now - port.offerReadAt >= kOfferReadMicros) {
    port.offer = OfferedContinue();
    port.offerRead = true;
    port.offerReadAt = now;
  }
  if (ProgramInPlay()) port.offerSpent = true;
  port.offerStands = port.offer.offered && !port.offerSpent && !port.timeline.shown &&
                     HostSessionMode() == SessionMode::Live;
  ShowSessionState();
}

std::vector<HelpPage> HelpPages() {
  const LaunchSettings& settings = SessionSettings();
  return HowToPlay(port.inEffect.keys, settings.replayFolder, settings.reportFolder);
}

OverlayPanel TopPanel() {
  OverlayPanel panel;
  panel.title = "WILDBLAZE";
  panel.footer = "Enter: choose   Left/Right: change   Esc: back";
  const PortSettings& s = port.inEffect;
  port.topLines.clear();
  const auto line = [&](TopLine which, std::string text, std::string value = "") {
    port.topLines.push_back(which);
    panel.lines.push_back(PanelLine{std::move(text), std::move(value), true});
  };
  if (port.offerStands) line(TopLine::ContinueOffer, OfferText(port.offer));
  line(TopLine::Continue, "continue");
  if (port.timeline.shown) {
    line(TopLine::PausePlay, port.timeline.paused ? "play" : "pause");
    line(TopLine::Step, "step a minute");
    line(TopLine::GoTo, "go to minute...", MinuteText(port.timeline.minute));
    line(TopLine::TakeOver, "take over: play on from here");
  }
  line(TopLine::Speed, "speed", std::to_string(SpeedUp()) + "x");
  line(TopLine::Save, "save game");
  line(TopLine::Load, "load game");
  line(TopLine::Palette, "palette", std::string(PaletteName(ShownPalette())));
  line(TopLine::Picture, "picture", PictureTitle(s.picture));
  line(TopLine::FullScreen, "full screen", OnOff(Backend().Fullscreen()));
  line(TopLine::Volume, "volume", std::to_string(s.volume) + " %");
  line(TopLine::Mute, "mute", OnOff(s.mute));
  line(TopLine::FocusPause, "pause when the window loses focus", OnOff(s.pauseOnFocusLoss));
  line(TopLine::Keys, "the port's keys");
  line(TopLine::Help, "how to play");
  line(TopLine::Report, "open the last report");
  line(TopLine::Replays, "the last replays");
  return panel;
}

OverlayPanel KeysPanel() {
  OverlayPanel panel;
  panel.title = "the port's keys";
  for (int i = 0; i < kPortActionCount; ++i) {
    const auto action = static_cast<PortAction>(i);
    const bool waiting = port.choosingKeyFor == action;
    panel.lines.push_back(
        {std::string(PortActionTitle(action)),
         waiting ? "press a key" : std::string(PortKeyName(port.inEffect.keys.KeyOf(action)))});
  }
  panel.footer = port.choosingKeyFor ? "press F1 to F12 for it   Esc: cancel"
                                     : "Enter: choose a key   Esc: back";
  return panel;
}

OverlayPanel HelpPanel() {
  const std::vector<HelpPage> pages = HelpPages();
  OverlayPanel panel;
  if (pages.empty()) {
    panel.title = "how to play";
    panel.lines.push_back({"no help here", "", false});
    panel.footer = "Esc: back";
    return panel;
  }
  port.helpPage = std::clamp(port.helpPage, 0, static_cast<int>(pages.size()) - 1);
  const HelpPage& page = pages[port.helpPage];
  panel.title = page.title + " (" + std::to_string(port.helpPage + 1) + "/" +
                std::to_string(pages.size()) + ")";
  for (const std::string& text : page.lines) panel.lines.push_back({text, "", false});
  if (panel.lines.empty()) panel.lines.push_back({"", "", false});
  panel.footer = "Left/Right: pages   Esc: back";
  return panel;
}

OverlayPanel ReplaysPanel() {
  OverlayPanel panel;
  panel.title = "the last replays";
  for (const std::string& name : port.replays) panel.lines.push_back({name, "", true});
  if (port.replays.empty()) panel.lines.push_back({"no games kept yet", "", false});
  panel.footer = "Enter: watch   Esc: back";
  return panel;
}

// A slot's line: what is in it, when it was saved and the game's clock then.
OverlayPanel SlotsPanel(bool saving) {
  OverlayPanel panel;
  panel.title = saving ? "save game" : "load game";
  for (int slot = 1; slot <= kSaveSlots; ++slot) {
    const size_t i = static_cast<size_t>(slot - 1);
    const bool used = i < port.slots.size() && port.slots[i].used;
    PanelLine line{"slot " + std::to_string(slot),
                   used ? port.slots[i].savedAt + "  " + ClockText(port.slots[i].clock) : "empty",
                   true};
    // Nothing to load from an empty slot: shown, greyed, and passed over.
    if (!saving && !used) line.choosable = false, line.grey = true;
    panel.lines.push_back(std::move(line));
  }
  panel.footer = saving ? "Enter: save here   Esc: back" : "Enter: load   Esc: back";
  return panel;
}

OverlayPanel GoToPanel() {
  OverlayPanel panel;
  panel.title = "go to minute";
  const uint32_t step = kGoToSteps[port.goToStep];
  panel.lines.push_back(
      {"go to " + MinuteText(port.goToMinute), "of " + MinuteText(port.timeline.lastMinute)});
  panel.lines.push_back({"by", step == 1   ? "1 minute"
                               : step < 60 ? std::to_string(step) + " minutes"
                                           : "1 hour"});
  panel.footer = "Left/Right: change   Enter: go   Esc: back";
  return panel;
}

bool Choosable(const OverlayPanel& panel, int line) {
  return line >= 0 && line < static_cast<int>(panel.lines.size()) && panel.lines[line].choosable;
}

// The panel of the page the player is on, handed to the layer; the line chosen stays on a line
// that can be chosen.
void ShowMenu() {
  if (!port.menuOpen) {
    port.overlay.SetPanel({});
    return;
  }
  OverlayPanel panel;
  switch (port.page) {
    case MenuPage::Top:
      panel = TopPanel();
      break;
    case MenuPage::Keys:
      panel = KeysPanel();
      break;
    case MenuPage::Help:
      panel = HelpPanel();
      break;
    case MenuPage::Replays:
      panel = ReplaysPanel();
      break;
    case MenuPage::Save:
    case MenuPage::Load:
      panel = SlotsPanel(port.page == MenuPage::Save);
      break;
    case MenuPage::GoTo:
      panel = GoToPanel();
      break;
  }
  if (!Choosable(panel, port.chosen)) {
    port.chosen = -1;
    for (int i = 0; i < static_cast<int>(panel.lines.size()); ++i) {
      if (panel.lines[i].choosable) {
        port.chosen = i;
        break;
      }
    }
  }
  panel.chosen = port.chosen;
  port.overlay.SetPanel(panel);
  ShowSessionState();
}

void GoToPage(MenuPage page) {
  port.page = page;
  port.chosen = 0;
  port.helpPage = 0;
  port.choosingKeyFor.reset();
  if (page == MenuPage::Replays) port.replays = Backend().LastReplays();
  if (page == MenuPage::Save || page == MenuPage::Load) port.slots = SaveSlots();
  if (page == MenuPage::GoTo) {
    port.goToMinute = port.timeline.minute;
    port.goToStep = 0;
  }
}

// A page opened from a line of the first page, to which Esc comes back.
void OpenPageFrom(TopLine line, MenuPage page) {
  port.openedFrom = line;
  GoToPage(page);
}

// A move of the game or the replay the session makes at its next rest, which comes only once
// the menu no longer holds the machine: the menu closes on it.
void MoveAtRest(const std::function<void()>& move) {
  ClosePortMenu();
  move();
}

// The minute on the page of a minute to go to, a step back (-1) or on (+1), within the
// recording.
void StepGoTo(int step) {
  const int64_t by = kGoToSteps[port.goToStep];
  const int64_t next = int64_t{port.goToMinute} + step * by;
  port.goToMinute = static_cast<uint32_t>(std::clamp<int64_t>(next, 0, port.timeline.lastMinute));
}

// The speed one step faster (+1) or slower (-1), within kSpeedUps.
void StepSpeed(int step) {
  const auto* begin = std::begin(kSpeedUps);
  const auto* end = std::end(kSpeedUps);
  const auto* at = std::find(begin, end, SpeedUp());
  int index = at == end ? 0 : static_cast<int>(at - begin);
  index = std::clamp(index + step, 0, static_cast<int>(std::size(kSpeedUps)) - 1);
  if (kSpeedUps[index] != SpeedUp()) SetSpeedUp(kSpeedUps[index]);
}

void StepPalette(int step) {
  const int next = (static_cast<int>(ShownPalette()) + step + kPaletteCount) % kPaletteCount;
  ShowPalette(static_cast<PaletteId>(next));
  port.inEffect.palette = port.kept.palette = ShownPalette();
  Keep();
}

void StepPicture(int step) {
  const int next =
      (static_cast<int>(port.inEffect.picture) + step + kPictureModeCount) % kPictureModeCount;
  port.inEffect.picture = port.kept.picture = static_cast<PictureMode>(next);
  Backend().PortSettingsChanged();
  SayOnScreen("picture: " + PictureTitle(port.inEffect.picture));
  Keep();
}

void SwitchFullScreen() {
  const bool fullscreen = !Backend().Fullscreen();
  Backend().SetFullscreen(fullscreen);
  port.inEffect.fullscreen = port.kept.fullscreen = fullscreen;
  Keep();
}

void StepVolume(int step) {
  const int volume = std::clamp(port.inEffect.volume + step * kVolumeStep, 0, 100);
  if (volume == port.inEffect.volume) return;
  port.inEffect.volume = port.kept.volume = volume;
  Backend().PortSettingsChanged();
  Keep();
}

void SwitchMute() {
  port.inEffect.mute = port.kept.mute = !port.inEffect.mute;
  Backend().PortSettingsChanged();
  Keep();
}

void SwitchFocusPause() {
  port.inEffect.pauseOnFocusLoss = port.kept.pauseOnFocusLoss = !port.inEffect.pauseOnFocusLoss;
  Keep();
}

// Left (-1), Right (+1) or Enter (0) on a line of the first page.
void OnTopLine(TopLine line, int step) {
  const int forward = step == 0 ? 1 : step;
  switch (line) {
    case TopLine::ContinueOffer:
      if (step == 0) MoveAtRest(TakeContinueOffer);
      return;
    case TopLine::Continue:
      if (step == 0) ClosePortMenu();
      return;
    case TopLine::PausePlay:
      if (step == 0) {
        const bool paused = !port.timeline.paused;
        MoveAtRest([paused] { PauseReplay(paused); });
      }
      return;
    case TopLine::Step:
      if (step == 0) MoveAtRest(StepReplay);
      return;
    case TopLine::GoTo:
      if (step == 0) OpenPageFrom(line, MenuPage::GoTo);
      return;
    case TopLine::TakeOver:
      if (step == 0) MoveAtRest(TakeOver);
      return;
    case TopLine::Save:
      if (step == 0) OpenPageFrom(line, MenuPage::Save);
      return;
    case TopLine::Load:
      if (step == 0) OpenPageFrom(line, MenuPage::Load);
      return;
    case TopLine::Speed:
      StepSpeed(forward);
      return;
    case TopLine::Palette:
      StepPalette(forward);
      return;
    case TopLine::Picture:
      StepPicture(forward);
      return;
    case TopLine::FullScreen:
      SwitchFullScreen();
      return;
    case TopLine::Volume:
      if (step != 0) StepVolume(step);
      return;
    case TopLine::Mute:
      SwitchMute();
      return;
    case TopLine::FocusPause:
      SwitchFocusPause();
      return;
    case TopLine::Keys:
      if (step == 0) OpenPageFrom(line, MenuPage::Keys);
      return;
    case TopLine::Help:
      if (step == 0) OpenPageFrom(line, MenuPage::Help);
      return;
    case TopLine::Report:
      if (step == 0) Backend().OpenLastReport();
      return;
    case TopLine::Replays:
      if (step == 0) OpenPageFrom(line, MenuPage::Replays);
      return;
  }
}

// The first page's line at a place on it, as last shown.
std::optional<TopLine> TopLineAt(int index) {
  if (index < 0 || index >= static_cast<int>(port.topLines.size())) return std::nullopt;
  return port.topLines[static_cast<size_t>(index)];
}

void Choose() {
  switch (port.page) {
    case MenuPage::Top:
      if (const std::optional<TopLine> line = TopLineAt(port.chosen)) OnTopLine(*line, 0);
      return;
    case MenuPage::Keys:
      if (port.chosen >= 0 && port.chosen < kPortActionCount) {
        port.choosingKeyFor = static_cast<PortAction>(port.chosen);
      }
      return;
    case MenuPage::Help:
      ++port.helpPage;
      return;
    case MenuPage::Replays:
      if (port.chosen >= 0 && port.chosen < static_cast<int>(port.replays.size())) {
        Backend().WatchReplay(port.replays[port.chosen]);
      }
      return;
    case MenuPage::Save:
    case MenuPage::Load:
      if (port.chosen >= 0 && port.chosen < kSaveSlots) {
        const int slot = port.chosen + 1;
        if (port.page == MenuPage::Save) {
          MoveAtRest([slot] { SaveToSlot(slot); });
        } else {
          MoveAtRest([slot] { LoadFromSlot(slot); });
        }
      }
      return;
    case MenuPage::GoTo:
      if (port.chosen == 0) {
        const uint32_t minute = port.goToMinute;
        MoveAtRest([minute] { SeekReplay(minute); });
      } else {
        port.goToStep = (port.goToStep + 1) % static_cast<int>(std::size(kGoToSteps));
      }
      return;
  }
}

void Back() {
  if (port.choosingKeyFor) {
    port.choosingKeyFor.reset();
  } else if (port.page != MenuPage::Top) {
    GoToPage(MenuPage::Top);
    TopPanel();  // the lines as they are now, to find the one the page came from
    const auto at = std::find(port.topLines.begin(), port.topLines.end(), port.openedFrom);
    port.chosen = at == port.topLines.end() ? 0 : static_cast<int>(at - port.topLines.begin());
  } else {
    ClosePortMenu();
  }
}

void MoveChosen(int step) {
  const OverlayPanel& panel = port.overlay.Panel();
  const int count = static_cast<int>(panel.lines.size());
  for (int i = 1; i <= count; ++i) {
    const int line = ((port.chosen + step * i) % count + count) % count;
    if (Choosable(panel, line)) {
      port.chosen = line;
      return;
    }
  }
}

}  // namespace

void DoPortAction(PortAction action) {
  switch (action) {
    case PortAction::Menu:
      if (port.menuOpen) {
        ClosePortMenu();
      } else {
        OpenPortMenu();
      }
      return;
    case PortAction::Speed1:
    case PortAction::Speed2:
    case PortAction::Speed4:
    case PortAction::Speed8:
    case PortAction::Speed16:
      SetSpeedUp(kSpeedUps[static_cast<int>(action) - static_cast<int>(PortAction::Speed1)]);
      break;
    case PortAction::NextPalette:
      StepPalette(1);
      break;
    case PortAction::FullScreen:
      SwitchFullScreen();
      break;
    case PortAction::Screenshot:
      Backend().TakeScreenshot();
      break;
    case PortAction::OpenReport:
      Backend().OpenLastReport();
      break;
    case PortAction::QuickSave:
      SaveToSlot(1);
      break;
    case PortAction::QuickLoad:
      LoadFromSlot(1);
      break;
  }
  ShowMenu();
}

bool TakePortKey(PortKey key) {
  if (port.menuOpen && port.choosingKeyFor) {
    port.inEffect.keys.Choose(*port.choosingKeyFor, key);
    port.kept.keys = port.inEffect.keys;
    port.choosingKeyFor.reset();
    Keep();
    ShowMenu();
    return true;
  }
  const std::optional<PortAction> action = port.inEffect.keys.ActionOf(key);
  if (!action) return port.menuOpen;
  DoPortAction(*action);
  return true;
}

bool PortMenuOpen() {
  return port.menuOpen;
}

void OpenPortMenu() {
  if (port.menuOpen) return;
  ReadSession(true);
  port.menuOpen = true;
  GoToPage(MenuPage::Top);
  ShowMenu();
}

void ClosePortMenu() {
  if (!port.menuOpen) return;
  port.menuOpen = false;
  port.choosingKeyFor.reset();
  ShowMenu();
}

void MoveInPortMenu(MenuMove move) {
  if (!port.menuOpen) return;
  ReadSession(false);
  if (port.choosingKeyFor) {
    // Only Esc (or B) takes the key page out of waiting for a key.
    if (move == MenuMove::Back) Back();
    ShowMenu();
    return;
  }
  switch (move) {
    case MenuMove::Up:
      MoveChosen(-1);
      break;
    case MenuMove::Down:
      MoveChosen(1);
      break;
    case MenuMove::Left:
    case MenuMove::Right: {
      const int step = move == MenuMove::Left ? -1 : 1;
      if (port.page == MenuPage::Help) {
        port.helpPage = std::max(0, port.helpPage + step);
      } else if (port.page == MenuPage::GoTo) {
        if (port.chosen == 0) {
          StepGoTo(step);
        } else {
          const int count = static_cast<int>(std::size(kGoToSteps));
          port.goToStep = (port.goToStep + step + count) % count;
        }
      } else if (port.page == MenuPage::Top) {
        if (const std::optional<TopLine> line = TopLineAt(port.chosen)) OnTopLine(*line, step);
      }
      break;
    }
    case MenuMove::Choose:
      Choose();
      break;
    case MenuMove::Back:
      Back();
      break;
  }
  ShowMenu();
}

void PointInPortMenu(int outputX, int outputY, bool clicked) {
  if (!port.menuOpen) return;
  const int line = port.overlay.PanelLineAt(outputX, outputY);
  if (line >= 0) {
    port.chosen = line;
    if (clicked) Choose();
    ShowMenu();
    return;
  }
  const PixelBox& box = port.overlay.Image().box;
  const bool onPanel = outputX >= box.x && outputY >= box.y && outputX < box.x + box.width &&
                       outputY < box.y + box.height;
  if (clicked && !onPanel) ClosePortMenu();
}

void HostFocusChanged(bool focused) {
  if (focused) port.hadFocus = true;
  port.focused = focused;
}

bool HostHadFocus() {
  return port.hadFocus;
}

bool GameHeld() {
  return port.menuOpen || (!port.focused && port.inEffect.pauseOnFocusLoss);
}

void SayOnScreen(const std::string& text) {
  port.overlay.Say(text, Backend().Now());
  if (port.said.size() == kSaidKept) port.said.erase(port.said.begin());
  port.said.push_back(text);
}

const std::vector<std::string>& SaidOnScreen() {
  return port.said;
}

Overlay& SessionOverlay() {
  ReadSession(false);
  return port.overlay;
}

bool ClickOnLayer(int outputX, int outputY) {
  if (port.menuOpen) return false;
  const int64_t minute = port.overlay.TimelineMinuteAt(outputX, outputY);
  if (minute < 0) return false;
  SeekReplay(static_cast<uint32_t>(minute));
  return true;
}

bool PortWantsPointer() {
  return port.menuOpen || port.overlay.Timeline().shown;
}

const PortSettings& PortSettingsInEffect() {
  return port.inEffect;
}

int SoundVolumePercent() {
  return port.inEffect.mute ? 0 : port.inEffect.volume;
}

PictureMode ShownPictureMode() {
  return port.inEffect.picture;
}

void StartPort(const PortSettings& kept, bool damaged, const PortSettings& inEffect) {
  port.overlay.ClearMessages();
  port.overlay.SetPanel({});
  port.said.clear();
  port.kept = kept;
  port.keptDamaged = damaged;
  port.inEffect = inEffect;
  port.menuOpen = false;
  port.focused = true;
  port.hadFocus = false;
  port.page = MenuPage::Top;
  port.chosen = 0;
  port.choosingKeyFor.reset();
  port.lastSaveError.clear();
  port.verdictShowing = false;
  port.timeline = {};
  port.offer = {};
  port.offerStands = port.offerSpent = false;
  port.offerRead = false;
  port.slots.clear();
  port.overlay.SetNotice("");
  port.overlay.SetTimeline({});
  PortPaletteShown(inEffect.palette);
}

void PortPaletteShown(PaletteId palette) {
  const uint32_t* colours = PresentationColours(palette);
  const auto light = [](uint32_t rgb) {
    return 299 * ((rgb >> 16) & 0xFF) + 587 * ((rgb >> 8) & 0xFF) + 114 * (rgb & 0xFF);
  };
  uint32_t ink = colours[0], paper = colours[0];
  for (int i = 0; i < kGameColours; ++i) {
    if (light(colours[i]) > light(ink)) ink = colours[i];
    if (light(colours[i]) < light(paper)) paper = colours[i];
  }
  port.overlay.SetColours(ink, paper);
  if (port.menuOpen) ShowMenu();
}

void ShowReplayVerdict(const std::string& text) {
  port.verdictShowing = true;
  SayOnScreen(text);
}

bool ReplayVerdictShowing() {
  return port.verdictShowing;
}

void DismissReplayVerdict() {
  port.verdictShowing = false;
}
