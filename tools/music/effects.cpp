// The sound effects, synthesised.
//
// Each effect is built from a few parts: bells (sums of decaying partials), resonators (struck
// wood and metal), filtered noise (grass, wind, water, breath) and swept sines (pops, chirps,
// bubbles). Randomness comes from a fixed seed per effect, so a build always makes the same
// samples. The loops (birds, wind, brook, footsteps, snore) are made on a circle: an event near
// the end wraps round to the start, filters run over the loop twice and keep the second pass,
// and every slow sweep turns a whole number of times per loop, so the last sample runs on into
// the first.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

#include "tools/music/music.h"

namespace music {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTau = 2.0 * kPi;
constexpr double kRate = kSampleRate;

// ---- building blocks ----

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  double Uniform() {  // [0, 1)
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<double>(state_ >> 11) / 9007199254740992.0;
  }
  double Range(double low, double high) { return low + (high - low) * Uniform(); }
  double Noise() { return 2.0 * Uniform() - 1.0; }

 private:
  std::uint64_t state_;
};

// A sound being built: a plain buffer, or a circle for loops.
struct Sound {
  std::vector<double> s;
  bool circular = false;

  Sound(double seconds, bool loops) : s(static_cast<std::size_t>(std::llround(seconds * kRate)), 0.0), circular(loops) {}
  std::size_t Size() const { return s.size(); }
  void Add(std::int64_t index, double value) {
    const auto n = static_cast<std::int64_t>(s.size());
    if (circular) index = ((index % n) + n) % n;
    else if (index < 0 || index >= n) return;
    s[static_cast<std::size_t>(index)] += value;
  }
};

// An RBJ biquad.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  static Biquad LowPass(double hz, double q = 0.7071) { return Make(hz, q, 0); }
  static Biquad HighPass(double hz, double q = 0.7071) { return Make(hz, q, 1); }
  static Biquad BandPass(double hz, double q) { return Make(hz, q, 2); }  // 0 dB at the centre

  void Retune(double hz, double q, int kind) {
    const Biquad made = Make(hz, q, kind);
    b0 = made.b0, b1 = made.b1, b2 = made.b2, a1 = made.a1, a2 = made.a2;
  }
  double operator()(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }

 private:
  static Biquad Make(double hz, double q, int kind) {
    const double w = kTau * std::clamp(hz, 10.0, kRate * 0.45) / kRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    Biquad f;
    double a0 = 1 + alpha;
    if (kind == 0) f.b0 = (1 - c) / 2, f.b1 = 1 - c, f.b2 = (1 - c) / 2;
    else if (kind == 1) f.b0 = (1 + c) / 2, f.b1 = -(1 + c), f.b2 = (1 + c) / 2;
    else f.b0 = alpha, f.b1 = 0, f.b2 = -alpha;
    f.a1 = -2 * c;
    f.a2 = 1 - alpha;
    f.b0 /= a0, f.b1 /= a0, f.b2 /= a0, f.a1 /= a0, f.a2 /= a0;
    return f;
  }
};

// Runs `step(index, sample)` over the sound in place; a circle is run twice, the first pass only
// to bring the filters' state round to where the loop's end leaves it.
void Filter(Sound& sound, const std::function<double(std::size_t, double)>& step) {
  if (sound.circular) {
    for (std::size_t i = 0; i < sound.Size(); ++i) step(i, sound.s[i]);
  }
  for (std::size_t i = 0; i < sound.Size(); ++i) sound.s[i] = step(i, sound.s[i]);
}

// A struck mode: a decaying sine, as a resonator rings after a tap.
void Mode(Sound& sound, double at, double hz, double amplitude, double decaySeconds, double phase = 0.0) {
  const auto start = static_cast<std::int64_t>(at * kRate);
  const auto length = static_cast<std::int64_t>(decaySeconds * 7.0 * kRate);
  const double attack = 0.0008 * kRate;
  for (std::int64_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double rise = std::min(1.0, static_cast<double>(i) / attack);
    sound.Add(start + i, amplitude * rise * std::exp(-t / decaySeconds) * std::sin(kTau * hz * t + phase));
  }
}

struct Partial {
  double ratio;
  double amplitude;
  double decay;  // seconds
};

void Bell(Sound& sound, double at, double hz, double amplitude, const std::vector<Partial>& partials) {
  for (const Partial& partial : partials) {
    Mode(sound, at, hz * partial.ratio, amplitude * partial.amplitude, partial.decay);
  }
}

// A sine whose frequency glides (exponentially) from `fromHz` to `toHz` over `glideSeconds`, with
// an attack and an exponential decay.
void Sweep(Sound& sound, double at, double seconds, double fromHz, double toHz, double glideSeconds,
           double amplitude, double attackSeconds, double decaySeconds, double vibratoDepth = 0.0,
           double vibratoHz = 0.0) {
  const auto start = static_cast<std::int64_t>(at * kRate);
  const auto length = static_cast<std::int64_t>(seconds * kRate);
  double phase = 0.0;
  const double releaseSeconds = std::min(0.01, seconds * 0.3);
  for (std::int64_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double along = std::min(1.0, t / std::max(glideSeconds, 1e-6));
    double hz = fromHz * std::pow(toHz / fromHz, along);
    if (vibratoDepth > 0.0) hz *= 1.0 + vibratoDepth * std::sin(kTau * vibratoHz * t);
    phase += kTau * hz / kRate;
    const double rise = std::min(1.0, t / std::max(attackSeconds, 1e-6));
    const double fall = std::min(1.0, (seconds - t) / releaseSeconds);
    sound.Add(start + i, amplitude * rise * fall * std::exp(-t / decaySeconds) * std::sin(phase));
  }
}

// A burst of noise with an exponential decay: the excitation of taps and clicks.
void NoiseBurst(Sound& sound, Random& random, double at, double seconds, double amplitude, double decaySeconds) {
  const auto start = static_cast<std::int64_t>(at * kRate);
  const auto length = static_cast<std::int64_t>(seconds * kRate);
  for (std::int64_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    sound.Add(start + i, amplitude * std::exp(-t / decaySeconds) * random.Noise());
  }
}

// Fades the last `seconds` of a one-shot to silence, so it never ends on a step.
void FadeOut(Sound& sound, double seconds) {
  const auto n = std::min(sound.Size(), static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < n; ++i) {
    sound.s[sound.Size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(n);
  }
}

// ---- the effects ----

// A bright, happy chime: a rising major arpeggio of bells, the last one ringing longest.
Sound Right() {
  Sound sound(2.2, false);
  const std::vector<Partial> bell = {{1.0, 1.0, 0.55}, {2.0, 0.35, 0.35}, {2.76, 0.18, 0.22}, {4.07, 0.1, 0.12}, {5.4, 0.05, 0.07}};
  const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0};
  const double times[] = {0.01, 0.10, 0.19, 0.30};
  for (int i = 0; i < 4; ++i) {
    std::vector<Partial> partials = bell;
    if (i == 3) for (Partial& p : partials) p.decay *= 1.8;
    Bell(sound, times[i], notes[i], i == 3 ? 0.9 : 0.6, partials);
  }
  FadeOut(sound, 0.4);
  return sound;
}

// A soft, kind "boo-oop": two round low notes falling a minor third, never a buzz.
Sound Wrong() {
  Sound sound(0.7, false);
  const auto note = [&](double at, double seconds, double hz, double amplitude) {
    for (int harmonic = 1; harmonic <= 3; ++harmonic) {
      const double weight = harmonic == 1 ? 1.0 : harmonic == 2 ? 0.22 : 0.06;
      Sweep(sound, at, seconds, hz * harmonic, hz * harmonic * 0.96, seconds, amplitude * weight, 0.025, seconds * 0.9);
    }
  };
  note(0.01, 0.22, 392.0, 0.8);
  note(0.25, 0.40, 329.6, 0.8);
  FadeOut(sound, 0.03);
  return sound;
}

// Knuckles on a wooden door: three taps, each a short thump ringing a few wooden modes.
Sound Knock() {
  Sound sound(1.05, false);
  Random random(3);
  const double times[] = {0.03, 0.25, 0.49};
  const double strengths[] = {1.0, 0.85, 0.95};
  for (int k = 0; k < 3; ++k) {
    const double at = times[k];
    const double s = strengths[k];
    const double detune = 1.0 + 0.02 * random.Noise();
    Mode(sound, at, 98.0 * detune, 0.9 * s, 0.028);
    Mode(sound, at, 205.0 * detune, 0.8 * s, 0.035, 0.4);
    Mode(sound, at, 410.0 * detune, 0.45 * s, 0.025, 1.1);
    Mode(sound, at, 690.0 * detune, 0.3 * s, 0.018, 2.0);
    Mode(sound, at, 1230.0 * detune, 0.16 * s, 0.010, 0.7);
    NoiseBurst(sound, random, at, 0.02, 0.35 * s, 0.0025);
  }
  Biquad soften = Biquad::LowPass(3200.0);
  Filter(sound, [&](std::size_t, double x) { return soften(x); });
  FadeOut(sound, 0.05);
  return sound;
}

// Picking a flower or a fruit: a tiny stem snap, then a cheerful rising "plip".
Sound Pick() {
  Sound sound(0.42, false);
  Random random(4);
  Sound snap(0.42, false);
  NoiseBurst(snap, random, 0.01, 0.015, 0.35, 0.002);
  Biquad bright = Biquad::HighPass(2500.0);
  Biquad soft = Biquad::LowPass(7000.0);
  Filter(snap, [&](std::size_t, double x) { return soft(bright(x)); });
  for (std::size_t i = 0; i < sound.Size(); ++i) sound.s[i] += snap.s[i];
  Sweep(sound, 0.025, 0.36, 520.0, 1040.0, 0.07, 0.7, 0.004, 0.12);
  Sweep(sound, 0.025, 0.36, 1040.0, 2080.0, 0.07, 0.15, 0.004, 0.08);
  FadeOut(sound, 0.03);
  return sound;
}

// A round bubble pop: a sine that leaps up an octave and a half in a blink, and a soft click.
Sound Pop() {
  Sound sound(0.25, false);
  Random random(5);
  Sweep(sound, 0.005, 0.22, 260.0, 900.0, 0.03, 0.9, 0.002, 0.045);
  Sound click(0.25, false);
  NoiseBurst(click, random, 0.005, 0.01, 0.3, 0.0015);
  Biquad band = Biquad::BandPass(1800.0, 1.2);
  Filter(click, [&](std::size_t, double x) { return band(x); });
  for (std::size_t i = 0; i < sound.Size(); ++i) sound.s[i] += click.s[i];
  FadeOut(sound, 0.02);
  return sound;
}

// Soft steps on grass, a loop of four: each a muffled heel and a rustle of blades.
Sound Footsteps() {
  Sound rustle(2.4, true);
  Sound thud(2.4, true);
  Random random(6);
  for (int step = 0; step < 4; ++step) {
    const double at = 0.02 + 0.6 * step + 0.015 * random.Noise();
    const double weight = step % 2 == 0 ? 1.0 : 0.85;
    Mode(thud, at, 70.0 + 8.0 * random.Noise(), 0.55 * weight, 0.03);
    // The blades: a grainy burst, louder at the heel and again as the foot rolls.
    const auto start = static_cast<std::int64_t>(at * kRate);
    const auto length = static_cast<std::int64_t>(0.22 * kRate);
    for (std::int64_t i = 0; i < length; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double envelope = std::exp(-t / 0.035) + 0.55 * std::exp(-std::pow((t - 0.09) / 0.04, 2.0));
      const double grain = random.Uniform() < 0.18 ? random.Noise() * 2.2 : random.Noise() * 0.5;
      rustle.Add(start + i, weight * envelope * grain);
    }
  }
  Biquad high = Biquad::HighPass(350.0);
  Biquad band = Biquad::BandPass(1900.0, 0.6);
  Biquad low = Biquad::LowPass(3500.0);
  Biquad lower = Biquad::LowPass(3500.0);
  Filter(rustle, [&](std::size_t, double x) { return lower(low(band(high(x)))); });
  Biquad thudLow = Biquad::LowPass(400.0);
  Filter(thud, [&](std::size_t, double x) { return thudLow(x); });
  Sound sound(2.4, true);
  for (std::size_t i = 0; i < sound.Size(); ++i) sound.s[i] = 0.8 * rustle.s[i] + thud.s[i];
  return sound;
}

// A funny, gentle snore, a loop: a fluttering breath in, a little whistle out, a pause.
Sound Snore() {
  Sound breath(3.6, true);
  Random random(7);
  const double inStart = 0.1;
  const double inSeconds = 1.4;
  // In: breath noise chopped by the flutter of a soft palate, about 30 times a second.
  const auto start = static_cast<std::int64_t>(inStart * kRate);
  const auto length = static_cast<std::int64_t>(inSeconds * kRate);
  double flutterPhase = 0.0;
  for (std::int64_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double along = t / inSeconds;
    const double envelope = std::pow(std::sin(kPi * along), 1.5);
    flutterPhase += kTau * (26.0 + 8.0 * along) / kRate;
    const double flutter = std::pow(0.5 + 0.5 * std::sin(flutterPhase), 3.0);
    breath.Add(start + i, envelope * (0.25 + flutter) * random.Noise());
  }
  // Out: a soft breath with a whistle sliding down.
  const double outStart = 1.85;
  const double outSeconds = 1.1;
  const auto outFirst = static_cast<std::int64_t>(outStart * kRate);
  const auto outLength = static_cast<std::int64_t>(outSeconds * kRate);
  for (std::int64_t i = 0; i < outLength; ++i) {
    const double t = static_cast<double>(i) / kRate;
    breath.Add(outFirst + i, 0.22 * std::pow(std::sin(kPi * t / outSeconds), 2.0) * random.Noise());
  }
  Biquad f1 = Biquad::BandPass(420.0, 2.0);
  Biquad f2 = Biquad::BandPass(950.0, 3.0);
  Biquad low = Biquad::LowPass(2500.0);
  Filter(breath, [&](std::size_t, double x) { return low(1.3 * f1(x) + 0.7 * f2(x)); });
  Sound sound(3.6, true);
  sound.s = breath.s;
  Sweep(sound, outStart + 0.1, outSeconds - 0.2, 1500.0, 1050.0, outSeconds - 0.2, 0.07, 0.25, 10.0, 0.01, 5.5);
  return sound;
}

// A friendly, playful "rawr!": a sung growl that rises and falls, vowels from "ah" to "oh".
Sound Roar() {
  Sound sound(1.3, false);
  Random random(8);
  const double seconds = 1.15;
  const auto length = static_cast<std::size_t>(seconds * kRate);
  std::array<Biquad, 3> formants = {Biquad::BandPass(800, 5), Biquad::BandPass(1200, 6), Biquad::BandPass(2500, 8)};
  double phase = 0.0;
  for (std::size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double along = t / seconds;
    // Pitch: up from 150 Hz to 230 Hz by a quarter of the way, then down to 125 Hz.
    const double hz = (along < 0.25 ? 150.0 + 80.0 * (along / 0.25) : 230.0 - 105.0 * ((along - 0.25) / 0.75)) *
                      (1.0 + 0.025 * std::sin(kTau * 6.0 * t));
    phase += kTau * hz / kRate;
    double source = 0.0;
    for (int harmonic = 1; harmonic * hz < 5000.0; ++harmonic) {
      source += std::sin(phase * harmonic) / harmonic;
    }
    const double growl = 1.0 - 0.3 * (0.5 + 0.5 * std::sin(kTau * 32.0 * t));
    const double envelope = std::min(1.0, t / 0.08) * std::min(1.0, (seconds - t) / 0.3);
    const double x = envelope * growl * (source + 0.15 * random.Noise());
    if (i % 64 == 0) {
      formants[0].Retune(800.0 - 280.0 * along, 5.0, 2);
      formants[1].Retune(1250.0 - 400.0 * along, 6.0, 2);
      formants[2].Retune(2500.0, 8.0, 2);
    }
    sound.s[i] = 1.0 * formants[0](x) + 0.6 * formants[1](x) + 0.25 * formants[2](x);
  }
  FadeOut(sound, 0.05);
  return sound;
}

// Birdsong in a wood, a loop: tweets, a trill and a two-note whistle, near and far.
Sound Birds() {
  const double loop = 8.0;
  Sound sound(loop, true);
  Random random(9);
  // Tweets: groups of two to four quick falling chirps.
  for (double at = 0.3; at < loop; at += random.Range(0.9, 1.8)) {
    const int chirps = 2 + static_cast<int>(random.Uniform() * 3);
    const double near = random.Range(0.35, 1.0);
    const double top = random.Range(3800.0, 4600.0);
    for (int c = 0; c < chirps; ++c) {
      Sweep(sound, at + 0.11 * c, 0.065, top, top * 0.72, 0.06, 0.5 * near, 0.004, 0.05, 0.03, 45.0);
    }
  }
  // A trill now and then.
  for (double at = 1.1; at < loop; at += random.Range(2.6, 3.6)) {
    const double near = random.Range(0.3, 0.7);
    for (int c = 0; c < 9; ++c) {
      Sweep(sound, at + 0.042 * c, 0.028, 4800.0, 5600.0, 0.025, 0.35 * near, 0.003, 0.02);
    }
  }
  // A far two-note whistle ("fee-bee").
  for (double at = 2.4; at < loop; at += 4.0) {
    Sweep(sound, at, 0.28, 2900.0, 2850.0, 0.28, 0.22, 0.03, 1.0, 0.008, 7.0);
    Sweep(sound, at + 0.33, 0.32, 2450.0, 2400.0, 0.32, 0.2, 0.03, 1.0, 0.008, 7.0);
  }
  // Leaves: a faint rustle under it all, swelling twice a loop.
  Sound leaves(loop, true);
  for (std::size_t i = 0; i < leaves.Size(); ++i) leaves.s[i] = random.Noise();
  Biquad band = Biquad::BandPass(1500.0, 0.5);
  Biquad low = Biquad::LowPass(3000.0);
  Filter(leaves, [&](std::size_t i, double x) {
    const double swell = 0.6 + 0.4 * std::sin(kTau * 2.0 * static_cast<double>(i) / static_cast<double>(leaves.Size()));
    return 0.03 * swell * low(band(x));
  });
  for (std::size_t i = 0; i < sound.Size(); ++i) sound.s[i] += leaves.s[i];
  return sound;
}

// Soft wind, a loop: low noise through a slowly moving band, in gentle gusts.
Sound Wind() {
  const double loop = 10.0;
  Sound sound(loop, true);
  Random random(10);
  for (std::size_t i = 0; i < sound.Size(); ++i) sound.s[i] = random.Noise();
  const double n = static_cast<double>(sound.Size());
  Biquad band = Biquad::BandPass(500.0, 1.2);
  Biquad body = Biquad::LowPass(900.0);
  Biquad floor = Biquad::HighPass(90.0);
  Filter(sound, [&](std::size_t i, double x) {
    const double along = static_cast<double>(i) / n;
    if (i % 32 == 0) {
      const double centre = 480.0 + 220.0 * std::sin(kTau * along) + 120.0 * std::sin(kTau * 3.0 * along + 1.0);
      band.Retune(centre, 1.2, 2);
    }
    const double gust = 0.55 + 0.25 * std::sin(kTau * 2.0 * along + 0.5) + 0.2 * std::sin(kTau * 5.0 * along + 2.0);
    return gust * (0.8 * band(x) + 0.35 * body(floor(x)));
  });
  Biquad air = Biquad::LowPass(1400.0);
  Biquad air2 = Biquad::LowPass(1400.0);
  Filter(sound, [&](std::size_t, double x) { return air2(air(x)); });
  return sound;
}

// A brook, a loop: a murmur of water and many small bubbles.
Sound Brook() {
  const double loop = 8.0;
  Sound murmur(loop, true);
  Random random(11);
  for (std::size_t i = 0; i < murmur.Size(); ++i) murmur.s[i] = random.Noise();
  const double n = static_cast<double>(murmur.Size());
  Biquad band = Biquad::BandPass(650.0, 0.6);
  Biquad low = Biquad::LowPass(1800.0);
  Biquad lower = Biquad::LowPass(1800.0);
  Filter(murmur, [&](std::size_t i, double x) {
    const double wobble = 0.8 + 0.2 * std::sin(kTau * 4.0 * static_cast<double>(i) / n);
    return 0.2 * wobble * lower(low(band(x)));
  });
  Sound sound(loop, true);
  sound.s = murmur.s;
  for (double at = 0.0; at < loop; at += random.Range(0.005, 0.05)) {
    const double hz = 350.0 * std::pow(2.0, random.Range(0.0, 2.2));
    const double decay = random.Range(0.012, 0.035);
    Sweep(sound, at, decay * 4.0, hz, hz * random.Range(1.3, 1.8), decay * 3.0, random.Range(0.08, 0.3), 0.0015, decay);
  }
  return sound;
}

// A soft padlock jiggle: the shackle rattles three or four times in a little metal case.
Sound Locked() {
  Sound sound(0.55, false);
  Random random(12);
  const double times[] = {0.02, 0.085, 0.16, 0.25};
  const double strengths[] = {1.0, 0.55, 0.8, 0.45};
  for (int k = 0; k < 4; ++k) {
    const double at = times[k] + 0.004 * random.Noise();
    const double s = strengths[k];
    Mode(sound, at, 2350.0, 0.35 * s, 0.020);
    Mode(sound, at, 3720.0, 0.25 * s, 0.015, 0.9);
    Mode(sound, at, 5150.0, 0.15 * s, 0.010, 1.7);
    Mode(sound, at, 880.0, 0.4 * s, 0.018, 0.3);
    NoiseBurst(sound, random, at, 0.006, 0.2 * s, 0.0008);
  }
  Biquad soften = Biquad::LowPass(7000.0);
  Filter(sound, [&](std::size_t, double x) { return soften(x); });
  FadeOut(sound, 0.04);
  return sound;
}

struct EffectEntry {
  EffectInfo info;
  Sound (*make)();
};

const std::vector<EffectEntry>& Entries() {
  static const std::vector<EffectEntry> entries = {
      {{"Right", false, "a bright, happy chime"}, Right},
      {{"Wrong", false, "a soft, kind boop"}, Wrong},
      {{"Knock", false, "knocks on a wooden door"}, Knock},
      {{"Pick", false, "picking a flower or a fruit"}, Pick},
      {{"Pop", false, "a round bubble pop"}, Pop},
      {{"Footsteps", true, "soft steps on grass"}, Footsteps},
      {{"Snore", true, "a funny, gentle snore"}, Snore},
      {{"Roar", false, "a friendly, playful roar"}, Roar},
      {{"Birds", true, "birdsong in a wood"}, Birds},
      {{"Wind", true, "soft wind"}, Wind},
      {{"Brook", true, "a brook"}, Brook},
      {{"Locked", false, "a soft padlock jiggle"}, Locked},
  };
  return entries;
}

}  // namespace

const std::vector<EffectInfo>& Effects() {
  static const std::vector<EffectInfo> infos = [] {
    std::vector<EffectInfo> out;
    for (const EffectEntry& entry : Entries()) out.push_back(entry.info);
    return out;
  }();
  return infos;
}

std::optional<Clip> SynthesiseEffect(std::string_view name) {
  for (const EffectEntry& entry : Entries()) {
    if (entry.info.name != name) continue;
    const Sound sound = entry.make();
    Clip clip;
    clip.channels = 1;
    clip.sampleRate = kSampleRate;
    clip.samples.reserve(sound.Size());
    for (double sample : sound.s) clip.samples.push_back(static_cast<float>(sample));
    return clip;
  }
  return std::nullopt;
}

}  // namespace music
