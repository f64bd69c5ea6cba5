// The port's own controls above the game: keys, menu, messages, settings and the hold.
#include "session/port.h"

namespace {

struct Port {
  Overlay overlay;
  PortSettings inEffect;
  bool menuOpen = false;
};

Port port;

}  // namespace

bool TakePortKey(PortKey) {
  return false;
}

bool PortMenuOpen() {
  return port.menuOpen;
}

void OpenPortMenu() {}
void ClosePortMenu() {}
void MoveInPortMenu(MenuMove) {}
void PointInPortMenu(int, int, bool) {}
void HostFocusChanged(bool) {}

bool GameHeld() {
  return false;
}

void SayOnScreen(const std::string&) {}

Overlay& SessionOverlay() {
  return port.overlay;
}

const PortSettings& PortSettingsInEffect() {
  return port.inEffect;
}

int SoundVolumePercent() {
  return port.inEffect.mute ? 0 : port.inEffect.volume;
}

PictureMode ShownPictureMode() {
  return port.inEffect.picture;
}
