// Power-on of the whole emulated machine.
#include "machine/machine.h"

#include "machine/clock.h"
#include "machine/machine_time.h"

void PowerOnMachine() {
  PowerOnVideo();
  PowerOnGraphics();
  PowerOnMouse();
  PowerOnKeyboard();
  PowerOnMachineTime();
  ResetBiosClock();
}
