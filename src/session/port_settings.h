// The port's settings the player keeps from one run to the next, and the small text file (or the
// page's local storage) they are kept in, every value checked as it is read.
//
// Only the port's own choices are here: how the picture and the sound are shown and played, the
// port's keys, the pause when the window loses focus. Nothing here changes the game.
#pragma once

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
// one line saying what is wrong and where ("line 5: volume 140 is not 0 to 100"). Blank lines
// and "#" lines are skipped; a name this version does not know is kept in unknownLines; a
// setting given twice, a value out of its range, a line without " = ", and two actions given
// one key are damage.
bool ParsePortSettings(std::string_view text, PortSettings& settings, std::string& error);

// Where the settings are kept on this desktop: $XDG_CONFIG_HOME/wildblaze/settings, else
// $HOME/.config/wildblaze/settings; "" when neither names an absolute folder.
std::string PortSettingsPathFor(const char* xdgConfigHome, const char* home);

// What the command line asked for this run, over the kept settings: only those given, and
// only for this run (they are never written into the file).
struct PortSettingsOverrides {
  bool palette = false, picture = false, fullscreen = false, volume = false, mute = false,
       pauseOnFocusLoss = false;
  PortSettings values;
};
PortSettings WithOverrides(const PortSettings& kept, const PortSettingsOverrides& overrides);

// The settings kept at path: the defaults when there is no file yet; a file that cannot be read
// or is damaged gives the defaults and one line on standard error saying which file, what is
// wrong and that the defaults are used. damaged says so for the writer below.
PortSettings LoadPortSettings(const std::string& path, bool& damaged);

// Writes settings to path whole (the folder made first), or leaves what was there: false and
// the cause in one line. A damaged file is kept first as path + ".damaged", never lost.
bool SavePortSettings(const std::string& path, const PortSettings& settings, bool damaged,
                      std::string& error);
