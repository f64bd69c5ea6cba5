// What the port's layer costs: drawing a message and the whole menu panel, and a frame of the
// window's own pixels with the layer showing over a picture that changed under it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "presentation/overlay.h"
#include "presentation/picture_geometry.h"
#include "presentation/window_picture.h"

namespace {

OverlayPanel MenuPanel() {
  OverlayPanel panel;
  panel.title = "WILDBLAZE";
  const char* texts[] = {"continue",
                         "speed",
                         "palette",
                         "picture",
                         "full screen",
                         "volume",
                         "mute",
                         "pause when the window loses focus",
                         "the port's keys",
                         "how to play",
                         "open the last report",
                         "the last replays"};
  const char* values[] = {"", "1x", "ega", "sharp", "off", "100 %", "off", "on", "", "", "", ""};
  for (int i = 0; i < 12; ++i) panel.lines.push_back({texts[i], values[i], true});
  panel.chosen = 3;
  panel.footer = "Enter: choose   Left/Right: change   Esc: back";
  return panel;
}

// Draw draws afresh each time it is called, as it is when Changed says so.
void DrawLayer(benchmark::State& state, bool menu) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  Overlay layer;
  layer.SetColours(0xFFFFFF, 0x000000);
  if (menu) layer.SetPanel(MenuPanel());
  layer.Say("screenshot saved: wildblaze-2027-01-05-02-03-04.png", 0);
  const PictureRect picture = FillPicture(width, height);
  for (auto _ : state) {
    const OverlayImage& image = layer.Draw(width, height, picture, 1000);
    benchmark::DoNotOptimize(image.argb.data());
  }
}

void BM_LayerDrawMessage(benchmark::State& state) {
  DrawLayer(state, false);
}
BENCHMARK(BM_LayerDrawMessage)->Args({1280, 960})->Args({1920, 1080});

void BM_LayerDrawMenu(benchmark::State& state) {
  DrawLayer(state, true);
}
BENCHMARK(BM_LayerDrawMenu)->Args({1280, 960})->Args({1920, 1080});

// A frame of the window's own pixels as the window draws it with the layer showing: the
// pointer's box drawn, the picture under the layer's box drawn again, and the layer blended
// over it (the layer itself already drawn, as it is between its steps).
void OwnPixelsFrame(benchmark::State& state, bool menu) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  std::vector<uint8_t> screen(640 * 480);
  for (size_t i = 0; i < screen.size(); ++i)
    screen[i] = static_cast<uint8_t>((i * 7 + i / 640) % 16);
  uint32_t colours[256] = {};
  for (uint32_t i = 0; i < 16; ++i) colours[i] = i * 0x111111u;
  const PictureRect picture = FillPicture(width, height);
  SharpPicture sharp;
  sharp.Lay(picture, 640, 350);
  std::vector<uint32_t> output(static_cast<size_t>(width) * height);
  Overlay layer;
  layer.SetColours(0xFFFFFF, 0x000000);
  if (menu) layer.SetPanel(MenuPanel());
  layer.Say("speed 4x", 0);
  const OverlayImage& image = layer.Draw(width, height, picture, 1000);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ScreenFromPicture(picture, 640, 350, image.box.x, image.box.y, x0, y0);
  ScreenFromPicture(picture, 640, 350, image.box.x + image.box.width - 1,
                    image.box.y + image.box.height - 1, x1, y1);
  const PixelBox under{x0 - 2, y0 - 2, x1 - x0 + 5, y1 - y0 + 5};
  const PixelBox pointer{300, 300, 16, 16};
  for (auto _ : state) {
    sharp.Draw(screen.data(), 640, colours, pointer, output.data(), width);
    sharp.Draw(screen.data(), 640, colours, under, output.data(), width);
    BlendOverlay(image, output.data(), width, {0, 0, width, height});
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
}

void BM_OwnPixelsFrameWithMessage(benchmark::State& state) {
  OwnPixelsFrame(state, false);
}
BENCHMARK(BM_OwnPixelsFrameWithMessage)->Args({1280, 960})->Args({1920, 1080});

void BM_OwnPixelsFrameWithMenu(benchmark::State& state) {
  OwnPixelsFrame(state, true);
}
BENCHMARK(BM_OwnPixelsFrameWithMenu)->Args({1280, 960})->Args({1920, 1080});

}  // namespace
