// What the web host asks of its page: the functions of web/wildblaze_host.js, linked in as an
// emscripten library.
#pragma once

#include <cstdint>

extern "C" {
// The page's listeners, its queue of events and its sound, set up once.
void JsStart();
// Moves up to capacity numbers (four an event) of the queue into events; how many it moved.
int JsTakeEvents(int* events, int capacity);
// The canvas's place on the page, in device pixels.
void JsPlaceCanvas(int x, int y, int width, int height);
// A frame: the picture as RGBA bytes, of which the count boxes (x, y, width, height each) changed,
// shown at whole multiples scaleX x scaleY of its pixels. No box: the frame changed nothing.
void JsPresent(const uint8_t* rgba, int width, int height, int scaleX, int scaleY, const int* boxes,
               int count);
void JsShowPointer(int x, int y, int xMin, int xMax, int yMin, int yMax);
double JsTimeOfDayMillis();
// These three let the page run while they wait.
void JsSleepUntilInput(int millis);
void JsYield();
int JsAwaitReplay();
// 1 when the sound started: samples of each channel after the other, as floats.
int JsStartSound(const float* samples, int frames, int channels, int rate);
void JsStopSound();
int JsCountsPasses();
void JsGameOver(int exitCode, const char* output);
void JsHalt();
void JsTakeReplay(uint8_t* bytes, char* name, int nameCapacity);
void JsReplayProblemText(char* text, int capacity);
void JsShowSpeed(const char* title, int speedUp, int replaying);
void JsKeepRecording(const uint8_t* bytes, int size, int finished);
void JsReplayEnded(const char* digest, int matched, const char* recorded);
void JsReplayProblem(const char* message);
void JsOfferDownload(const uint8_t* bytes, int size, const char* name, const char* type);
void JsReplayLeft();
// The port's layer: the box x, y, width x height of RGBA bytes (straight alpha) over the
// picture, on a canvas of outputWidth x outputHeight device pixels; no box clears it.
void JsPresentLayer(const uint8_t* rgba, int x, int y, int width, int height, int outputWidth,
                    int outputHeight);
// The port's menu opened (1) or closed (0): the page's pointer and keys go to it meanwhile.
void JsPortMenu(int open);
// The volume of every sound from now on, 0 to 100; the sound held (1) or going on (0).
void JsSetVolume(int percent);
void JsHoldSound(int held);
// Full screen asked for (1) or left (0); 1 while the page is full screen or asked to be.
void JsSetFullscreen(int fullscreen);
int JsFullscreen();
// The settings' text kept in the page's storage, into text (capacity bytes): its length in
// bytes (more than capacity: too long to be settings), -1 when none is kept, -2 when the
// storage refuses (its cause in text).
int JsLoadSettings(char* text, int capacity);
// Keeps text as the settings, the damaged text first kept aside when keepAside: 1 when kept,
// else 0 with the cause in error.
int JsSaveSettings(const char* text, int keepAside, char* error, int capacity);
// A report written: the page offers it with a button (never downloading it unasked); and the
// player asks for the last one (1 when there is one).
void JsOfferReport(const uint8_t* bytes, int size, const char* name);
int JsOpenReport();
// The finished games the page keeps, newest first, one name a line, into names (capacity
// bytes); and watching one of them, which a fresh page plays.
void JsLastReplays(char* names, int capacity);
void JsWatchReplay(const char* name);
// The menu's save slots, in the browser's IndexedDB (these two let the page run while they
// wait). Write: 1 when the slot holds the bytes, else 0 with the cause in error. Read: the
// size, the bytes then taken by JsTakeSaveSlot; -1 for a slot never used, -2 when the storage
// refuses (the cause in error).
int JsWriteSaveSlot(int slot, const uint8_t* bytes, int size, char* error, int capacity);
int JsReadSaveSlot(int slot, char* error, int capacity);
void JsTakeSaveSlot(uint8_t* bytes);
// The games the page keeps but this page's own, newest first, a line each: the name, 1 when it
// finished or 0 when it was left as the tab closed, and when it was last kept (seconds since
// 1970), apart by spaces. One of them: its size (-1: no longer kept), then its bytes.
void JsKeptGames(char* text, int capacity);
int JsKeptGameSize(const char* name);
void JsTakeKeptGame(uint8_t* bytes);
// The kept game the page was loaded again to continue: its size (its name into name), -1 when
// it is no longer kept, -2 when none was asked for; then its bytes.
int JsContinueAsked(char* name, int capacity);
void JsTakeContinued(uint8_t* bytes);
// Loads the page again, continuing the kept game of that name, as soon as the game yields: 1;
// or 0 with the cause in error when the page cannot ask for it.
int JsContinueGame(const char* name, char* error, int capacity);
// The page's CONTINUE shown (1, what it offers in text) or taken away (0).
void JsOfferContinue(int offered, const char* text);
// A replay's timeline shows on the layer (1): the pointer's presses go to it; or not (0).
void JsTimelineShown(int shown);
// The layer's timeline: shown, the minute now and the recording's last, its text at the left.
void JsTimeline(int shown, int minute, int lastMinute, const char* left);
// The menu's panel: its title, its lines (each ending in a newline, a tab before a value) and
// the one chosen (-1: none); no lines, no panel.
void JsMenuPanel(const char* title, const char* lines, int chosen);
// What the layer has said (the last few dozen lines, oldest first, each ending in a newline).
void JsSaidOnScreen(const char* lines);
// The game's digests at a moment the page's tests compare: "saved" (a save written) and
// "recording from" (a game going on from a loaded state, or from another's replay).
void JsMoment(const char* what, const char* digestLine);
}
