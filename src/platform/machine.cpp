// Power-on of the whole emulated machine.
#include "platform/machine.h"

#include "platform/clock.h"
#include "platform/machine_time.h"
#include "platform/replay.h"

void PowerOnMachine() {
  PowerOnVideo();
  PowerOnGraphics();
  PowerOnMouse();
  PowerOnKeyboard();
  PowerOnMachineTime();
  PowerOnInput();
  ResetBiosClock();
}
