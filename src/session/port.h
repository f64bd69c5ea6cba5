// The port's own controls above the game, the same for every host: its keys, its menu, its
// messages on the screen, its kept settings, and holding the game while the player is away.
//
// Holding the game is holding the machine: while the menu is open, or the window has lost the
// player's focus, the session runs none of the machine's time, so the game's clock, the fire,
// the crews and the tankers stand still and nothing the player does reaches the game. A
// recording sees only machine time, so a game held any number of times replays exactly as one
// never held, and its replay plays the same game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "presentation/overlay.h"
#include "presentation/picture_geometry.h"
#include "session/port_keys.h"
#include "session/port_settings.h"

// --- The port's keys ---

// A host hands each function key pressed here before the game: true when the port took it
// (then the game never sees it). With the menu open every key goes to the menu instead.
bool TakePortKey(PortKey key);
// What a port key, a gamepad's button or the page's own button does, whichever key has it.
void DoPortAction(PortAction action);

// --- The menu ---

bool PortMenuOpen();
// F1 (or the key chosen for it), Start on a gamepad, the page's button, a two-finger tap.
void OpenPortMenu();
void ClosePortMenu();
enum class MenuMove : uint8_t { Up, Down, Left, Right, Choose, Back };
// The menu's keys (arrows, Enter, Esc), a gamepad's d-pad and A and B.
void MoveInPortMenu(MenuMove move);
// The player's pointer at output pixel x, y over the menu; clicked: its left button went down
// there. A click off the panel closes the menu.
void PointInPortMenu(int outputX, int outputY, bool clicked);

// A click of the left button at output pixel x, y with the menu closed: true when the layer
// took it (the timeline's bar: the replay goes to the minute under it), so the game never
// hears it.
bool ClickOnLayer(int outputX, int outputY);
// True while the player points at the layer with the desktop's own pointer (the menu is open,
// or a watched replay's timeline is shown).
bool PortWantsPointer();

// --- Holding the game ---

// The host's window lost (false) or regained (true) the player's focus.
void HostFocusChanged(bool focused);
// True while the machine must not run: the menu is open, or the window has lost focus and the
// settings pause then.
bool GameHeld();

// --- The layer over the picture ---

// A short message on the screen, which fades (speed, palette, a screenshot saved, a report
// written, a game not recorded, a replay's end). The lines the program says on standard
// output and standard error are said as before, besides.
void SayOnScreen(const std::string& text);
// The layer the host draws over its picture: the messages and, while open, the menu's panel,
// in colours apart in the palette shown.
Overlay& SessionOverlay();
// What was said on the screen since the run started, oldest first (the last few dozen): what
// the layer was handed, for a test or a page's reader of the screen to read.
const std::vector<std::string>& SaidOnScreen();

// --- The settings in effect for this run ---

// The kept settings with this run's command line over them; the menu changes both what is in
// effect and what is kept (written at once, whole).
const PortSettings& PortSettingsInEffect();
// The volume every sound is played at, 0 to 100 (0 when muted).
int SoundVolumePercent();
PictureMode ShownPictureMode();

// --- What the session tells the port ---

// A fresh run: the kept settings (damaged: the file they came from is damaged, so that the
// first save keeps it aside) and those in effect with the command line over them. The menu is
// closed, the window has the focus, no message shows.
void StartPort(const PortSettings& kept, bool damaged, const PortSettings& inEffect);
// The palette shown changed: the layer takes its brightest and darkest colours.
void PortPaletteShown(PaletteId palette);

// --- A watched replay's verdict, on the screen ---

// The verdict of a replay watched in the window, shown over its last picture until the player
// ends it (a key, a click, the close button) or its time is up.
void ShowReplayVerdict(const std::string& text);
bool ReplayVerdictShowing();
void DismissReplayVerdict();
// Whether the window has had the player's focus since it opened (a real focus change was seen).
bool HostHadFocus();
