// The keyboard buffer: characters the host typed, read one at a time by the game.
#include "machine/keyboard.h"

#include <cstdint>
#include <cstring>

#include "machine/backend.h"
#include "machine/clock.h"
#include "machine/machine.h"
#include "machine/machine_state_parts.h"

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

void SaveKeyboardState(StateWriter& out) {
  out.Bytes(buffer, sizeof buffer);
  out.U8(static_cast<uint8_t>(head));
  out.U8(static_cast<uint8_t>(tail));
}

void RestoreKeyboardState(StateReader& in, bool apply) {
  uint8_t keys[sizeof buffer];
  in.Bytes(keys, sizeof keys);
  const uint8_t readAt = in.U8();
  const uint8_t writeAt = in.U8();
  in.Check(readAt <= kCapacity && writeAt <= kCapacity, "the keyboard buffer's ends are past it");
  if (!in.Ok() || !apply) return;
  std::memcpy(buffer, keys, sizeof buffer);
  head = readAt;
  tail = writeAt;
}
