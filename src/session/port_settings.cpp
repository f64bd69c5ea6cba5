// The port's kept settings: their text, their file, and the command line over them.
#include "session/port_settings.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "machine/input_file.h"
#include "session/output_file.h"

namespace {

constexpr std::string_view kFirstLine = "# wildblaze settings";
constexpr std::string_view kKeyPrefix = "key.";

// The settings this version knows, in the order the file gives them.
enum class Name : uint8_t { Palette, Picture, FullScreen, Volume, Mute, PauseOnFocusLoss };
constexpr int kNameCount = 6;
constexpr std::string_view kNames[kNameCount] = {
    "palette", "picture", "full-screen", "volume", "mute", "pause-on-focus-loss",
};

std::optional<Name> NameOf(std::string_view name) {
  for (int i = 0; i < kNameCount; ++i) {
    if (kNames[i] == name) return static_cast<Name>(i);
  }
  return std::nullopt;
}

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A value as an error shows it: on one line, nothing a terminal would act on, and short.
std::string Shown(std::string_view text) {
  constexpr size_t kMostShown = 40;
  size_t cut = std::min(text.size(), kMostShown);
  // Never through the middle of a character written in UTF-8.
  while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  std::string shown(text.substr(0, cut));
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  if (cut < text.size()) shown += "...";
  return "'" + shown + "'";
}

// One "name = value" line, both sides trimmed; false for a line without "=" or without a name.
bool SplitLine(std::string_view line, std::string_view& name, std::string_view& value) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  name = Trimmed(line.substr(0, equals));
  value = Trimmed(line.substr(equals + 1));
  return !name.empty();
}

// A name this version reads: one of kNames, or key. and an action's name.
bool KnownName(std::string_view name) {
  PortAction action{};
  return NameOf(name).has_value() || (name.substr(0, kKeyPrefix.size()) == kKeyPrefix &&
                                      PortActionNamed(name.substr(kKeyPrefix.size()), action));
}

// A kept line of a newer version: one line, a setting by its form, under a name not ours, so
// that it is read back as it was written.
bool KeepsAsUnknown(const std::string& line) {
  std::string_view name, value;
  return line.find_first_of(std::string_view("\n\0", 2)) == std::string::npos &&
         Trimmed(line) == line && !line.empty() && line[0] != '#' && SplitLine(line, name, value) &&
         !KnownName(name);
}

std::string PaletteChoices() {
  std::string choices;
  for (int i = 0; i < kPaletteCount; ++i) {
    if (i > 0) choices += i + 1 == kPaletteCount ? " or " : ", ";
    choices += PaletteName(static_cast<PaletteId>(i));
  }
  return choices;
}

std::string PictureChoices() {
  std::string choices;
  for (int i = 0; i < kPictureModeCount; ++i) {
    if (i > 0) choices += i + 1 == kPictureModeCount ? " or " : ", ";
    choices += PictureModeName(static_cast<PictureMode>(i));
  }
  return choices;
}

std::string_view OnOff(bool on) {
  return on ? "on" : "off";
}

// One known setting's value into settings; false and what is wrong with it.
bool TakeValue(Name name, std::string_view value, PortSettings& settings, std::string& wrong) {
  const std::string said = std::string(kNames[static_cast<int>(name)]) + " " + Shown(value);
  switch (name) {
    case Name::Palette:
      if (PaletteByName(value, settings.palette)) return true;
      wrong = said + " is not " + PaletteChoices();
      return false;
    case Name::Picture:
      if (PictureModeNamed(value, settings.picture)) return true;
      wrong = said + " is not " + PictureChoices();
      return false;
    case Name::Volume:
      if (PortVolumeFrom(value, settings.volume)) return true;
      wrong = said + " is not 0 to 100";
      return false;
    case Name::FullScreen:
    case Name::Mute:
    case Name::PauseOnFocusLoss: {
      bool& on = name == Name::FullScreen ? settings.fullscreen
                 : name == Name::Mute     ? settings.mute
                                          : settings.pauseOnFocusLoss;
      if (PortSwitchFrom(value, on)) return true;
      wrong = said + " is not on or off";
      return false;
    }
  }
  return false;
}

// What a reader's refusal says after the path it names ("cannot read PATH: CAUSE" to "CAUSE").
std::string CauseOf(const std::string& error, const std::string& path) {
  const std::string prefix = "cannot read " + path + ": ";
  return error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error;
}

// Keeps the damaged file at path under path.damaged (or .damaged-2 ... when an older one is
// there, so that none is lost) before its place is taken: a second name for the same file, so
// that path itself is untouched until the new file replaces it. kept is that name, "" when
// nothing was at path.
bool KeepDamaged(const std::string& path, std::string& kept, std::string& error) {
  kept.clear();
  constexpr int kMostKept = 100;
  for (int n = 1; n <= kMostKept; ++n) {
    const std::string name = path + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
    if (::link(path.c_str(), name.c_str()) == 0) {
      kept = name;
      return true;
    }
    if (errno == EEXIST) continue;
    if (errno == ENOENT) return true;  // gone meanwhile: nothing to keep
    // No second name to be had (a file system without them, or another's file, which the
    // system will not link for us): the file itself moves, onto a name that is free.
    if (::access(name.c_str(), F_OK) == 0) continue;
    if (::rename(path.c_str(), name.c_str()) == 0) {
      kept = name;
      return true;
    }
    error = "cannot keep the damaged " + path + " as " + name + ": " + SystemCause(errno);
    return false;
  }
  error = "cannot keep the damaged " + path + ": " + std::to_string(kMostKept) +
          " damaged copies are there already";
  return false;
}

}  // namespace

bool PortVolumeFrom(std::string_view text, int& volume) {
  if (text.empty() || text.size() > 3) return false;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > 100) return false;
  volume = value;
  return true;
}

bool PortSwitchFrom(std::string_view text, bool& on) {
  if (text != "on" && text != "off") return false;
  on = text == "on";
  return true;
}

std::string FormatPortSettings(const PortSettings& settings) {
  std::string text(kFirstLine);
  text += "\n";
  const auto line = [&](std::string_view name, std::string_view value) {
    text.append(name).append(" = ").append(value).append("\n");
  };
  line(kNames[static_cast<int>(Name::Palette)], PaletteName(settings.palette));
  line(kNames[static_cast<int>(Name::Picture)], PictureModeName(settings.picture));
  line(kNames[static_cast<int>(Name::FullScreen)], OnOff(settings.fullscreen));
  // Always a volume the file can be read back with.
  line(kNames[static_cast<int>(Name::Volume)], std::to_string(std::clamp(settings.volume, 0, 100)));
  line(kNames[static_cast<int>(Name::Mute)], OnOff(settings.mute));
  line(kNames[static_cast<int>(Name::PauseOnFocusLoss)], OnOff(settings.pauseOnFocusLoss));
  for (int i = 0; i < kPortActionCount; ++i) {
    const auto action = static_cast<PortAction>(i);
    line(std::string(kKeyPrefix) + std::string(PortActionName(action)),
         PortKeyName(settings.keys.KeyOf(action)));
  }
  for (const std::string& unknown : settings.unknownLines) {
    if (KeepsAsUnknown(unknown)) text.append(unknown).append("\n");
  }
  return text;
}

bool ParsePortSettings(std::string_view text, PortSettings& settings, std::string& error) {
  if (text.size() > kMostPortSettingsBytes) {
    error = "it is larger than " + std::to_string(kMostPortSettingsBytes) +
            " bytes, more than settings can be";
    return false;
  }
  PortSettings read = settings;
  read.unknownLines.clear();
  int givenOn[kNameCount] = {};           // the line each setting was given on; 0: not given
  int keyGivenOn[kPortActionCount] = {};  // the same for each action's key
  int keyTakenOn[kPortKeyCount] = {};     // the line that gave each key to an action
  int number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view raw = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const auto damage = [&](const std::string& what) {
      error = "line " + std::to_string(number) + ": " + what;
      return false;
    };
    if (raw.find('\0') != std::string_view::npos) return damage("a zero byte: this is not text");
    const std::string_view line = Trimmed(raw);
    if (line.empty() || line[0] == '#') continue;
    std::string_view name, value;
    if (!SplitLine(line, name, value)) {
      return damage(Shown(line) + " is no setting: a line is name = value");
    }
    if (const std::optional<Name> known = NameOf(name)) {
      int& given = givenOn[static_cast<int>(*known)];
      if (given != 0) {
        return damage(std::string(name) + " is given twice (first on line " +
                      std::to_string(given) + ")");
      }
      given = number;
      std::string wrong;
      if (!TakeValue(*known, value, read, wrong)) return damage(wrong);
      continue;
    }
    PortAction action{};
    if (name.substr(0, kKeyPrefix.size()) != kKeyPrefix ||
        !PortActionNamed(name.substr(kKeyPrefix.size()), action)) {
      read.unknownLines.emplace_back(line);
      continue;
    }
    int& given = keyGivenOn[static_cast<int>(action)];
    if (given != 0) {
      return damage(std::string(name) + " is given twice (first on line " + std::to_string(given) +
                    ")");
    }
    given = number;
    PortKey key{};
    if (!PortKeyNamed(value, key)) {
      return damage(std::string(name) + " " + Shown(value) + " is not a key from F1 to F12");
    }
    int& taken = keyTakenOn[static_cast<int>(key)];
    if (taken != 0) {
      return damage(std::string(value) + " is the key of two actions (first on line " +
                    std::to_string(taken) + ")");
    }
    taken = number;
    // An action the file does not name (one newer than the file) gives up its key to one the
    // file names, and takes the other's old key: every action keeps a key of its own.
    read.keys.Choose(action, key);
  }
  settings = std::move(read);
  return true;
}

std::string PortSettingsPathFor(const char* xdgConfigHome, const char* home) {
  const auto absolute = [](const char* folder) { return folder != nullptr && folder[0] == '/'; };
  const auto under = [](std::string folder, const char* below) {
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder + below;
  };
  if (absolute(xdgConfigHome)) return under(xdgConfigHome, "/wildblaze/settings");
  if (absolute(home)) return under(home, "/.config/wildblaze/settings");
  return "";
}

PortSettings WithOverrides(const PortSettings& kept, const PortSettingsOverrides& overrides) {
  PortSettings settings = kept;
  const PortSettings& given = overrides.values;
  if (overrides.palette) settings.palette = given.palette;
  if (overrides.picture) settings.picture = given.picture;
  if (overrides.fullscreen) settings.fullscreen = given.fullscreen;
  if (overrides.volume) settings.volume = given.volume;
  if (overrides.mute) settings.mute = given.mute;
  if (overrides.pauseOnFocusLoss) settings.pauseOnFocusLoss = given.pauseOnFocusLoss;
  return settings;
}

PortSettings KeptAfterChange(const PortSettings& kept, const PortSettings& before,
                             const PortSettings& after) {
  PortSettings settings = kept;
  if (after.palette != before.palette) settings.palette = after.palette;
  if (after.picture != before.picture) settings.picture = after.picture;
  if (after.fullscreen != before.fullscreen) settings.fullscreen = after.fullscreen;
  if (after.volume != before.volume) settings.volume = after.volume;
  if (after.mute != before.mute) settings.mute = after.mute;
  if (after.pauseOnFocusLoss != before.pauseOnFocusLoss) {
    settings.pauseOnFocusLoss = after.pauseOnFocusLoss;
  }
  if (after.keys != before.keys) settings.keys = after.keys;
  return settings;
}

PortSettings LoadPortSettings(const std::string& path, bool& damaged) {
  damaged = false;
  std::string text, error;
  InputFault fault = InputFault::None;
  // A longer file is refused unread, and is damage as any other.
  if (!ReadInputFile(path, kMostPortSettingsBytes, text, error, &fault)) {
    if (fault == InputFault::Missing) return {};
    // A folder or a pipe in its place is not ours to move aside; anything else is kept.
    damaged = fault != InputFault::NotRegular;
    error = fault == InputFault::TooLarge
                ? "it is larger than " + std::to_string(kMostPortSettingsBytes) +
                      " bytes, more than settings can be"
            : fault == InputFault::Unreadable ? "it cannot be read: " + CauseOf(error, path)
                                              : CauseOf(error, path);
  } else {
    PortSettings settings;
    if (ParsePortSettings(text, settings, error)) return settings;
    damaged = true;
  }
  std::fprintf(stderr, "wildblaze: settings %s: %s; the defaults are used\n", path.c_str(),
               error.c_str());
  return {};
}

bool SavePortSettings(const std::string& path, const PortSettings& settings, bool damaged,
                      std::string& error) {
  if (path.empty()) {
    error = "there is no file to keep the settings in";
    return false;
  }
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolder(path.substr(0, slash), error)) {
    return false;
  }
  std::string kept;
  if (damaged && !KeepDamaged(path, kept, error)) return false;
  if (WriteWholeFile(path, FormatPortSettings(settings), error)) return true;
  // Nothing replaced: the damaged file is still at its own name, and needs no second one.
  if (!kept.empty()) {
    if (::access(path.c_str(), F_OK) == 0) {
      ::unlink(kept.c_str());
    } else {
      ::rename(kept.c_str(), path.c_str());
    }
  }
  return false;
}
