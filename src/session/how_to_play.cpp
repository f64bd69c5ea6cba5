// The port's pages of help for a new player.
#include "session/how_to_play.h"

std::vector<HelpPage> HowToPlay(const PortKeys&, const std::string&, const std::string&) {
  return {{"How to play", {"Help is on its way."}}};
}
