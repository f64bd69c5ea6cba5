// The keyboard: a BIOS-style buffer of characters; extended keys arrive as 0, then the scan code.
#pragma once

#include <cstdint>

// Is a character waiting? Lets the host take in its events first.
bool KeyboardHasKey();
// Reads one character, waiting for one if none is there.
uint8_t KeyboardReadChar();

// The host's side. A full buffer drops the key, as the BIOS did.
void KeyboardHostPush(uint8_t character);
void KeyboardHostPushExtended(uint8_t scanCode);
void KeyboardHostClear();
