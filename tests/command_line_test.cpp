// The command line: every option into its settings, a bad one refused in one line with exit
// code 2, and the folders the game reads from and writes into.
#include "session/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "session/save_file.h"
#include "tests/run_in_folder.h"

namespace {

namespace fs = std::filesystem;

// A command line as main is given it.
struct Arguments {
  // Keeps the strings and the pointers into them side by side in one object. A copy of it would
  // still point into the strings of the original, so it is used where it is made.
  explicit Arguments(const std::vector<std::string>& given) : strings(given) {
    // The program's name goes in first, before any pointer is taken: inserting moves the strings,
    // and pointers taken earlier would no longer be good.
    strings.insert(strings.begin(), "wildblaze");
    for (std::string& s : strings) pointers.push_back(s.data());
    // As in a real argv, a null pointer follows the last argument; argc does not count it.
    pointers.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(strings.size()); }
  char** argv() { return pointers.data(); }
  std::vector<std::string> strings;
  std::vector<char*> pointers;
};

// For lines that do not ask for help: a help flag that comes back set fails the test even when the
// line is accepted. The error text is left to the caller to compare.
bool Parse(const std::vector<std::string>& args, LaunchSettings& settings, std::string& error) {
  Arguments arguments(args);
  bool help = false;
  const bool accepted = ParseCommandLine(arguments.argc(), arguments.argv(), settings, error, help);
  EXPECT_FALSE(help);
  return accepted;
}

TEST(CommandLineTest, OptionsBecomeSettingsAndABadOneSaysWhich) {
  const std::string folder = testing_support::DataFolder();
  using Check = std::function<void(const LaunchSettings&)>;
  // Every accepted row needs something to call, since calling an empty std::function throws; this
  // one looks at nothing.
  const Check none = [](const LaunchSettings&) {};
  const std::string replayMachine =
      "--replay plays the recording's own machine: no --record, --machine-speed, --mute or --seed";
  // The refused value follows in quotes, so each row adds just its own, such as '319x240' for a
  // width one below the least.
  const std::string windowSize = "--window takes WIDTHxHEIGHT from 320x240 to 16384x16384, not ";
  // An empty error doubles as the mark of an accepted line, so a row cannot expect acceptance and
  // a message at once.
  struct Case {
    std::vector<std::string> args;
    std::string error;  // "" when accepted
    Check check;
  } cases[] = {
      {{},
       "",
       [](const LaunchSettings& s) {
         // With no options at all, the flags stay down and a width of 0 stands for no size given.
         EXPECT_FALSE(s.fullscreen || s.seeded || s.version);
         EXPECT_EQ(s.windowWidth, 0);
         EXPECT_EQ(s.mapPath, "");
       }},
      {{"--record", "game.wbreplay"}, "", none},
      {{"--replay", "game.wbreplay", "--headless", "--screenshot", "last.png"}, "", none},
      {{"--machine-speed", "100"}, "", none},
      {{"--palette", "deutan"}, "", none},
      {{"--fullscreen", "--window", "1280x960"},
       "",
       [](const LaunchSettings& s) {
         EXPECT_TRUE(s.fullscreen);
         EXPECT_EQ(s.windowWidth, 1280);
         EXPECT_EQ(s.windowHeight, 960);
       }},
      {{"--window", "320X240"},
       "",
       [](const LaunchSettings& s) {
         // The smallest size allowed, written with a capital X: both the bound itself and either
         // case of the letter are accepted.
         EXPECT_EQ(s.windowWidth, 320);
         EXPECT_EQ(s.windowHeight, 240);
       }},
      {{"--seed", "0"},
       "",
       [](const LaunchSettings& s) {
         // Seed 0 is a seed like any other, so whether one was given has to be told by the flag
         // and not by the number.
         EXPECT_TRUE(s.seeded);
         EXPECT_EQ(s.seed, 0u);
       }},
      {{"--seed", "8639999"}, "", [](const LaunchSettings& s) { EXPECT_EQ(s.seed, 8639999u); }},
      {{"--data", folder, "--map", "mine.dat"},
       "",
       [&](const LaunchSettings& s) {
         EXPECT_EQ(s.dataFolder, folder);
         EXPECT_EQ(s.mapPath, "mine.dat") << "as typed: the current folder's";
       }},
      {{"--replay", "a", "--data", folder, "--map", "b.dat"}, "", none},
      {{"--version", "--bogus"}, "", [](const LaunchSettings& s) { EXPECT_TRUE(s.version); }},
      {{"--palette", "Deutan"}, "--palette is ega, deutan, tritan or contrast, not 'Deutan'", none},
      {{"--bogus"}, "unknown option --bogus", none},
      {{"-h"}, "unknown option -h", none},
      {{"--bogus\n\x1b[2J"}, "unknown option --bogus??[2J", none},  // one line, no escapes
      {{"--seed", "1\n2"}, "--seed takes a number from 0 to 8639999, not '1?2'", none},
      {{"--record"}, "--record needs a value", none},
      {{"--replay", ""}, "--replay needs a value", none},
      {{"--seed"}, "--seed needs a value", none},
      {{"--machine-speed", "0"}, "--machine-speed takes a number from 1 to 100000, not '0'", none},
      {{"--machine-speed", "20k"},
       "--machine-speed takes a number from 1 to 100000, not '20k'",
       none},
      {{"--window", "319x240"}, windowSize + "'319x240'", none},
      {{"--window", "640x239"}, windowSize + "'640x239'", none},
      {{"--window", "640"}, windowSize + "'640'", none},
      {{"--window", "x480"}, windowSize + "'x480'", none},
      {{"--window", "640x480x2"}, windowSize + "'640x480x2'", none},
      {{"--window", "-640x480"}, windowSize + "'-640x480'", none},
      {{"--window", "99999999999999999999x480"}, windowSize + "'99999999999999999999x480'", none},
      {{"--seed", "8640000"}, "--seed takes a number from 0 to 8639999, not '8640000'", none},
      {{"--seed", "-1"}, "--seed takes a number from 0 to 8639999, not '-1'", none},
      {{"--seed", "12 "}, "--seed takes a number from 0 to 8639999, not '12 '", none},
      {{"--data", "/nowhere/at/all"}, "--data takes a folder, and /nowhere/at/all is none", none},
      {{"--data", folder + "/fmap.dat"},
       "--data takes a folder, and " + folder + "/fmap.dat is none",
       none},
      {{"--headless"}, "--headless and --screenshot go with --replay", none},
      {{"--replay", "a", "--screenshot", "b.png"}, "--screenshot goes with --headless", none},
      {{"--replay", "a", "--headless", "--window", "640x480"},
       "--headless has no window: no --fullscreen or --window",
       none},
      {{"--replay", "a", "--machine-speed", "5"}, replayMachine, none},
      {{"--replay", "a", "--mute"}, replayMachine, none},
      {{"--seed", "5", "--replay", "a"}, replayMachine, none},
  };
  for (const Case& c : cases) {
    // The label is a row's first argument alone; the row with no arguments has none to take, hence
    // the test for empty.
    const std::string said = c.args.empty() ? "(none)" : c.args[0] + " ...";
    LaunchSettings settings;
    std::string error;
    const bool accepted = Parse(c.args, settings, error);
    // An expectation rather than an assertion, so one bad row does not hide those after it.
    EXPECT_EQ(accepted, c.error.empty()) << said;
    if (accepted) {
      c.check(settings);
    } else {
      // The whole message is compared, not a part of it, so a change of wording in the parser has
      // to be made in these rows too.
      EXPECT_EQ(error, c.error) << said;
    }
  }
}

// Unlike Parse, this takes the whole way that main's answer takes: output text, exit code and
// whether to start. The answer is returned by value and outlives the arguments it was read from.
CommandLineAnswer Read(const std::vector<std::string>& args) {
  Arguments arguments(args);
  return ReadCommandLine(arguments.argc(), arguments.argv());
}

// The answer is handed back, never acted on: the test process lives on to read each one.
TEST(CommandLineTest, HelpAndVersionEndWithZeroAndABadLineWithTwoAndTheUsage) {
  const CommandLineAnswer help = Read({"--help"});
  EXPECT_FALSE(help.start);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out, kUsage);
  EXPECT_EQ(help.err, "");

  // The unknown option after --version does not spoil it: the version is printed and the exit code
  // stays 0.
  const CommandLineAnswer version = Read({"--version", "--bogus"});
  EXPECT_FALSE(version.start);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, VersionText());
  // Searching backwards from position 0 can match at the very start alone, so this asks whether
  // the text begins with the name.
  EXPECT_EQ(version.out.rfind("wildblaze ", 0), 0u) << version.out;
  EXPECT_NE(version.out.find("(revision "), std::string::npos) << version.out;
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1) << version.out;
  EXPECT_EQ(version.err, "");

  // The first list spells out its type so that the loop's element type can be deduced; the bare
  // braces after it then follow. The last one shows that --help with a value attached is not taken
  // for --help.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--bogus"},
                                              {"--window", "10x10"},
                                              {"--seed", "x"},
                                              {"--help=1"}}) {
    const CommandLineAnswer refused = Read(bad);
    EXPECT_FALSE(refused.start) << bad[0];
    EXPECT_EQ(refused.exitCode, 2) << bad[0];
    EXPECT_EQ(refused.out, "");
    const size_t lineEnd = refused.err.find('\n');
    // Asserted, because the position is used to cut the text in two below.
    ASSERT_NE(lineEnd, std::string::npos);
    EXPECT_EQ(refused.err.rfind("wildblaze: ", 0), 0u) << refused.err;
    EXPECT_NE(refused.err.substr(0, lineEnd).find(bad[0]), std::string::npos) << "says which";
    // Everything after the first newline must equal the usage exactly, so a message that ran over
    // two lines would fail here.
    EXPECT_EQ(refused.err.substr(lineEnd + 1), kUsage) << "one line, then the usage";
  }

  const CommandLineAnswer good = Read({"--seed", "7"});
  EXPECT_TRUE(good.start) << "a good line starts the game";
  EXPECT_EQ(good.exitCode, 0);
  // Joined so that one comparison covers both streams.
  EXPECT_EQ(good.out + good.err, "") << "and says nothing";
  EXPECT_TRUE(good.settings.seeded);
  EXPECT_EQ(good.settings.seed, 7u);
}

TEST(CommandLineTest, TheUsageHasARowForEveryOptionAndTheHostsKeys) {
  const std::string usage = kUsage;
  std::istringstream lines(usage);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) {
    // An option's row starts with two spaces and its name runs to the next space. In "  --seed N"
    // that space is at 8, and 8 - 2 gives the six letters of "--seed". A row with no further space
    // is taken to its end, as substr cuts an overlong count.
    if (line.rfind("  --", 0) == 0) rows.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  for (const char* option : {"--data",
                             "--map",
                             "--seed",
                             "--fullscreen",
                             "--window",
                             "--version",
                             "--record",
                             "--replay",
                             "--headless",
                             "--screenshot",
                             "--machine-speed",
                             "--mute",
                             "--palette",
                             "--help",
                             "--picture",
                             "--volume",
                             "--pause-on-focus-loss",
                             "--settings",
                             "--no-settings",
                             "--continue",
                             "--at",
                             "--load"}) {
    EXPECT_NE(std::find(rows.begin(), rows.end(), option), rows.end()) << option;
  }
  // And no row for an option the game refuses.
  for (const std::string& row : rows) {
    // The value 1 suits some options and not others, so acceptance is not checked: a row may be
    // refused for its value or its company, but not as unknown. Parse is not used here because the
    // --help row raises the help flag.
    Arguments arguments({row, "1"});
    LaunchSettings settings;
    std::string error;
    bool help = false;
    ParseCommandLine(arguments.argc(), arguments.argv(), settings, error, help);
    EXPECT_NE(error, "unknown option " + row);
  }
  // The keys are then sought from this heading on, so a key named earlier in the usage does not
  // count.
  const size_t keys = usage.find("\nKeys");
  ASSERT_NE(keys, std::string::npos);
  for (const char* key : {"F3", "F5", "F9", "F10", "F12"}) {
    EXPECT_NE(usage.find(key, keys), std::string::npos) << key;
  }
}

TEST(CommandLineTest, TheDataFolderIsTheCurrentOneWhenItHoldsTheMapOrTheOneGiven) {
  LaunchSettings settings;
  std::string error;
  {
    // Held in a block of its own, so that this stay in the data folder is over before the one in
    // the root folder begins.
    testing_support::RunInFolder inFolder(testing_support::DataFolder());
    ASSERT_TRUE(inFolder.Ok());
    ASSERT_TRUE(Parse({}, settings, error)) << error;
    EXPECT_EQ(settings.dataFolder, "") << "the current folder";
    // A folder given by hand goes before the current one, even where the current one holds the
    // map.
    ASSERT_TRUE(Parse({"--data", "/tmp"}, settings, error)) << error;
    EXPECT_EQ(settings.dataFolder, "/tmp");
  }
  // Elsewhere the installed folder, when there is one; never a folder without the map.
  testing_support::RunInFolder inFolder("/");
  ASSERT_TRUE(inFolder.Ok());
  ASSERT_TRUE(Parse({}, settings, error)) << error;
  // Whether a game is installed depends on the machine the test runs on, so an empty answer is
  // accepted too and just a named folder is checked.
  if (!settings.dataFolder.empty()) {
    EXPECT_TRUE(fs::is_directory(settings.dataFolder));
  }
}

TEST(CommandLineTest, TheDesktopsListOfFoldersNamesThePicturesFolder) {
  // Text and home are both handed in, so no file or variable is touched. The rows show that the
  // last assignment wins, an ending slash is dropped, an escaped quote is kept as a quote, and the
  // value must be quoted and absolute or start with $HOME and a slash. That is why $HOMEWORK/x
  // gives nothing, and why "$HOME/", which shortens to the home folder, gives nothing either.
  struct Case {
    std::string text;
    std::string folder;
  } cases[] = {
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n",
       "/home/p/Pictures"},
      {"  XDG_PICTURES_DIR=\"/srv/shots/\"", "/srv/shots"},
      {"XDG_PICTURES_DIR=\"$HOME/My \\\"Best\\\" Pictures\"\n", "/home/p/My \"Best\" Pictures"},
      {"XDG_PICTURES_DIR=\"$HOME/Old\"\nXDG_PICTURES_DIR=\"$HOME/New\"\n", "/home/p/New"},
      {"XDG_PICTURES_DIR=\"$HOME/\"\n", ""},  // the home folder itself: none of its own
      {"XDG_PICTURES_DIR=\"$HOME\"", ""},
      {"XDG_PICTURES_DIR=\"Pictures\"", ""},
      {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"", ""},
      {"XDG_PICTURES_DIR=\"$HOME/Pictures", ""},  // never closed
      {"#XDG_PICTURES_DIR=\"$HOME/Pictures\"", ""},
      {"XDG_PICTURES_DIR=$HOME/Pictures", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PicturesFolderOf(c.text, "/home/p"), c.folder) << c.text;
  // Without a home there is nothing to put in place of $HOME, and "/Pictures" must not come out of
  // it.
  EXPECT_EQ(PicturesFolderOf("XDG_PICTURES_DIR=\"$HOME/Pictures\"", ""), "") << "no home";
}

TEST(CommandLineTest, ScreenshotsGoToThePicturesFolderElseTheUsersDataAndF3ToTheBrowserGiven) {
  // A writable array, because mkdtemp puts the name it made in place of the X's.
  char made[] = "/tmp/wildblaze-home-XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string desktopHome = made;
  fs::create_directories(desktopHome + "/.config");
  // The unnamed stream is closed at the end of this statement, so the text is in the file before
  // anything reads it.
  std::ofstream(desktopHome + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  // The rows go down the order of choice: an absolute XDG_PICTURES_DIR, the desktop's list, the
  // data folder, the default under HOME, and at last no folder. The second row's relative
  // "Pictures" is skipped, and the fifth shows the variable going before the list.
  struct Case {
    const char* pictures;  // nullptr: not set
    const char* dataHome;
    const char* home;
    std::string folder;
  } cases[] = {
      {"/home/p/Pictures", "/home/p/data", "/home/p", "/home/p/Pictures"},
      {"Pictures", "/home/p/data", "/home/p", "/home/p/data/wildblaze/screenshots"},
      {nullptr, nullptr, "/home/p", "/home/p/.local/share/wildblaze/screenshots"},
      {nullptr, nullptr, desktopHome.c_str(), desktopHome + "/Bilder"},
      {"/home/p/Pictures", nullptr, desktopHome.c_str(), "/home/p/Pictures"},
      {"", nullptr, nullptr, ""},
  };
  // With this variable gone the list is looked for in .config under HOME, which is where the made
  // home has it.
  unsetenv("XDG_CONFIG_HOME");
  const auto set = [](const char* name, const char* value) {
    // A null stands for a variable that is not set, which is not the same as one set to nothing;
    // setenv has no way to say it.
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  const char* home = std::getenv("HOME");
  // Copied, since later changes to the environment may make the pointer from getenv useless. The
  // pointer itself is then just tested for null, to tell whether there was a HOME.
  const std::string savedHome = home != nullptr ? home : "";
  for (const Case& c : cases) {
    set("XDG_PICTURES_DIR", c.pictures);
    set("XDG_DATA_HOME", c.dataHome);
    set("HOME", c.home);
    LaunchSettings settings;
    std::string error;
    // The environment is read anew by each parse, so every row sees the variables set just above.
    ASSERT_TRUE(Parse({}, settings, error)) << error;
    EXPECT_EQ(settings.screenshotFolder, c.folder) << (c.pictures ? c.pictures : "unset");
  }
  unsetenv("XDG_PICTURES_DIR");
  unsetenv("XDG_DATA_HOME");
  set("HOME", home != nullptr ? savedHome.c_str() : nullptr);
  fs::remove_all(desktopHome);

  LaunchSettings settings;
  std::string error;
  // Cleared first, so that a value in the tester's own environment cannot stand in for the empty
  // default.
  unsetenv("WILDBLAZE_BROWSER");
  ASSERT_TRUE(Parse({}, settings, error));
  EXPECT_EQ(settings.browserCommand, "") << "the desktop's own";
  setenv("WILDBLAZE_BROWSER", "/usr/bin/true", 1);
  ASSERT_TRUE(Parse({}, settings, error));
  EXPECT_EQ(settings.browserCommand, "/usr/bin/true");
  unsetenv("WILDBLAZE_BROWSER");
}

TEST(CommandLineTest, TheMachineHasASoundCardUnlessTheHostSaysOtherwiseOrItIsMuted) {
  // A variable that is not set gives the default card, while one set to nothing means no card at
  // all. Muting empties the settings in either case, even over a card the host describes.
  struct Case {
    const char* hostBlaster;  // nullptr: not set
    bool mute;
    std::string blaster;
  } cases[] = {
      {nullptr, false, "A220 I5 D1 T4"},
      {"A240 I7 D3 T6", false, "A240 I7 D3 T6"},
      {"", false, ""},
      {nullptr, true, ""},
      {"A240 I7 D3 T6", true, ""},
  };
  for (const Case& c : cases) {
    if (c.hostBlaster != nullptr) {
      setenv("BLASTER", c.hostBlaster, 1);
    } else {
      unsetenv("BLASTER");
    }
    // Built by hand without the null at the end, so the count passed along is what ends it.
    std::vector<char*> argv{const_cast<char*>("wildblaze")};
    if (c.mute) argv.push_back(const_cast<char*>("--mute"));
    LaunchSettings settings;
    std::string error;
    bool help = false;
    ASSERT_TRUE(
        ParseCommandLine(static_cast<int>(argv.size()), argv.data(), settings, error, help));
    EXPECT_EQ(settings.blaster, c.blaster) << (c.hostBlaster ? c.hostBlaster : "unset") << c.mute;
  }
  unsetenv("BLASTER");
}

TEST(CommandLineTest, TheSpeedIsInThousandsOfReadsAndALiveGameIsKeptInTheDataFolder) {
  std::vector<char*> argv{const_cast<char*>("wildblaze"), const_cast<char*>("--machine-speed"),
                          const_cast<char*>("50")};
  LaunchSettings settings;
  std::string error;
  bool help = false;
  setenv("XDG_DATA_HOME", "/tmp/wildblaze-test-data", 1);
  ASSERT_TRUE(ParseCommandLine(3, argv.data(), settings, error, help));
  // The option counts in thousands: 50 on the line is 50 * 1000 = 50000 reads a second.
  EXPECT_EQ(settings.clockReadsPerSecond, 50000u);
  EXPECT_EQ(settings.replayFolder, "/tmp/wildblaze-test-data/wildblaze/replays");
  unsetenv("XDG_DATA_HOME");
}

// The desktop's rules: a folder variable that is not an absolute path is to be ignored, and the
// default under HOME used. Watching a replay keeps no replay and writes no report.
TEST(CommandLineTest, RelativeFolderVariablesAreIgnoredForTheDefaultsUnderHome) {
  const fs::path home = fs::temp_directory_path() / "wildblaze-relative-home";
  // The name is the same at every run, so what a broken-off run left behind is cleared first.
  fs::remove_all(home);
  fs::create_directories(home / ".config");
  std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  // What a relative folder would have found, from the current folder.
  testing_support::RunInFolder here(home.string());
  ASSERT_TRUE(here.Ok());
  // This is the trap: the current folder is the made home, so a relative XDG_CONFIG_HOME taken at
  // its word would find this list and give "/elsewhere" instead of the Bilder folder.
  fs::create_directories("relative-config");
  std::ofstream("relative-config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"/elsewhere\"\n";
  const char* userHome = std::getenv("HOME");
  // Kept as a string of its own, as HOME is overwritten next.
  const std::string savedHome = userHome != nullptr ? userHome : "";
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", "relative-data", 1);
  setenv("XDG_CONFIG_HOME", "relative-config", 1);
  // Relative as well, so the choice must fall through to the list in the home folder.
  setenv("XDG_PICTURES_DIR", "Pictures", 1);
  LaunchSettings settings;
  std::string error;
  ASSERT_TRUE(Parse({}, settings, error)) << error;
  const std::string data = home.string() + "/.local/share/wildblaze";
  EXPECT_EQ(settings.replayFolder, data + "/replays");
  EXPECT_EQ(settings.reportFolder, data + "/reports");
  EXPECT_EQ(settings.screenshotFolder, home.string() + "/Bilder");
  // Absolute ones are taken as they are.
  setenv("XDG_DATA_HOME", "/xdg/data", 1);
  setenv("XDG_PICTURES_DIR", "/xdg/pictures", 1);
  ASSERT_TRUE(Parse({}, settings, error)) << error;
  EXPECT_EQ(settings.replayFolder, "/xdg/data/wildblaze/replays");
  EXPECT_EQ(settings.screenshotFolder, "/xdg/pictures");
  // The same settings were just filled with a replay folder and a report folder, so the parser has
  // to empty them for a watched replay; leaving them alone would fail the next two checks.
  ASSERT_TRUE(Parse({"--replay", "game.wbreplay"}, settings, error)) << error;
  EXPECT_EQ(settings.replayFolder, "") << "a replay watched is not recorded again";
  EXPECT_EQ(settings.reportFolder, "") << "nor reported again";
  EXPECT_EQ(settings.takenOverReportFolder, "/xdg/data/wildblaze/reports")
      << "but a game taken over from it is";
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_PICTURES_DIR"}) unsetenv(name);
  setenv("HOME", savedHome.c_str(), 1);
  fs::remove_all(home);
}

// What a game starts from besides the title: a kept game continued, a save loaded, a replay at
// a simulated minute; each alone, and on the machine it brings.
TEST(CommandLineTest, ContinueLoadAndAtSayWhereTheGameStartsAndRefuseWhatCannotGoTogether) {
  using Check = std::function<void(const LaunchSettings&)>;
  // Makes a check for one expected minute. The number is captured by value because the check is
  // called long after this call has returned.
  const auto minute = [](uint32_t expected) {
    return Check([expected](const LaunchSettings& s) {
      // Minute 0 is a place to go like any other, so the flag tells "--at 0:00" from no --at at
      // all.
      EXPECT_TRUE(s.seekAt);
      EXPECT_EQ(s.seekMinute, expected);
    });
  };
  // A time counts in minutes from GO: 25:07 is 25 * 60 + 7 = 1507, and "day 2 0:07" is one whole
  // day more, 1440 + 7 = 1447. Hours may pass 24 when no day is named, but not beside a day;
  // minutes need two digits below 60, and 99999:00 is beyond what is taken.
  const std::string atText = "--at takes a simulated time since GO as H:MM (e.g. 0:47), not ";
  // Follows the name of the option, so --continue and --load share one wording.
  const std::string ownMachine =
      " plays on the game's own machine: no --machine-speed, --mute or "
      "--seed";
  // Refused rows leave the check null, which the loop allows by calling it for accepted lines
  // alone.
  struct Case {
    std::vector<std::string> args;
    std::string error;  // "" when accepted
    Check check;
  } cases[] = {
      {{"--continue"},
       "",
       [](const LaunchSettings& s) {
         EXPECT_TRUE(s.continueGame);
         // The file after --continue may be left out, and the empty path is how that is told.
         EXPECT_EQ(s.continuePath, "") << "the newest kept game";
         EXPECT_FALSE(s.replayFolder.empty()) << "a continued game is kept with the others";
       }},
      {{"--continue", "kept.wbreplay"},
       "",
       [](const LaunchSettings& s) {
         EXPECT_TRUE(s.continueGame);
         EXPECT_EQ(s.continuePath, "kept.wbreplay");
       }},
      {{"--continue", "--fullscreen"},
       "",
       [](const LaunchSettings& s) {
         // What follows --continue is taken as its file unless it is an option itself, so
         // --fullscreen keeps its own meaning here.
         EXPECT_EQ(s.continuePath, "") << "an option after it is no file";
         EXPECT_TRUE(s.fullscreen);
         // The arguments are kept in the order typed, without the program's name in front.
         EXPECT_EQ(s.arguments, (std::vector<std::string>{"--continue", "--fullscreen"}));
       }},
      {{"--load", "slot-1.wbsave"},
       "",
       [](const LaunchSettings& s) { EXPECT_EQ(s.loadPath, "slot-1.wbsave"); }},
      {{"--replay", "a", "--at", "0:47"}, "", minute(47)},
      {{"--replay", "a", "--at", "12:00"}, "", minute(720)},
      {{"--replay", "a", "--at", "25:07"}, "", minute(1507)},
      {{"--replay", "a", "--at", "day 2 0:07"}, "", minute(1447)},
      {{"--replay", "a", "--at", "0:00"}, "", minute(0)},
      {{"--replay", "a", "--at", "47"}, atText + "'47'", nullptr},
      {{"--replay", "a", "--at", "0:7"}, atText + "'0:7'", nullptr},
      {{"--replay", "a", "--at", "0:60"}, atText + "'0:60'", nullptr},
      {{"--replay", "a", "--at", "-1:00"}, atText + "'-1:00'", nullptr},
      {{"--replay", "a", "--at", "day 0 1:00"}, atText + "'day 0 1:00'", nullptr},
      {{"--replay", "a", "--at", "day 2 24:00"}, atText + "'day 2 24:00'", nullptr},
      {{"--replay", "a", "--at", "99999:00"}, atText + "'99999:00'", nullptr},
      {{"--at", "0:47"}, "--at goes with --replay", nullptr},
      {{"--continue", "--at", "0:47"}, "--at goes with --replay", nullptr},
      {{"--load", "x", "--replay", "y"},
       "--replay and --load each say what the game starts from: not both",
       nullptr},
      {{"--continue", "--load", "x"},
       "--continue and --load each say what the game starts from: not both",
       nullptr},
      {{"--replay", "y", "--continue", "k"},
       "--replay and --continue each say what the game starts from: not both",
       nullptr},
      {{"--continue", "--seed", "5"}, "--continue" + ownMachine, nullptr},
      {{"--load", "x", "--machine-speed", "5"}, "--load" + ownMachine, nullptr},
      {{"--load", "x", "--mute"}, "--load" + ownMachine, nullptr},
      {{"--continue", "--headless"}, "--headless and --screenshot go with --replay", nullptr},
      {{"--load"}, "--load needs a value", nullptr},
  };
  for (const Case& c : cases) {
    // Many rows begin with the same option, so all the arguments go into the label to tell them
    // apart.
    std::string said;
    for (const std::string& arg : c.args) said += arg + " ";
    LaunchSettings settings;
    std::string error;
    const bool accepted = Parse(c.args, settings, error);
    EXPECT_EQ(accepted, c.error.empty()) << said << error;
    if (accepted) {
      c.check(settings);
    } else {
      EXPECT_EQ(error, c.error) << said;
    }
  }
}

// The menu's saves are kept where the save files say they are, under the user's data.
TEST(CommandLineTest, SavesAreKeptInTheUsersData) {
  LaunchSettings settings;
  std::string error;
  // Set for both sides of the comparison below: the parser and SaveFolder each look up the user's
  // data, and both must be asked while it stands.
  setenv("XDG_DATA_HOME", "/xdg/data", 1);
  ASSERT_TRUE(Parse({}, settings, error)) << error;
  EXPECT_EQ(settings.saveFolder, "/xdg/data/wildblaze/saves");
  EXPECT_EQ(settings.saveFolder, SaveFolder());
  ASSERT_TRUE(Parse({"--replay", "a"}, settings, error)) << error;
  EXPECT_EQ(settings.saveFolder, SaveFolder()) << "a replay watched may be saved too";
  // The folder for replays is empty while a replay is watched, so the place a taken-over game will
  // need is carried in a field of its own.
  EXPECT_EQ(settings.takenOverFolder, "/xdg/data/wildblaze/replays")
      << "and a game taken over from it is kept with the others";
  unsetenv("XDG_DATA_HOME");
}

// The desktop's list of folders is read as any outside file: a pipe there is never waited on,
// and a list longer than any is not taken; either way the pictures go to the user's data.
TEST(CommandLineTest, AListOfFoldersThatIsNoFileOrTooLongIsPassedOver) {
  const fs::path config = fs::temp_directory_path() / "wildblaze-user-dirs-test";
  fs::remove_all(config);
  fs::create_directories(config);
  // The list is looked for directly in the folder this names, so no .config is made inside it.
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_DATA_HOME", "/xdg/data", 1);
  // A pictures folder in the environment would go before the list, and none of the three cases
  // would then reach the file.
  unsetenv("XDG_PICTURES_DIR");
  const std::string line = "XDG_PICTURES_DIR=\"/listed/Pictures\"\n";
  LaunchSettings settings;
  std::string error;
  std::ofstream(config / "user-dirs.dirs") << line;
  ASSERT_TRUE(Parse({}, settings, error)) << error;
  // Shows first that the list is found at this place; without it the two fallbacks below could
  // come from a file that was never looked at.
  EXPECT_EQ(settings.screenshotFolder, "/listed/Pictures") << "a list that is read";
  // The line at the end of a file beyond 64 kB.
  std::ofstream(config / "user-dirs.dirs") << std::string(64 * 1024, '#') << "\n" << line;
  // The file holds 65536 signs, a newline and then the line, so it is over the limit by the length
  // of the last two. Reading it whole would give /listed/Pictures.
  ASSERT_TRUE(Parse({}, settings, error)) << error;
  EXPECT_EQ(settings.screenshotFolder, "/xdg/data/wildblaze/screenshots");
  // The name has to be free, as mkfifo fails on one that exists.
  fs::remove(config / "user-dirs.dirs");
  // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a plain
  // open would hang the test instead of failing it.
  ASSERT_EQ(mkfifo((config / "user-dirs.dirs").c_str(), 0600), 0);
  ASSERT_TRUE(Parse({}, settings, error)) << error;
  EXPECT_EQ(settings.screenshotFolder, "/xdg/data/wildblaze/screenshots");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
  fs::remove_all(config);
}

// The port's settings on the command line: each over the kept one for this run, each value
// checked as the file checks it, and --mute still the emulated machine's alone.
TEST(CommandLineTest, PortSettingsGivenGoOverTheKeptOnesAndABadValueSaysWhich) {
  using Check = std::function<void(const PortSettingsOverrides&)>;
  const Check none = [](const PortSettingsOverrides&) {};
  struct Case {
    std::vector<std::string> args;
    std::string error;  // "" when accepted
    Check check;
  } cases[] = {
      {{},
       "",
       [](const PortSettingsOverrides& o) {
         // Each flag tells whether its option was on the line, and the values beside them count
         // where the flag is up. With no options nothing is laid over the kept settings.
         EXPECT_FALSE(o.palette || o.picture || o.fullscreen || o.volume || o.mute ||
                      o.pauseOnFocusLoss);
       }},
      {{"--palette", "contrast"},
       "",
       [](const PortSettingsOverrides& o) {
         EXPECT_TRUE(o.palette);
         EXPECT_EQ(o.values.palette, PaletteId::Contrast);
         // One option given must not raise the flag of another, or that one's default would push
         // out the kept value.
         EXPECT_FALSE(o.picture || o.volume || o.fullscreen);
       }},
      {{"--picture", "smooth"},
       "",
       [](const PortSettingsOverrides& o) {
         EXPECT_TRUE(o.picture);
         EXPECT_EQ(o.values.picture, PictureMode::Smooth);
         EXPECT_FALSE(o.palette || o.volume);
       }},
      {{"--picture", "whole"},
       "",
       [](const PortSettingsOverrides& o) { EXPECT_EQ(o.values.picture, PictureMode::Whole); }},
      {{"--volume", "0"},
       "",
       [](const PortSettingsOverrides& o) {
         // Volume 0 is silence asked for, not a missing option; the flag keeps the two apart.
         EXPECT_TRUE(o.volume);
         EXPECT_EQ(o.values.volume, 0);
       }},
      {{"--volume", "100"},
       "",
       [](const PortSettingsOverrides& o) { EXPECT_EQ(o.values.volume, 100); }},
      {{"--volume", "37"},
       "",
       [](const PortSettingsOverrides& o) { EXPECT_EQ(o.values.volume, 37); }},
      {{"--pause-on-focus-loss", "off"},
       "",
       [](const PortSettingsOverrides& o) {
         // Given as "off", the option is present and its value is false, so both have to be looked
         // at.
         EXPECT_TRUE(o.pauseOnFocusLoss);
         EXPECT_FALSE(o.values.pauseOnFocusLoss);
       }},
      {{"--pause-on-focus-loss", "on"},
       "",
       [](const PortSettingsOverrides& o) { EXPECT_TRUE(o.values.pauseOnFocusLoss); }},
      {{"--fullscreen"},
       "",
       [](const PortSettingsOverrides& o) {
         // The same option also sets the plain fullscreen setting checked in the first table; here
         // it must count as an override too.
         EXPECT_TRUE(o.fullscreen);
         EXPECT_TRUE(o.values.fullscreen);
       }},
      // The emulated machine's sound card, never the host's mute.
      {{"--mute"}, "", [](const PortSettingsOverrides& o) { EXPECT_FALSE(o.mute); }},
      {{"--picture", "Sharp"}, "--picture is sharp, whole or smooth, not 'Sharp'", none},
      {{"--picture"}, "--picture needs a value", none},
      {{"--volume", "101"}, "--volume takes a number from 0 to 100, not '101'", none},
      {{"--volume", "-0"}, "--volume takes a number from 0 to 100, not '-0'", none},
      {{"--volume", "+50"}, "--volume takes a number from 0 to 100, not '+50'", none},
      {{"--volume", "50%"}, "--volume takes a number from 0 to 100, not '50%'", none},
      {{"--volume", " 50"}, "--volume takes a number from 0 to 100, not ' 50'", none},
      {{"--volume", ""}, "--volume needs a value", none},
      {{"--pause-on-focus-loss", "yes"}, "--pause-on-focus-loss is on or off, not 'yes'", none},
      {{"--pause-on-focus-loss", "o\nn"}, "--pause-on-focus-loss is on or off, not 'o?n'", none},
      {{"--settings", "a", "--no-settings"},
       "--settings names a file to keep them in, --no-settings keeps none: not both",
       none},
      {{"--settings"}, "--settings needs a value", none},
  };
  for (const Case& c : cases) {
    const std::string said = c.args.empty() ? "(none)" : c.args[0] + " ...";
    LaunchSettings settings;
    std::string error;
    const bool accepted = Parse(c.args, settings, error);
    EXPECT_EQ(accepted, c.error.empty()) << said;
    if (accepted) {
      // A row's message decides which way it goes, as in the tables above, but what is handed on
      // is the part with the overrides.
      c.check(settings.overrides);
    } else {
      EXPECT_EQ(error, c.error) << said;
    }
  }
  // A bad value ends the program as any other does.
  const CommandLineAnswer refused = Read({"--volume", "loud"});
  EXPECT_FALSE(refused.start);
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.err,
            std::string("wildblaze: --volume takes a number from 0 to 100, not 'loud'\n") + kUsage);
}

TEST(CommandLineTest, SettingsAreKeptWhereTheDesktopSaysOrInTheFileGivenOrNowhere) {
  const char* userHome = std::getenv("HOME");
  // Both variables are copied before the rows change them, and the pointers are kept to tell a
  // variable set to nothing from one not set.
  const std::string savedHome = userHome != nullptr ? userHome : "";
  const char* userConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string savedConfig = userConfig != nullptr ? userConfig : "";
  // A relative XDG_CONFIG_HOME counts as none and .config under HOME is used. A file named with
  // --settings is taken as typed, relative or not, and needs neither variable.
  struct Case {
    const char* config;  // nullptr: not set
    const char* home;
    std::vector<std::string> args;
    std::string path;
  } cases[] = {
      {"/xdg/config", "/home/p", {}, "/xdg/config/wildblaze/settings"},
      {"relative", "/home/p", {}, "/home/p/.config/wildblaze/settings"},
      {nullptr, "/home/p", {}, "/home/p/.config/wildblaze/settings"},
      {nullptr, nullptr, {}, ""},
      {"/xdg/config", "/home/p", {"--settings", "mine.settings"}, "mine.settings"},
      {nullptr, nullptr, {"--settings", "/a/b"}, "/a/b"},
      {"/xdg/config", "/home/p", {"--no-settings"}, ""},
  };
  const auto set = [](const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  for (const Case& c : cases) {
    set("XDG_CONFIG_HOME", c.config);
    set("HOME", c.home);
    LaunchSettings settings;
    std::string error;
    ASSERT_TRUE(Parse(c.args, settings, error)) << error;
    // An empty path means that no settings are kept, whether because --no-settings asked for it or
    // because there is neither a config folder nor a home.
    EXPECT_EQ(settings.settingsPath, c.path) << (c.config ? c.config : "unset");
  }
  set("HOME", userHome != nullptr ? savedHome.c_str() : nullptr);
  set("XDG_CONFIG_HOME", userConfig != nullptr ? savedConfig.c_str() : nullptr);
}

}  // namespace
