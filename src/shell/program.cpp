// The program's start-up, its one main loop and its shut-down.
#include "shell/program.h"

#include <memory>

#include "crews/crew_movement.h"
#include "crews/targeting.h"
#include "fire/fire_start.h"
#include "fire/fire_status.h"
#include "fire/spread.h"
#include "machine/clock.h"
#include "machine/graphics.h"
#include "machine/machine_state.h"
#include "machine/mouse.h"
#include "machine/system.h"
#include "panels/wind_panel.h"
#include "shell/dispatch.h"
#include "shell/game_events.h"
#include "shell/game_state.h"
#include "shell/new_simulation.h"
#include "shell/services.h"
#include "sound/sound.h"
#include "tankers/air_tanker.h"
#include "title/palette_fades.h"
#include "title/pcx_reader.h"

namespace {

constexpr uint8_t kCtrlQ = 17;

}  // namespace

void StartUp() {
  // A refusal stops at once: the registrations after it are not tried.
  if (RegisterBGIDriver(EGAVGADriver) < 0 || RegisterBGIFont(TriplexFont) < 0 ||
      RegisterBGIFont(SmallFont) < 0) {
    EndProgram(1, "");
  }
  FlushKeyboard();

  ShowPicture("wb2ksw.pcx");
  SavePalette();
  BlackOutPalette();
  FadeIn();
  PlaySound("duke3");
  // Any key ends the title, Ctrl-Q included: it is read and dropped here like the rest.
  while (!KeyWaiting()) WaitForInputOrNextTick();
  FlushKeyboard();
  PlaySound("lockclik");
  FadeOut();

  // Without a mouse the message appears over the faded title; graphics never start.
  if (!ResetMouse()) EndProgram(0, "Program terminated - No mouse detected\n");

  OpenGameScreen();
  NewSimulation();
}

void OpenGameScreen() {
  game.graphDriver = EGA;
  game.graphMode = EGAHi;
  InitGraph(game.graphDriver, game.graphMode, "");
  AllocateSpriteBuffers();
  game.cellWidth = 4;
  game.cellHeight = 3;
  game.mapOrigin = 0;
}

unsigned AllocateSpriteBuffers() {
  const unsigned spriteBytes = ImageSize(0, 0, 10, 8);
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    game.spriteImage[unit] = std::make_unique<uint8_t[]>(spriteBytes);
    game.spriteUnder[unit] = std::make_unique<uint8_t[]>(spriteBytes);
  }
  return spriteBytes;
}

void MainLoopPass() {
  if (KeyWaiting() && ReadKey() == kCtrlQ) game.exitRequested = true;

  const MouseReading mouse = ReadMouse();
  game.pointerX = mouse.x;
  game.pointerY = mouse.y;

  TrackRubberBand();

  if (mouse.buttons != 0) {
    game.clickX = mouse.x;
    game.clickY = mouse.y;
    DispatchClick();
    WaitMouseRelease();
  }

  if (game.running) {
    NextBurningEntry();
    SpreadFire(game.scanCursor);
    UpdateFireStatus();
    if (game.fireOut) {
      SelectPanel(8);
    } else {
      CrewTick();
      AirTick();
      UpdateWindPanel();
    }
  }

  BlinkStartMarkers();

  // Nothing else can change until the player acts, so let the host sleep rather than spin.
  // The blink state is left out: its delays pace the loop already.
  const bool blinking = game.firesPlaced && !game.simulationStarted;
  const bool quitting = game.exitRequested || game.mapMissing;
  if (!game.running && !blinking && !quitting && !KeyWaiting()) WaitForInputOrNextTick();
}

void ShutDown() {
  // The listener reads the screen, so it hears of the end before the graphics close.
  const std::string report = gameListener != nullptr ? gameListener->ProgramEnding() : "";
  CloseGraph();
  EndProgram(0, (game.mapMissing ? "Program terminated - Map file missing\n" : "") + report);
}

bool GameInPlay() {
  // The questions' flags are cleared only when the pause panel opens again, so after NEW's YES
  // the next game runs with one still set: a question is asked only while the panel shows it.
  constexpr uint8_t kPausePanel = 8;
  const bool asking =
      game.selectedPanel == kPausePanel && (game.exitConfirmPending || game.newConfirmPending);
  return game.simulationStarted && !asking && !game.exitRequested && !game.mapMissing &&
         !MouseButtonsBusy();
}

void RunProgram() {
  // A game that starts from a saved state opens its screen as the game does; the state put in
  // place at the first rest then holds everything the title and the start-up would have made.
  if (ProgramStartsFromState()) {
    OpenGameScreen();
  } else {
    StartUp();
  }
  do {
    do {
      ProgramAtRest();
      MainLoopPass();
    } while (!game.exitRequested && !game.mapMissing);
  } while (ProgramGoesOn());
  ShutDown();
}
