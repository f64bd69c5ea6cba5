// The units' symbols on the map: their looks, their homes, and the save-under discipline.
#include "crews/sprites.h"

#include <string>

#include "machine/graphics.h"
#include "map/colours.h"
#include "shell/game_state.h"
#include "shell/units.h"

const UnitHome unitHome[7] = {
    {0, 0, 0, 0},         {470, 165, 470, 166},  // CREW 1
    {258, 250, 258, 251},                        // CREW 2
    {190, 117, 190, 118},                        // CREW 3
    {122, 34, 122, 35},                          // CREW 4
    {102, 309, 0, 0},                            // AIR 1, at its airport
    {362, 42, 0, 0},                             // AIR 2, at its airport
};

namespace {

// The images are drawn on the screen itself, copied, and the map put back: no off-screen
// surface is needed.
constexpr int kScratchX = 300;
constexpr int kScratchY = 300;

// The number the player knows the unit by: crews 1 to 4, tankers 1 and 2.
std::string Digit(int unit) {
  return std::to_string(IsTanker(unit) ? unit - 4 : unit);
}

// One look at (cx, cy): the box in one colour, the number, and the marker pixel if asked for.
void DrawLook(int cx, int cy, uint8_t outline, uint8_t fill, uint8_t digitColour,
              const std::string& digit, bool marker) {
  SetColor(outline);
  SetFillStyle(SolidFill, fill);
  Bar3D(cx - 5, cy - 4, cx + 5, cy + 4, 0, true);
  SetColor(digitColour);
  OutTextXY(cx - 3, cy - 3, digit);
  if (marker) PutPixel(cx, cy, UnitMarker);
}

void SaveBox(int cx, int cy, uint8_t* buffer) {
  GetImage(cx - 5, cy - 4, cx + 5, cy + 4, buffer);
}

}  // namespace

void MakeSprite(int unit) {
  if (!IsUnit(unit)) return;
  uint8_t* under = game.spriteUnder[unit].get();
  // Crews are red with a light cyan number, parked tankers the other way round: the colours of
  // their buttons.
  const bool crew = !IsTanker(unit);
  const uint8_t body = crew ? 4 : 11;
  const uint8_t number = crew ? 11 : 4;
  const int cx = kScratchX + 5;
  const int cy = kScratchY + 4;
  SaveBox(cx, cy, under);
  DrawLook(cx, cy, body, body, number, Digit(unit), true);
  SaveBox(cx, cy, game.spriteImage[unit].get());
  PutImage(kScratchX, kScratchY, under, CopyPut);
}

void PlaceSprite(int unit, int16_t x, int16_t y) {
  if (!IsUnit(unit)) return;
  SaveBox(x, y, game.spriteUnder[unit].get());
  PutImage(x - 5, y - 4, game.spriteImage[unit].get(), CopyPut);
}

void EraseSprite(int unit) {
  if (!IsUnit(unit)) return;
  PutImage(game.unitX[unit] - 5, game.unitY[unit] - 4, game.spriteUnder[unit].get(), CopyPut);
}

void ShowSprite(int unit) {
  if (!IsUnit(unit)) return;
  PutImage(game.unitX[unit] - 5, game.unitY[unit] - 4, game.spriteImage[unit].get(), CopyPut);
}

void PlaceUnits() {
  for (int unit = 1; unit <= kCrewCount; ++unit) {
    const UnitHome& home = unitHome[unit];
    MakeSprite(unit);
    game.unitX[unit] = home.homeX;
    game.unitY[unit] = home.homeY;
    game.unitPrevX[unit] = home.homePrevX;
    game.unitPrevY[unit] = home.homePrevY;
    PlaceSprite(unit, game.unitX[unit], game.unitY[unit]);
    // Every home lies on a road running north: the crew may only go on along it.
    game.roadOpen[unit][1] = false;  // E
    game.roadOpen[unit][2] = false;  // W
    game.roadOpen[unit][3] = false;  // S
    game.roadOpen[unit][4] = true;   // N
  }
  for (int unit = kFirstTanker; unit <= kUnitCount; ++unit) {
    MakeSprite(unit);
    game.unitX[unit] = unitHome[unit].homeX;
    game.unitY[unit] = unitHome[unit].homeY;
    PlaceSprite(unit, game.unitX[unit], game.unitY[unit]);
  }
}

void MakeFlyingSprite(int unit) {
  if (!IsTanker(unit)) return;
  const UnitHome& home = unitHome[unit];
  // No marker pixel and no burnable colour: the fire cannot catch a tanker in the air.
  DrawLook(home.homeX, home.homeY, 8, 1, 12, Digit(unit), false);
  SaveBox(home.homeX, home.homeY, game.spriteImage[unit].get());
}

void MakeParkedSprite(int unit) {
  if (!IsTanker(unit)) return;
  const UnitHome& home = unitHome[unit];
  DrawLook(home.homeX, home.homeY, 11, 11, 4, Digit(unit), true);
  SaveBox(home.homeX, home.homeY, game.spriteImage[unit].get());
}
