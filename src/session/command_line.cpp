// The command line and the user's folders.
#include "session/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "machine/clock.h"
#include "session/output_file.h"

// Turns the program's arguments and the user's environment into one set of launch settings, or
// into text to print and an exit code. Arguments are read left to right against a table that says
// which take a value; each value is checked and stored at once, and the combinations are checked
// after the last one. Only then are the folders filled in, because their defaults depend on which
// options were given. An empty folder path means that there is none to use, except for the data
// folder, where it means the current one.
const char* const kDefaultBlaster = "A220 I5 D1 T4";

#ifndef WILDBLAZE_VERSION
// Both of these must be string literals when the build defines them: VersionText joins them to its
// own text by placing literals side by side.
#define WILDBLAZE_VERSION "0.0.0"
#endif
#ifndef WILDBLAZE_REVISION
#define WILDBLAZE_REVISION "unknown"
#endif

// Printed for --help and after every refusal. The ranges in it are written by hand, so a changed
// limit in TakeOption, WindowSize or SimulatedTime must be changed here as well. As a raw string
// it ends at the first closing bracket followed by a double quote, which the text must therefore
// not contain.
const char* const kUsage = R"(usage: wildblaze [options]

Starts the game in a window. It reads its files (fmap.dat, wb2ksw.pcx and the sounds) from
the current folder when that holds fmap.dat, else from the installed data folder.

  --data DIR             read the game's files from DIR
  --map FILE             read the map from FILE instead of fmap.dat
  --seed N               a repeatable game: the random generator gets N (0 to 8639999)
                         wherever it would get the time of day
  --fullscreen           start in full screen (Alt+Enter switches back)
  --window WxH           the window's size, from 320x240 up (e.g. 1280x960)
  --palette NAME         the colours the game is shown in: ega (its own), deutan (for
                         red-green colour blindness), tritan (blue-yellow), contrast
  --picture MODE         how the picture is scaled: sharp (whole multiples, then smoothed
                         to fill the window), whole (whole multiples only), smooth
  --volume N             every sound at N per cent (0 to 100)
  --pause-on-focus-loss on|off
                         hold the game while its window is not the one in use (on unless
                         the settings say otherwise)
  --settings FILE        keep the menu's settings in FILE (by default
                         $XDG_CONFIG_HOME/wildblaze/settings); --fullscreen, --palette,
                         --picture, --volume and --pause-on-focus-loss go over them for
                         this run only, and are never kept
  --no-settings          read and keep no settings: the defaults and the options given
  --mute                 no sound card in the emulated machine (as BLASTER= does)
  --machine-speed N      the emulated machine makes N thousand clock reads a second
                         (default 20, a PC of about 1990; 1 to 100000)
  --record FILE          write this game's replay to FILE (by default the last 20 games
                         are kept in $XDG_DATA_HOME/wildblaze/replays)
  --replay FILE          play the game recorded in FILE; your input is ignored but for the
                         speed keys and Ctrl-Q
  --headless             with --replay: no window, as fast as the machine can go; prints the
                         final digest of the screen and the game
  --screenshot OUT.png   with --replay --headless: also write the last screen to OUT.png
                         (with --at, the screen at that minute)
  --at H:MM              with --replay: go at once to that simulated time since GO (e.g.
                         0:47, or 25:07 for day 2 1:07) and hold there; with --headless,
                         print the digest there and end
  --continue [FILE]      play on from where the game recorded in FILE was left (by default
                         the newest kept game left after GO): its replay plays at full speed,
                         then you play, recorded as a new game that holds the whole of it
  --load FILE            start from the game saved in FILE rather than the title
  --version              the game's version and the source revision it was built from
  --help                 this text

Keys the game never sees (the menu gives each another function key if you like): F1
opens the port's menu; F5 plays at 1x, F6 2x, F7 4x, F8 8x, F9 16x real time; F10 shows
the next palette; F11 or Alt+Enter switches full screen; F12 saves the screen as a PNG
picture in $XDG_PICTURES_DIR (else $XDG_DATA_HOME/wildblaze/screenshots); F3 opens the
report of the last game in the desktop's browser. The menu saves and loads games in eight
slots, kept in $XDG_DATA_HOME/wildblaze/saves; F2 saves into the first, F4 loads it. A game
recorded, and a replay once sought in, leave checkpoints in
$XDG_CACHE_HOME/wildblaze/checkpoints, so that the next --at or seek in it starts near its
minute.
)";

std::string VersionText() {
  return "wildblaze " WILDBLAZE_VERSION " (revision " WILDBLAZE_REVISION ")\n";
}

namespace {

// Far more than any list of a user's folders.
constexpr size_t kMostUserDirsBytes = 64 * 1024;

// The whole text must be the number: "12x", an empty text, a leading space or a plus sign fails,
// and so does a number too big for a long. A number outside the range is still written to value,
// so callers use value only after a true result.
bool Number(std::string_view text, long low, long high, long& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && value >= low && value <= high;
}

// A relative XDG_DATA_HOME is passed over, as the XDG base directory rules ask, and HOME is tried
// next. With neither, the empty result makes ParseCommandLine leave out the folders that would lie
// under it.
std::string DataHome() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return std::string(home) + "/.local/share";
  }
  return "";
}

// Where the program keeps what it can make again ($XDG_CACHE_HOME): checkpoints of replays.
std::string CacheHome() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return std::string(home) + "/.cache";
  }
  return "";
}

// The fire runner of this build (beside this program) or of this installation; "" when
// there is none.
std::string FindWhatIfProgram() {
  namespace fs = std::filesystem;
  std::error_code error;
  // Linux's own link to the running program, so the search does not depend on the current folder
  // or on how the program was called. The calls that take an error code report a failure there
  // instead of throwing.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return "";
  // The order matters: a runner beside the program wins over an installed one. For a program in
  // /usr/bin the second candidate is /usr/bin/../libexec/wildblaze/fire_runner, which is tidied to
  // /usr/libexec/wildblaze/fire_runner.
  for (const fs::path& candidate : {self.parent_path() / "fire_runner",
                                    self.parent_path() / "../libexec/wildblaze/fire_runner"}) {
    if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
  }
  return "";
}

// The current folder when it holds the game's map, else the installed data folder, else the
// current folder all the same (the game then says its map is missing).
std::string DefaultDataFolder() {
  std::error_code error;
  if (std::filesystem::is_regular_file("fmap.dat", error)) return "";
#ifdef WILDBLAZE_DATA_DIR
  // Compiled in only when the build names a data folder; without it the current folder is the sole
  // answer.
  if (std::filesystem::is_directory(WILDBLAZE_DATA_DIR, error)) return WILDBLAZE_DATA_DIR;
#endif
  return "";
}

// The desktop's own list of the user's folders; "" when there is none.
std::string UserDirsFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::string path;
  if (config != nullptr && config[0] == '/') {
    path = std::string(config) + "/user-dirs.dirs";
  } else if (home != nullptr && home[0] == '/') {
    // HOME must be absolute here, whereas DataHome and CacheHome take any that is not empty.
    path = std::string(home) + "/.config/user-dirs.dirs";
  } else {
    return "";
  }
  // A list that is not a file, or far longer than any, names no folder of pictures.
  std::string text, ignored;
  if (!ReadInputFile(path, kMostUserDirsBytes, text, ignored)) return "";
  return text;
}

// Where F12 saves the screen: the desktop's folder of pictures (as the environment or the
// desktop's list of folders names it), else one in the user's data.
std::string ScreenshotFolder(const std::string& dataHome) {
  // The environment comes before the desktop's list, and a relative path in it is ignored. The
  // last resort needs a data folder; without one the result is empty.
  if (const char* pictures = std::getenv("XDG_PICTURES_DIR");
      pictures != nullptr && pictures[0] == '/') {
    return pictures;
  }
  const char* home = std::getenv("HOME");
  const std::string listed = PicturesFolderOf(UserDirsFile(), home != nullptr ? home : "");
  if (!listed.empty()) return listed;
  return dataHome.empty() ? "" : dataHome + "/wildblaze/screenshots";
}

// An argument as a message shows it: a control character in it would break the one line a
// refusal is, or speak to the terminal.
std::string Shown(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    // The cast matters where char is signed: bytes from 128 up would be negative, count as below
    // 32 and turn every accented letter into question marks. As it is, UTF-8 text passes
    // unchanged.
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return shown;
}

// WIDTHxHEIGHT, each within the sizes a window can be.
bool WindowSize(std::string_view text, int& width, int& height) {
  // For "1280x960" the x is at 4, leaving "1280" and "960". Anything more, such as a second x,
  // stays in the height and makes it fail as a number. The caller's width and height are written
  // only when both parts are good.
  const size_t x = text.find_first_of("xX");
  long w = 0, h = 0;
  if (x == std::string_view::npos || !Number(text.substr(0, x), 320, 16384, w) ||
      !Number(text.substr(x + 1), 240, 16384, h)) {
    return false;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// Optional: a value when the next argument is not an option.
enum class Takes { Nothing, Value, Optional };

// One row of the table that ParseCommandLine looks each argument up in; an argument with no row is
// refused.
struct OptionName {
  std::string_view name;
  Takes takes;
};

// A row here is only half of a new option. One that takes a value also needs a branch in
// TakeOption, and one that takes nothing must be read in ParseCommandLine, either in its loop or
// from the list of options given.
constexpr OptionName kOptions[] = {
    {"--help", Takes::Nothing},
    {"--version", Takes::Nothing},
    {"--headless", Takes::Nothing},
    {"--mute", Takes::Nothing},
    {"--fullscreen", Takes::Nothing},
    {"--record", Takes::Value},
    {"--replay", Takes::Value},
    {"--screenshot", Takes::Value},
    {"--machine-speed", Takes::Value},
    {"--palette", Takes::Value},
    {"--window", Takes::Value},
    {"--data", Takes::Value},
    {"--map", Takes::Value},
    {"--seed", Takes::Value},
    {"--picture", Takes::Value},
    {"--volume", Takes::Value},
    {"--pause-on-focus-loss", Takes::Value},
    {"--settings", Takes::Value},
    {"--no-settings", Takes::Nothing},
    {"--continue", Takes::Optional},
    {"--at", Takes::Value},
    {"--load", Takes::Value},
};

// A simulated time since GO as the status bar writes it: "H:MM" (hours past 23 go on into the
// next days) or "day D H:MM"; the minutes since GO.
bool SimulatedTime(std::string_view text, uint32_t& minutes) {
  // Without a day the hours may run on, so "25:07" is 25 * 60 + 7 = 1507 minutes. "day 2 1:07"
  // gives the same: 1 * 1440 + 60 + 7.
  long day = 1;
  if (text.substr(0, 4) == "day ") {
    text.remove_prefix(4);
    const size_t space = text.find(' ');
    if (space == std::string_view::npos || !Number(text.substr(0, space), 1, 255, day)) {
      return false;
    }
    text.remove_prefix(space + 1);
  }
  const size_t colon = text.find(':');
  long hours = 0, mins = 0;
  // Exactly two characters must follow the colon, so "0:7" and "0:070" are refused. From day 2 on
  // the hours stop at 23, since the day already counts the rest.
  if (colon == std::string_view::npos || colon + 3 != text.size() ||
      !Number(text.substr(0, colon), 0, day > 1 ? 23 : 255 * 24 - 1, hours) ||
      !Number(text.substr(colon + 1), 0, 59, mins)) {
    return false;
  }
  const long total = (day - 1) * 24 * 60 + hours * 60 + mins;
  if (total >= 255L * 24 * 60) return false;
  minutes = static_cast<uint32_t>(total);
  return true;
}

// One option and its value into the settings; false and the line saying what is wrong.
bool TakeOption(std::string_view option, const std::string& value, LaunchSettings& settings,
                std::string& error) {
  // A repeated option simply overwrites what the earlier one stored, so the last one counts.
  if (option == "--record") {
    settings.recordPath = value;
  } else if (option == "--replay") {
    settings.replayPath = value;
  } else if (option == "--screenshot") {
    settings.screenshot = value;
  } else if (option == "--palette") {
    // The palette is stored twice: in the settings themselves and among the overrides, which go
    // over the player's kept settings for this run.
    if (!PaletteByName(value, settings.palette)) {
      error = "--palette is ega, deutan, tritan or contrast, not '" + Shown(value) + "'";
      return false;
    }
    settings.overrides.palette = true;
    settings.overrides.values.palette = settings.palette;
  } else if (option == "--picture") {
    if (!PictureModeNamed(value, settings.overrides.values.picture)) {
      error = "--picture is sharp, whole or smooth, not '" + Shown(value) + "'";
      return false;
    }
    // The flag is raised only once the value has been accepted; it marks that this setting was
    // given on the command line.
    settings.overrides.picture = true;
  } else if (option == "--volume") {
    if (!PortVolumeFrom(value, settings.overrides.values.volume)) {
      error = "--volume takes a number from 0 to 100, not '" + Shown(value) + "'";
      return false;
    }
    settings.overrides.volume = true;
  } else if (option == "--pause-on-focus-loss") {
    if (!PortSwitchFrom(value, settings.overrides.values.pauseOnFocusLoss)) {
      error = "--pause-on-focus-loss is on or off, not '" + Shown(value) + "'";
      return false;
    }
    settings.overrides.pauseOnFocusLoss = true;
  } else if (option == "--settings") {
    settings.settingsPath = value;
  } else if (option == "--machine-speed") {
    long thousands = 0;
    if (!Number(value, 1, 100000, thousands)) {
      error = "--machine-speed takes a number from 1 to 100000, not '" + Shown(value) + "'";
      return false;
    }
    // At most 100000 * 1000, or 100,000,000, which fits in 32 bits.
    settings.clockReadsPerSecond = static_cast<uint32_t>(thousands * 1000);
  } else if (option == "--window") {
    if (!WindowSize(value, settings.windowWidth, settings.windowHeight)) {
      error = "--window takes WIDTHxHEIGHT from 320x240 to 16384x16384, not '" + Shown(value) + "'";
      return false;
    }
  } else if (option == "--data") {
    std::error_code ignored;
    // Checked here, so that a mistyped folder is refused with its name at once. --map, --replay
    // and --load store their paths unchecked.
    if (!std::filesystem::is_directory(value, ignored)) {
      error = "--data takes a folder, and " + Shown(value) + " is none";
      return false;
    }
    settings.dataFolder = value;
  } else if (option == "--map") {
    settings.mapPath = value;
  } else if (option == "--continue") {
    // The flag is needed beside the path: --continue without a file leaves the path empty, yet
    // still asks for a game to go on with.
    settings.continueGame = true;
    settings.continuePath = value;
  } else if (option == "--at") {
    if (!SimulatedTime(value, settings.seekMinute)) {
      error =
          "--at takes a simulated time since GO as H:MM (e.g. 0:47), not '" + Shown(value) + "'";
      return false;
    }
    settings.seekAt = true;
  } else if (option == "--load") {
    settings.loadPath = value;
  } else {
    // This last branch is --seed by elimination. A new option with a value needs its own branch
    // above, or its value would be taken as a seed.
    long seed = 0;
    if (!Number(value, 0, kHundredthsPerDay - 1, seed)) {
      error = "--seed takes a number from 0 to 8639999, not '" + Shown(value) + "'";
      return false;
    }
    settings.seeded = true;
    settings.seed = static_cast<uint32_t>(seed);
  }
  return true;
}

// Options that make no sense together.
bool CheckTogether(const LaunchSettings& settings, const std::vector<std::string_view>& given,
                   std::string& error) {
  // Asks whether an option was typed, which the settings alone cannot tell: --mute, for one,
  // leaves no mark in them while the arguments are read.
  const auto has = [&](std::string_view name) {
    return std::find(given.begin(), given.end(), name) != given.end();
  };
  // An empty value is refused before it gets this far, so a path that is not empty means --replay
  // was given.
  if (!settings.replayPath.empty()) {
    if (has("--record") || has("--machine-speed") || has("--mute") || has("--seed")) {
      error =
          "--replay plays the recording's own machine: no --record, --machine-speed, --mute or "
          "--seed";
      return false;
    }
  } else if (settings.windowless || !settings.screenshot.empty()) {
    // Reached only without a replay. The check after this block then covers a screenshot asked for
    // with a replay that is shown in a window.
    error = "--headless and --screenshot go with --replay";
    return false;
  }
  if (!settings.screenshot.empty() && !settings.windowless) {
    error = "--screenshot goes with --headless";
    return false;
  }
  if (settings.windowless && (has("--fullscreen") || has("--window"))) {
    error = "--headless has no window: no --fullscreen or --window";
    return false;
  }
  // A kept game and a save bring their own machine, as a replay does.
  const std::string_view starts[] = {"--replay", "--continue", "--load"};
  // Compares each pair once: --replay with --continue, --replay with --load, then --continue with
  // --load. Another way to start the game needs only a new entry in the list.
  for (size_t first = 0; first < std::size(starts); ++first) {
    for (size_t second = first + 1; second < std::size(starts); ++second) {
      if (has(starts[first]) && has(starts[second])) {
        error = std::string(starts[first]) + " and " + std::string(starts[second]) +
                " each say what the game starts from: not both";
        return false;
      }
    }
  }
  if ((has("--continue") || has("--load")) &&
      (has("--machine-speed") || has("--mute") || has("--seed"))) {
    error = std::string(has("--continue") ? "--continue" : "--load") +
            " plays on the game's own machine: no --machine-speed, --mute or --seed";
    return false;
  }
  // A time given with --continue or --load ends here as well, because neither sets the replay
  // path.
  if (settings.seekAt && settings.replayPath.empty()) {
    error = "--at goes with --replay";
    return false;
  }
  if (has("--settings") && has("--no-settings")) {
    error = "--settings names a file to keep them in, --no-settings keeps none: not both";
    return false;
  }
  return true;
}

}  // namespace

std::string PicturesFolderOf(std::string_view userDirs, const std::string& home) {
  std::string found;
  // The opening quote is part of the key, so a line whose value is not quoted is passed over.
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
  while (!userDirs.empty()) {
    // When there is no further newline, find returns its largest value and min makes the rest of
    // the text the line. The second min keeps the removal below within the text, so the loop ends
    // after a last line without a newline.
    const size_t end = std::min(userDirs.find('\n'), userDirs.size());
    std::string_view line = userDirs.substr(0, end);
    userDirs.remove_prefix(std::min(end + 1, userDirs.size()));
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    // The quoted value, a backslash taking the character after it as it is.
    std::string value;
    // Text after the closing quote is ignored. A line whose quote never closes is skipped whole
    // and leaves an earlier answer standing.
    bool closed = false;
    for (size_t i = 0; i < line.size() && !closed; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
      } else {
        value += line[i];
      }
    }
    if (!closed) continue;
    // Only a whole first component counts: "$HOME/Pictures" with a home of /home/user becomes
    // /home/user/Pictures, while "$HOMES/x" stays as it is and is then refused for not starting
    // with a slash.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
      if (home.empty() || home[0] != '/') continue;
      value = home + value.substr(5);
    }
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    // A folder equal to the home folder itself counts as none, which is how the desktop's list
    // marks a folder that is switched off. Trailing slashes are removed first, so that "$HOME/" is
    // recognised too; a lone "/" keeps its slash.
    const bool usable =
        !value.empty() && value[0] == '/' && value != home && value.find('\0') == std::string::npos;
    // The last line that names the folder is the one that counts, as the desktop reads it.
    found = usable ? value : "";
  }
  return found;
}

bool ParseCommandLine(int argc, char** argv, LaunchSettings& settings, std::string& error,
                      bool& help) {
  // Starts from the defaults whatever the caller passed in. On a refusal the settings may be half
  // filled, so they are of use only after a true result.
  settings = LaunchSettings{};
  help = false;
  // All the arguments are kept as typed before any is read, so the list is complete even when
  // reading stops early.
  for (int i = 1; i < argc; ++i) settings.arguments.emplace_back(argv[i]);
  std::vector<std::string_view> given;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    const auto known = std::find_if(std::begin(kOptions), std::end(kOptions),
                                    [&](const OptionName& o) { return o.name == option; });
    if (known == std::end(kOptions)) {
      error = "unknown option " + Shown(option);
      return false;
    }
    given.push_back(option);
    // --help and --version end the reading at once: later arguments are not looked at and no
    // folders are filled in. A mistake before them is still refused.
    if (option == "--help") {
      help = true;
      return true;
    }
    if (option == "--version") {
      settings.version = true;
      return true;
    }
    if (known->takes == Takes::Optional) {
      // In "--continue --mute" the second word is an option, so --continue goes without a file. A
      // single dash does not count as one: "-game" would be taken as the file's name.
      const bool valued = i + 1 < argc && argv[i + 1][0] != '\0' &&
                          std::string_view(argv[i + 1]).substr(0, 2) != "--";
      if (!TakeOption(option, valued ? argv[++i] : "", settings, error)) return false;
      continue;
    }
    if (known->takes == Takes::Nothing) {
      // Or-ed in, so that a later option does not clear what an earlier one set. The other options
      // without a value are found later in the list of those given.
      settings.windowless |= option == "--headless";
      settings.fullscreen |= option == "--fullscreen";
      continue;
    }
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
      error = std::string(option) + " needs a value";
      return false;
    }
    if (!TakeOption(option, argv[++i], settings, error)) return false;
  }
  if (!CheckTogether(settings, given, error)) return false;
  const bool mute = std::find(given.begin(), given.end(), "--mute") != given.end();
  const bool recordGiven = std::find(given.begin(), given.end(), "--record") != given.end();
  const char* blaster = std::getenv("BLASTER");
  // A BLASTER that is set but empty stays empty and so means no sound card, the same as --mute;
  // the default serves only when the variable is not set at all.
  settings.blaster = mute ? "" : blaster != nullptr ? blaster : kDefaultBlaster;
  const std::string home = DataHome();
  // Games are kept by themselves only when one is being played and --record has not named a file
  // for it.
  if (settings.replayPath.empty() && !recordGiven && !home.empty()) {
    settings.replayFolder = home + "/wildblaze/replays";
  }
  if (!home.empty()) settings.takenOverFolder = home + "/wildblaze/replays";
  // A replay watched again is a game already reported.
  if (settings.replayPath.empty() && !home.empty())
    settings.reportFolder = home + "/wildblaze/reports";
  if (!settings.replayPath.empty() && !home.empty())
    settings.takenOverReportFolder = home + "/wildblaze/reports";
  if (std::find(given.begin(), given.end(), "--data") == given.end()) {
    settings.dataFolder = DefaultDataFolder();
  }
  settings.screenshotFolder = ScreenshotFolder(home);
  // The folder session/save_file.h names, without that file's readers and writers: the tools
  // that read only the usage text link no session.
  if (!home.empty()) settings.saveFolder = home + "/wildblaze/saves";
  // Taken from the cache home rather than the data home, so it can be present when the others are
  // not, and the other way round.
  settings.checkpointFolder = CacheHome().empty() ? "" : CacheHome() + "/wildblaze/checkpoints";
  if (const char* browser = std::getenv("WILDBLAZE_BROWSER"); browser != nullptr) {
    settings.browserCommand = browser;
  }
  settings.whatIfProgram = FindWhatIfProgram();
  // Done after the loop since --fullscreen takes no value and never reaches TakeOption, where the
  // other overrides are set.
  if (settings.fullscreen) {
    settings.overrides.fullscreen = true;
    settings.overrides.values.fullscreen = true;
  }
  // The player's kept settings: the file given, none, or the desktop's own place for them.
  if (std::find(given.begin(), given.end(), "--no-settings") != given.end()) {
    settings.settingsPath.clear();
  } else if (std::find(given.begin(), given.end(), "--settings") == given.end()) {
    // Reached only when neither option was given; a path from --settings was stored in the loop
    // and is left alone.
    settings.settingsPath =
        PortSettingsPathFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  }
  return true;
}

CommandLineAnswer ReadCommandLine(int argc, char** argv) {
  CommandLineAnswer answer;
  std::string error;
  bool help = false;
  if (!ParseCommandLine(argc, argv, answer.settings, error, help)) {
    // A refusal goes to err with exit code 2 and the usage text; help and version go to out. The
    // game is to start only when start is true, which neither of those cases sets.
    answer.exitCode = 2;
    answer.err = "wildblaze: " + error + "\n" + kUsage;
  } else if (help || answer.settings.version) {
    answer.out = help ? kUsage : VersionText();
  } else {
    answer.start = true;
  }
  return answer;
}

std::string ReplayStem() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The form of localtime that fills the caller's own struct, so no shared buffer is involved. The
  // stamp runs from year to second with padded numbers, so names sort by local time as plain text.
  // Two calls within one second give the same stem.
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  return stamp;
}
