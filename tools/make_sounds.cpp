// Builds the game's WAV files from the readable recipe in data/sounds.txt.
//
//   make_sounds RECIPE OUTPUT_DIR          writes NAME.wav for every sound of the recipe
//   make_sounds --check RECIPE DIR         exit 1 unless DIR holds exactly what RECIPE makes
//
// Every sound is made of tones and noise bursts with simple envelopes, mixed, scaled to the
// peak the recipe gives and written as 16-bit mono PCM. Noise comes from a generator seeded
// by the sound's name, so the files come out the same on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "machine/audio.h"
#include "session/output_file.h"

namespace {

// The last one is never named in a tone line: ParseVoice picks it from the line's kind, and
// AddVoice makes its samples itself instead of asking WaveValue.
enum class Wave { Sine, Triangle, Square, Brass, Bell, Noise };

// One tone or noise line of the recipe. The defaults are what a line gets for keys it leaves out;
// ParseVoice turns the recipe's milliseconds into the seconds held here.
struct Voice {
  Wave wave = Wave::Sine;
  double at = 0, length = 0;      // seconds
  double pitch = 0, pitchTo = 0;  // hertz; a glide when they differ
  // Counts only against the other voices of the same sound, since Synthesise scales the finished
  // mix to the sound's peak.
  double level = 1;
  double attack = 0.001, decay = 0, release = 0.005;  // seconds; no decay holds the level
  double vibratoHz = 0, vibratoCents = 0;
  double lowpass = 0, highpass = 0;  // hertz, noise only; 0 leaves it open
};

struct Sound {
  std::string name;
  // Share of full scale that the loudest sample reaches: 0.5 puts it near 16383 of 32767.
  double peak = 0.5;
  std::vector<Voice> voices;
};

struct Recipe {
  // Used only after the whole recipe is read, so a rate line holds for sounds above it too, and
  // the last one wins.
  int rate = 22050;
  std::vector<Sound> sounds;
};

[[noreturn]] void Fail(int line, const std::string& message) {
  std::fprintf(stderr, "make_sounds: line %d: %s\n", line, message.c_str());
  std::exit(2);
}

double ParseNumber(int line, const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12ms" leaves end on the m and is
  // refused. Empty text needs its own test, because end then already stands on the terminator.
  // Negative values are refused here for every caller.
  if (text.empty() || *end != '\0' || !std::isfinite(value) || value < 0) {
    Fail(line, "not a number: " + text);
  }
  return value;
}

// A note name (A4 = 440 Hz, C5, F#4, Bb3) or a frequency in hertz.
double ParsePitch(int line, const std::string& text) {
  static const std::map<char, int> kSemitone = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                                {'G', 7}, {'A', 9}, {'B', 11}};
  // Only a capital A to G starts a note; anything else must be a plain frequency, so "a4" is
  // refused as not a number.
  if (text.empty() || !kSemitone.contains(text[0])) return ParseNumber(line, text);
  int semitone = kSemitone.at(text[0]);
  size_t at = 1;
  if (at < text.size() && (text[at] == '#' || text[at] == 'b')) {
    semitone += text[at] == '#' ? 1 : -1;
    ++at;
  }
  if (at >= text.size()) Fail(line, "note without octave: " + text);
  const double octave = ParseNumber(line, text.substr(at));
  // Semitones counted so that A4 is 69: 12 * (4 + 1) + 9. C5 gives 72, three semitones higher, and
  // so 440 * 2^(3/12), about 523.25 Hz.
  const double midi = 12 * (octave + 1) + semitone;
  return 440.0 * std::pow(2.0, (midi - 69) / 12);
}

Wave ParseWave(int line, const std::string& text) {
  static const std::map<std::string, Wave> kWaves = {{"sine", Wave::Sine},
                                                     {"triangle", Wave::Triangle},
                                                     {"square", Wave::Square},
                                                     {"brass", Wave::Brass},
                                                     {"bell", Wave::Bell}};
  const auto found = kWaves.find(text);
  if (found == kWaves.end()) Fail(line, "unknown wave: " + text);
  return found->second;
}

// Reads the rest of a line whose first word the caller has already taken. Keys may come in any
// order and a repeated key overrides the earlier one. Pitch, glide, wave and vibrato keys are
// refused on a noise line.
Voice ParseVoice(int line, const std::string& kind, std::istringstream& fields) {
  Voice voice;
  voice.wave = kind == "noise" ? Wave::Noise : Wave::Sine;
  bool pitchGiven = false, glideGiven = false;
  std::string field;
  while (fields >> field) {
    const size_t equals = field.find('=');
    if (equals == std::string::npos) Fail(line, "expected key=value: " + field);
    const std::string key = field.substr(0, equals), value = field.substr(equals + 1);
    const auto ms = [&] { return ParseNumber(line, value) / 1000; };
    if (key == "at")
      voice.at = ms();
    else if (key == "len")
      voice.length = ms();
    else if (key == "level")
      voice.level = ParseNumber(line, value);
    else if (key == "attack")
      voice.attack = ms();
    else if (key == "decay")
      voice.decay = ms();
    else if (key == "release")
      voice.release = ms();
    else if (key == "lowpass")
      voice.lowpass = ParseNumber(line, value);
    else if (key == "highpass")
      voice.highpass = ParseNumber(line, value);
    else if (kind == "tone" && key == "pitch") {
      voice.pitch = ParsePitch(line, value);
      pitchGiven = true;
    } else if (kind == "tone" && key == "to") {
      voice.pitchTo = ParsePitch(line, value);
      glideGiven = true;
    } else if (kind == "tone" && key == "wave")
      voice.wave = ParseWave(line, value);
    else if (kind == "tone" && key == "vibrato")
      voice.vibratoHz = ParseNumber(line, value);
    else if (kind == "tone" && key == "depth")
      voice.vibratoCents = ParseNumber(line, value);
    else
      Fail(line, "unknown field for " + kind + ": " + key);
  }
  if (voice.length <= 0) Fail(line, "a voice needs len");
  // AddVoice divides by the pitch to work out a glide, so zero must not get through.
  if (kind == "tone" && (!pitchGiven || voice.pitch <= 0)) Fail(line, "a tone needs a pitch");
  // Equal ends make the glide ratio 1, which keeps the frequency steady.
  if (!glideGiven) voice.pitchTo = voice.pitch;
  // Envelope divides by the attack and by the release, so neither may be zero.
  voice.attack = std::max(voice.attack, 1e-4);
  voice.release = std::clamp(voice.release, 1e-4, voice.length);
  return voice;
}

// A recipe is a page of text; a sound file is a few seconds of samples.
constexpr size_t kMaxRecipeBytes = size_t{1} << 20;

Recipe ReadRecipe(const std::string& path) {
  std::string bytes, error;
  if (!ReadInputFile(path, kMaxRecipeBytes, bytes, error)) {
    std::fprintf(stderr, "make_sounds: %s\n", error.c_str());
    std::exit(2);
  }
  std::istringstream file(bytes);
  Recipe recipe;
  std::string text;
  for (int line = 1; std::getline(file, text); ++line) {
    std::istringstream fields(text);
    std::string word;
    if (!(fields >> word) || word[0] == '#') continue;  // a blank line or a comment
    if (word == "rate") {
      std::string value;
      fields >> value;
      recipe.rate = static_cast<int>(ParseNumber(line, value));
      if (recipe.rate < 8000 || recipe.rate > 96000) Fail(line, "rate out of range");
    } else if (word == "sound") {
      Sound sound;
      if (!(fields >> sound.name)) Fail(line, "a sound needs a name");
      std::string field;
      while (fields >> field) {
        if (field.rfind("peak=", 0) != 0) Fail(line, "unknown field for sound: " + field);
        sound.peak = ParseNumber(line, field.substr(5));
        if (sound.peak <= 0 || sound.peak > 1) Fail(line, "peak must be in (0, 1]");
      }
      recipe.sounds.push_back(sound);
    } else if (word == "tone" || word == "noise") {
      if (recipe.sounds.empty()) Fail(line, word + " before any sound");
      recipe.sounds.back().voices.push_back(ParseVoice(line, word, fields));
    } else {
      Fail(line, "unknown line: " + word);
    }
  }
  return recipe;
}

// Loudness at t seconds into the voice: a straight rise, an exponential fall and a straight fade
// to the end, multiplied together. With attack 0.01, length 0.1, release 0.02 and no decay, it is
// 0.5 at t = 0.005, 1 in the middle and 0.5 again at t = 0.09.
double Envelope(const Voice& voice, double t) {
  double level = t < voice.attack ? t / voice.attack : 1.0;
  // Bell fades each partial by the same decay itself; doing it here as well would make a bell die
  // twice as fast. For other waves the level falls to about 37% each time decay seconds pass.
  if (voice.decay > 0 && voice.wave != Wave::Bell && t > voice.attack) {
    level *= std::exp(-(t - voice.attack) / voice.decay);
  }
  const double untilEnd = voice.length - t;
  // Multiplying lets the fade begin from whatever level the decay has reached, so there is no step
  // where the release starts.
  if (untilEnd < voice.release) level *= untilEnd / voice.release;
  return level;
}

// Sum of harmonics n with amplitude weight(n), kept below the Nyquist frequency so that high
// notes do not fold back into rough low ones. The top ones fade out rather than stop, or a
// note with vibrato would click as they cross the limit.
template <typename Weight>
double Harmonics(double phase, double frequency, int rate, int step, Weight weight) {
  // At 22050 samples a second harmonics fade from 7717.5 Hz and are gone at 9922.5 Hz, below the
  // Nyquist limit of 11025. One at 8820 Hz is halfway and counts half. A fundamental at or above
  // the limit leaves silence.
  const double fadeFrom = 0.35 * rate, limit = 0.45 * rate;
  double sum = 0;
  for (int n = 1; n * frequency < limit; n += step) {
    const double taper = std::min(1.0, (limit - n * frequency) / (limit - fadeFrom));
    sum += taper * weight(n) * std::sin(2 * std::numbers::pi * n * phase);
  }
  return sum;
}

// A struck bell: inharmonic partials, the higher ones dying sooner.
double Bell(double phase, double t, double decay, double frequency, int rate) {
  struct Partial {
    double ratio, amplitude;
  };
  static constexpr Partial kPartials[] = {
      {1.0, 1.0}, {2.0, 0.45}, {2.76, 0.35}, {4.07, 0.18}, {5.40, 0.12}};
  double sum = 0;
  for (const Partial& partial : kPartials) {
    if (partial.ratio * frequency >= 0.45 * rate) continue;
    // The power sets how much sooner a higher partial dies: the one at ratio 2 fades about 1.62
    // times as fast as the lowest. A decay of 0 keeps them all ringing until the release.
    const double fade = decay > 0 ? std::exp(-t * std::pow(partial.ratio, 0.7) / decay) : 1.0;
    sum += partial.amplitude * fade * std::sin(2 * std::numbers::pi * partial.ratio * phase);
  }
  return sum;
}

// Phase is counted in cycles, not radians, and is summed up by AddVoice, so a changing frequency
// bends the wave without breaking it. The frequency passed here only decides which harmonics fit
// under the limit.
double WaveValue(const Voice& voice, double phase, double t, double frequency, int rate) {
  using std::numbers::pi;
  switch (voice.wave) {
    case Wave::Sine:
      return std::sin(2 * pi * phase);
    case Wave::Triangle:
      // Odd harmonics with alternating signs, falling with the square of n: about 0.81, -0.09,
      // 0.03 for n = 1, 3, 5.
      return Harmonics(phase, frequency, rate, 2,
                       [](int n) { return (n % 4 == 1 ? 1.0 : -1.0) * 8 / (pi * pi * n * n); });
    case Wave::Square:
      return Harmonics(phase, frequency, rate, 2, [](int n) { return 4 / (pi * n); }) * 0.8;
    // The weights of the first four harmonics come to about 0.82, 1, 0.91 and 0.74 before scaling.
    case Wave::Brass:
      // Strongest in the second harmonic and falling away above it, as a bugle sounds.
      return Harmonics(phase, frequency, rate, 1,
                       [](int n) { return n / 2.0 * std::exp(1 - n / 2.0); }) *
             0.3;
    case Wave::Bell:
      return Bell(phase, t, voice.decay, frequency, rate);
    case Wave::Noise:
      break;
  }
  return 0;
}

// An FNV-1a hash of the name and then the voice's index, so two noise voices in one sound do not
// repeat each other. Renaming a sound or reordering its voices therefore changes its noise.
uint32_t NameSeed(const std::string& name, size_t voice) {
  uint32_t hash = 2166136261u;
  for (const char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  hash = (hash ^ static_cast<uint32_t>(voice)) * 16777619u;
  // The xorshift steps in AddVoice turn zero into zero for ever, so a seed must not be zero.
  return hash != 0 ? hash : 1;
}

void AddVoice(const Voice& voice, uint32_t seed, int rate, std::vector<double>& mix) {
  const auto first = static_cast<size_t>(std::lround(voice.at * rate));
  const auto count = static_cast<size_t>(std::lround(voice.length * rate));
  // Voices may overlap or leave gaps, so the mix only ever grows, to the latest end. At 22050
  // samples a second, a voice at 0.1 s lasting 0.2 s fills samples 2205 to 6614.
  if (mix.size() < first + count) mix.resize(first + count, 0.0);
  // How far a filter moves towards its input at each sample: about 0.25 for 1000 Hz at a rate of
  // 22050. An open filter gets 1 and follows its input exactly.
  const auto onePole = [rate](double hertz) {
    return hertz > 0 ? 1 - std::exp(-2 * std::numbers::pi * hertz / rate) : 1.0;
  };
  const double lowAlpha = onePole(voice.lowpass), highAlpha = onePole(voice.highpass);
  double lowState = 0, lowState2 = 0, highState = 0, phase = 0;
  uint32_t noise = seed;
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / rate;
    double value;
    if (voice.wave == Wave::Noise) {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      value = noise / 2147483648.0 - 1.0;
      // Two poles: one alone leaves a drum's thud with too much hiss above it.
      lowState += lowAlpha * (value - lowState);
      lowState2 += lowAlpha * (lowState - lowState2);
      value = lowState2;
      // The high pass takes away what a slow follower keeps. With no highpass given the follower
      // would equal the value and the subtraction would leave silence, so it is skipped.
      if (voice.highpass > 0) {
        highState += highAlpha * (value - highState);
        value -= highState;
      }
    } else {
      // The glide moves by equal ratios in equal times, as the ear hears pitch: from 880 to 440 Hz
      // it passes about 622 Hz halfway.
      double frequency = voice.pitch * std::pow(voice.pitchTo / voice.pitch, t / voice.length);
      if (voice.vibratoHz > 0 && t > voice.attack) {
        // Timed from the end of the attack, so the swing starts at zero and the pitch does not
        // jump.
        const double swing = std::sin(2 * std::numbers::pi * voice.vibratoHz * (t - voice.attack));
        // 1200 cents make an octave: a depth of 50 lifts 440 Hz to about 452.9 at the top of the
        // swing.
        frequency *= std::pow(2.0, voice.vibratoCents * swing / 1200);
      }
      value = WaveValue(voice, phase, t, frequency, rate);
      // Never wrapped: a bell's partials are not whole multiples, and would jump at a wrap.
      phase += frequency / rate;
    }
    mix[first + i] += voice.level * Envelope(voice, t) * value;
  }
}

std::vector<int16_t> Synthesise(const Sound& sound, int rate) {
  std::vector<double> mix;
  for (size_t v = 0; v < sound.voices.size(); ++v) {
    AddVoice(sound.voices[v], NameSeed(sound.name, v), rate, mix);
  }
  double highest = 0;
  for (const double value : mix) highest = std::max(highest, std::abs(value));
  // A sound with no voices, or only silent ones, has no highest value to divide by and is written
  // as silence.
  const double scale = highest > 0 ? sound.peak * 32767 / highest : 0;
  std::vector<int16_t> samples(mix.size());
  for (size_t i = 0; i < mix.size(); ++i) {
    samples[i] = static_cast<int16_t>(std::clamp(std::lround(mix[i] * scale), -32767L, 32767L));
  }
  return samples;
}

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> WavFile(const std::vector<int16_t>& samples, int rate) {
  const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> out;
  const std::string riff = "RIFF", wave = "WAVEfmt ", data = "data";
  out.insert(out.end(), riff.begin(), riff.end());
  // The RIFF size leaves out its own eight-byte start: 44 bytes of header less 8 is 36, plus the
  // samples.
  PutLe(out, 36 + dataBytes, 4);
  out.insert(out.end(), wave.begin(), wave.end());
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 1, 2);  // mono
  PutLe(out, static_cast<uint32_t>(rate), 4);
  // Bytes a second, two for each sample, followed by the bytes of one sample frame and the bits of
  // one sample.
  PutLe(out, static_cast<uint32_t>(rate) * 2, 4);
  PutLe(out, 2, 2);
  PutLe(out, 16, 2);
  out.insert(out.end(), data.begin(), data.end());
  PutLe(out, dataBytes, 4);
  for (const int16_t sample : samples) PutLe(out, static_cast<uint16_t>(sample), 2);
  return out;
}

// The file as it is, or nothing when it is not a sound file we could have made.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string ignored;
  if (!ReadInputFile(path, kMaxWavBytes, bytes, ignored)) bytes.clear();
  return bytes;
}

// Another build's maths library may round a sample the other way; one step either side is
// the same sound.
bool SameSound(const std::vector<uint8_t>& made, const std::vector<uint8_t>& found) {
  // The sizes are compared first because the 44 header bytes are read from both. The header must
  // match exactly; the tolerance is for samples alone.
  if (made.size() != found.size() || !std::equal(made.begin(), made.begin() + 44, found.begin())) {
    return false;
  }
  for (size_t i = 44; i + 1 < made.size(); i += 2) {
    const auto a = static_cast<int16_t>(made[i] | made[i + 1] << 8);
    const auto b = static_cast<int16_t>(found[i] | found[i + 1] << 8);
    if (std::abs(a - b) > 1) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 4 && std::string(argv[1]) == "--check";
  if (argc != 3 && !check) {
    std::fprintf(stderr, "usage: make_sounds [--check] RECIPE DIR\n");
    return 2;
  }
  const std::string recipePath = argv[check ? 2 : 1], directory = argv[check ? 3 : 2];
  const Recipe recipe = ReadRecipe(recipePath);
  int differing = 0;
  for (const Sound& sound : recipe.sounds) {
    const std::vector<int16_t> samples = Synthesise(sound, recipe.rate);
    const std::vector<uint8_t> wav = WavFile(samples, recipe.rate);
    const std::string path = directory + "/" + sound.name + ".wav";
    if (check) {
      if (!SameSound(wav, ReadFile(path))) {
        std::fprintf(stderr, "make_sounds: %s is not what the recipe makes\n", path.c_str());
        ++differing;
      }
      continue;
    }
    std::string error;
    if (!WriteWholeFile(
            path, std::string_view(reinterpret_cast<const char*>(wav.data()), wav.size()), error)) {
      std::fprintf(stderr, "make_sounds: %s\n", error.c_str());
      return 1;
    }
    std::printf("%-10s %6.3f s\n", sound.name.c_str(),
                static_cast<double>(samples.size()) / recipe.rate);
  }
  return differing == 0 ? 0 : 1;
}
