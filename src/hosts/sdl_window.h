// The window's host inside: its state and the calls its files (sdl*.cpp) make of one another.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/video.h"
#include "presentation/picture_geometry.h"
#include "presentation/window_picture.h"

namespace sdl_host {

struct SdlHost {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;  // the mode's picture, pixel for pixel
  int textureWidth = 0, textureHeight = 0;
  SDL_Texture* sharp = nullptr;  // the picture at whole multiples, filtered from there
  int sharpWidth = 0, sharpHeight = 0;
  std::unique_ptr<ComposedFrame> frame;
  std::unique_ptr<ComposedFrame> shown;  // what the window shows now, to find what changed
  std::vector<uint32_t> argb;
  // Without a renderer the picture is drawn into the window's own pixels, by what changed.
  bool ownPixels = false;
  SharpPicture ownPicture;
  uint32_t ownColours[256] = {};  // each pixel value as a pixel of the window's format
  PictureRect picture{};          // where the picture lands in the window
  uint64_t lastPresentAt = 0;
  uint64_t refreshMicros = 1000000 / 60;
  bool exposed = true;     // the window needs a fresh present whatever the game drew
  std::string lastReport;  // the report of the last game, for F3
  bool hadFocus = false;   // the window has had the player's focus since it opened
};

extern SdlHost sdl;

// Real microseconds from SDL's counter.
uint64_t Now();

// sdl_picture.cpp: where the picture lands, and presenting it.
void OutputSize(int& width, int& height);
void UpdatePictureRect();
void UpdateRefreshRate();
void WindowToScreen(int windowX, int windowY, int& x, int& y);
void MoveDesktopPointer(int x, int y);
// The port's layer differs from what the window last drew of it.
bool LayerChanged(uint64_t now);
bool PresentDue(uint64_t now);
void Present(uint64_t now);
bool RendererIsSoftware(SDL_Renderer* renderer);
void DrawOwnPixels();

// sdl_keys.cpp: the window's events, the port's own keys among them.
void PollEvents();
// The port's work the window does: the screen saved as a picture, the last report opened.
void SaveScreenshot();
void OpenLastReport();

// sdl_gamepad.cpp: the game controllers, plugged in and pulled out at any time. Their events,
// and each poll's glide of the pointer; true while a pad holds something the polls carry on.
void HandleGamepadEvent(const SDL_Event& event);
void PollGamepads();
bool GamepadsHeld();

// sdl_audio.cpp: the sound device, opened at the first sound.
bool StartSound(const uint8_t* wav, size_t size, uint64_t lengthMicros);
void StopSound();
void CloseAudio();
// The device paused while the game is held, and going on after.
void HoldAudio(bool held);

}  // namespace sdl_host
