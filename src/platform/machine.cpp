// Power-on of the whole emulated machine.
#include "platform/machine.h"

#include "platform/clock.h"

void PowerOnMachine() {
  PowerOnVideo();
  PowerOnGraphics();
  PowerOnMouse();
  PowerOnKeyboard();
  ResetBiosClock();
}
