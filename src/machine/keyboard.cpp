// The keyboard buffer: characters the host typed, read one at a time by the game.
#include "machine/keyboard.h"

#include <cstdint>

#include "machine/backend.h"
#include "machine/clock.h"
#include "machine/machine.h"

namespace {

// The BIOS buffer held 15 keys; a full buffer dropped the next one.
constexpr int kCapacity = 15;
uint8_t buffer[kCapacity + 1];
int head = 0;  // next character to read
int tail = 0;  // where the next character goes

bool Empty() {
  return head == tail;
}
bool Full() {
  return (tail + 1) % (kCapacity + 1) == head;
}

}  // namespace

bool KeyboardHasKey() {
  host::Pump();
  return !Empty();
}

uint8_t KeyboardReadChar() {
  while (!KeyboardHasKey()) WaitForInputOrNextTick();
  const uint8_t character = buffer[head];
  head = (head + 1) % (kCapacity + 1);
  return character;
}

void KeyboardHostPush(uint8_t character) {
  if (Full()) return;
  buffer[tail] = character;
  tail = (tail + 1) % (kCapacity + 1);
}

void KeyboardHostPushExtended(uint8_t scanCode) {
  // Both halves or neither: a lone 0 would swallow the next real key.
  const int used = (tail - head + kCapacity + 1) % (kCapacity + 1);
  if (kCapacity - used < 2) return;
  KeyboardHostPush(0);
  KeyboardHostPush(scanCode);
}

void KeyboardHostClear() {
  head = tail = 0;
}

void PowerOnKeyboard() {
  KeyboardHostClear();
}
