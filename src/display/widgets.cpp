// The control column's bevelled buttons, label boxes and small buttons, and the compass rose.
#include "display/widgets.h"

#include "machine/graphics.h"
#include "shell/services.h"

namespace {

// Labels are short strings of at most 255 characters.
constexpr size_t kMaxLabel = 255;

// Shorter labels pass unchanged. The result is a view into the caller's characters, not a copy.
std::string_view Clip(std::string_view label) {
  return label.substr(0, kMaxLabel);
}

// The column's labels are centred by their length alone; the rest start 5 pixels in.
int PanelLabelOffset(size_t length) {
  // At 8 pixels a character, 4 characters from 13 end at 45, leaving the middle at 29, about that
  // of the face (3 to 53). Six, as in "CREW 1", run from 5 to 53 and just fit.
  switch (length) {
    case 2:
      return 21;
    case 4:
      return 13;
    case 5:
      return 9;
    default:
      return 5;
  }
}

// The sums are ints, which braces would not narrow to 16 bits without the casts.
PointType P(int x, int y) {
  return {static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

}  // namespace

void DrawPanelButton(int16_t x, int16_t y, uint8_t faceColour, uint8_t textColour,
                     std::string_view label) {
  label = Clip(label);
  HideMouse();
  SetColor(7);
  SetFillStyle(SolidFill, 8);
  // The shaded right and bottom edges, 3 pixels wide. Six corners take seven points because the
  // first is repeated to close the outline.
  const PointType dark[7] = {P(x + 56, y),      P(x + 56, y + 18), P(x, y + 18), P(x + 3, y + 15),
                             P(x + 53, y + 15), P(x + 53, y + 3),  P(x + 56, y)};
  FillPoly(7, dark);
  SetFillStyle(SolidFill, 15);
  const PointType light[7] = {P(x + 56, y), P(x + 53, y + 3), P(x + 3, y + 3), P(x + 3, y + 15),
                              P(x, y + 18), P(x, y),          P(x + 56, y)};
  FillPoly(7, light);
  SetFillStyle(SolidFill, faceColour);
  // Drawn after both edges so that its outline, in the colour 7 set above, covers their inner
  // borders. Depth 0 keeps the bar flat.
  Bar3D(x + 3, y + 3, x + 53, y + 15, 0, true);
  SetColor(textColour);
  OutTextXY(x + PanelLabelOffset(label.size()), y + 6, label);
  ShowMouse();
}

void DrawLabelBox(int16_t x, int16_t y, uint8_t faceColour, uint8_t textColour,
                  std::string_view label) {
  SetColor(8);
  SetFillStyle(SolidFill, faceColour);
  Bar3D(x, y, x + 86, y + 10, 0, true);
  SetColor(textColour);
  // Ten characters of 8 pixels end at x + 84, still inside the box.
  OutTextXY(x + 4, y + 2, Clip(label));
}

void DrawSmallButton(int16_t x, int16_t y, uint8_t faceColour, uint8_t textColour,
                     std::string_view label) {
  SetColor(8);
  SetFillStyle(SolidFill, faceColour);
  HideMouse();
  Bar3D(x, y, x + 40, y + 12, 0, true);
  SetColor(textColour);
  OutTextXY(x + 2, y + 3, Clip(label));
  ShowMouse();
}

// Both diamonds centre on (602, 300), the second drawn over the first. The pointer is not hidden
// here, so that is left to the caller.
void DrawCompassRose() {
  SetColor(10);
  SetFillStyle(SolidFill, 10);
  const PointType northSouth[5] = {P(602, 287), P(606, 300), P(602, 313), P(598, 300), P(602, 287)};
  FillPoly(5, northSouth);
  const PointType eastWest[5] = {P(585, 300), P(602, 297), P(619, 300), P(602, 303), P(585, 300)};
  FillPoly(5, eastWest);
  OutTextXY(600, 278, "N");
  OutTextXY(600, 315, "S");
  OutTextXY(577, 297, "W");
  OutTextXY(621, 297, "E");
}
