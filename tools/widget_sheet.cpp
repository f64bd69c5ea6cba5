// Draws every panel widget, the whole font and the three pointer shapes into one PNG to look at.
#include <cstdio>
#include <string>

#include "display/widgets.h"
#include "hosts/headless.h"
#include "machine/graphics.h"
#include "shell/game_state.h"
#include "shell/program.h"
#include "shell/services.h"

namespace {

// The column as the game shows it: nine buttons, each in a look it takes during play.
struct ColumnButton {
  int16_t y;
  uint8_t face, text;
  const char* label;
};
constexpr ColumnButton kColumn[] = {
    {15, 7, 0, "CREW 1"}, {37, 14, 0, "CREW 2"}, {59, 12, 15, "CREW 3"},
    {81, 8, 7, "CREW 4"}, {103, 7, 0, "AIR  1"}, {125, 9, 15, "AIR  2"},
    {147, 7, 0, "WIND"},  {169, 7, 0, "OPTION"}, {190, 10, 0, "START"},
};

struct Pointer {
  const CursorRecord* record;
  int x, y;  // where its hot spot is shown
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  headless::Start();
  ResetGameState();
  OpenGameScreen();
  SetFillStyle(SolidFill, 3);
  Bar(0, 0, 86, 349);

  for (const ColumnButton& b : kColumn) DrawPanelButton(12, b.y, b.face, b.text, b.label);
  DrawPanelButton(100, 15, 12, 15, "STOP");
  DrawPanelButton(100, 37, 7, 0, "");
  DrawPanelButton(100, 59, 7, 0, "OK");
  DrawPanelButton(100, 81, 7, 0, "NEW");

  DrawLabelBox(0, 212, 15, 0, "  HUMIDITY");
  DrawLabelBox(0, 222, 7, 1, " NORMAL");
  DrawLabelBox(0, 233, 2, 15, "LOW");
  DrawLabelBox(0, 245, 4, 14, "HIGH");
  DrawLabelBox(0, 256, 1, 15, " 30 KNOTS");
  DrawSmallButton(2, 312, 10, 0, "YES");
  DrawSmallButton(44, 312, 12, 15, " NO");
  DrawCompassRose();

  SetColor(15);
  for (int c = 32; c <= 126; ++c) {
    const int i = c - 32;
    const char text[2] = {static_cast<char>(c), '\0'};
    OutTextXY(180 + (i % 32) * 12, 20 + (i / 32) * 14, text);
  }

  // The frame shows one pointer at a time: capture each over a grey patch and paste it in.
  const Pointer pointers[] = {
      {&crossCursor, 220, 100}, {&fireStartCursor, 260, 100}, {&arrowCursor, 300, 100}};
  SetFillStyle(SolidFill, 7);
  Bar(200, 80, 330, 120);
  headless::Frame sheet = headless::CaptureFrame();
  ResetMouse();
  for (const Pointer& p : pointers) {
    SetMouseCursor(*p.record);
    SetMousePosition(static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
    ShowMouse();
    const headless::Frame frame = headless::CaptureFrame();
    HideMouse();
    for (int y = p.y - p.record->hotY; y < p.y - p.record->hotY + 16; ++y) {
      for (int x = p.x - p.record->hotX; x < p.x - p.record->hotX + 16; ++x) {
        sheet.pixels[static_cast<size_t>(y) * sheet.width + x] = frame.At(x, y);
      }
    }
  }

  if (!headless::WriteFramePng(sheet, argv[1])) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
