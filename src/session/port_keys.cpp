// The port's own keys and their names.
#include "session/port_keys.h"

#include <utility>

namespace {

// Names and looks up keys and actions by using each enum's value as an index into a fixed table,
// and searches those tables, or the action-to-key array, to go back. Rows must therefore stay in
// enum order.
constexpr std::string_view kKeyNames[kPortKeyCount] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                       "F7", "F8", "F9", "F10", "F11", "F12"};

struct ActionNames {
  std::string_view name, title;
};
// The first text is what settings files hold: rename one and a line under the old name is kept as
// unknown, setting no key. The title is never parsed.
constexpr ActionNames kActionNames[kPortActionCount] = {
    {"menu", "the menu"},
    {"speed-1x", "speed 1x (real time)"},
    {"speed-2x", "speed 2x"},
    {"speed-4x", "speed 4x"},
    {"speed-8x", "speed 8x"},
    {"speed-16x", "speed 16x"},
    {"palette", "next palette"},
    {"full-screen", "full screen"},
    {"screenshot", "screenshot"},
    {"report", "open the last report"},
    {"quick-save", "quick save (slot 1)"},
    {"quick-load", "quick load (slot 1)"},
};

}  // namespace

std::optional<PortAction> PortKeys::ActionOf(PortKey key) const {
  for (int i = 0; i < kPortActionCount; ++i) {
    if (keyOf[i] == key) return static_cast<PortAction>(i);
  }
  return std::nullopt;
}

void PortKeys::Choose(PortAction action, PortKey key) {
  const std::optional<PortAction> holder = ActionOf(key);
  // Must come before action's own entry is overwritten. From the defaults, giving Menu F5 first
  // hands F1 to Speed1; choosing the key action already has changes nothing.
  if (holder) keyOf[static_cast<int>(*holder)] = KeyOf(action);
  keyOf[static_cast<int>(action)] = key;
}

std::string_view PortKeyName(PortKey key) {
  return kKeyNames[static_cast<int>(key)];
}

bool PortKeyNamed(std::string_view name, PortKey& key) {
  for (int i = 0; i < kPortKeyCount; ++i) {
    // An exact match, so "f1" is refused.
    if (kKeyNames[i] == name) {
      key = static_cast<PortKey>(i);
      return true;
    }
  }
  return false;
}

std::string_view PortActionName(PortAction action) {
  return kActionNames[static_cast<int>(action)].name;
}

bool PortActionNamed(std::string_view name, PortAction& action) {
  for (int i = 0; i < kPortActionCount; ++i) {
    if (kActionNames[i].name == name) {
      action = static_cast<PortAction>(i);
      return true;
    }
  }
  return false;
}

std::string_view PortActionTitle(PortAction action) {
  return kActionNames[static_cast<int>(action)].title;
}
