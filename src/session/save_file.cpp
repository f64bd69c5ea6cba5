// Saved games: written whole, read only when whole, well-formed and of this format.
#include "session/save_file.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "machine/input_file.h"
#include "machine/machine_state.h"
#include "session/output_file.h"
#include "session/replay_internal.h"

namespace {

constexpr std::string_view kSaveMagic = "WILDBLAZE SAVE ";
// No line of a head a game writes comes near this; a longer one is not a save of ours.
constexpr size_t kMostLineBytes = 1024;
// As a replay keeps them: its texts are at most this long.
constexpr size_t kMostTextBytes = 255;
constexpr uint32_t kMostClockReads = 1'000'000'000;

bool NeedsEscape(unsigned char byte) {
  return byte < 32 || byte > 126 || byte == '%';
}

// A text value as the head writes it: every byte a line could not hold as it is (a control
// character, a byte beyond ASCII) and the escape itself as %XX, so that any value comes back
// as it went in and the head stays lines of plain text a person can read.
std::string Escaped(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text.substr(0, kMostTextBytes)) {
    const auto byte = static_cast<unsigned char>(c);
    if (NeedsEscape(byte)) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only as Escaped writes it: a byte that needs no escape is never escaped, so a save has one
// way to be written, and reads back as exactly the bytes it came in.
bool Unescaped(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      if (NeedsEscape(static_cast<unsigned char>(text[i]))) return false;
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0 || !NeedsEscape(static_cast<unsigned char>(high << 4 | low))) {
      return false;
    }
    out += static_cast<char>(high << 4 | low);
    i += 2;
  }
  return out.size() <= kMostTextBytes;
}

std::string Hex64(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Digits only, as the writer writes them: no sign, no space, no leading zero.
bool Decimal(std::string_view text, uint64_t most, uint64_t& value) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && value <= most;
}

// Exactly sixteen lower-case hex digits.
bool Digest(std::string_view text, uint64_t& value) {
  if (text.size() != 16) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return error == std::errc{} && end == text.data() + text.size();
}

// "0:47", "day 2 0:07": as ClockText writes it, and nothing else.
bool ClockFromText(std::string_view text, GameClock& clock) {
  uint64_t day = 1;
  if (text.substr(0, 4) == "day ") {
    const size_t space = text.find(' ', 4);
    if (space == std::string_view::npos || !Decimal(text.substr(4, space - 4), 255, day) ||
        day < 2) {
      return false;
    }
    text.remove_prefix(space + 1);
  }
  const size_t colon = text.find(':');
  uint64_t hour = 0, minute = 0;
  if (colon == std::string_view::npos || !Decimal(text.substr(0, colon), 23, hour) ||
      text.size() != colon + 3) {
    return false;
  }
  const std::string_view minutes = text.substr(colon + 1);
  if (minutes[0] < '0' || minutes[0] > '5' || minutes[1] < '0' || minutes[1] > '9') return false;
  minute = static_cast<uint64_t>((minutes[0] - '0') * 10 + (minutes[1] - '0'));
  clock = {static_cast<uint8_t>(day), static_cast<uint8_t>(hour), static_cast<uint8_t>(minute)};
  return true;
}

// The head, line by line, each "key: value" in the one order the writer gives them.
struct Head {
  const std::vector<uint8_t>& bytes;
  size_t at = 0;
  bool cut = false;  // the file ends within its head

  // The next line, without its line feed; false at the end of the file or past a line's length.
  bool Line(std::string_view& line) {
    const size_t left = bytes.size() - at;
    const auto* start = reinterpret_cast<const char*>(bytes.data()) + at;
    const std::string_view rest(start, std::min(left, kMostLineBytes + 1));
    const size_t end = rest.find('\n');
    if (end == std::string_view::npos) {
      cut = left <= kMostLineBytes;
      return false;
    }
    line = rest.substr(0, end);
    at += end + 1;
    return true;
  }

  bool Value(std::string_view key, std::string_view& value) {
    std::string_view line;
    if (!Line(line)) return false;
    if (line.size() < key.size() + 2 || line.substr(0, key.size()) != key ||
        line.substr(key.size(), 2) != ": ") {
      return false;
    }
    value = line.substr(key.size() + 2);
    return true;
  }
};

bool Refuse(std::string& error, const std::string& name, const std::string& why) {
  error = name + ": " + why;
  return false;
}

// Text from the file as the one line of a refusal may show it.
std::string Printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
  }
  return text;
}

}  // namespace

std::vector<uint8_t> SerializeSave(const SavedGame& save) {
  std::string head(kSaveMagic);
  head += std::to_string(kSaveFormat) + "\n";
  head += "game: " + Escaped(save.gameVersion) + "\n";
  head += "saved at: " + Escaped(save.savedAt) + "\n";
  head += "clock: " + ClockText(save.clock) + "\n";
  head += "clock reads per second: " + std::to_string(save.clockReadsPerSecond) + "\n";
  head += std::string("sound card: ") + (save.soundCard ? "yes" : "no") + "\n";
  head += "blaster: " + Escaped(save.blaster) + "\n";
  for (const DataFileDigest& file : save.files) {
    head += "file: " + std::to_string(file.size) + " " + Hex64(file.digest) + " " +
            Escaped(file.name) + "\n";
  }
  // The digest is always the state's own: a save never names a state it does not hold.
  head += "state: " + std::to_string(save.state.size()) + " bytes, digest " +
          Hex64(MachineStateDigest(save.state)) + "\n";
  std::vector<uint8_t> bytes(head.begin(), head.end());
  bytes.insert(bytes.end(), save.state.begin(), save.state.end());
  return bytes;
}

namespace {

bool ParseWhole(const std::vector<uint8_t>& bytes, const std::string& name, SavedGame& save,
                std::string& error) {
  Head head{bytes};
  std::string_view line;
  const std::string_view magic = kSaveMagic;
  if (bytes.size() < magic.size() ||
      std::string_view(reinterpret_cast<const char*>(bytes.data()), magic.size()) != magic) {
    return Refuse(error, name, "not a save of this game");
  }
  uint64_t format = 0;
  if (!head.Line(line) || !Decimal(line.substr(magic.size()), 65535, format)) {
    return Refuse(error, name, "not a save of this game");
  }
  if (format != kSaveFormat) {
    return Refuse(error, name,
                  "a save of format " + std::to_string(format) + ", this game reads format " +
                      std::to_string(kSaveFormat));
  }
  // The first line of the head that is not as the writer writes it, or the end of the file.
  const auto damaged = [&](const std::string& what) {
    return Refuse(error, name, head.cut ? "cut short" : "damaged: " + what);
  };
  std::string_view value;
  std::string text;
  if (!head.Value("game", value) || !Unescaped(value, save.gameVersion)) {
    return damaged("the line of its game");
  }
  if (!head.Value("saved at", value) || !Unescaped(value, save.savedAt)) {
    return damaged("the line of when it was saved");
  }
  if (!head.Value("clock", value) || !ClockFromText(value, save.clock)) {
    return damaged("the line of its clock");
  }
  uint64_t number = 0;
  if (!head.Value("clock reads per second", value) || !Decimal(value, kMostClockReads, number) ||
      number == 0) {
    return damaged("the line of its machine's speed");
  }
  save.clockReadsPerSecond = static_cast<uint32_t>(number);
  if (!head.Value("sound card", value) || (value != "yes" && value != "no")) {
    return damaged("the line of its sound card");
  }
  save.soundCard = value == "yes";
  // A machine with no card announces none.
  if (!head.Value("blaster", value) || !Unescaped(value, save.blaster) ||
      (!save.soundCard && !save.blaster.empty())) {
    return damaged("the line of its BLASTER");
  }
  for (;;) {
    if (!head.Line(line)) return damaged("its head ends with no line of its state");
    if (line.substr(0, 6) != "file: ") {
      value = line;
      break;
    }
    // "file: SIZE DIGEST NAME": the name last, whatever it holds.
    const std::string_view rest = line.substr(6);
    const size_t space = rest.find(' ');
    DataFileDigest file;
    uint64_t size = 0;
    if (space == std::string_view::npos || rest.size() < space + 1 + 16 + 2 ||
        !Decimal(rest.substr(0, space), UINT32_MAX, size) ||
        !Digest(rest.substr(space + 1, 16), file.digest) || rest[space + 17] != ' ' ||
        !Unescaped(rest.substr(space + 18), file.name) ||
        !replay_internal::PlainFileName(file.name) ||
        save.files.size() >= replay_internal::kMostFiles) {
      return damaged("a line of its data files");
    }
    file.size = static_cast<uint32_t>(size);
    save.files.push_back(std::move(file));
  }
  // "state: LENGTH bytes, digest DIGEST", then the state's bytes and nothing after them.
  constexpr std::string_view kState = "state: ", kBytes = " bytes, digest ";
  uint64_t length = 0;
  const size_t bytesAt = value.find(kBytes);
  if (value.substr(0, kState.size()) != kState || bytesAt == std::string_view::npos ||
      !Decimal(value.substr(kState.size(), bytesAt - kState.size()), kMostSaveBytes, length) ||
      !Digest(value.substr(bytesAt + kBytes.size()), save.stateDigest)) {
    return damaged("the line of its state");
  }
  if (length == 0) return damaged("it holds no state");
  const size_t left = bytes.size() - head.at;
  if (left < length) return Refuse(error, name, "cut short");
  if (left > length) return Refuse(error, name, "damaged: bytes after its state");
  save.state.assign(bytes.begin() + static_cast<ptrdiff_t>(head.at), bytes.end());
  if (MachineStateDigest(save.state) != save.stateDigest) {
    return Refuse(error, name, "damaged: its state does not match its digest");
  }
  if (save.gameVersion != kGameVersion) {
    return Refuse(error, name,
                  "a save of " + Printable(save.gameVersion) + ", this is " + kGameVersion);
  }
  return true;
}

}  // namespace

bool ParseSave(const std::vector<uint8_t>& bytes, const std::string& name, SavedGame& save,
               std::string& error) {
  // A save refused is never half taken.
  SavedGame read;
  const bool whole = ParseWhole(bytes, name, read, error);
  save = whole ? std::move(read) : SavedGame{};
  return whole;
}

bool ReadSaveFile(const std::string& path, SavedGame& save, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadInputFile(path, kMostSaveBytes, bytes, error)) return false;
  return ParseSave(bytes, path, save, error);
}

bool WriteSaveFile(const std::string& path, const SavedGame& save, std::string& error) {
  const std::vector<uint8_t> bytes = SerializeSave(save);
  return WriteWholeFile(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

std::string SaveFolder() {
  // The rules of the replays' folder: an XDG_DATA_HOME that is no absolute path is not used.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::string(xdg) + "/wildblaze/saves";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return std::string(home) + "/.local/share/wildblaze/saves";
  }
  return "";
}

std::string SaveSlotPath(const std::string& folder, int slot) {
  return folder + "/slot-" + std::to_string(slot) + ".wbsave";
}
