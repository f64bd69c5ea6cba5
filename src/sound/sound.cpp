// Sound effects: asked for by name, heard only when the environment announces a sound card.
#include "sound/sound.h"

#include <cstdlib>

#include "machine/audio.h"

bool SoundCardPresent() {
  const char* blaster = std::getenv("BLASTER");
  return blaster != nullptr && blaster[0] != '\0';
}

// The game once ran a separate player program for each sound; playing the file ourselves
// behaves the same for the player (the named file, played to its end) and never starts a
// program found in the current directory.
void PlaySound(std::string_view name) {
  if (!SoundCardPresent()) return;
  PlayWavFile(name);
}
