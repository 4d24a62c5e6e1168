// gen-sounds: writes the game's generated sounds into data/sounds/*.ogg (Ogg Vorbis, mono,
// 22050 Hz, quality 0.4; the same samples give the same bytes, so the drift check holds).
//   build/bin/gen-sounds [data folder]      (default: ./data)
// Every sound is made from tones, sweeps and noise; the loops (engine, wind, winch) hold a whole
// number of cycles of every partial so they repeat without a click.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include "engine/audio/AudioClip.h"

namespace {

constexpr int kRate = 22050;
constexpr float kPi = 3.14159265358979f;

using Samples = std::vector<float>;

// Encodes samples as one Ogg Vorbis stream. The stream's serial number is fixed, so a sound that
// does not change writes the same file.
bool WriteOgg(const std::filesystem::path& path, const Samples& s) {
  FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, kRate, 0.4f) != 0) {
    std::fclose(f);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "tools/gen-sounds");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x5452434B);
  bool ok = true;
  auto put = [&](const ogg_page& og) {
    ok &= std::fwrite(og.header, 1, size_t(og.header_len), f) == size_t(og.header_len);
    ok &= std::fwrite(og.body, 1, size_t(og.body_len), f) == size_t(og.body_len);
  };
  ogg_packet head, comm, code;
  vorbis_analysis_headerout(&vd, &vc, &head, &comm, &code);
  ogg_stream_packetin(&os, &head);
  ogg_stream_packetin(&os, &comm);
  ogg_stream_packetin(&os, &code);
  ogg_page og;
  while (ogg_stream_flush(&os, &og)) put(og);
  auto drain = [&] {
    ogg_packet op;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) put(og);
      }
    }
  };
  for (size_t at = 0; at < s.size(); at += 1024) {
    const size_t n = std::min<size_t>(1024, s.size() - at);
    float** buf = vorbis_analysis_buffer(&vd, int(n));
    for (size_t i = 0; i < n; ++i) buf[0][i] = std::fmax(-1.f, std::fmin(1.f, s[at + i]));
    vorbis_analysis_wrote(&vd, int(n));
    drain();
  }
  vorbis_analysis_wrote(&vd, 0);
  drain();
  while (ogg_stream_flush(&os, &og)) put(og);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return (std::fclose(f) == 0) && ok;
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

// The engine bank's loops: a six-cylinder diesel firing at hz (rpm / 20), one second long.
// Under load the firing pulses are sharp and rich in harmonics with a rough, cylinder-to-cylinder
// beat at a third of the rate; off load (engine braking) they are soft, and a gear whine sings at
// seven times the rate. hz is a multiple of 3, so every partial closes the loop.
Samples EngineLoop(float hz, bool onLoad, uint32_t seed) {
  Samples n = NoiseOf(1.f, seed);
  LowPass(n, onLoad ? 0.3f : 0.12f);
  const int harmonics = onLoad ? 10 : 7;
  const float fall = onLoad ? 1.1f : 1.9f;
  const float sharp = onLoad ? 10.f : 3.f;
  return Make(1.f, [&](float t, int i) {
    const float ph = t * hz;
    float v = 0;
    for (int h = 1; h <= harmonics; ++h) v += std::sin(2 * kPi * ph * float(h)) / std::pow(float(h), fall);
    const float beat = 0.75f + 0.25f * std::sin(2 * kPi * ph / 3.f);
    const float pulse = std::pow(0.5f + 0.5f * std::sin(2 * kPi * ph), sharp) * beat;
    const float whine = onLoad ? 0.f : 0.06f * std::sin(2 * kPi * ph * 7.f);
    return (onLoad ? 0.45f : 0.6f) * v * beat + (onLoad ? 0.55f : 0.25f) * pulse + whine +
           (onLoad ? 0.4f : 0.15f) * n[size_t(i)] * (0.4f + pulse);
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
    if (WriteOgg(dir / (std::string(name) + ".ogg"), s)) ++written;
    else {
      std::fprintf(stderr, "gen-sounds: cannot write %s\n", (dir / name).string().c_str());
      ++failed;
    }
  };

  // Engine loops: 1 s each, whole-hertz rates so every partial closes the loop.
  put("engine_idle", Diesel(28, 1.f, 0.25f, 11), 0.8f);
  put("engine_on", Diesel(46, 1.f, 0.45f, 12), 0.85f);
  put("engine_off", Diesel(38, 1.f, 0.2f, 13), 0.7f);
  // The engine bank: idle, low, mid and high revolutions, on and off load (see EngineLoop).
  const struct { const char* name; float hz; } bands[] = {{"idle", 42}, {"low", 72}, {"mid", 105}, {"high", 144}};
  uint32_t bankSeed = 60;
  for (const auto& b : bands) {
    put(("engine_" + std::string(b.name) + "_on").c_str(), EngineLoop(b.hz, true, bankSeed++), 0.85f);
    put(("engine_" + std::string(b.name) + "_off").c_str(), EngineLoop(b.hz, false, bankSeed++), 0.7f);
  }
  {  // turbo: a whistle over a breath of air, 1 s loop (whole-hertz tones)
    Samples n = NoiseOf(1.f, 70);
    LowPass(n, 0.5f);
    put("turbo", Make(1.f, [&](float t, int i) {
          return 0.45f * std::sin(2 * kPi * 2400 * t) + 0.15f * std::sin(2 * kPi * 3600 * t) + 0.35f * n[size_t(i)];
        }), 0.6f);
  }
  for (int k = 1; k <= 2; ++k) {  // exhaust pops on lift-off: a dull bang and a crackle
    Samples n = NoiseOf(0.3f, 70 + uint32_t(k));
    LowPass(n, k == 1 ? 0.25f : 0.4f);
    put(k == 1 ? "exhaust_pop1" : "exhaust_pop2", Make(0.3f, [&](float t, int i) {
          return (n[size_t(i)] + 0.7f * std::sin(2 * kPi * (k == 1 ? 70.f : 95.f) * t)) * std::exp(-t * 28.f);
        }), 0.9f);
  }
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
  for (int k = 1; k <= 2; ++k) {  // splashes: a slap on the water, then the spray falling back
    const float len = k == 1 ? 1.1f : 0.8f;
    Samples n = NoiseOf(len, 80 + uint32_t(k)), body = n, drops = NoiseOf(len, 90 + uint32_t(k));
    LowPass(body, 0.18f);
    uint32_t r = 4242u + uint32_t(k);
    Samples patter(drops.size(), 0.f);
    for (size_t i = size_t(0.08f * kRate); i < patter.size(); i += 90 + (r = r * 1664525u + 1013904223u) % 700) {
      const float f0 = 700.f + float((r >> 9) % 1400);
      for (size_t j = 0; j < 300 && i + j < patter.size(); ++j) {
        const float t = float(j) / kRate;
        patter[i + j] += 0.35f * std::sin(2 * kPi * f0 * (1.f + 2.f * t) * t) * std::exp(-t * 160.f);
      }
    }
    put(k == 1 ? "splash1" : "splash2", Make(len, [&](float t, int i) {
          const float slap = body[size_t(i)] * std::exp(-t * (k == 1 ? 9.f : 12.f)) * std::fmin(1.f, t * 200.f);
          const float hiss = (n[size_t(i)] - body[size_t(i)]) * 0.5f * std::exp(-t * 4.f) * std::fmin(1.f, t * 40.f);
          return 1.2f * slap + hiss + patter[size_t(i)] * std::exp(-t * 2.5f);
        }), 0.9f);
  }
  {  // winch under load: the motor's whine labouring at a slow beat, the gears grinding, the
     // cable creaking; 2 s loop, every partial a whole number of cycles in it (0.5 Hz steps)
    Samples grind = NoiseOf(2.f, 95);
    LowPass(grind, 0.35f);
    put("winch_load", Make(2.f, [&](float t, int i) {
          const float strain = 0.8f + 0.2f * std::sin(2 * kPi * 1.5f * t);
          const float whine = std::sin(2 * kPi * 180.f * t + 0.8f * std::sin(2 * kPi * 1.5f * t)) +
                              0.45f * std::sin(2 * kPi * 540.f * t) + 0.2f * std::sin(2 * kPi * 900.f * t);
          const float mesh = 0.5f + 0.5f * std::sin(2 * kPi * 24.f * t);
          const float creak = std::pow(0.5f + 0.5f * std::sin(2 * kPi * 0.5f * t), 12.f);
          return 0.45f * strain * whine + 0.35f * grind[size_t(i)] * mesh + 0.25f * std::sin(2 * kPi * 50.f * t) +
                 0.5f * creak * std::sin(2 * kPi * 310.f * t) * (0.5f + grind[size_t(i)]);
        }), 0.7f);
  }
  {  // rain on the cab roof: dense ticks of drops on steel over a soft hiss, 3 s loop
    Samples hiss = NoiseOf(3.25f, 96), low = hiss;
    LowPass(low, 0.08f);
    Samples ticks(hiss.size(), 0.f);
    uint32_t r = 99u;
    for (size_t i = 0; i < ticks.size(); i += 20 + (r = r * 1664525u + 1013904223u) % 260) {
      const float f0 = 1800.f + float((r >> 7) % 2600), amp = 0.25f + float((r >> 13) % 100) / 140.f;
      for (size_t j = 0; j < 120 && i + j < ticks.size(); ++j)
        ticks[i + j] += amp * std::sin(2 * kPi * f0 * float(j) / kRate) * std::exp(-float(j) / 18.f);
    }
    put("rain_cab", RollLoop(3.f, [&](float, int i) {
          return 0.5f * ticks[size_t(i)] + 0.35f * (hiss[size_t(i)] - low[size_t(i)]) + 0.4f * low[size_t(i)];
        }), 0.6f);
  }
  {  // forest birds by day: a few kinds of call scattered over an 8 s loop (each call ends inside it)
    const float len = 8.f;
    Samples out(size_t(len * kRate), 0.f);
    uint32_t r = 2026u;
    auto next = [&] { return float((r = r * 1664525u + 1013904223u) >> 8) / float(1u << 24); };
    auto call = [&](float at, float f0, float f1, float dur, int notes, float gap, float amp) {
      for (int k = 0; k < notes; ++k) {
        const size_t start = size_t((at + float(k) * (dur + gap)) * kRate);
        float ph = 0.f;
        for (size_t j = 0; j < size_t(dur * kRate) && start + j < out.size(); ++j) {
          const float u = float(j) / (dur * kRate);
          ph += 2 * kPi * (f0 + (f1 - f0) * u) / kRate;
          out[start + j] += amp * std::sin(ph + 0.6f * std::sin(ph * 0.02f)) * std::sin(kPi * u);
        }
      }
    };
    for (int c = 0; c < 14; ++c) {
      const float at = next() * (len - 1.2f), kind = next(), amp = 0.25f + 0.5f * next();
      if (kind < 0.4f) call(at, 3800.f + 900.f * next(), 2600.f, 0.07f, 3 + int(next() * 4), 0.05f, amp);   // trill
      else if (kind < 0.7f) call(at, 2200.f, 3400.f + 600.f * next(), 0.22f, 2, 0.12f, amp);                // rising whistle
      else if (kind < 0.9f) call(at, 5200.f, 4400.f, 0.04f, 6 + int(next() * 5), 0.025f, 0.6f * amp);      // chatter
      else call(at, 900.f, 780.f, 0.3f, 2, 0.25f, 0.5f * amp);                                            // a wood pigeon's coo
    }
    Samples air = NoiseOf(len, 97);
    LowPass(air, 0.03f);
    for (size_t i = 0; i < out.size(); ++i) out[i] += 0.08f * air[i];
    put("birds", out, 0.5f);
  }
  {  // the menu's music: a calm 8 s loop in A minor at 90 beats a minute, plucked chords over a
     // soft bass; each note dies away inside its bar, so the loop closes without a click
    const float bar = 8.f / 3.f;  // three bars of four beats
    const float beat = bar / 4.f;
    const float chords[3][4] = {{220.f, 261.63f, 329.63f, 110.f}, {174.61f, 220.f, 261.63f, 87.31f},
                                {196.f, 246.94f, 293.66f, 98.f}};
    const int arp[8] = {0, 1, 2, 1, 0, 2, 1, 2};
    put("menu_music", Make(8.f, [&](float t, int) {
          const int b = std::min(2, int(t / bar));
          const float tb = t - float(b) * bar;
          float v = 0.f;
          const float bassEnv = std::exp(-tb * 1.2f) * std::fmin(1.f, tb * 40.f) * std::fmin(1.f, (bar - tb) * 8.f);
          v += 0.5f * bassEnv * (std::sin(2 * kPi * chords[b][3] * t) + 0.3f * std::sin(4 * kPi * chords[b][3] * t));
          for (int k = 0; k < 8; ++k) {  // an eighth-note arpeggio
            const float at = float(k) * beat / 2.f, dt = tb - at;
            if (dt < 0.f) continue;
            const float f = chords[b][arp[k]] * (k >= 4 ? 2.f : 1.f);
            const float env = std::exp(-dt * 5.f) * std::fmin(1.f, dt * 300.f) * std::fmin(1.f, (bar - tb) * 8.f);
            v += 0.28f * env * (std::sin(2 * kPi * f * dt) + 0.35f * std::sin(4 * kPi * f * dt) + 0.12f * std::sin(6 * kPi * f * dt));
          }
          return v;
        }), 0.6f);
  }
  std::printf("gen-sounds: %d sounds in %s\n", written, dir.string().c_str());
  return failed ? 1 : 0;
}
