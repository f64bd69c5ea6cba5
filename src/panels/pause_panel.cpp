// The pause panel: RESUME, NEW and EXIT, and the question that NEW and EXIT ask first.
#include "panels/pause_panel.h"

#include "display/widgets.h"
#include "machine/graphics.h"
#include "shell/game_state.h"
#include "shell/services.h"
#include "sound/sound.h"

namespace {

void AskToConfirm() {
  SetColor(8);
  OutTextXY(2, 292, "  ARE YOU");
  OutTextXY(2, 302, "   SURE?");
  DrawSmallButton(1, 312, 10, 8, " YES");
  DrawSmallButton(41, 312, 12, 8, " NO");
}

}  // namespace

void DrawPausePanel() {
  ClickSound();
  HideMouse();
  DrawPanelButton(12, 190, 12, 0, "STOP");
  SetColor(7);
  SetFillStyle(SolidFill, 14);
  Bar3D(0, 212, 86, 326, 0, true);
  // Only the action boxes can be reached: the panel buttons too are out of the pointer's way.
  SetMouseRange(0, 86, 212, 246);

  // A fire that has burnt out cannot be resumed.
  if (!game.fireOut) DrawLabelBox(0, 212, 15, 8, "  RESUME");
  DrawLabelBox(0, 224, 2, 8, "   NEW");
  DrawLabelBox(0, 236, 4, 8, "   EXIT");

  if (game.exitConfirmPending) {
    PlaySound("ding");
    DrawLabelBox(0, 236, 12, 8, "   EXIT");
    SetColor(8);
    OutTextXY(2, 252, "EXIT");
    OutTextXY(2, 262, "WILDBLAZE");
    OutTextXY(2, 272, "<THIS");
    OutTextXY(2, 282, "PROGRAM>");
    AskToConfirm();
  }
  if (game.newConfirmPending) {
    PlaySound("ding");
    DrawLabelBox(0, 224, 10, 8, "   NEW");
    SetColor(8);
    OutTextXY(2, 252, "START NEW");
    OutTextXY(2, 262, "WILDBLAZE");
    OutTextXY(2, 272, "SIMULATION");
    AskToConfirm();
  }
  if (game.exitConfirmPending || game.newConfirmPending) SetMouseRange(2, 84, 312, 322);
  ShowMouse();
}
