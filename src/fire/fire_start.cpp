// Fire starting: the fire-start panel, random and manual placement, the markers and their blink.
//
// markerCount is the number of fires chosen, counting those already placed by clicks on the map
// strips beside the buttons: they sit in fireStarts [fireCount + 1 .. markerCount], right above
// the ones still to place, so that once all are placed fireStarts [1 .. markerCount] holds every
// marker on the screen.
#include "fire/fire_start.h"

#include <algorithm>

#include "display/widgets.h"
#include "fire/spread.h"
#include "machine/graphics.h"
#include "shell/game_state.h"
#include "shell/random.h"
#include "shell/services.h"
#include "sound/sound.h"

namespace {

// Where random fires may start: clear of the control column and the status bar.
constexpr int kStartLeft = 83;
constexpr int kStartTop = 11;
constexpr uint16_t kStartWidth = 527;   // x 83..609
constexpr uint16_t kStartHeight = 319;  // y 11..329

// Draws before giving up on chance and choosing among the green pixels directly. Even a single
// green pixel in the start area is found by chance well within this, nearly always.
constexpr int32_t kRandomDraws = 1 << 20;

constexpr uint8_t kStartColour = 12;

bool Burnable(uint8_t colour) {
  return colour == 2 || colour == 10;
}

uint8_t FiresPlacedByClick() {
  if (game.fireCount < 1 || game.markerCount <= game.fireCount || game.markerCount > kMaxFires) {
    return 0;
  }
  return static_cast<uint8_t>(game.markerCount - game.fireCount);
}

void CountMarkers() {
  game.fireCount = std::min<uint8_t>(game.fireCount, kMaxFires);
  game.markerCount = static_cast<uint8_t>(game.fireCount + FiresPlacedByClick());
}

int32_t CountGreenInStartArea() {
  int32_t count = 0;
  for (int y = kStartTop; y < kStartTop + kStartHeight; ++y) {
    for (int x = kStartLeft; x < kStartLeft + kStartWidth; ++x) count += Burnable(GetPixel(x, y));
  }
  return count;
}

// A random green or light-green point of the start area, drawn x first, then y, until one is
// found. A map without any leaves nothing to find: false.
bool FindRandomStart(int16_t& x, int16_t& y) {
  HideMouse();
  const int32_t greens = CountGreenInStartArea();
  bool found = greens > 0;
  if (found) {
    int32_t draw = 0;
    do {
      x = static_cast<int16_t>(kStartLeft + Random(kStartWidth));
      y = static_cast<int16_t>(kStartTop + Random(kStartHeight));
    } while (!Burnable(GetPixel(x, y)) && ++draw < kRandomDraws);
    if (draw == kRandomDraws) {
      int32_t pick = Random(static_cast<uint16_t>(std::min<int32_t>(greens, 0xFFFF)));
      for (int px = kStartLeft; px < kStartLeft + kStartWidth && pick >= 0; ++px) {
        for (int py = kStartTop; py < kStartTop + kStartHeight && pick >= 0; ++py) {
          if (Burnable(GetPixel(px, py)) && pick-- == 0) {
            x = static_cast<int16_t>(px);
            y = static_cast<int16_t>(py);
          }
        }
      }
    }
  }
  ShowMouse();
  return found;
}

void ShowCountBox(std::string_view label, uint8_t count) {
  HideMouse();
  DrawLabelBox(0, 310, 13, 8, std::string(label) + IntToText(count));
  ShowMouse();
}

void OfferGo() {
  game.firesPlaced = true;
  ShowFireStartPanel();
  SetMouseRange(2, 84, 274, 284);
  PlaySound("ding");
}

}  // namespace

void ShowFireStartPanel() {
  ClickSound();
  HideMouse();
  SetColor(8);
  SetFillStyle(SolidFill, 4);
  Bar3D(0, 212, 86, 326, 0, true);
  SetColor(14);
  OutTextXY(2, 214, "WILDBLAZE!");
  SetColor(15);
  if (!game.firesPlaced) {
    OutTextXY(2, 225, "SELECT");
    OutTextXY(2, 235, "NUMBER OF");
    OutTextXY(2, 245, "FIRES-THEN");
    OutTextXY(2, 255, "RANDOM OR");
    OutTextXY(2, 265, "MANUAL");
    OutTextXY(2, 275, "LOCATION");
    if (game.fireCount > 0) {
      DrawLabelBox(0, 286, 11, 4, "  RANDOM");
      DrawLabelBox(0, 298, 14, 4, "  MANUAL");
    }
    DrawLabelBox(0, 310, 13, 8, "# FIRES=" + IntToText(game.fireCount));
  } else {
    OutTextXY(2, 225, "PUSH GO TO");
    OutTextXY(2, 235, "START FIRE");
    OutTextXY(2, 245, "SIMULATION");
    DrawLabelBox(0, 274, 10, 4, "    GO");
  }
  ShowMouse();
}

void ChooseNextFireCount() {
  // The fires already placed keep their markers; the count cycles over what still fits.
  const uint8_t placed = FiresPlacedByClick();
  const uint8_t from = std::min<uint8_t>(game.fireCount, kMaxFires);
  uint8_t next = static_cast<uint8_t>(from + 1);
  if (next > kMaxFires - placed) next = 1;
  ScreenPoint kept[kMaxFires];
  std::copy_n(game.fireStarts + from + 1, placed, kept);
  std::copy_n(kept, placed, game.fireStarts + next + 1);
  game.fireCount = next;
  game.markerCount = static_cast<uint8_t>(next + placed);
  ShowFireStartPanel();
}

void StartFiresRandomly() {
  CountMarkers();
  for (uint8_t k = game.fireCount; k >= 1; --k) {
    int16_t x = 0, y = 0;
    if (!FindRandomStart(x, y)) {
      // Nothing green is left: GO starts the fires placed so far, moved down to entry 1.
      std::copy(game.fireStarts + k + 1, game.fireStarts + game.markerCount + 1,
                game.fireStarts + 1);
      game.markerCount = static_cast<uint8_t>(game.markerCount - k);
      break;
    }
    game.fireStarts[k] = {x, y};
    IgniteCell(x, y, FindFreeBurningSlot(), kStartColour);
    ToggleStartMarker(x, y);
    ShowCountBox(" FIRES=", k);
    ClickSound();
    ClockDelay(1000);
  }
  OfferGo();
}

void ShowManualStartPrompt() {
  HideMouse();
  CountMarkers();
  SetMouseRange(85, 610, 11, 330);
  SetFillStyle(SolidFill, 11);
  Bar(1, 224, 85, 309);
  SetColor(0);
  OutTextXY(2, 228, "MOVE ARROW");
  OutTextXY(2, 240, "TO SECTOR");
  OutTextXY(2, 252, " TO START ");
  OutTextXY(2, 264, " FIRE IN");
  OutTextXY(2, 276, "THEN CLICK");
  OutTextXY(2, 288, "  MOUSE.");
  SetMouseCursor(fireStartCursor);
  ShowMouse();
}

void PlaceFireAt(int16_t x, int16_t y) {
  if (game.fireCount < 1 || game.fireCount > kMaxFires) return;
  if (game.markerCount < game.fireCount) game.markerCount = game.fireCount;
  IgniteCell(x, y, FindFreeBurningSlot(), kStartColour);
  ToggleStartMarker(x, y);
  game.fireStarts[game.fireCount] = {x, y};
  --game.fireCount;
  ShowCountBox("# FIRES=", game.fireCount);
  PlaySound("ding");
  if (game.fireCount == 0) {
    SetMouseCursor(arrowCursor);
    OfferGo();
  }
}

void ToggleStartMarker(int16_t x, int16_t y) {
  HideMouse();
  SetWriteMode(XORPut);
  SetColor(14);
  Rectangle(x - 4, y - 3, x + 4, y + 3);
  SetWriteMode(CopyPut);
  ShowMouse();
}

void BlinkStartMarkers() {
  if (!game.firesPlaced || game.simulationStarted) return;
  const int markers = std::min<int>(game.markerCount, kMaxFires);
  for (int pass = 0; pass < 2; ++pass) {
    ClockDelay(100);
    for (int i = 1; i <= markers; ++i)
      ToggleStartMarker(game.fireStarts[i].x, game.fireStarts[i].y);
  }
}
