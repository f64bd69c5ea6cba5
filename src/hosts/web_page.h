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
}
