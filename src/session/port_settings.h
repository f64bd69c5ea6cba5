// The port's settings the player keeps from one run to the next, and the small text file (or the
// page's local storage) they are kept in, every value checked as it is read.
//
// Only the port's own choices are here: how the picture and the sound are shown and played, the
// port's keys, the pause when the window loses focus. Nothing here changes the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/palettes.h"
#include "presentation/picture_geometry.h"
#include "session/port_keys.h"

struct PortSettings {
  PaletteId palette = PaletteId::Ega;
  PictureMode picture = PictureMode::Sharp;
  bool fullscreen = false;
  int volume = 100;  // per cent, 0 to 100, of every sound the host plays
  bool mute = false;
  // A window that loses the player's focus holds the game until it has it back.
  bool pauseOnFocusLoss = true;
  PortKeys keys;
  // Lines of a newer version's settings that this one does not know: kept as they were when
  // the file is written again.
  std::vector<std::string> unknownLines;
  bool operator==(const PortSettings&) const = default;
};

// The file's text: a first line naming it, then one "name = value" line a setting, e.g.
//   # wildblaze settings
//   palette = ega
//   picture = sharp
//   full-screen = off
//   volume = 100
//   mute = off
//   pause-on-focus-loss = on
//   key.menu = F1
//   ...
std::string FormatPortSettings(const PortSettings& settings);

// Reads text into settings: true with every value read; false, settings left as they were, and
// one line saying what is wrong and where ("line 5: volume '140' is not 0 to 100"). Blank lines
// and "#" lines are skipped, and spaces round the name and the value; a name this version does
// not know is kept in unknownLines (in place of those settings had); a setting given twice, a
// value out of its range, a line without "=", two actions given one key, a zero byte and text
// longer than kMostPortSettingsBytes are damage. A setting the text does not give keeps the
// value settings had; an action whose key the text gives another takes that one's old key.
bool ParsePortSettings(std::string_view text, PortSettings& settings, std::string& error);

// Far more than the settings of any version will need; a longer file is damaged.
constexpr size_t kMostPortSettingsBytes = 64 * 1024;

// A volume as the file and the command line give it: plain decimal digits, 0 to 100 (false
// for anything else, volume left alone).
bool PortVolumeFrom(std::string_view text, int& volume);
// "on" or "off" (false for anything else, on left alone).
bool PortSwitchFrom(std::string_view text, bool& on);

// Where the settings are kept on this desktop: $XDG_CONFIG_HOME/wildblaze/settings, else
// $HOME/.config/wildblaze/settings; "" when neither names an absolute folder.
std::string PortSettingsPathFor(const char* xdgConfigHome, const char* home);

// What the command line asked for this run, over the kept settings: only those given, and
// only for this run (they are never written into the file). No option gives mute: --mute takes
// the sound card out of the emulated machine, part of what a replay plays, and is not this.
struct PortSettingsOverrides {
  bool palette = false, picture = false, fullscreen = false, volume = false, mute = false,
       pauseOnFocusLoss = false;
  PortSettings values;
};
PortSettings WithOverrides(const PortSettings& kept, const PortSettingsOverrides& overrides);
// What to keep when the player changed the settings in effect from before to after (in the
// menu): kept with only what changed, so that the command line's overrides, which the player
// did not touch, never reach the file.
PortSettings KeptAfterChange(const PortSettings& kept, const PortSettings& before,
                             const PortSettings& after);

// The settings kept at path: the defaults when there is no file yet; a file that cannot be read
// or is damaged gives the defaults and one line on standard error saying which file, what is
// wrong and that the defaults are used ("wildblaze: settings FILE: WHAT; the defaults are
// used"). damaged says so for the writer below: a damaged, unreadable or oversized file, but
// never a folder or a pipe in its place, which are not ours to move aside.
PortSettings LoadPortSettings(const std::string& path, bool& damaged);

// Writes settings to path whole (the folder made first), or leaves what was there: false and
// the cause in one line. When damaged (as Load said), the file there is first kept as
// path + ".damaged" (".damaged-2" ... when an older one is there), never lost; after a save
// that succeeded it is no longer damaged. An empty path keeps nothing: false, and why.
bool SavePortSettings(const std::string& path, const PortSettings& settings, bool damaged,
                      std::string& error);
