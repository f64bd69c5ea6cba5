// The how-to-play pages: they fit a phone's picture whatever the keys and folders, name the
// player's own keys, explain every panel in the game's own words and say why FIRE LINE waits.
#include "session/how_to_play.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A page's words as one text: its lines joined, so that a phrase the wrapping broke across
// two lines is still found.
std::string TextOf(const HelpPage& page) {
  std::string text = page.title;
  for (const std::string& line : page.lines) text += " " + line;
  return text;
}

std::string TextOf(const std::vector<HelpPage>& pages) {
  std::string text;
  for (const HelpPage& page : pages) text += " " + TextOf(page);
  return text;
}

// The words of a text, with the punctuation around them taken off ("F1," is "F1").
std::vector<std::string> WordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    const size_t first = word.find_first_not_of("\"'(,.;:=#)");
    const size_t last = word.find_last_not_of("\"'(,.;:=#)");
    if (first != std::string::npos) words.push_back(word.substr(first, last - first + 1));
  }
  return words;
}

bool HasWord(const std::vector<HelpPage>& pages, const std::string& word) {
  for (const std::string& w : WordsOf(TextOf(pages))) {
    if (w == word) return true;
  }
  return false;
}

// The line of any page that holds `part`; "" when none does.
std::string LineWith(const std::vector<HelpPage>& pages, const std::string& part) {
  for (const HelpPage& page : pages) {
    for (const std::string& line : page.lines) {
      if (line.find(part) != std::string::npos) return line;
    }
  }
  return "";
}

// True when every line of the pages that names key also holds part.
testing::AssertionResult NamedOnlyBeside(const std::vector<HelpPage>& pages, const std::string& key,
                                         const std::string& part) {
  for (const HelpPage& page : pages) {
    for (const std::string& line : page.lines) {
      for (const std::string& word : WordsOf(line)) {
        if (word == key && line.find(part) == std::string::npos) {
          return testing::AssertionFailure() << key << " named in: " << line;
        }
      }
    }
  }
  return testing::AssertionSuccess();
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

const std::string kReplays = "/home/player/.local/share/wildblaze/replays";
const std::string kReports = "/home/player/.local/share/wildblaze/reports";

TEST(HowToPlay, EveryPageFitsAPhonesPictureWhateverTheKeysAndFolders) {
  PortKeys chosen;  // every action on another key than its own
  const PortKey order[kPortActionCount] = {PortKey::F12, PortKey::F2,  PortKey::F4, PortKey::F1,
                                           PortKey::F3,  PortKey::F11, PortKey::F9, PortKey::F10,
                                           PortKey::F5,  PortKey::F6};
  for (int i = 0; i < kPortActionCount; ++i) chosen.Choose(static_cast<PortAction>(i), order[i]);
  const std::string deep = "/home/" + Repeat("very-long-folder-name/", 12) + "wildblaze/replays";
  struct Case {
    const char* what;
    PortKeys keys;
    std::string replays, reports;
  };
  const Case cases[] = {
      {"the default keys and the usual folders", PortKeys{}, kReplays, kReports},
      {"chosen keys and deep folders", chosen, deep, deep + "/../reports"},
      {"no folders at all", chosen, "", ""},
      {"a folder with no slash, far too long", PortKeys{}, Repeat("x", 300), Repeat("y", 45)},
      {"folders named in UTF-8 and with control characters", chosen,
       "/home/jos\xc3\xa9/donn\xc3\xa9\x65s/\xe7\x81\xab/replays",
       std::string("/tmp/a\tb\nc\x7f\x01/reports\xff")},
      {"a folder exactly a line wide", PortKeys{}, "/" + Repeat("r", kHelpLineWidth - 1),
       "/" + Repeat("r", kHelpLineWidth)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<HelpPage> pages = HowToPlay(c.keys, c.replays, c.reports);
    ASSERT_FALSE(pages.empty());
    for (const HelpPage& page : pages) {
      SCOPED_TRACE(page.title);
      EXPECT_FALSE(page.title.empty());
      // The menu writes the page's number beside its title: " (3/7)".
      const std::string numbered = page.title + " (" + std::to_string(pages.size()) + "/" +
                                   std::to_string(pages.size()) + ")";
      EXPECT_LE(numbered.size(), static_cast<size_t>(kHelpLineWidth));
      EXPECT_FALSE(page.lines.empty());
      EXPECT_LE(page.lines.size(), static_cast<size_t>(kHelpPageLines));
      std::vector<std::string> texts = page.lines;
      texts.push_back(page.title);
      for (const std::string& line : texts) {
        EXPECT_LE(line.size(), static_cast<size_t>(kHelpLineWidth)) << line;
        for (const char c : line) {
          EXPECT_TRUE(c >= 32 && c <= 126) << "character " << static_cast<int>(c) << " in " << line;
        }
      }
    }
  }
}

TEST(HowToPlay, AFolderIsShownWholeWhenItFitsAndByItsEndWhenNot) {
  const std::string longReplays = "/home/" + Repeat("a", 60) + "/.local/share/wildblaze/replays";
  const std::vector<HelpPage> pages = HowToPlay(PortKeys{}, longReplays, "/srv/reports");
  // Short: the path is a line of its own, as it is.
  EXPECT_EQ(LineWith(pages, "/srv/reports"), "/srv/reports");
  // Long: its end, the folders nearest the files, behind "...", as much as the line holds.
  const std::string shortened = LineWith(pages, "...");
  ASSERT_GE(shortened.size(), 3u);
  EXPECT_EQ(shortened.substr(0, 3), "...");
  const std::string end = shortened.substr(3);
  EXPECT_GE(end.size(), 20u) << shortened;
  EXPECT_EQ(longReplays.substr(longReplays.size() - end.size()), end);
  EXPECT_NE(end.find("wildblaze/replays"), std::string::npos);
  EXPECT_EQ(end.front(), '/') << "the end starts at a folder's name: " << shortened;
  // A folder whose own name is long is cut inside it rather than leave only the last name.
  const std::string longName = "/home/" + Repeat("b", 80) + "/reports";
  const std::string cut = LineWith(HowToPlay(PortKeys{}, "", longName), "...");
  EXPECT_EQ(cut.size(), static_cast<size_t>(kHelpLineWidth)) << cut;
  EXPECT_EQ(longName.substr(longName.size() - (cut.size() - 3)), cut.substr(3));

  // One '?' for each character the font cannot draw, however many bytes its UTF-8 takes.
  const std::vector<HelpPage> named =
      HowToPlay(PortKeys{}, "/home/jos\xc3\xa9/r\xe7\x81\xab", "/tmp/\t/reports");
  EXPECT_EQ(LineWith(named, "/home/jos"), "/home/jos?/r?");
  EXPECT_EQ(LineWith(named, "/reports"), "/tmp/?/reports");
}

TEST(HowToPlay, AFolderNotGivenIsSaidAsNoneKept) {
  const std::vector<HelpPage> none = HowToPlay(PortKeys{}, "", "");
  const std::string saidNone = TextOf(none);
  EXPECT_NE(saidNone.find("keeps no replays"), std::string::npos) << saidNone;
  EXPECT_NE(saidNone.find("writes no reports"), std::string::npos) << saidNone;

  const std::vector<HelpPage> replaysOnly = HowToPlay(PortKeys{}, kReplays, "");
  const std::string saidReplays = TextOf(replaysOnly);
  EXPECT_EQ(LineWith(replaysOnly, "wildblaze/replays"), kReplays);
  EXPECT_EQ(saidReplays.find("keeps no replays"), std::string::npos);
  EXPECT_NE(saidReplays.find("writes no reports"), std::string::npos);

  const std::vector<HelpPage> both = HowToPlay(PortKeys{}, kReplays, kReports);
  EXPECT_EQ(LineWith(both, "wildblaze/reports"), kReports);
  EXPECT_EQ(TextOf(both).find("writes no reports"), std::string::npos);
}

TEST(HowToPlay, NamesEachActionsKeyAsChosen) {
  PortKeys keys;
  keys.Choose(PortAction::Screenshot, PortKey::F2);  // the quick save takes F12 in exchange
  keys.Choose(PortAction::Menu, PortKey::F4);        // and the quick load F1
  keys.Choose(PortAction::Speed4, PortKey::F5);      // speed 1x takes F7 in exchange
  const std::vector<HelpPage> pages = HowToPlay(keys, kReplays, kReports);
  std::vector<HelpPage> keyPage;  // the page of the port's keys, a line for each
  for (const HelpPage& page : pages) {
    if (TextOf(page).find("Alt+Enter") != std::string::npos) keyPage.push_back(page);
  }
  ASSERT_EQ(keyPage.size(), 1u);

  const struct {
    const char* action;
    const char* key;
  } named[] = {
      {"screenshot", "F2"},  {"the menu", "F4"},      {"speed 4x", "F5"},
      {"speed 1x", "F7"},    {"next palette", "F10"}, {"open the last report", "F3"},
      {"quick save", "F12"}, {"quick load", "F1"},
  };
  for (const auto& n : named) {
    const std::string line = LineWith(keyPage, n.action);
    ASSERT_FALSE(line.empty()) << n.action;
    const std::vector<std::string> words = WordsOf(line);
    EXPECT_EQ(words.front(), n.key) << line;
  }
  // A key given away is named only beside what it does now, on any page; the menu's key is
  // named beside the other ways into the menu as well.
  EXPECT_TRUE(NamedOnlyBeside(pages, "F12", "save"));
  EXPECT_TRUE(NamedOnlyBeside(pages, "F1", "load"));
  int pagesNamingMenuKey = 0;
  for (const HelpPage& page : pages) {
    for (const std::string& word : WordsOf(TextOf(page))) {
      if (word == "F4") {
        ++pagesNamingMenuKey;
        break;
      }
    }
  }
  EXPECT_GE(pagesNamingMenuKey, 2);
  const std::string fullScreen = LineWith(pages, "Alt+Enter");
  EXPECT_NE(fullScreen.find("full screen"), std::string::npos) << fullScreen;

  // The report's key, where the reports are.
  PortKeys reportOnF2;
  reportOnF2.Choose(PortAction::OpenReport, PortKey::F2);
  const std::vector<HelpPage> reports = HowToPlay(reportOnF2, kReplays, kReports);
  EXPECT_TRUE(NamedOnlyBeside(reports, "F3", "save"));
  EXPECT_EQ(WordsOf(LineWith(reports, "opens the last one")).front(), "F2");
}

TEST(HowToPlay, SaysWhyFireLineAndReturnAreGreyAndHowToOpenThem) {
  const std::vector<HelpPage> pages = HowToPlay(PortKeys{}, kReplays, kReports);
  const HelpPage* why = nullptr;
  for (const HelpPage& page : pages) {
    const std::string text = TextOf(page);
    if (text.find("FIRE LINE") != std::string::npos && text.find("grey") != std::string::npos)
      why = &page;
  }
  ASSERT_NE(why, nullptr) << "no page says why FIRE LINE is grey";
  const std::string text = TextOf(*why);
  // Grey while the crew stands on a road: its panel then shows the road's arrows under the
  // game's own heading.
  EXPECT_NE(text.find("RETURN"), std::string::npos);
  EXPECT_NE(text.find("road"), std::string::npos);
  EXPECT_NE(text.find("ROAD  DIR."), std::string::npos);
  // The way out: GO SECTOR takes the crew off the road, and then they open.
  EXPECT_NE(text.find("GO SECTOR"), std::string::npos);
  EXPECT_NE(text.find("white"), std::string::npos);
  // And the orders are taken only once the fire runs.
  EXPECT_NE(text.find("after GO"), std::string::npos);
}

// The game's own screen texts, as its panels, buttons and bars write them.
const char* const kScreenTexts[] = {
    "CREW 1",
    "CREW 2",
    "CREW 3",
    "CREW 4",
    "AIR  1",
    "AIR  2",
    "WIND",
    "OPTION",
    "START",
    "STOP",
    "WILDBLAZE 2.0",
    // options
    " HUMIDITY",
    "CREW SPEED",
    "AIR  SPEED",
    "AIR SPEED",
    "DROP TIME",
    "FUEL TIME",
    "PRO  MODE",
    "PRO MODE",
    "   HIGH",
    " NORMAL",
    "   LOW",
    " SLOW",
    " FAST",
    " SHORT",
    " LONG",
    " NO WAIT",
    " 15 MIN",
    " 30 MIN",
    "    ON",
    "    OFF",
    "   HELP",
    "    OK",
    // fire start
    "# FIRES=",
    "  RANDOM",
    "  MANUAL",
    "    GO",
    "PUSH GO TO",
    "START FIRE",
    "SIMULATION",
    // crews
    "FIRECREW ",
    "CREW STOP",
    "GO SECTOR",
    "FIRE LINE",
    "  RETURN",
    "ROAD  DIR.",
    "N",
    "S",
    "W",
    "E",
    "PROCEEDING",
    "TO SECTOR",
    " CUTTING",
    " FIRELINE",
    " STOPPED",
    "AT SECTOR",
    "HAS BEEN",
    "DESTROYED",
    "BY FIRE!",
    // air tankers
    "AIR CREW ",
    "  ENTER",
    " RETARDANT",
    " DROP",
    "REFUELING",
    "RETURNING",
    "TO AIRPORT",
    // wind and the status box
    "WIND  DIR",
    "WIND SPEED",
    " KTS",
    "  AUTO",
    " MANUAL",
    "SE",
    "SW",
    "NE",
    "NW",
    "WS:",
    "WD:",
    "AUTO",
    "MANUAL",
    "   PAUSED",
    " TERMINATED",
    // the pause panel
    "  RESUME",
    "   NEW",
    "   EXIT",
    " YES",
    " NO",
    "  ARE YOU",
    "   SURE?",
    // the status bar
    "ACRES ON FIRE:",
    "  ACRES BURNED:",
    "  STRUCTURES LOST:",
    "DAY: ",
    " TIME ",
    "    FIRE OUT",
    // the welcome
    "WELCOME TO",
    "USE CTRL Q",
};

// A word in capitals is a name off the game's screen: a button, a label, a panel's text.
bool IsScreenName(const std::string& word) {
  int capitals = 0;
  for (const char c : word) {
    if (c >= 'a' && c <= 'z') return false;
    if (c >= 'A' && c <= 'Z') ++capitals;
  }
  return capitals >= 2;
}

TEST(HowToPlay, NamesTheGamesControlsInTheGamesOwnWords) {
  std::set<std::string> screenWords;
  for (const char* text : kScreenTexts) {
    for (const std::string& word : WordsOf(text)) screenWords.insert(word);
  }
  const std::vector<HelpPage> pages = HowToPlay(PortKeys{}, kReplays, kReports);
  for (const std::string& word : WordsOf(TextOf(pages))) {
    if (!IsScreenName(word)) continue;
    EXPECT_TRUE(screenWords.count(word)) << word << " is not the game's";
  }
  // Every panel, and every control a new player must press, is there under its own name.
  const std::string text = TextOf(pages);
  for (const char* name :
       {"CREW 1",    "AIR  1",   "AIR  2",        "WIND",    "OPTION", "START",
        "STOP",      "# FIRES=", "RANDOM",        "MANUAL",  "GO",     "GO SECTOR",
        "FIRE LINE", "RETURN",   "CREW STOP",     "ENTER",   "AUTO",   "RESUME",
        "NEW",       "EXIT",     "ACRES ON FIRE", "PRO MODE"}) {
    EXPECT_NE(text.find(name), std::string::npos) << name;
  }
  // And every way to play: mouse, keyboard, gamepad, touch.
  for (const char* way : {"Mouse", "arrows", "Space", "Gamepad", "Touch", "Ctrl-Q"}) {
    EXPECT_NE(text.find(way), std::string::npos) << way;
  }
}

}  // namespace

namespace {

// The page of the pages whose title holds `part`; none: an empty page.
HelpPage PageTitled(const std::vector<HelpPage>& pages, const std::string& part) {
  for (const HelpPage& page : pages) {
    if (page.title.find(part) != std::string::npos) return page;
  }
  return {};
}

// The menu's own words for its lines, as the pages must name them for the player to find them.
TEST(HowToPlay, SaysHowToSaveLoadContinueAndWatchAReplayInTheMenusOwnWords) {
  PortKeys keys;
  keys.Choose(PortAction::QuickSave, PortKey::F6);
  keys.Choose(PortAction::QuickLoad, PortKey::F11);
  keys.Choose(PortAction::Menu, PortKey::F9);
  const std::vector<HelpPage> pages = HowToPlay(keys, kReplays, kReports);
  const HelpPage saves = PageTitled(pages, "Saving");
  ASSERT_FALSE(saves.lines.empty());
  const std::string savesText = TextOf(saves);
  for (const char* words : {"save game", "load game", "slot 1", "eight slots", "continued",
                            "title picture", "first line"}) {
    EXPECT_NE(savesText.find(words), std::string::npos) << words;
  }
  // The quick keys and the menu's key as the player has them.
  EXPECT_EQ(WordsOf(LineWith({saves}, "saves into slot 1")).front(), "F6");
  EXPECT_NE(savesText.find("F11 loads slot 1"), std::string::npos) << savesText;
  EXPECT_NE(savesText.find("F9 opens this menu"), std::string::npos) << savesText;

  const HelpPage replay = PageTitled(pages, "replay");
  ASSERT_FALSE(replay.lines.empty());
  const std::string replayText = TextOf(replay);
  for (const char* words : {"pause", "step a minute", "go to a minute", "take over", "timeline",
                            "click on the bar", "report says where"}) {
    EXPECT_NE(replayText.find(words), std::string::npos) << words;
  }
}

}  // namespace
