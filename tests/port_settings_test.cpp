// The port's kept settings: their text read back as written, every kind of damage named by its
// line, the file on disk kept whole or left as it was, and the command line over it.
#include "session/port_settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "machine/input_file.h"
#include "session/command_line.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Contents;
using testing_support::Names;
using testing_support::Put;
using testing_support::TempFolder;

// Settings far from the defaults in every value, so that a setting read into the wrong place,
// or not read at all, shows.
PortSettings Unusual() {
  PortSettings s;
  s.palette = PaletteId::Tritan;
  s.picture = PictureMode::Smooth;
  s.fullscreen = true;
  s.volume = 7;
  s.mute = true;
  s.pauseOnFocusLoss = false;
  s.keys.Choose(PortAction::Menu, PortKey::F2);
  s.keys.Choose(PortAction::Screenshot, PortKey::F4);
  s.unknownLines = {"gamepad.deadzone = 12"};
  return s;
}

// What a player would see in the file the defaults are written as, by its documented names.
const char* const kDefaultText =
    "# wildblaze settings\n"
    "palette = ega\n"
    "picture = sharp\n"
    "full-screen = off\n"
    "volume = 100\n"
    "mute = off\n"
    "pause-on-focus-loss = on\n"
    "key.menu = F1\n"
    "key.speed-1x = F5\n"
    "key.speed-2x = F6\n"
    "key.speed-4x = F7\n"
    "key.speed-8x = F8\n"
    "key.speed-16x = F9\n"
    "key.palette = F10\n"
    "key.full-screen = F11\n"
    "key.screenshot = F12\n"
    "key.report = F3\n"
    "key.quick-save = F2\n"
    "key.quick-load = F4\n";

TEST(PortSettingsText, TheDefaultsAreWrittenByTheirNamesAndEveryValueReadsBackAsWritten) {
  EXPECT_EQ(FormatPortSettings(PortSettings{}), kDefaultText);

  std::vector<PortSettings> cases = {PortSettings{}, Unusual()};
  for (int p = 0; p < kPaletteCount; ++p) {
    cases.emplace_back().palette = static_cast<PaletteId>(p);
  }
  for (int m = 0; m < kPictureModeCount; ++m) {
    cases.emplace_back().picture = static_cast<PictureMode>(m);
  }
  for (int volume : {0, 1, 9, 10, 99, 100}) cases.emplace_back().volume = volume;
  for (int bits = 0; bits < 8; ++bits) {
    PortSettings& s = cases.emplace_back();
    s.fullscreen = bits & 1;
    s.mute = bits & 2;
    s.pauseOnFocusLoss = bits & 4;
  }
  // Every action on every key, the others making way.
  for (int a = 0; a < kPortActionCount; ++a) {
    for (int k = 0; k < kPortKeyCount; ++k) {
      cases.emplace_back().keys.Choose(static_cast<PortAction>(a), static_cast<PortKey>(k));
    }
  }
  // The keys turned round: no action on its own default.
  PortSettings& turned = cases.emplace_back();
  for (int a = 0; a < kPortActionCount; ++a) {
    turned.keys.keyOf[a] = static_cast<PortKey>((a + 2) % kPortKeyCount);
  }
  cases.emplace_back().unknownLines = {"a.newer = thing", "b = with = two", "zoom = 3"};

  for (const PortSettings& written : cases) {
    const std::string text = FormatPortSettings(written);
    PortSettings read = Unusual();
    read.unknownLines = {"left over = 1"};
    std::string error;
    ASSERT_TRUE(ParsePortSettings(text, read, error)) << error << "\n" << text;
    EXPECT_EQ(read, written) << text;
    // Written again, the very same text.
    EXPECT_EQ(FormatPortSettings(read), text);
  }
}

TEST(PortSettingsText, EachKindOfDamageIsNamedWithItsLineAndChangesNothing) {
  const std::string head = "# wildblaze settings\n";
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {head + "volume = 140\n", "line 2: volume '140' is not 0 to 100"},
      {head + "volume = 101\n", "line 2: volume '101' is not 0 to 100"},
      {head + "volume = -1\n", "line 2: volume '-1' is not 0 to 100"},
      {head + "volume = +5\n", "line 2: volume '+5' is not 0 to 100"},
      {head + "volume = 5 0\n", "line 2: volume '5 0' is not 0 to 100"},
      {head + "volume = 1e2\n", "line 2: volume '1e2' is not 0 to 100"},
      {head + "volume = 0x10\n", "line 2: volume '0x10' is not 0 to 100"},
      {head + "volume = 00000000000000000050\n",
       "line 2: volume '00000000000000000050' is not 0 to 100"},
      {head + "volume =\n", "line 2: volume '' is not 0 to 100"},
      {head + "palette = Deutan\n",
       "line 2: palette 'Deutan' is not ega, deutan, tritan or contrast"},
      {head + "picture = blurry\n", "line 2: picture 'blurry' is not sharp, whole or smooth"},
      {head + "\n\nfull-screen = yes\n", "line 4: full-screen 'yes' is not on or off"},
      {head + "mute = 1\n", "line 2: mute '1' is not on or off"},
      {head + "pause-on-focus-loss = ON\n", "line 2: pause-on-focus-loss 'ON' is not on or off"},
      {head + "key.menu = F13\n", "line 2: key.menu 'F13' is not a key from F1 to F12"},
      {head + "key.menu = f1\n", "line 2: key.menu 'f1' is not a key from F1 to F12"},
      {head + "key.report = Escape\n", "line 2: key.report 'Escape' is not a key from F1 to F12"},
      {head + "palette = ega\nvolume = 5\npalette = deutan\n",
       "line 4: palette is given twice (first on line 2)"},
      {head + "key.menu = F2\nkey.menu = F4\n",
       "line 3: key.menu is given twice (first on line 2)"},
      {head + "key.menu = F5\nkey.speed-1x = F5\n",
       "line 3: F5 is the key of two actions (first on line 2)"},
      {head + "volume 50\n", "line 2: 'volume 50' is no setting: a line is name = value"},
      {head + "= 50\n", "line 2: '= 50' is no setting: a line is name = value"},
      {head + "palette = ega\nmute = o\x1b[2Jn\n", "line 3: mute 'o?[2Jn' is not on or off"},
      {head + "palette = " + std::string(100, 'x') + "\n",
       "line 2: palette '" + std::string(40, 'x') + "...' is not ega, deutan, tritan or contrast"},
      // Cut before a character, never through it.
      {head + "picture = " + std::string(39, 'x') + "\xC3\xA9yy\n",
       "line 2: picture '" + std::string(39, 'x') + "...' is not sharp, whole or smooth"},
      {head + "palette = ega\nvolume = 5" + std::string(1, '\0') + "\n",
       "line 3: a zero byte: this is not text"},
      {head + std::string(kMostPortSettingsBytes, '#'),
       "it is larger than 65536 bytes, more than settings can be"},
  };
  for (const Case& c : cases) {
    PortSettings settings = Unusual();
    std::string error;
    EXPECT_FALSE(ParsePortSettings(c.text, settings, error)) << c.text;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(settings, Unusual()) << c.error;
  }
}

TEST(PortSettingsText, AHandWrittenFileIsReadAsMeantAndWhatItLeavesOutKeepsItsValue) {
  struct Case {
    std::string text;
    std::function<void(PortSettings&)> expected;  // from the defaults
  } cases[] = {
      {"", [](PortSettings&) {}},
      {"palette=deutan", [](PortSettings& s) { s.palette = PaletteId::Deutan; }},
      {"  volume\t=  050  \r\n# a note\r\n\r\nmute = on\r\n",
       [](PortSettings& s) {
         s.volume = 50;
         s.mute = true;
       }},
      // An action given another's key: that one takes its old key, as the menu does it.
      {"key.menu = F5\n",
       [](PortSettings& s) {
         s.keys.keyOf[static_cast<int>(PortAction::Menu)] = PortKey::F5;
         s.keys.keyOf[static_cast<int>(PortAction::Speed1)] = PortKey::F1;
       }},
      {"key.menu = F5\nkey.speed-1x = F1\n",
       [](PortSettings& s) {
         s.keys.keyOf[static_cast<int>(PortAction::Menu)] = PortKey::F5;
         s.keys.keyOf[static_cast<int>(PortAction::Speed1)] = PortKey::F1;
       }},
      {"key.report = F1\nkey.menu = F3\n",
       [](PortSettings& s) {
         s.keys.keyOf[static_cast<int>(PortAction::Menu)] = PortKey::F3;
         s.keys.keyOf[static_cast<int>(PortAction::OpenReport)] = PortKey::F1;
       }},
      // A newer version's names, kept in their order whatever they say.
      {"zoom = 3\nvolume = 20\nkey.rewind = F2\n  colour.sky = =blue \n",
       [](PortSettings& s) {
         s.volume = 20;
         s.unknownLines = {"zoom = 3", "key.rewind = F2", "colour.sky = =blue"};
       }},
  };
  for (const Case& c : cases) {
    PortSettings expected;
    c.expected(expected);
    PortSettings read;
    std::string error;
    ASSERT_TRUE(ParsePortSettings(c.text, read, error)) << c.text << ": " << error;
    EXPECT_EQ(read, expected) << c.text;
  }
  // Settings the text leaves out are those given, but a newer version's lines are the text's.
  PortSettings read = Unusual();
  std::string error;
  ASSERT_TRUE(ParsePortSettings("volume = 64\nlater = 1\n", read, error)) << error;
  PortSettings expected = Unusual();
  expected.volume = 64;
  expected.unknownLines = {"later = 1"};
  EXPECT_EQ(read, expected);

  // The lines kept are written after ours, and read back the same.
  const std::string text = FormatPortSettings(read);
  EXPECT_EQ(text.substr(text.size() - 11), "\nlater = 1\n");
}

// A file written before the quick save and load had keys names neither: it reads as it did,
// undamaged, and the two take their own keys, or the keys the player's choices left free.
TEST(PortSettingsText, AFileFromBeforeTheQuickKeysReadsAsBeforeAndTheyTakeTheKeysLeftFree) {
  const std::string before =
      "# wildblaze settings\n"
      "palette = deutan\n"
      "picture = sharp\n"
      "full-screen = off\n"
      "volume = 60\n"
      "mute = off\n"
      "pause-on-focus-loss = on\n"
      "key.menu = F1\n"
      "key.speed-1x = F5\n"
      "key.speed-2x = F6\n"
      "key.speed-4x = F7\n"
      "key.speed-8x = F8\n"
      "key.speed-16x = F9\n"
      "key.palette = F10\n"
      "key.full-screen = F11\n"
      "key.screenshot = F12\n";
  struct Case {
    const char* what;
    std::string text;
    PortKey save, load;
  } cases[] = {
      {"the keys as they came", before + "key.report = F3\n", PortKey::F2, PortKey::F4},
      // F2 and F4 were free then, and a player may have given them to the menu and the report.
      {"F2 and F4 chosen for others", before + "key.report = F4\n", PortKey::F2, PortKey::F3},
      {"both chosen", "key.menu = F2\nkey.report = F4\n", PortKey::F1, PortKey::F3},
  };
  for (const Case& c : cases) {
    PortSettings read;
    std::string error;
    ASSERT_TRUE(ParsePortSettings(c.text, read, error)) << c.what << ": " << error;
    EXPECT_EQ(read.keys.KeyOf(PortAction::QuickSave), c.save) << c.what;
    EXPECT_EQ(read.keys.KeyOf(PortAction::QuickLoad), c.load) << c.what;
    EXPECT_TRUE(read.unknownLines.empty()) << c.what;
    // Every key still does one action only.
    for (int k = 0; k < kPortKeyCount; ++k) {
      int actions = 0;
      for (int a = 0; a < kPortActionCount; ++a) {
        actions += read.keys.KeyOf(static_cast<PortAction>(a)) == static_cast<PortKey>(k);
      }
      EXPECT_LE(actions, 1) << c.what << ": " << PortKeyName(static_cast<PortKey>(k));
    }
  }
  PortSettings read;
  std::string error;
  ASSERT_TRUE(ParsePortSettings(before + "key.report = F3\n", read, error));
  EXPECT_EQ(read.palette, PaletteId::Deutan);
  EXPECT_EQ(read.volume, 60);
}

TEST(PortSettingsText, WhatWouldNotReadBackAsItIsIsNeverWritten) {
  PortSettings loud;
  loud.volume = 140;
  PortSettings read;
  std::string error;
  ASSERT_TRUE(ParsePortSettings(FormatPortSettings(loud), read, error)) << error;
  EXPECT_EQ(read.volume, 100);
  loud.volume = -3;
  ASSERT_TRUE(ParsePortSettings(FormatPortSettings(loud), read, error)) << error;
  EXPECT_EQ(read.volume, 0);

  // Kept lines that are no newer version's setting.
  PortSettings s;
  s.unknownLines = {"volume = 3", "key.menu = F9", "# a note",       "",
                    "no setting", "  pad = 1",     "two = 1\nx = 2", "kept = yes"};
  EXPECT_EQ(FormatPortSettings(s), std::string(kDefaultText) + "kept = yes\n");
}

TEST(PortSettingsPath, TheDesktopsConfigFolderElseTheHomesElseNone) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string path;
  } cases[] = {
      {"/cfg", "/home/p", "/cfg/wildblaze/settings"},
      {"/cfg/", "/home/p", "/cfg/wildblaze/settings"},
      {"relative", "/home/p", "/home/p/.config/wildblaze/settings"},
      {"", "/home/p", "/home/p/.config/wildblaze/settings"},
      {nullptr, "/home/p", "/home/p/.config/wildblaze/settings"},
      {nullptr, "/home/p/", "/home/p/.config/wildblaze/settings"},
      {nullptr, "home/p", ""},
      {nullptr, "", ""},
      {"", nullptr, ""},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PortSettingsPathFor(c.xdg, c.home), c.path)
        << (c.xdg ? c.xdg : "unset") << " " << (c.home ? c.home : "unset");
  }
}

// Loads path, with what it said on standard error.
PortSettings LoadSaying(const std::string& path, bool& damaged, std::string& said) {
  testing::internal::CaptureStderr();
  PortSettings settings = LoadPortSettings(path, damaged);
  said = testing::internal::GetCapturedStderr();
  return settings;
}

TEST(PortSettingsFile, WrittenIntoAFolderMadeForItAndReadBackSayingNothing) {
  TempFolder folder;
  const std::string path = folder / "config/wildblaze/settings";
  bool damaged = true;
  std::string said;
  EXPECT_EQ(LoadSaying(path, damaged, said), PortSettings{}) << "no file yet: the defaults";
  EXPECT_FALSE(damaged);
  EXPECT_EQ(said, "");

  std::string error;
  ASSERT_TRUE(SavePortSettings(path, Unusual(), false, error)) << error;
  EXPECT_EQ(LoadSaying(path, damaged, said), Unusual());
  EXPECT_FALSE(damaged);
  EXPECT_EQ(said, "");
  EXPECT_EQ(Names(folder / "config/wildblaze"), std::set<std::string>{"settings"});
  // Saved again over it, whole.
  ASSERT_TRUE(SavePortSettings(path, PortSettings{}, false, error)) << error;
  EXPECT_EQ(Contents(path), kDefaultText);

  EXPECT_FALSE(SavePortSettings("", PortSettings{}, false, error));
  EXPECT_EQ(error, "there is no file to keep the settings in");
}

TEST(PortSettingsFile, ADamagedFileGivesTheDefaultsInOneLineAndIsKeptBesideWhenReplaced) {
  TempFolder folder;
  const std::string path = folder / "settings";
  const std::string damagedText = "# wildblaze settings\npalette = tritan\nvolume = 140\n";
  Put(path, damagedText);
  bool damaged = false;
  std::string said;
  EXPECT_EQ(LoadSaying(path, damaged, said), PortSettings{});
  EXPECT_TRUE(damaged);
  EXPECT_EQ(said, "wildblaze: settings " + path +
                      ": line 3: volume '140' is not 0 to 100; the defaults are used\n");
  EXPECT_EQ(Contents(path), damagedText) << "reading changes nothing";

  std::string error;
  ASSERT_TRUE(SavePortSettings(path, Unusual(), damaged, error)) << error;
  EXPECT_EQ(Contents(path + ".damaged"), damagedText);
  EXPECT_EQ(Contents(path), FormatPortSettings(Unusual()));

  // Damaged again: the first damaged file stays, the second beside it.
  Put(path, "mute = maybe\n");
  EXPECT_EQ(LoadSaying(path, damaged, said), PortSettings{});
  EXPECT_TRUE(damaged);
  ASSERT_TRUE(SavePortSettings(path, PortSettings{}, damaged, error)) << error;
  EXPECT_EQ(Contents(path + ".damaged"), damagedText);
  EXPECT_EQ(Contents(path + ".damaged-2"), "mute = maybe\n");
  EXPECT_EQ(Contents(path), kDefaultText);
  EXPECT_EQ(Names(folder.Path()),
            (std::set<std::string>{"settings", "settings.damaged", "settings.damaged-2"}));

  // A good file saved over is not kept.
  ASSERT_TRUE(SavePortSettings(path, Unusual(), false, error)) << error;
  EXPECT_EQ(Names(folder.Path()).size(), 3u);

  // With no name left to keep a damaged file under, it is not replaced either.
  for (int n = 3; n <= 100; ++n) Put(path + ".damaged-" + std::to_string(n), "older");
  Put(path, "volume = loud\n");
  EXPECT_FALSE(SavePortSettings(path, PortSettings{}, true, error));
  EXPECT_EQ(error, "cannot keep the damaged " + path + ": 100 damaged copies are there already");
  EXPECT_EQ(Contents(path), "volume = loud\n");
  EXPECT_EQ(Names(folder.Path()).size(), 101u);
}

TEST(PortSettingsFile, WhatIsNoSettingsFileAtAllIsSaidOnceAndNeverWaitedOn) {
  TempFolder folder;
  const std::string pipe = folder / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  Put(folder / "huge", std::string(kMostPortSettingsBytes + 1, '#'));
  Put(folder / "binary", std::string("volume = 5\n\0\x01\x02", 14));
  fs::create_directory(folder / "folder");
  struct Case {
    std::string path;
    std::string what;
    bool damaged;  // to be kept aside when replaced
  } cases[] = {
      {pipe, "it is a pipe, not a file", false},
      {folder / "folder", "it is a folder, not a file", false},
      {folder / "huge", "it is larger than 65536 bytes, more than settings can be", true},
      {folder / "binary", "line 2: a zero byte: this is not text", true},
  };
  for (const Case& c : cases) {
    bool damaged = !c.damaged;
    std::string said;
    EXPECT_EQ(LoadSaying(c.path, damaged, said), PortSettings{}) << c.path;
    EXPECT_EQ(damaged, c.damaged) << c.path;
    EXPECT_EQ(said, "wildblaze: settings " + c.path + ": " + c.what + "; the defaults are used\n");
  }
  // A folder in its place is not moved aside, nor written into.
  std::string error;
  EXPECT_FALSE(SavePortSettings(folder / "folder", PortSettings{}, false, error));
  EXPECT_NE(error.find(folder / "folder"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(folder / "folder"));
}

// Runs save as a user who may not write where root may: the test's own user, or nobody's in a
// child when the test runs as root. What save said comes back; "skip" when no such user can be.
std::string AsAnotherUser(const std::function<std::string()>& save) {
  if (geteuid() != 0) return save();
  int out[2];
  if (pipe(out) != 0) return "skip";
  const pid_t child = fork();
  if (child == 0) {
    ::close(out[0]);
    std::string said = "skip";
    if (setgid(65534) == 0 && setuid(65534) == 0) said = save();
    (void)!write(out[1], said.data(), said.size());
    _exit(0);
  }
  ::close(out[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return said;
}

TEST(PortSettingsFile, ASaveThatCannotBeWrittenLeavesTheOldFileAndSaysTheCause) {
  TempFolder folder;
  fs::permissions(folder.Path(),
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const std::string kept = folder / "kept";
  fs::create_directory(kept);
  const std::string path = kept + "/settings";
  const std::string old = FormatPortSettings(Unusual());

  // A folder that may not be written in, the damaged file in it too.
  for (bool damaged : {false, true}) {
    Put(path, old);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                              fs::perms::others_exec);
    const std::string said = AsAnotherUser([&] {
      std::string error;
      return SavePortSettings(path, PortSettings{}, damaged, error) ? "saved" : error;
    });
    fs::permissions(kept, fs::perms::owner_all);
    if (said == "skip") GTEST_SKIP() << "no other user to be here";
    EXPECT_NE(said.find(path), std::string::npos) << said;
    EXPECT_NE(said.find(SystemCause(EACCES)), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), std::string::npos) << "one line: " << said;
    EXPECT_EQ(Contents(path), old);
    EXPECT_EQ(Names(kept), std::set<std::string>{"settings"});
  }

  // A disk that fills part-way (a file-size limit fails the write as a full disk would, even
  // for root): the damaged file stays where it was, with no second copy of it.
  for (bool damaged : {false, true}) {
    Put(path, old);
    signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    const bool saved = SavePortSettings(path, PortSettings{}, damaged, error);
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_FALSE(saved);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(SystemCause(EFBIG)), std::string::npos) << error;
    EXPECT_EQ(Contents(path), old);
    EXPECT_EQ(Names(kept), std::set<std::string>{"settings"}) << damaged;
  }
}

// A file the player may not read is said with its cause and kept aside when replaced; where
// the system gives it no second name (another's file), it is moved aside onto a free name.
TEST(PortSettingsFile, AFileThatCannotBeReadIsSaidAndMovedAsideOntoAFreeName) {
  TempFolder folder;
  fs::permissions(folder.Path(), fs::perms::all);
  const std::string path = folder / "settings";
  Put(path, FormatPortSettings(Unusual()));
  fs::permissions(path, fs::perms::none);
  Put(path + ".damaged", "an older one");
  fs::permissions(path + ".damaged", fs::perms::owner_read);
  if (geteuid() != 0) GTEST_SKIP() << "needs another's file";
  const std::string said = AsAnotherUser([&] {
    bool damaged = false;
    std::string line;
    const PortSettings loaded = LoadSaying(path, damaged, line);
    std::string error;
    const bool saved = SavePortSettings(path, PortSettings{}, damaged, error);
    return line + (loaded == PortSettings{} ? "defaults" : "not the defaults") +
           (damaged ? " damaged " : " not damaged ") + (saved ? "saved" : error);
  });
  if (said == "skip") GTEST_SKIP() << "no other user to be here";
  EXPECT_EQ(said, "wildblaze: settings " + path + ": it cannot be read: " + SystemCause(EACCES) +
                      "; the defaults are used\ndefaults damaged saved");
  fs::permissions(path + ".damaged-2", fs::perms::owner_read, fs::perm_options::add);
  EXPECT_EQ(Contents(path + ".damaged-2"), FormatPortSettings(Unusual()));
  EXPECT_EQ(Contents(path + ".damaged"), "an older one");
  EXPECT_EQ(Contents(path), kDefaultText);
}

TEST(PortSettingsOverrides, OnlyTheSettingsGivenGoOverTheKeptOnes) {
  const PortSettings kept = Unusual();
  PortSettingsOverrides overrides;
  EXPECT_EQ(WithOverrides(kept, overrides), kept) << "none given";
  // Values given but not asked for change nothing.
  overrides.values = PortSettings{};
  EXPECT_EQ(WithOverrides(kept, overrides), kept);
  using Flag = bool PortSettingsOverrides::*;
  struct Case {
    Flag flag;
    std::function<void(PortSettings&)> change;
  } cases[] = {
      {&PortSettingsOverrides::palette, [](PortSettings& s) { s.palette = PaletteId::Ega; }},
      {&PortSettingsOverrides::picture, [](PortSettings& s) { s.picture = PictureMode::Sharp; }},
      {&PortSettingsOverrides::fullscreen, [](PortSettings& s) { s.fullscreen = false; }},
      {&PortSettingsOverrides::volume, [](PortSettings& s) { s.volume = 100; }},
      {&PortSettingsOverrides::mute, [](PortSettings& s) { s.mute = false; }},
      {&PortSettingsOverrides::pauseOnFocusLoss,
       [](PortSettings& s) { s.pauseOnFocusLoss = true; }},
  };
  for (const Case& c : cases) {
    PortSettingsOverrides one;
    one.values = PortSettings{};
    one.*c.flag = true;
    PortSettings expected = kept;
    c.change(expected);
    EXPECT_EQ(WithOverrides(kept, one), expected);
  }
}

TEST(PortSettingsOverrides, WhatThePlayerChangesIsKeptButNeverTheCommandLines) {
  const PortSettings kept = Unusual();
  PortSettingsOverrides overrides;
  overrides.volume = overrides.palette = true;
  overrides.values.volume = 30;
  overrides.values.palette = PaletteId::Contrast;
  const PortSettings inEffect = WithOverrides(kept, overrides);

  PortSettings changed = inEffect;
  changed.picture = PictureMode::Whole;
  changed.keys.Choose(PortAction::Menu, PortKey::F4);
  PortSettings expected = kept;
  expected.picture = PictureMode::Whole;
  expected.keys = changed.keys;
  EXPECT_EQ(KeptAfterChange(kept, inEffect, changed), expected);

  // The player's own choice of an overridden setting is theirs to keep.
  changed = inEffect;
  changed.volume = 80;
  expected = kept;
  expected.volume = 80;
  EXPECT_EQ(KeptAfterChange(kept, inEffect, changed), expected);
  EXPECT_EQ(KeptAfterChange(kept, inEffect, inEffect), kept);
}

// A command line as main is given it.
CommandLineAnswer Read(std::vector<std::string> args) {
  args.insert(args.begin(), "wildblaze");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return ReadCommandLine(static_cast<int>(args.size()), argv.data());
}

TEST(PortSettingsOverrides, TheCommandLineGoesOverAKeptFileForThisRunAndIsNeverWrittenBack) {
  TempFolder folder;
  const std::string path = folder / "settings";
  std::string error;
  ASSERT_TRUE(SavePortSettings(path, Unusual(), false, error)) << error;
  const std::string text = Contents(path);

  const CommandLineAnswer answer =
      Read({"--settings", path, "--volume", "0", "--picture", "whole", "--palette", "ega",
            "--fullscreen", "--pause-on-focus-loss", "on"});
  ASSERT_TRUE(answer.start) << answer.err;
  EXPECT_EQ(answer.settings.settingsPath, path);
  bool damaged = true;
  const PortSettings kept = LoadPortSettings(answer.settings.settingsPath, damaged);
  EXPECT_FALSE(damaged);
  const PortSettings inEffect = WithOverrides(kept, answer.settings.overrides);
  PortSettings expected = Unusual();
  expected.volume = 0;
  expected.picture = PictureMode::Whole;
  expected.palette = PaletteId::Ega;
  expected.pauseOnFocusLoss = true;
  EXPECT_EQ(inEffect, expected);
  EXPECT_FALSE(WithOverrides(PortSettings{}, answer.settings.overrides).mute);

  // The player turns the sound off in the menu: only that is kept, over the file's own.
  PortSettings changed = inEffect;
  changed.mute = false;
  ASSERT_TRUE(SavePortSettings(path, KeptAfterChange(kept, inEffect, changed), false, error));
  PortSettings afterwards = Unusual();
  afterwards.mute = false;
  EXPECT_EQ(LoadPortSettings(path, damaged), afterwards);
  EXPECT_NE(Contents(path), text);
  EXPECT_EQ(Contents(path).find("volume = 0"), std::string::npos);
}

}  // namespace
