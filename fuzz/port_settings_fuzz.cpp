// libFuzzer target for the kept settings' text: any bytes as the file. Refused, it says why on
// one line and changes nothing; read, every value is in its range, every action has a key of
// its own, and the settings written again read back the same and write the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "session/port_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  PortSettings base;
  base.volume = 33;
  base.keys.Choose(PortAction::Menu, PortKey::F2);
  base.unknownLines = {"from = before"};
  PortSettings settings = base;
  std::string error;
  if (!ParsePortSettings(text, settings, error)) {
    if (error.empty() || !(settings == base)) __builtin_trap();
    for (const char c : error) {
      if (static_cast<unsigned char>(c) < 32 || c == 127) __builtin_trap();
    }
    return 0;
  }
  if (settings.volume < 0 || settings.volume > 100) __builtin_trap();
  if (static_cast<int>(settings.palette) >= kPaletteCount ||
      static_cast<int>(settings.picture) >= kPictureModeCount) {
    __builtin_trap();
  }
  bool taken[kPortKeyCount] = {};
  for (const PortKey key : settings.keys.keyOf) {
    const int k = static_cast<int>(key);
    if (k >= kPortKeyCount || taken[k]) __builtin_trap();
    taken[k] = true;
  }
  const std::string written = FormatPortSettings(settings);
  PortSettings again = base;
  if (!ParsePortSettings(written, again, error) || !(again == settings)) __builtin_trap();
  if (FormatPortSettings(again) != written) __builtin_trap();
  return 0;
}
