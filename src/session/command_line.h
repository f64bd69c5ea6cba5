// The command line and the user's folders, read once before start-up into plain settings.
//
// Nothing else reads argv or the environment for the hosts; the game itself reads only its
// emulated machine's environment (BLASTER).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/palettes.h"
#include "session/port_settings.h"

struct LaunchSettings {
  // Where this game's replay is written; empty: not recorded. By default one of the last
  // games kept in the user's data folder.
  std::string recordPath;
  std::string replayFolder;  // the folder that keeps the last games, when recordPath is there
  std::string replayPath;    // play this replay instead of the player's input
  bool windowless = false;   // with a replay: no window, as fast as the machine can go
  std::string screenshot;    // with a windowless replay: the last screen as PNG
  // The same folder for a game taken over from a replay being watched (which is itself never
  // recorded again); empty when there is no home.
  std::string takenOverFolder;
  // --continue [FILE]: play this kept game at full speed to where it was left, then the player
  // plays on; "" with continueGame: the newest kept game that can be continued.
  bool continueGame = false;
  std::string continuePath;
  // --at H:MM with a replay: go at once to that simulated minute (since GO) and hold there.
  bool seekAt = false;
  uint32_t seekMinute = 0;
  // --load FILE: start from this saved game rather than the title.
  std::string loadPath;
  // Where the menu's save slots are kept; empty: no slots.
  std::string saveFolder;
  // Where checkpoints of replays are kept between runs ($XDG_CACHE_HOME/wildblaze/checkpoints,
  // session/checkpoint_cache.h); empty:
  // none are kept.
  std::string checkpointFolder;
  // The options as given (without the program's name): the program started again to continue
  // a game takes the same ones.
  std::vector<std::string> arguments;
  uint32_t clockReadsPerSecond = 0;  // 0: the default machine
  // BLASTER in the emulated machine's environment: a sound card by default, as the machines
  // of the time announced theirs in their start-up files; the host's own BLASTER wins, and an
  // empty one, or --mute, silences the game.
  std::string blaster;
  // Where the report of each game is written; empty: no report.
  std::string reportFolder;
  // The same folder for a game taken over from a replay being watched (the replay itself is a
  // game already reported); empty when there is no home.
  std::string takenOverReportFolder;
  // The program that burns a game's fire again without the player's orders for its report
  // (the fire runner beside the game's own program in the build, or in the installed
  // libexec/wildblaze); empty: the report has no what-if runs.
  std::string whatIfProgram;
  // The colours the screen is shown in; the game's own colours and rules stay as they are.
  PaletteId palette = PaletteId::Ega;
  // --version: say which game this is and end.
  bool version = false;
  // The window: full screen from the start, and its size (0 x 0: as large as fits).
  bool fullscreen = false;
  int windowWidth = 0, windowHeight = 0;
  // Where the game's own files are read: "" is the current folder.
  std::string dataFolder;
  // Read in place of the game's map (fmap.dat); empty: the data folder's own.
  std::string mapPath;
  // A repeatable game: every seeding of the random generator gets seed, not the time of day.
  bool seeded = false;
  uint32_t seed = 0;
  // Where F12 saves the screen; empty: nowhere to save it.
  std::string screenshotFolder;
  // Where the player's settings are kept ($XDG_CONFIG_HOME/wildblaze/settings); empty: nowhere,
  // and the defaults are used.
  std::string settingsPath;
  // What this run's command line asked for over the kept settings.
  PortSettingsOverrides overrides;
  // What F3 opens the last report with: a program given the report's file:// URL; empty: the
  // desktop's own browser.
  std::string browserCommand;
};

// What --version says: the game's version and the source revision it was built from.
std::string VersionText();

// The folder of pictures a desktop's user-dirs.dirs names (XDG_PICTURES_DIR="$HOME/Pictures"),
// with home put in for $HOME; "" when it names none, only the home folder itself, or a folder
// that is not absolute.
std::string PicturesFolderOf(std::string_view userDirs, const std::string& home);

// What the emulated machine's BLASTER says when nothing else does.
extern const char* const kDefaultBlaster;

// The usage text, as --help prints it.
extern const char* const kUsage;

// What the command line asks of the program: start the game with settings, or say what
// is given for standard output and standard error and end with exitCode.
struct CommandLineAnswer {
  bool start = false;
  LaunchSettings settings;
  int exitCode = 0;
  std::string out;
  std::string err;
};

// Reads the options: --help is the usage and 0, --version the version and 0, a bad option one
// line saying which, then the usage, and 2. Only the program says them and ends.
CommandLineAnswer ReadCommandLine(int argc, char** argv);

// The settings alone: false and the line saying what is wrong (no program name, no usage);
// help when --help came first.
bool ParseCommandLine(int argc, char** argv, LaunchSettings& settings, std::string& error,
                      bool& help);

// How many recorded games the user's data folder keeps.
constexpr int kKeptReplays = 20;

// The name of a replay kept for a game starting now, by its local time: "2027-01-04_21-05-09";
// the folder adds "-2", "-3" ... for a second game in the same second.
std::string ReplayStem();
