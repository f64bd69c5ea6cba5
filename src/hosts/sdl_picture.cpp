// The window's picture: where it lands, and presenting it through a renderer or into the
// window's own pixels, only where a frame changed, with the port's layer over it.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "hosts/sdl_window.h"
#include "machine/video.h"
#include "presentation/overlay.h"
#include "presentation/palettes.h"
#include "presentation/picture_geometry.h"
#include "presentation/window_picture.h"
#include "session/host_session.h"
#include "session/port.h"

namespace sdl_host {

namespace {

// The layer as the window last showed it: through a renderer, a texture of its box uploaded
// when it changed; in the window's own pixels, the box it was blended into.
struct ShownLayer {
  SDL_Texture* texture = nullptr;  // made by the renderer that made the picture's texture
  int textureWidth = 0, textureHeight = 0;
  PixelBox box;
};
ShownLayer shownLayer;

// The renderer that made the layer's texture has gone (the window closed, or its pixels are
// drawn by hand now): the texture went with it.
void ForgetLayerTexture() {
  shownLayer.texture = nullptr;
  shownLayer.textureWidth = shownLayer.textureHeight = 0;
}

}  // namespace

// The window's size in its own pixels, whichever way it is drawn.
void OutputSize(int& width, int& height) {
  if (sdl.renderer != nullptr) {
    SDL_GetRendererOutputSize(sdl.renderer, &width, &height);
  } else {
    SDL_GetWindowSizeInPixels(sdl.window, &width, &height);
  }
}

void UpdatePictureRect() {
  int width = 0, height = 0;
  OutputSize(width, height);
  sdl.picture = PlacePicture(ShownPictureMode(), width, height);
}

void UpdateRefreshRate() {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(sdl.window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    sdl.refreshMicros = 1000000 / static_cast<uint64_t>(mode.refresh_rate);
  }
}

// Window pixels to screen pixels of the current mode; outside the picture gives values
// outside the screen, which the mouse driver clamps into its range.
void WindowToScreen(int windowX, int windowY, int& x, int& y) {
  int outputWidth = 0, outputHeight = 0, windowWidth = 0, windowHeight = 0;
  OutputSize(outputWidth, outputHeight);
  SDL_GetWindowSize(sdl.window, &windowWidth, &windowHeight);
  // Output and window sizes differ on high-density displays.
  const int64_t outX = windowWidth > 0 ? int64_t{windowX} * outputWidth / windowWidth : windowX;
  const int64_t outY = windowHeight > 0 ? int64_t{windowY} * outputHeight / windowHeight : windowY;
  ScreenFromPicture(sdl.picture, VideoModeWidth(), VideoModeHeight(), static_cast<int>(outX),
                    static_cast<int>(outY), x, y);
}

void MoveDesktopPointer(int x, int y) {
  const bool focused = SDL_GetMouseFocus() == sdl.window || SDL_GetKeyboardFocus() == sdl.window;
  if (!focused) return;  // never pull the pointer away from another program
  int outputX = 0, outputY = 0, outputWidth = 0, outputHeight = 0, windowWidth = 0,
      windowHeight = 0;
  PictureFromScreen(sdl.picture, VideoModeWidth(), VideoModeHeight(), x, y, outputX, outputY);
  OutputSize(outputWidth, outputHeight);
  SDL_GetWindowSize(sdl.window, &windowWidth, &windowHeight);
  if (outputWidth > 0 && outputHeight > 0) {
    outputX = static_cast<int>(int64_t{outputX} * windowWidth / outputWidth);
    outputY = static_cast<int>(int64_t{outputY} * windowHeight / outputHeight);
  }
  SDL_WarpMouseInWindow(sdl.window, outputX, outputY);
}

bool LayerChanged(uint64_t now) {
  int width = 0, height = 0;
  OutputSize(width, height);
  return SessionOverlay().Changed(width, height, sdl.picture, now);
}

bool PresentDue(uint64_t now) {
  return (videoChanged || sdl.exposed || LayerChanged(now)) &&
         now - sdl.lastPresentAt >= sdl.refreshMicros;
}

// The picture for the box, in the "sharp bilinear" way: nearest neighbour to the whole
// multiples that come closest, then filtered the rest of the way, so that pixels stay crisp
// and rows even at any size, and a smaller box shrinks it with filtering. Where the box is a
// whole multiple already, or the renderer cannot draw into a texture, the picture itself.
SDL_Texture* SharpTexture(int width, int height) {
  const SharpScale scale = SharpScaleFor(sdl.picture, width, height);
  const bool whole = width * scale.x == sdl.picture.width && height * scale.y == sdl.picture.height;
  SDL_SetTextureScaleMode(sdl.texture, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  if (whole || !SDL_RenderTargetSupported(sdl.renderer)) return sdl.texture;
  if (scale.x == 1 && scale.y == 1) return sdl.texture;
  if (sdl.sharp == nullptr || sdl.sharpWidth != width * scale.x ||
      sdl.sharpHeight != height * scale.y) {
    if (sdl.sharp != nullptr) SDL_DestroyTexture(sdl.sharp);
    sdl.sharpWidth = width * scale.x;
    sdl.sharpHeight = height * scale.y;
    sdl.sharp = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  sdl.sharpWidth, sdl.sharpHeight);
    if (sdl.sharp == nullptr) return sdl.texture;
    SDL_SetTextureScaleMode(sdl.sharp, SDL_ScaleModeLinear);
  }
  SDL_SetTextureScaleMode(sdl.texture, SDL_ScaleModeNearest);
  SDL_SetRenderTarget(sdl.renderer, sdl.sharp);
  SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, nullptr);
  SDL_SetRenderTarget(sdl.renderer, nullptr);
  return sdl.sharp;
}

// The picture's texture as the player chose to see it scaled: sharp, nearest neighbour to a
// whole multiple (the bars are round it already), or filtered all the way.
SDL_Texture* PictureTexture(int width, int height) {
  switch (ShownPictureMode()) {
    case PictureMode::Whole:
      SDL_SetTextureScaleMode(sdl.texture, SDL_ScaleModeNearest);
      return sdl.texture;
    case PictureMode::Smooth:
      SDL_SetTextureScaleMode(sdl.texture, SDL_ScaleModeLinear);
      return sdl.texture;
    case PictureMode::Sharp:
      break;
  }
  return SharpTexture(width, height);
}

// The layer through the renderer: its texture uploaded only when the layer changed, and
// blended over the picture at every present (the GPU draws the picture afresh each time).
void RenderLayer(bool changed, uint64_t now) {
  Overlay& layer = SessionOverlay();
  // A texture made afresh (a new window or mode) holds no layer yet.
  if (changed || shownLayer.texture == nullptr) {
    int width = 0, height = 0;
    OutputSize(width, height);
    const OverlayImage& image = layer.Draw(width, height, sdl.picture, now);
    shownLayer.box = image.box;
    if (!image.box.Empty()) {
      if (shownLayer.texture == nullptr || shownLayer.textureWidth != image.box.width ||
          shownLayer.textureHeight != image.box.height) {
        if (shownLayer.texture != nullptr) SDL_DestroyTexture(shownLayer.texture);
        shownLayer.texture =
            SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              image.box.width, image.box.height);
        shownLayer.textureWidth = image.box.width;
        shownLayer.textureHeight = image.box.height;
        if (shownLayer.texture == nullptr) return;
        SDL_SetTextureBlendMode(shownLayer.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(shownLayer.texture, SDL_ScaleModeNearest);
      }
      SDL_UpdateTexture(shownLayer.texture, nullptr, image.argb.data(),
                        image.box.width * static_cast<int>(sizeof(uint32_t)));
    }
  }
  if (shownLayer.box.Empty() || shownLayer.texture == nullptr) return;
  const SDL_Rect target{shownLayer.box.x, shownLayer.box.y, shownLayer.box.width,
                        shownLayer.box.height};
  SDL_RenderCopy(sdl.renderer, shownLayer.texture, nullptr, &target);
}

// Through a renderer (a GPU's): only the changed boxes uploaded, the frame drawn whole, since
// a GPU draws a window of any size in no time the processor sees.
void PresentThroughRenderer(const std::vector<PixelBox>& changed, bool whole, bool layerChanged,
                            uint64_t now) {
  const ComposedFrame& frame = *sdl.frame;
  // A window opened again has no texture, whatever size the last one had.
  if (sdl.texture == nullptr || frame.width != sdl.textureWidth ||
      frame.height != sdl.textureHeight) {
    if (sdl.texture != nullptr) {
      SDL_DestroyTexture(sdl.texture);
      if (shownLayer.texture != nullptr) SDL_DestroyTexture(shownLayer.texture);
    }
    ForgetLayerTexture();  // a window opened again: the last one's went with its renderer
    sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
    sdl.textureWidth = frame.width;
    sdl.textureHeight = frame.height;
    whole = true;
  }
  FrameToArgb(frame, sdl.argb.data(), kVideoMemoryWidth);
  constexpr int kPitch = kVideoMemoryWidth * static_cast<int>(sizeof(uint32_t));
  if (whole) {
    SDL_UpdateTexture(sdl.texture, nullptr, sdl.argb.data(), kPitch);
  } else {
    for (const PixelBox& box : changed) {
      const SDL_Rect rect{box.x, box.y, box.width, box.height};
      SDL_UpdateTexture(sdl.texture, &rect, &sdl.argb[size_t(box.y) * kVideoMemoryWidth + box.x],
                        kPitch);
    }
  }
  SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(sdl.renderer);
  const SDL_Rect target{sdl.picture.x, sdl.picture.y, sdl.picture.width, sdl.picture.height};
  SDL_RenderCopy(sdl.renderer, PictureTexture(frame.width, frame.height), nullptr, &target);
  RenderLayer(layerChanged, now);
  SDL_RenderPresent(sdl.renderer);
}

// The screen pixels whose picture covers an output box, a pixel over each way for the filter.
PixelBox ScreenUnder(const PixelBox& output, int modeWidth, int modeHeight) {
  int left = 0, top = 0, right = 0, bottom = 0;
  ScreenFromPicture(sdl.picture, modeWidth, modeHeight, output.x, output.y, left, top);
  ScreenFromPicture(sdl.picture, modeWidth, modeHeight, output.x + output.width - 1,
                    output.y + output.height - 1, right, bottom);
  left = std::clamp(left - 2, 0, modeWidth);
  top = std::clamp(top - 2, 0, modeHeight);
  right = std::clamp(right + 3, 0, modeWidth);
  bottom = std::clamp(bottom + 3, 0, modeHeight);
  return {left, top, right - left, bottom - top};
}

bool Overlap(const PixelBox& a, const PixelBox& b) {
  return !a.Empty() && !b.Empty() && a.x < b.x + b.width && b.x < a.x + a.width &&
         a.y < b.y + b.height && b.y < a.y + a.height;
}

PixelBox Around(const PixelBox& a, const PixelBox& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  return {left, top, std::max(a.x + a.width, b.x + b.width) - left,
          std::max(a.y + a.height, b.y + b.height) - top};
}

// Into the window's own pixels: the picture under each changed box scaled once, and only those
// boxes handed to the window system. A whole frame (a new size, palette or mode, an exposed
// window) clears the bars beside the picture too.
//
// The layer is blended over the picture only ever once: when it changed, or the picture under
// its box did, the picture under its old and new boxes is drawn again and the layer blended
// over that; elsewhere the window keeps the layer it shows.
void PresentOwnPixels(const std::vector<PixelBox>& changed, bool whole, bool layerChanged,
                      uint64_t now) {
  SDL_Surface* surface = SDL_GetWindowSurface(sdl.window);
  if (surface == nullptr || surface->format->BytesPerPixel != 4) {
    sdl.exposed = true;  // a window between sizes: the next frame tries again
    return;
  }
  const ComposedFrame& frame = *sdl.frame;
  if (whole) {
    sdl.picture = PlacePicture(ShownPictureMode(), surface->w, surface->h);
    sdl.ownPicture.Lay(sdl.picture, frame.width, frame.height, ShownPictureMode());
    for (int i = 0; i < 256; ++i) {
      const uint32_t rgb = frame.colours[i];
      sdl.ownColours[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16),
                                     static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    shownLayer.box = {};  // cleared with the rest
  }
  Overlay& layer = SessionOverlay();
  layerChanged = layerChanged || layer.Changed(surface->w, surface->h, sdl.picture, now);
  const OverlayImage& image =
      layerChanged ? layer.Draw(surface->w, surface->h, sdl.picture, now) : layer.Image();
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  std::vector<SDL_Rect> rects;
  uint32_t* pixels = static_cast<uint32_t*>(surface->pixels);
  const int pitch = surface->pitch / 4;
  bool underLayer = layerChanged;
  for (const PixelBox& box : changed) {
    const PixelBox drawn = sdl.ownPicture.Draw(&frame.pixels[0][0], kVideoMemoryWidth,
                                               sdl.ownColours, box, pixels, pitch);
    if (!drawn.Empty()) rects.push_back({drawn.x, drawn.y, drawn.width, drawn.height});
    if (Overlap(drawn, shownLayer.box) || Overlap(drawn, image.box)) underLayer = true;
  }
  if (underLayer) {
    const PixelBox around = Around(shownLayer.box, image.box);
    if (!around.Empty()) {
      const PixelBox drawn =
          sdl.ownPicture.Draw(&frame.pixels[0][0], kVideoMemoryWidth, sdl.ownColours,
                              ScreenUnder(around, frame.width, frame.height), pixels, pitch);
      if (!drawn.Empty()) rects.push_back({drawn.x, drawn.y, drawn.width, drawn.height});
      BlendOverlay(image, pixels, pitch, {0, 0, surface->w, surface->h});
      rects.push_back({around.x, around.y, around.width, around.height});
    }
    shownLayer.box = image.box;
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (whole) {
    SDL_UpdateWindowSurface(sdl.window);
  } else if (!rects.empty()) {
    SDL_UpdateWindowSurfaceRects(sdl.window, rects.data(), static_cast<int>(rects.size()));
  }
}

// Presents the frame when what it shows differs from what the window shows: the pointer
// composed over the picture is part of it, so a pointer move alone is a change.
void Present(uint64_t now) {
  videoChanged = false;
  const bool exposed = sdl.exposed;
  sdl.exposed = false;
  sdl.lastPresentAt = now;
  ComposeFrame(*sdl.frame);
  ApplyPresentationPalette(*sdl.frame, ShownPalette());
  const ComposedFrame& frame = *sdl.frame;
  if (!sdl.shown) sdl.shown = std::make_unique<ComposedFrame>();
  const ComposedFrame& shown = *sdl.shown;
  const FrameChange change = ChangeToShow(shown, frame, exposed);
  // A layer that changed over a game that did not is still something to see.
  const bool layerChanged = exposed || LayerChanged(now);
  if (change.boxes.empty() && !layerChanged) return;  // nothing the player could see
  if (sdl.renderer != nullptr) {
    PresentThroughRenderer(change.boxes, change.whole, layerChanged, now);
  } else {
    PresentOwnPixels(change.boxes, change.whole, layerChanged, now);
  }
  std::swap(sdl.frame, sdl.shown);
}

// A renderer that draws on the processor: SDL's own software one, or OpenGL on a software
// rasteriser (llvmpipe, softpipe, swrast: no GPU, a virtual machine, a remote desktop), whose
// threads spend a good part of a core scaling every frame to the window's size.
bool RendererIsSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if (!(info.flags & SDL_RENDERER_ACCELERATED)) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (name == nullptr) return false;
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (std::strstr(name, software) != nullptr) return true;
  }
  return false;
}

// The window's own pixels in place of a renderer that draws on the processor: SDL's plain
// framebuffer (never one it draws through a renderer again), written by what changed. A window
// whose pixels are not 32-bit keeps its renderer.
void DrawOwnPixels() {
  SDL_DestroyRenderer(sdl.renderer);
  sdl.renderer = nullptr;
  sdl.texture = sdl.sharp = nullptr;  // gone with their renderer
  ForgetLayerTexture();
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const SDL_Surface* surface = SDL_GetWindowSurface(sdl.window);
  sdl.ownPixels = surface != nullptr && surface->format->BytesPerPixel == 4;
  if (!sdl.ownPixels) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
}

}  // namespace sdl_host
