// Sound effects: asked for by name, heard only when the environment announces a sound card.
#include "sound/sound.h"

#include <cstdlib>

bool SoundCardPresent() {
  const char* blaster = std::getenv("BLASTER");
  return blaster != nullptr && blaster[0] != '\0';
}

void PlaySound(std::string_view name) {
  (void)name;
  if (!SoundCardPresent()) return;
  // Playback of the WAV files through the host's audio arrives with the sound set.
}
