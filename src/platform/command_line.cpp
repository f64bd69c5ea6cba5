// The command line and the user's folders.
#include "platform/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

// Turns the arguments, the environment and the program's own location into one LaunchSettings, and
// picks the file name for the next kept replay. ParseCommandLine gathers the options in whatever
// order they come, then checks which of them go together, and only then fills in what depends on
// the environment. It reports faults to its caller, while ReadCommandLine prints them and ends the
// process. NextReplayPath works apart from the parsing, on a folder it is given, and deletes old
// replays there.
const char* const kDefaultBlaster = "A220 I5 D1 T4";

const char* const kUsage = R"(usage: wildblaze [options]

Starts the game in a window; it reads its files from the current folder.

  --record FILE          write this game's replay to FILE (by default the last 20 games
                         are kept in $XDG_DATA_HOME/wildblaze/replays)
  --replay FILE          play the game recorded in FILE; your input is ignored but for the
                         speed keys and Ctrl-Q
  --headless             with --replay: no window, as fast as the machine can go; prints the
                         final digest of the screen and the game
  --screenshot OUT.png   with --replay --headless: also write the last screen to OUT.png
  --machine-speed N      the emulated machine makes N thousand clock reads a second
                         (default 20, a PC of about 1990; 1 to 100000)
  --mute                 no sound card in the emulated machine (as BLASTER= does)
  --palette NAME         the colours the game is shown in: ega (its own), deutan (for
                         red-green colour blindness), tritan (blue-yellow), contrast
  --help                 this text

Keys the game never sees: F5 plays at 1x, F6 2x, F7 4x, F8 8x, F9 16x real time; F10
shows the next palette.
)";

namespace {

// The whole text must be the number: "12x" fails because parsing stops before the end, and a
// number too big for long fails through the error code. On false, value may already hold a number
// outside the limits, so look at the result first.
bool Number(std::string_view text, long low, long high, long& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && value >= low && value <= high;
}

// A relative XDG_DATA_HOME is passed over in favour of HOME. An empty result means there is no
// place for the user's files, and the caller then sets no folders.
std::string DataHome() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return std::string(home) + "/.local/share";
  }
  return "";
}

// A program installed or built in the same folder as this one; "" when there is none.
std::string BesideThisProgram(const char* name) {
  // With an error code the filesystem calls report failure instead of throwing, so a missing link
  // just means no program was found.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "";
  const std::filesystem::path beside = self.parent_path() / name;
  return std::filesystem::is_regular_file(beside, error) ? beside.string() : "";
}

}  // namespace

// The first --help or fault from the left decides. Help returns true at once, with the
// combinations unchecked and the defaults not filled in, so test help before using settings.
bool ParseCommandLine(int argc, char** argv, LaunchSettings& settings, std::string& error,
                      bool& help) {
  settings = LaunchSettings{};
  help = false;
  bool recordGiven = false, speedGiven = false, mute = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help") {
      help = true;
      return true;
    }
    if (option == "--headless") {
      settings.windowless = true;
      continue;
    }
    if (option == "--mute") {
      mute = true;
      continue;
    }
    // An option that takes a value must be named here and also get its own branch below; without
    // the branch it would be read as --machine-speed, which the last else assumes.
    const bool takesValue = option == "--record" || option == "--replay" ||
                            option == "--screenshot" || option == "--machine-speed" ||
                            option == "--palette";
    if (!takesValue) {
      error = "unknown option " + std::string(option);
      return false;
    }
    // An empty value is refused because later checks read an empty path as an option that was not
    // given.
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
      error = std::string(option) + " needs a value";
      return false;
    }
    const std::string value = argv[++i];
    if (option == "--record") {
      settings.recordPath = value;
      recordGiven = true;
    } else if (option == "--replay") {
      settings.replayPath = value;
    } else if (option == "--screenshot") {
      settings.screenshot = value;
    } else if (option == "--palette") {
      if (!PaletteByName(value, settings.palette)) {
        error = "--palette is ega, deutan, tritan or contrast, not '" + value + "'";
        return false;
      }
    } else {
      long thousands = 0;
      if (!Number(value, 1, 100000, thousands)) {
        error = "--machine-speed takes a number from 1 to 100000, not '" + value + "'";
        return false;
      }
      // The upper limit of 100000 gives 100,000,000, which fits in 32 bits; the default of 20 in
      // the usage text would be 20,000.
      settings.clockReadsPerSecond = static_cast<uint32_t>(thousands * 1000);
      speedGiven = true;
    }
  }
  // Checked after the loop so that the order of the options does not matter.
  if (!settings.replayPath.empty()) {
    if (recordGiven || speedGiven || mute) {
      error = "--replay plays the recording's own machine: no --record, --machine-speed or --mute";
      return false;
    }
  } else if (settings.windowless || !settings.screenshot.empty()) {
    error = "--headless and --screenshot go with --replay";
    return false;
  }
  // A screenshot without --replay was refused above, so only --headless can still be lacking here.
  if (!settings.screenshot.empty() && !settings.windowless) {
    error = "--screenshot goes with --headless";
    return false;
  }
  const char* blaster = std::getenv("BLASTER");
  // --mute wins over the variable. Only an unset BLASTER gets the default; one set to nothing is
  // kept, which the usage text offers as another way to mute.
  settings.blaster = mute ? "" : blaster != nullptr ? blaster : kDefaultBlaster;
  const std::string home = DataHome();
  if (settings.replayPath.empty() && !recordGiven && !home.empty()) {
    settings.replayFolder = home + "/wildblaze/replays";
  }
  // A replay watched again is a game already reported.
  if (settings.replayPath.empty() && !home.empty())
    settings.reportFolder = home + "/wildblaze/reports";
  settings.whatIfProgram = BesideThisProgram("fire_runner");
  return true;
}

// Returns only with settings that passed the checks: a fault exits with 2 and writes to stderr,
// help exits with 0 and writes to stdout.
LaunchSettings ReadCommandLine(int argc, char** argv) {
  LaunchSettings settings;
  std::string error;
  bool help = false;
  if (!ParseCommandLine(argc, argv, settings, error, help)) {
    std::fprintf(stderr, "wildblaze: %s\n%s", error.c_str(), kUsage);
    std::exit(2);
  }
  if (help) {
    std::fputs(kUsage, stdout);
    std::exit(0);
  }
  return settings;
}

// Only names the file and does not create it, so a second call within the same second gets the
// same path unless the first file exists by then. Returns "" when the folder cannot be made.
std::string NextReplayPath(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return "";
  // Names in the order of their times, so that the oldest sorts first.
  std::vector<fs::path> kept;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    // Files with another extension are neither counted nor deleted.
    if (entry->path().extension() == ".wbreplay") kept.push_back(entry->path());
  }
  std::sort(kept.begin(), kept.end());
  // Leaves one place free for the new replay: if kKeptReplays is 20 and 22 are there, the three
  // oldest go and 19 stay. The sum on the left avoids an unsigned subtraction that would wrap when
  // few files are kept.
  for (size_t i = 0; i + (kKeptReplays - 1) < kept.size(); ++i) fs::remove(kept[i], error);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  std::string path = folder + "/" + stamp + ".wbreplay";
  // Games started within the same second get -2, -3 and so on, so an existing replay is not
  // overwritten.
  for (int n = 2; fs::exists(path, error); ++n) {
    path = folder + "/" + stamp + "-" + std::to_string(n) + ".wbreplay";
  }
  return path;
}
