// The port's layer over the picture: its messages, its panel, and drawing them.
#include "presentation/overlay.h"

void Overlay::Say(const std::string& text, uint64_t nowMicros) {
  messages_.push_back({text, nowMicros});
}

void Overlay::ClearMessages() {
  messages_.clear();
}

void Overlay::SetPanel(const OverlayPanel& panel) {
  panel_ = panel;
  ++panelVersion_;
}

void Overlay::SetColours(uint32_t ink, uint32_t paper) {
  ink_ = ink;
  paper_ = paper;
}

bool Overlay::Changed(int, int, const PictureRect&, uint64_t) const {
  return false;
}

const OverlayImage& Overlay::Draw(int, int, const PictureRect&, uint64_t) {
  return image_;
}

int Overlay::PanelLineAt(int, int) const {
  return -1;
}

bool Overlay::Showing(uint64_t) const {
  return false;
}

void BlendOverlay(const OverlayImage&, uint32_t*, int, const PixelBox&) {}
