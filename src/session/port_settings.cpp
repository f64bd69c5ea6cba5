// The port's kept settings: their text, their file, and the command line over them.
#include "session/port_settings.h"

std::string FormatPortSettings(const PortSettings&) {
  return "# wildblaze settings\n";
}

bool ParsePortSettings(std::string_view, PortSettings&, std::string& error) {
  error = "not read yet";
  return false;
}

std::string PortSettingsPathFor(const char*, const char*) {
  return "";
}

PortSettings WithOverrides(const PortSettings& kept, const PortSettingsOverrides&) {
  return kept;
}

PortSettings LoadPortSettings(const std::string&, bool& damaged) {
  damaged = false;
  return {};
}

bool SavePortSettings(const std::string&, const PortSettings&, bool, std::string& error) {
  error = "not kept yet";
  return false;
}
