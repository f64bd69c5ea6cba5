// The port's layer in the window, on SDL's dummy video driver, through a renderer and in the
// window's own pixels: a message shows over the picture, fades and goes, never blended twice
// nor lost when the picture changes under it; the picture's three modes land and scale it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "hosts/sdl_window.h"
#include "machine/video.h"
#include "presentation/overlay.h"
#include "presentation/palettes.h"
#include "presentation/picture_geometry.h"
#include "session/host_session.h"
#include "session/port.h"
#include "session/port_settings.h"

namespace {

using sdl_host::sdl;

enum class Path { Renderer, OwnPixels };

// The window's pixels, 0xRRGGBB, row by row.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

// The greatest difference of a channel between two pixels.
int Apart(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                   static_cast<int>((b >> shift) & 0xFF)));
  }
  return most;
}

class LayerWindow : public ::testing::TestWithParam<Path> {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SetVideoMode(VideoModeEga16);
    // Narrow stripes of every colour but black, in bands: edges everywhere for the filters.
    for (int y = 0; y < 350; ++y) {
      for (int x = 0; x < 640; ++x)
        videoMemory[y][x] = static_cast<uint8_t>(1 + (x / 3 + y / 5) % 15);
    }
  }
  void TearDown() override {
    if (sdl.renderer != nullptr) SDL_DestroyRenderer(sdl.renderer);  // its textures with it
    sdl.renderer = nullptr;
    sdl.texture = sdl.sharp = nullptr;
    if (sdl.window != nullptr) SDL_DestroyWindow(sdl.window);
    sdl.window = nullptr;
    sdl.frame.reset();
    sdl.shown.reset();
    SDL_Quit();
  }

  // A window of that size drawn the path asked, the picture in that mode.
  void Open(int width, int height, PictureMode mode = PictureMode::Sharp) {
    PortSettings settings;
    settings.picture = mode;
    StartPort(settings, false, settings);
    SessionOverlay().SetColours(0xFFFFFF, 0x000000);
    sdl.window = SDL_CreateWindow("layer", 0, 0, width, height, 0);
    ASSERT_NE(sdl.window, nullptr) << SDL_GetError();
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(sdl.renderer, nullptr) << SDL_GetError();
    if (GetParam() == Path::OwnPixels) {
      sdl_host::DrawOwnPixels();
      ASSERT_TRUE(sdl.ownPixels);
    }
    sdl.frame = std::make_unique<ComposedFrame>();
    sdl.shown.reset();
    sdl.argb.assign(static_cast<size_t>(kVideoMemoryWidth) * kVideoMemoryHeight, 0);
    sdl.exposed = true;
    sdl_host::UpdatePictureRect();
  }

  static Pixels Window() {
    SDL_Surface* surface = SDL_GetWindowSurface(sdl.window);
    Pixels pixels;
    if (surface == nullptr || surface->format->BytesPerPixel != 4) return pixels;
    pixels.width = surface->w;
    pixels.height = surface->h;
    for (int y = 0; y < surface->h; ++y) {
      const auto* row =
          reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                            static_cast<ptrdiff_t>(y) * surface->pitch);
      for (int x = 0; x < surface->w; ++x) pixels.rgb.push_back(row[x] & 0xFFFFFFu);
    }
    return pixels;
  }

  // The layer as drawn, blended over a picture without it, by the layer's own blend.
  static Pixels WithLayer(Pixels clean, const OverlayImage& image) {
    BlendOverlay(image, clean.rgb.data(), clean.width, {0, 0, clean.width, clean.height});
    return clean;
  }

  // The renderer blends by its own rounding; the window's own pixels by the layer's exactly.
  static int Leeway() { return GetParam() == Path::Renderer ? 2 : 0; }

  // How many pixels the window shows unlike expected, more than the leeway apart.
  static int Unlike(const Pixels& shown, const Pixels& expected) {
    if (shown.rgb.size() != expected.rgb.size()) return -1;
    int unlike = 0;
    for (size_t i = 0; i < shown.rgb.size(); ++i)
      unlike += Apart(shown.rgb[i], expected.rgb[i]) > Leeway();
    return unlike;
  }
};

TEST_P(LayerWindow, AMessageShowsOverThePictureFadesAndGoesAfterItsTime) {
  Open(1280, 960);
  // The window's own clock, which the session says its messages by; the test then goes on
  // from there at its own pace, presenting for the moments it names.
  uint64_t now = sdl_host::Now();
  sdl_host::Present(now);
  const Pixels clean = Window();
  ASSERT_FALSE(clean.rgb.empty());
  now += sdl.refreshMicros;
  EXPECT_FALSE(sdl_host::PresentDue(now)) << "nothing changed";

  SayOnScreen("screenshot saved: wildblaze.png");
  const uint64_t said = std::max(now, sdl_host::Now());
  now = said;
  now += sdl.refreshMicros;
  ASSERT_TRUE(sdl_host::PresentDue(now)) << "the game did not change, the layer did";
  sdl_host::Present(now);
  const OverlayImage shownImage = SessionOverlay().Image();
  ASSERT_FALSE(shownImage.box.Empty());
  const Pixels shown = Window();
  EXPECT_EQ(Unlike(shown, WithLayer(clean, shownImage)), 0);
  // The letters are there in white, inside the picture.
  int white = 0;
  for (int y = shownImage.box.y; y < shownImage.box.y + shownImage.box.height; ++y) {
    for (int x = shownImage.box.x; x < shownImage.box.x + shownImage.box.width; ++x) {
      white += shown.at(x, y) == 0xFFFFFF && clean.at(x, y) != 0xFFFFFF;
    }
  }
  EXPECT_GT(white, 100);
  // Over the picture, never in it: the frame the window keeps as shown is the game's screen.
  ComposedFrame game;
  ComposeFrame(game);
  ApplyPresentationPalette(game, ShownPalette());
  ASSERT_NE(sdl.shown, nullptr);
  ASSERT_EQ(sdl.shown->height, game.height);
  EXPECT_EQ(std::memcmp(sdl.shown->pixels, game.pixels, sizeof game.pixels[0] * game.height), 0);

  // Each step of the fade presented once, each over the clean picture, never over the last.
  int steps = 0;
  for (; now < said + kMessageMicros + kMessageFadeMicros + 100000; now += 4000) {
    if (!sdl_host::PresentDue(now)) continue;
    sdl_host::Present(now);
    ++steps;
    EXPECT_EQ(Unlike(Window(), WithLayer(clean, SessionOverlay().Image())), 0)
        << (now - said) << " micros after it was said";
    EXPECT_FALSE(sdl_host::LayerChanged(now));
  }
  EXPECT_EQ(steps, kFadeSteps);
  EXPECT_TRUE(SessionOverlay().Image().box.Empty());
  EXPECT_EQ(Unlike(Window(), clean), 0) << "gone, and nothing of it left";
}

TEST_P(LayerWindow, ThePictureChangedUnderTheLayerShowsWithTheLayerOverItOnce) {
  Open(1280, 960);
  uint64_t now = 10000000;
  SessionOverlay().Say("speed 4x", now);
  SessionOverlay().Say("palette: contrast", now);
  sdl_host::Present(now);
  const OverlayImage image = SessionOverlay().Image();
  ASSERT_FALSE(image.box.Empty());
  // The game draws under the box (and only there), the layer stays as it was.
  int screenX = 0, screenY = 0;
  ScreenFromPicture(sdl.picture, 640, 350, image.box.x + image.box.width / 2,
                    image.box.y + image.box.height / 2, screenX, screenY);
  for (int y = screenY - 10; y < screenY + 10; ++y) {
    for (int x = 0; x < 640; ++x) videoMemory[y][x] = static_cast<uint8_t>(1 + (x / 7) % 15);
  }
  videoChanged = true;
  now += sdl.refreshMicros;
  ASSERT_FALSE(sdl_host::LayerChanged(now));
  ASSERT_TRUE(sdl_host::PresentDue(now));
  sdl_host::Present(now);
  const Pixels during = Window();
  // The same picture without the layer, once it has gone.
  now += kMessageMicros + kMessageFadeMicros;
  sdl_host::Present(now);
  const Pixels after = Window();
  EXPECT_EQ(Unlike(during, WithLayer(after, image)), 0);
}

// The colours of a frame of the machine's screen as the window shows it.
std::set<uint32_t> ScreenColours() {
  ComposedFrame frame;
  ComposeFrame(frame);
  ApplyPresentationPalette(frame, ShownPalette());
  std::set<uint32_t> colours;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) colours.insert(frame.colours[frame.pixels[y][x]]);
  }
  return colours;
}

TEST_P(LayerWindow, ThePicturesModesLandAndScaleItAsChosen) {
  struct Case {
    PictureMode mode;
    PictureRect place;
  };
  // 1400 x 1000: whole multiples give 1280 x 960 with bars all round; the others fill the
  // height at 4:3.
  const Case cases[] = {{PictureMode::Whole, {60, 20, 1280, 960}},
                        {PictureMode::Sharp, {33, 0, 1333, 1000}},
                        {PictureMode::Smooth, {33, 0, 1333, 1000}}};
  const std::set<uint32_t> colours = ScreenColours();
  int mixedSharp = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(PictureModeName(c.mode)));
    Open(1400, 1000, c.mode);
    sdl_host::Present(10000000);
    const Pixels shown = Window();
    ASSERT_EQ(shown.width, 1400);
    int mixed = 0, barsLit = 0, pictureDark = 0;
    for (int y = 0; y < shown.height; ++y) {
      for (int x = 0; x < shown.width; ++x) {
        const bool inside = x >= c.place.x && x < c.place.x + c.place.width && y >= c.place.y &&
                            y < c.place.y + c.place.height;
        const uint32_t pixel = shown.at(x, y);
        if (!inside) {
          barsLit += pixel != 0;
        } else {
          pictureDark += pixel == 0;
          mixed += !colours.contains(pixel);
        }
      }
    }
    EXPECT_EQ(barsLit, 0);
    EXPECT_EQ(pictureDark, 0) << "the picture fills its place";
    if (c.mode == PictureMode::Whole) EXPECT_EQ(mixed, 0) << "nearest neighbour mixes nothing";
    if (c.mode == PictureMode::Sharp) {
      EXPECT_GT(mixed, 0);
      mixedSharp = mixed;
    }
    // Filtered all the way, the edges between stripes blur over more pixels than sharp.
    if (c.mode == PictureMode::Smooth) EXPECT_GT(mixed, mixedSharp * 3 / 2);
    TearDown();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, LayerWindow, ::testing::Values(Path::Renderer, Path::OwnPixels),
                         [](const ::testing::TestParamInfo<Path>& info) {
                           return info.param == Path::Renderer ? "Renderer" : "OwnPixels";
                         });

}  // namespace
