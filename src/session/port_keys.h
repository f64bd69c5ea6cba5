// The port's own keys: what each does, which key does it, and the names they are kept under.
//
// The port takes only the function keys, and the game reads none of them (it reads Ctrl-Q, and
// any key on the title picture, which these never end), so a key the player chooses for the
// port can never be taken from the game.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class PortKey : uint8_t { F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12 };
constexpr int kPortKeyCount = 12;

enum class PortAction : uint8_t {
  Menu,    // the port's menu, over the picture
  Speed1,  // real time
  Speed2,  // twice real time, and so on
  Speed4,
  Speed8,
  Speed16,
  NextPalette,  // the next palette the picture is shown in
  FullScreen,   // full screen, or back to the window
  Screenshot,   // the screen as the player sees it, saved as a picture
  OpenReport,   // the last game's report, in the browser
  QuickSave,    // the game now into the first save slot
  QuickLoad,    // the first save slot's game in place of this one
};
constexpr int kPortActionCount = 12;

// Which key does each action: one key an action, and no key two actions.
struct PortKeys {
  PortKey keyOf[kPortActionCount] = {
      PortKey::F1,  PortKey::F5,  PortKey::F6,  PortKey::F7, PortKey::F8, PortKey::F9,
      PortKey::F10, PortKey::F11, PortKey::F12, PortKey::F3, PortKey::F2, PortKey::F4,
  };
  bool operator==(const PortKeys&) const = default;

  PortKey KeyOf(PortAction action) const { return keyOf[static_cast<int>(action)]; }
  // The action a key does; none for a key no action has.
  std::optional<PortAction> ActionOf(PortKey key) const;
  // Gives action the key; the action that had it takes action's old key, so every action keeps
  // one key of its own.
  void Choose(PortAction action, PortKey key);
};

// "F1" ... "F12", and back (false for any other name, key left alone).
std::string_view PortKeyName(PortKey key);
bool PortKeyNamed(std::string_view name, PortKey& key);

// The names actions are kept under ("menu", "speed-1x" ... "speed-16x", "palette",
// "full-screen", "screenshot", "report", "quick-save", "quick-load"), and what the menu calls
// them ("the menu", "speed 4x", ...). A settings file of a version before the quick keys names
// neither, and so leaves them their keys.
std::string_view PortActionName(PortAction action);
bool PortActionNamed(std::string_view name, PortAction& action);
std::string_view PortActionTitle(PortAction action);
