// The window's sound: one device, opened at the first sound, each sound queued in its format.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "hosts/sdl_window.h"
#include "machine/machine_time.h"
#include "session/port.h"

namespace sdl_host {

namespace {

// The sound device, opened at the first sound. A device that cannot be opened is not asked
// for again: the game is silent from then on.
struct SdlAudio {
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec deviceFormat{};
  bool unavailable = false;
  bool playing = false;
  uint64_t endsAt = 0;  // machine time at which the machine has waited the sound out
};

SdlAudio audio;

// A converted sound larger than this is not queued (about six minutes at 48 kHz stereo).
constexpr uint64_t kMaxQueuedBytes = 64u << 20;

void SayNothing(const char*, int, const char*, int, const char*, ...) {}

// ALSA, which SDL loads while it looks for a device, writes lines of its own on standard error
// for each device it cannot open. Loaded here first, with its messages going nowhere, it is the
// same library SDL then finds, and the player hears of a missing device once, in our words.
void QuietAudioLibrary() {
  static void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  const auto setHandler =
      reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (setHandler != nullptr) setHandler(SayNothing);
}

bool NoSound() {
  const char* cause = SDL_GetError();
  std::fprintf(stderr, "wildblaze: no sound device: the game plays silently (%s)\n",
               cause != nullptr && cause[0] != '\0' ? cause : "none found");
  std::fflush(stderr);
  return false;
}

bool OpenAudio() {
  if (audio.device != 0) return true;
  if (audio.unavailable) return false;
  audio.unavailable = true;
  QuietAudioLibrary();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return NoSound();
  SDL_AudioSpec wanted{};
  wanted.freq = 22050;  // the rate of our own sounds: most play without conversion
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;
  audio.device =
      SDL_OpenAudioDevice(nullptr, 0, &wanted, &audio.deviceFormat,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (audio.device == 0 || audio.deviceFormat.freq <= 0) {
    if (audio.device != 0) SDL_CloseAudioDevice(audio.device);
    audio.device = 0;
    NoSound();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  audio.unavailable = false;
  SDL_PauseAudioDevice(audio.device, 0);
  return true;
}

// Queues a WAV file in the device's format; false when SDL cannot read or convert it.
bool QueueWav(const uint8_t* wav, size_t size) {
  SDL_RWops* source = SDL_RWFromConstMem(wav, static_cast<int>(size));
  if (source == nullptr) return false;
  SDL_AudioSpec format{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV_RW(source, 1, &format, &samples, &length) == nullptr) return false;
  // Every sound at the player's volume; at the full volume, the samples as they are.
  const int volume = SoundVolumePercent();
  std::vector<Uint8> scaled;
  const auto atVolume = [&](const Uint8* data, Uint32 bytes) {
    if (volume >= 100) return data;
    scaled.assign(bytes, audio.deviceFormat.silence);
    SDL_MixAudioFormat(scaled.data(), data, audio.deviceFormat.format, bytes,
                       SDL_MIX_MAXVOLUME * volume / 100);
    return static_cast<const Uint8*>(scaled.data());
  };
  SDL_AudioCVT cvt;
  const int needed = SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq,
                                       audio.deviceFormat.format, audio.deviceFormat.channels,
                                       audio.deviceFormat.freq);
  bool queued = false;
  if (needed == 0) {
    queued = SDL_QueueAudio(audio.device, atVolume(samples, length), length) == 0;
  } else if (needed > 0 && uint64_t{length} * cvt.len_mult <= kMaxQueuedBytes) {
    std::vector<Uint8> work(static_cast<size_t>(length) * cvt.len_mult);
    std::copy_n(samples, length, work.begin());
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    queued = SDL_ConvertAudio(&cvt) == 0 &&
             SDL_QueueAudio(audio.device, atVolume(work.data(), static_cast<Uint32>(cvt.len_cvt)),
                            static_cast<Uint32>(cvt.len_cvt)) == 0;
  }
  SDL_FreeWAV(samples);
  return queued;
}

}  // namespace

void CloseAudio() {
  if (audio.device != 0) {
    // A sound the machine has already waited out is finished on the device, which runs a
    // little behind the machine (more so on a loaded computer), rather than cut off at its end;
    // a sound the program is closed in the middle of stops at once.
    const Uint64 giveUpAt = SDL_GetTicks64() + 500;
    while (audio.playing && MachineMicros() >= audio.endsAt &&
           SDL_GetQueuedAudioSize(audio.device) > 0 && SDL_GetTicks64() < giveUpAt) {
      SDL_Delay(2);
    }
    SDL_CloseAudioDevice(audio.device);
  }
  audio = SdlAudio{};
}

bool StartSound(const uint8_t* wav, size_t size, uint64_t lengthMicros) {
  if (!OpenAudio()) return false;
  StopSound();
  if (!QueueWav(wav, size)) return false;
  audio.playing = true;
  audio.endsAt = MachineMicros() + lengthMicros;
  return true;
}

void StopSound() {
  if (audio.device != 0) SDL_ClearQueuedAudio(audio.device);
  audio.playing = false;
}

void HoldAudio(bool held) {
  if (audio.device != 0) SDL_PauseAudioDevice(audio.device, held ? 1 : 0);
}

}  // namespace sdl_host
