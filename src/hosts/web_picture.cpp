// The page's picture: the canvas's place on the page, frames of only what changed, the port's
// layer over them, and F12.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "hosts/web_host.h"
#include "hosts/web_page.h"
#include "presentation/overlay.h"
#include "presentation/palettes.h"
#include "presentation/window_picture.h"
#include "session/host_session.h"
#include "session/port.h"
#include "session/screenshot.h"

namespace web_host {

// A page taller than it is wide is a phone or a tablet held upright: the picture fills its
// width at the top, where the thumb does not cover it, and the page's own buttons go below.
void PlaceCanvas() {
  web.picture = PlacePicture(ShownPictureMode(), web.pageWidth, web.pageHeight);
  if (web.pageHeight > web.pageWidth) web.picture.y = 0;
  JsPlaceCanvas(web.picture.x, web.picture.y, web.picture.width, web.picture.height);
  web.exposed = true;
  web.layerExposed = true;
}

bool PresentDue(uint64_t now) {
  if (now - web.lastPresentAt < kRefreshMicros) return false;
  return videoChanged || web.exposed || web.layerExposed ||
         SessionOverlay().Changed(web.pageWidth, web.pageHeight, web.picture, now);
}

bool LayerMoving(uint64_t now) {
  return SessionOverlay().Showing(now);
}

// The layer is its own canvas over the picture's, at the page's device pixels, so that its
// letters are as sharp as the display and the picture beneath is never drawn into.
void PresentLayer(uint64_t now) {
  Overlay& layer = SessionOverlay();
  if (!web.layerExposed && !layer.Changed(web.pageWidth, web.pageHeight, web.picture, now)) {
    return;
  }
  web.layerExposed = false;
  // What the layer says reaches the page as text too, for a reader of the screen.
  if (SaidOnScreen() != web.said) {
    web.said = SaidOnScreen();
    std::string lines;
    for (const std::string& line : web.said) lines += line + '\n';
    JsSaidOnScreen(lines.c_str());
  }
  ShowPanel();
  const OverlayImage& image = layer.Draw(web.pageWidth, web.pageHeight, web.picture, now);
  const PixelBox& box = image.box;
  const size_t pixels = static_cast<size_t>(std::max(box.width, 0)) * std::max(box.height, 0);
  if (pixels == 0 || image.argb.size() < pixels) {
    JsPresentLayer(nullptr, 0, 0, 0, 0, web.pageWidth, web.pageHeight);
    return;
  }
  web.layerRgba.resize(pixels * 4);
  uint8_t* out = web.layerRgba.data();
  for (size_t i = 0; i < pixels; ++i, out += 4) {
    const uint32_t argb = image.argb[i];
    out[0] = static_cast<uint8_t>(argb >> 16);
    out[1] = static_cast<uint8_t>(argb >> 8);
    out[2] = static_cast<uint8_t>(argb);
    out[3] = static_cast<uint8_t>(argb >> 24);
  }
  JsPresentLayer(web.layerRgba.data(), box.x, box.y, box.width, box.height, web.pageWidth,
                 web.pageHeight);
}

// Presents what differs from what the page shows: the pointer composed over the picture is part
// of it, so a pointer move alone is a change. Only the changed boxes are turned into canvas
// pixels and handed over; a frame that changes nothing draws nothing, and the page only counts it.
void Present(uint64_t now) {
  videoChanged = false;
  const bool exposed = web.exposed;
  web.exposed = false;
  web.lastPresentAt = now;
  ComposeFrame(*web.frame);
  ApplyPresentationPalette(*web.frame, ShownPalette());
  const ComposedFrame& frame = *web.frame;
  const ComposedFrame& shown = *web.shown;
  const std::vector<PixelBox> changed = ChangeToShow(shown, frame, exposed).boxes;
  // Canvas pixels are bytes R, G, B, A in memory order, in rows of the frame's own width.
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    const uint32_t rgb = frame.colours[i];
    colours[i] = 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
  }
  int boxes[4 * kMostChangedBoxes];
  int count = 0;
  for (const PixelBox& box : changed) {
    for (int y = box.y; y < box.y + box.height; ++y) {
      uint32_t* out = web.rgba.data() + static_cast<size_t>(y) * frame.width + box.x;
      const uint8_t* in = &frame.pixels[y][box.x];
      for (int x = 0; x < box.width; ++x) out[x] = colours[in[x]];
    }
    int* at = boxes + 4 * count++;
    at[0] = box.x, at[1] = box.y, at[2] = box.width, at[3] = box.height;
  }
  // Smooth leaves all the scaling to the browser's filtering.
  const SharpScale sharp = ShownPictureMode() == PictureMode::Smooth
                               ? SharpScale{1, 1}
                               : SharpScaleFor(web.picture, frame.width, frame.height);
  JsPresent(reinterpret_cast<const uint8_t*>(web.rgba.data()), frame.width, frame.height, sharp.x,
            sharp.y, boxes, count);
  std::swap(web.frame, web.shown);
  ShowMenuState();
  ShowContinueOffer();
  ShowTimelineState();
  PresentLayer(now);
}

// F12: the screen as the page shows it, offered as a picture to download.
void OfferScreenshot() {
  ComposeFrame(*web.frame);
  ApplyPresentationPalette(*web.frame, ShownPalette());
  const std::vector<uint8_t> png = EncodeRgbPng(FourByThree(*web.frame));
  if (png.empty()) {
    std::fprintf(stderr, "wildblaze: no screenshot: there is no picture to save\n");
    return;
  }
  const std::string name = ScreenshotName(std::time(nullptr)) + ".png";
  JsOfferDownload(png.data(), static_cast<int>(png.size()), name.c_str(), "image/png");
  std::printf("screenshot: %s\n", name.c_str());
  std::fflush(stdout);
}

}  // namespace web_host
