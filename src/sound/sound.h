// Sound effects: short WAV files played to their end, only when a sound card is announced.
#pragma once

#include <string_view>

// BLASTER is set and not empty; asked afresh at every request.
bool SoundCardPresent();
// Plays name.wav from the current directory and returns when it has ended.
void PlaySound(std::string_view name);
