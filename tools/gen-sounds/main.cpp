// gen-sounds: writes the game's generated sounds into data/sounds/*.wav (mono, 16-bit, 22050 Hz).
//   build/bin/gen-sounds [data folder]      (default: ./data)
// Every sound is made from tones, sweeps and noise; the loops (engine, wind, winch) hold a whole
// number of cycles of every partial so they repeat without a click.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace {

constexpr int kRate = 22050;
constexpr float kPi = 3.14159265358979f;

using Samples = std::vector<float>;

bool WriteWav(const std::filesystem::path& path, const Samples& s) {
  FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) return false;
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  const uint32_t bytes = uint32_t(s.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(bytes);
  for (float x : s) {
    float c = std::fmax(-1.f, std::fmin(1.f, x));
    int16_t v = int16_t(std::lround(c * 32767.f));
    std::fwrite(&v, 2, 1, f);
  }
  return std::fclose(f) == 0;
}

Samples Make(float seconds, const std::function<float(float t, int i)>& f) {
  Samples s(size_t(seconds * kRate));
  for (size_t i = 0; i < s.size(); ++i) s[i] = f(float(i) / kRate, int(i));
  return s;
}

// Noise from the engine's seeded generator, resampled to our rate.
Samples NoiseOf(float seconds, uint32_t seed) {
  auto clip = eng::AudioClip::Noise("gen-noise", seconds, 1.f, seed, kRate);
  return clip ? clip->data() : Samples(size_t(seconds * kRate), 0.f);
}

// One-pole low-pass over a buffer; k = 0..1 (small is dark).
void LowPass(Samples& s, float k) {
  float y = 0;
  for (float& x : s) x = y += k * (x - y);
}

void Normalise(Samples& s, float peak) {
  float m = 1e-6f;
  for (float x : s) m = std::fmax(m, std::fabs(x));
  for (float& x : s) x *= peak / m;
}

float Env(float t, float attack, float length) {
  if (t < attack) return t / attack;
  return std::fmax(0.f, 1.f - (t - attack) / std::fmax(1e-3f, length - attack));
}

// A diesel at a firing rate: a pulse train of decaying harmonics plus a little noise. `seconds`
// and `hz` are chosen so the loop holds whole cycles.
Samples Diesel(float hz, float seconds, float grit, uint32_t seed) {
  Samples n = NoiseOf(seconds, seed);
  LowPass(n, 0.25f);
  return Make(seconds, [&](float t, int i) {
    float ph = t * hz;
    float v = 0;
    for (int h = 1; h <= 6; ++h) v += std::sin(2 * kPi * ph * float(h)) / float(h * h) * (h == 2 ? 1.4f : 1.f);
    float pulse = std::pow(0.5f + 0.5f * std::sin(2 * kPi * ph), 6.f);
    return 0.55f * v + 0.35f * pulse + grit * n[size_t(i)] * (0.5f + pulse);
  });
}

// A seamless loop of `seconds` from a longer buffer: the last `fade` seconds are cross-faded into
// the start, so noise-built loops repeat without a click.
Samples Looped(const Samples& s, float seconds, float fade) {
  const size_t n = size_t(seconds * kRate), f = size_t(fade * kRate);
  Samples out(s.begin(), s.begin() + long(n));
  for (size_t i = 0; i < f && n + i < s.size(); ++i) {
    const float w = float(i) / float(f);
    out[i] = out[i] * w + s[n + i] * (1.f - w);
  }
  return out;
}

// A rolling-tyre loop: `body` makes one sample from time t and the sample index.
Samples RollLoop(float seconds, const std::function<float(float t, int i)>& body) {
  const float fade = 0.25f;
  return Looped(Make(seconds + fade, body), seconds, fade);
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dir = std::filesystem::path(argc > 1 ? argv[1] : "data") / "sounds";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  int written = 0, failed = 0;
  auto put = [&](const char* name, Samples s, float peak) {
    Normalise(s, peak);
    if (WriteWav(dir / (std::string(name) + ".wav"), s)) ++written;
    else {
      std::fprintf(stderr, "gen-sounds: cannot write %s\n", (dir / name).string().c_str());
      ++failed;
    }
  };

  // Engine loops: 1 s each, whole-hertz rates so every partial closes the loop.
  put("engine_idle", Diesel(28, 1.f, 0.25f, 11), 0.8f);
  put("engine_on", Diesel(46, 1.f, 0.45f, 12), 0.85f);
  put("engine_off", Diesel(38, 1.f, 0.2f, 13), 0.7f);
  {  // start: starter motor whine, then the engine catches and settles
    Samples n = NoiseOf(1.6f, 14);
    LowPass(n, 0.3f);
    put("engine_start", Make(1.6f, [&](float t, int i) {
          float starter = t < 0.7f ? 0.35f * std::sin(2 * kPi * (9 + 6 * std::sin(2 * kPi * 7 * t)) * t * 18.f) : 0.f;
          float rpm = t < 0.6f ? 0.f : std::fmin(1.f, (t - 0.6f) * 2.5f);
          float hz = 55.f - 25.f * std::fmax(0.f, (t - 0.9f) / 0.7f);
          float eng = rpm * (std::sin(2 * kPi * hz * t) + 0.5f * std::sin(4 * kPi * hz * t));
          return starter + 0.6f * eng + 0.2f * n[size_t(i)] * (0.3f + rpm) * Env(t, 0.05f, 1.6f);
        }), 0.85f);
  }
  {  // gear shift: a dull clunk
    Samples n = NoiseOf(0.25f, 15);
    LowPass(n, 0.15f);
    put("gear_shift", Make(0.25f, [&](float t, int i) {
          return (0.8f * std::sin(2 * kPi * 90 * t) + n[size_t(i)]) * std::exp(-t * 22.f);
        }), 0.8f);
  }
  for (int k = 1; k <= 2; ++k) {  // crash: a burst of dark noise with a metallic ring
    Samples n = NoiseOf(0.9f, 20 + uint32_t(k));
    LowPass(n, 0.35f);
    float ring = k == 1 ? 310.f : 265.f;
    put(k == 1 ? "crash1" : "crash2", Make(0.9f, [&](float t, int i) {
          return n[size_t(i)] * std::exp(-t * 6.f) + 0.25f * std::sin(2 * kPi * ring * t) * std::exp(-t * 4.f);
        }), 0.9f);
  }
  {  // wind: slowly swelling filtered noise, 2 s loop (the swell is 1 Hz)
    Samples n = NoiseOf(2.f, 30);
    LowPass(n, 0.06f);
    for (size_t i = 0; i < n.size(); ++i) n[i] *= 0.7f + 0.3f * std::sin(2 * kPi * 1.f * float(i) / kRate);
    put("wind", n, 0.6f);
  }
  {  // brake: hiss with a squeal
    Samples n = NoiseOf(1.f, 31);
    put("brake", Make(1.f, [&](float t, int i) { return 0.5f * n[size_t(i)] + 0.2f * std::sin(2 * kPi * 1800 * t); }),
        0.4f);
  }
  // reverse beeper: 1 s loop, beep for the first half
  put("reverse_beep", Make(1.f, [](float t, int) { return t < 0.5f ? std::sin(2 * kPi * 1000 * t) : 0.f; }), 0.6f);
  // clicks of the drive selector and the search button
  put("click1", Make(0.05f, [](float t, int) { return std::sin(2 * kPi * 2200 * t) * std::exp(-t * 120.f); }), 0.7f);
  put("click2", Make(0.05f, [](float t, int) { return std::sin(2 * kPi * 1700 * t) * std::exp(-t * 110.f); }), 0.7f);
  put("search_click", Make(0.12f, [](float t, int) {
        return std::sin(2 * kPi * (1200 + 2000 * t) * t) * std::exp(-t * 30.f);
      }), 0.7f);
  {  // gear lever: a ratchet of a few clicks
    for (int k = 1; k <= 2; ++k) {
      Samples n = NoiseOf(0.2f, 40 + uint32_t(k));
      put(k == 1 ? "lever1" : "lever2", Make(0.2f, [&](float t, int i) {
            float c = std::fmod(t, k == 1 ? 0.045f : 0.055f);
            return n[size_t(i)] * std::exp(-c * 300.f) * std::exp(-t * 8.f);
          }), 0.7f);
    }
  }
  {  // winch motor: an electric whine with gear hum, 1 s loop
    put("winch_motor", Make(1.f, [](float t, int) {
          return 0.5f * std::sin(2 * kPi * 220 * t) + 0.3f * std::sin(2 * kPi * 660 * t) +
                 0.25f * std::sin(2 * kPi * 50 * t) * (0.6f + 0.4f * std::sin(2 * kPi * 8 * t));
        }), 0.6f);
  }
  {  // impacts: wood knocks low and hollow, stone cracks bright
    Samples n = NoiseOf(0.5f, 50);
    LowPass(n, 0.2f);
    put("impact_wood", Make(0.5f, [&](float t, int i) {
          return (std::sin(2 * kPi * 140 * t) + 0.6f * std::sin(2 * kPi * 230 * t) + 0.5f * n[size_t(i)]) *
                 std::exp(-t * 14.f);
        }), 0.85f);
    Samples m = NoiseOf(0.4f, 51);
    put("impact_stone", Make(0.4f, [&](float t, int i) {
          return (m[size_t(i)] + 0.4f * std::sin(2 * kPi * 900 * t)) * std::exp(-t * 20.f);
        }), 0.85f);
  }
  // Rolling tyres, 2 s loops played louder with speed. The game sets their pitch from the speed
  // too, so each holds a steady texture rather than a speed of its own.
  {  // asphalt: the tread's hum (whole hertz, so it closes the loop) over a soft road roar
    Samples n = NoiseOf(2.25f, 60);
    LowPass(n, 0.08f);
    put("roll_asphalt", RollLoop(2.f, [&](float t, int i) {
          float hum = std::sin(2 * kPi * 96 * t) + 0.4f * std::sin(2 * kPi * 192 * t);
          return 0.7f * n[size_t(i)] + 0.18f * hum * (0.8f + 0.2f * std::sin(2 * kPi * 3 * t));
        }), 0.7f);
  }
  {  // gravel (dirt tracks): stones crunching, a dense crackle of short bright ticks over grit
    Samples n = NoiseOf(2.25f, 61), grit = NoiseOf(2.25f, 62);
    LowPass(grit, 0.2f);
    Samples ticks(n.size(), 0.f);
    uint32_t r = 12345u;
    for (size_t i = 0; i < ticks.size(); i += 40 + (r = r * 1664525u + 1013904223u) % 400) {
      const float amp = 0.4f + float((r >> 8) % 100) / 160.f;
      for (size_t k = 0; k < 160 && i + k < ticks.size(); ++k) ticks[i + k] += amp * n[i + k] * std::exp(-float(k) / 25.f);
    }
    put("roll_gravel", RollLoop(2.f, [&](float, int i) { return ticks[size_t(i)] + 0.35f * grit[size_t(i)]; }), 0.75f);
  }
  {  // grass: a soft swish of blades against the tyre, the hiss rising and falling with the tread
    Samples n = NoiseOf(2.25f, 63), low = n;
    LowPass(low, 0.3f);
    put("roll_grass", RollLoop(2.f, [&](float t, int i) {
          float hiss = n[size_t(i)] - low[size_t(i)];  // the bright part of the noise
          return (0.6f + 0.4f * std::sin(2 * kPi * 4 * t)) * hiss + 0.3f * low[size_t(i)];
        }), 0.5f);
  }
  {  // mud: squelch, low sucking gurgles that fall in pitch, over a wet slosh
    Samples slosh = NoiseOf(2.25f, 64);
    LowPass(slosh, 0.04f);
    Samples g(slosh.size(), 0.f);
    uint32_t r = 777u;
    for (size_t i = 0; i < g.size(); i += 2600 + (r = r * 1664525u + 1013904223u) % 5200) {
      const float f0 = 90.f + float((r >> 10) % 120), len = 0.12f + float((r >> 4) % 100) / 1000.f;
      float ph = 0.f;
      for (size_t k = 0; k < size_t(len * kRate) && i + k < g.size(); ++k) {
        const float t = float(k) / kRate;
        ph += 2 * kPi * f0 * (1.f - 0.5f * t / len) / kRate;
        g[i + k] += std::sin(ph) * std::sin(kPi * t / len);
      }
    }
    put("roll_mud", RollLoop(2.f, [&](float, int i) { return 0.8f * g[size_t(i)] + 0.9f * slosh[size_t(i)]; }), 0.8f);
  }
  std::printf("gen-sounds: %d sounds in %s\n", written, dir.string().c_str());
  return failed ? 1 : 0;
}
