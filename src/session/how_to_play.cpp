// The port's pages of help for a new player.
#include "session/how_to_play.h"

#include <string>
#include <string_view>
#include <utility>

namespace {

// In the prose below '~' is a space the lines are never broken at, so that a name the game
// writes with two blanks ("AIR  1", "ROAD  DIR.") is shown as the game shows it, whole.
constexpr char kHardSpace = '~';

// A page as it is written: prose wrapped to the page's width, lines given whole, and gaps.
class PageWriter {
 public:
  explicit PageWriter(std::string title) { page_.title = std::move(title); }

  // Words wrapped into lines of at most kHelpLineWidth characters (no word of ours is wider).
  PageWriter& Say(std::string_view text) {
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find(' ', start);
      if (end == std::string_view::npos) end = text.size();
      std::string word(text.substr(start, end - start));
      start = end + 1;
      if (word.empty()) continue;
      for (char& c : word) {
        if (c == kHardSpace) c = ' ';
      }
      if (!line.empty() && line.size() + 1 + word.size() > kHelpLineWidth) {
        page_.lines.push_back(line);
        line.clear();
      }
      line += line.empty() ? word : " " + word;
    }
    if (!line.empty()) page_.lines.push_back(line);
    return *this;
  }
  // A line as it is: the caller has made it fit.
  PageWriter& Line(std::string line) {
    page_.lines.push_back(std::move(line));
    return *this;
  }
  PageWriter& Gap() { return Line(""); }

  HelpPage Done() { return std::move(page_); }

 private:
  HelpPage page_;
};

std::string KeyName(const PortKeys& keys, PortAction action) {
  return std::string(PortKeyName(keys.KeyOf(action)));
}

// A folder's path as a line: the game's font draws only ASCII 32 to 126, so any other
// character is a '?' (one for each character of UTF-8, not for each of its bytes), and a path
// too long for a line keeps its end, the folders nearest the files, behind "...".
std::string FolderLine(std::string_view path) {
  std::string shown;
  for (unsigned char c : path) {
    if (c >= 0x80 && c < 0xC0) continue;  // the rest of a UTF-8 character already shown
    shown += c >= 32 && c <= 126 ? static_cast<char>(c) : '?';
  }
  if (shown.size() <= kHelpLineWidth) return shown;
  std::string end = shown.substr(shown.size() - (kHelpLineWidth - 3));
  // Start at a folder's name rather than in the middle of one, when that leaves enough of it.
  const size_t slash = end.find('/');
  if (slash != std::string::npos && slash > 0 && end.size() - slash >= 12) end.erase(0, slash);
  return "..." + end;
}

HelpPage Controls(const PortKeys& keys) {
  const std::string menu = KeyName(keys, PortAction::Menu);
  return PageWriter("How to play: the controls")
      .Say(
          "Mouse: point and click. Either button clicks, and the game stands still while one is "
          "held down.")
      .Say(
          "Keys: the arrows move the pointer, faster while held; Space or Enter is the left "
          "button. Ctrl-Q ends the game.")
      .Say(
          "Gamepad: the left stick or d-pad moves the pointer; A is the left button, B the "
          "right; the shoulders change the speed.")
      .Say(
          "Touch: a tap clicks where it lands, a drag moves the pointer; on the page a "
          "two-finger tap opens this menu.")
      .Say(menu + " or a gamepad's Start opens this menu. Any key leaves the title picture.")
      .Done();
}

HelpPage StartingAFire() {
  return PageWriter("The panels: before the fire")
      .Say(
          "OPTION, before GO: click a row (HUMIDITY, CREW SPEED, AIR SPEED, DROP TIME, FUEL "
          "TIME, PRO MODE), then one of its choices; HELP explains PRO MODE. After GO it only "
          "lists them.")
      .Say(
          "START: click #~FIRES= until it shows 1 to 5, then RANDOM, or MANUAL and click each "
          "fire onto green ground. Then only GO can be reached: it sets the fire going, and "
          "START becomes STOP.")
      .Say(
          "The bar at the top counts ACRES ON FIRE, ACRES BURNED and STRUCTURES LOST, and "
          "gives the DAY and TIME, a minute for each step of the clock. FIRE OUT: nothing burns.")
      .Done();
}

HelpPage Units() {
  return PageWriter("The panels: crews and air tankers")
      .Say(
          "CREW 1 to CREW 4: GO SECTOR, FIRE LINE or RETURN, then click where the crew goes: "
          "green or burnt ground, where the dotted line shows. FIRE LINE cuts a line that never "
          "burns; RETURN stops on the first road. On a road, the arrows send it along "
          "it to the next side road or its end. CREW STOP stops it.")
      .Say(
          "AIR~~1, AIR~~2: ENTER, then click where the drop starts and where it ends. The "
          "tanker lays retardant, which never burns, until the end or until its load is "
          "spent; then it flies home and refuels before ENTER shows again.")
      .Done();
}

HelpPage WindAndPause() {
  return PageWriter("The panels: wind and STOP")
      .Say(
          "WIND: AUTO lets the wind change by itself every few minutes; MANUAL lets you set "
          "it: click a compass letter for where it comes from, or the triangles by the speed. "
          "The arrow points the way the fire is driven.")
      .Gap()
      .Say(
          "The box at the lower right: WS, the wind's speed; WD, where it comes from; AUTO or "
          "MANUAL. PAUSED while stopped.")
      .Gap()
      .Say(
          "STOP pauses: RESUME goes on, NEW starts a new game, EXIT ends the game; NEW and EXIT "
          "ask YES or NO first. When the fire is out this panel opens by itself, without "
          "RESUME.")
      .Done();
}

// The question every new player asks: the crew's panel greys FIRE LINE and RETURN out, and
// nothing on the screen says why.
HelpPage WhyFireLineWaits() {
  return PageWriter("Why are FIRE LINE and RETURN grey?")
      .Say(
          "They stay grey while the crew's panel shows ROAD~~DIR. and its arrows: the crew "
          "stands on a road it may follow. Every crew starts on its road.")
      .Say(
          "Send it off the road first: GO SECTOR, then click green ground away from the road. "
          "Once the crew has stopped there, FIRE LINE and RETURN turn white.")
      .Say(
          "They are grey too while the crew walks or follows a road, and again after RETURN "
          "has brought it onto a road.")
      .Say(
          "Every crew order but CREW STOP, and a tanker's ENTER, works only while the fire "
          "runs: after GO, and not while paused.")
      .Done();
}

HelpPage PortKeysPage(const PortKeys& keys) {
  // A line for each action, and a phone's page has room for only two more.
  PageWriter page("Keys the game never sees");
  page.Line("Choose others in this menu: the port's keys.").Gap();
  for (int i = 0; i < kPortActionCount; ++i) {
    const PortAction action = static_cast<PortAction>(i);
    std::string line = KeyName(keys, action);
    line.resize(5, ' ');
    line += PortActionTitle(action);
    if (action == PortAction::FullScreen) line += ", or Alt+Enter";
    page.Line(line);
  }
  return page.Done();
}

HelpPage Saves(const PortKeys& keys) {
  const std::string menu = KeyName(keys, PortAction::Menu);
  return PageWriter("Saving and continuing a game")
      .Say(
          "In this menu, save game keeps the game as it is this minute in one of eight slots; "
          "load game puts a slot's game back just as it was, and plays on from there.")
      .Say(KeyName(keys, PortAction::QuickSave) + " saves into slot 1 at once, and " +
           KeyName(keys, PortAction::QuickLoad) + " loads slot 1.")
      .Gap()
      .Say(
          "A game left after GO, however it ended, can be continued: the next start asks on "
          "the title picture. " +
          menu +
          " opens this menu with that question as its first line; any other key leaves the "
          "title as always.")
      .Done();
}

HelpPage WatchingAReplay() {
  return PageWriter("Watching a replay")
      .Say(
          "While a replay plays, this menu can pause it, step a minute, go to a minute, or "
          "take over.")
      .Say(
          "The bar along the foot of the picture is its timeline: the minute now, its last "
          "minute, and marks where it goes back to at once. A click on the bar goes to that "
          "minute.")
      .Say(
          "Take over: from this minute on you play. The new replay holds the old one up to "
          "here, and its report says where you took over.")
      .Done();
}

HelpPage Kept(const PortKeys& keys, const std::string& replayFolder,
              const std::string& reportFolder) {
  PageWriter page("Replays and reports");
  if (replayFolder.empty()) {
    page.Say(
        "This run keeps no replays of the last games. A game started to play, not to "
        "watch a replay, keeps them.");
  } else {
    page.Say("Every game played is recorded, and the last games' replays are kept in:")
        .Line(FolderLine(replayFolder))
        .Say("Watch one again from this menu's list of the last replays.");
  }
  page.Gap();
  if (reportFolder.empty()) {
    page.Say(
        "This run writes no reports. A game started to play, not to watch a replay, "
        "writes one at its end.");
  } else {
    page.Say(
            "When the fire is out, or at NEW or EXIT after GO, the game's report is saved "
            "in:")
        .Line(FolderLine(reportFolder))
        .Say(KeyName(keys, PortAction::OpenReport) + " opens the last one.");
  }
  return page.Done();
}

}  // namespace

std::vector<HelpPage> HowToPlay(const PortKeys& keys, const std::string& replayFolder,
                                const std::string& reportFolder) {
  return {Controls(keys), StartingAFire(),    Units(),
          WindAndPause(), WhyFireLineWaits(), PortKeysPage(keys),
          Saves(keys),    WatchingAReplay(),  Kept(keys, replayFolder, reportFolder)};
}
