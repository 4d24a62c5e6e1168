/*
 * Keeps the enabled listeners in the order they were enabled; current() gives the front one, so
 * disabling it hands hearing to the next, and a re-enabled listener joins the back.
 */
#include "engine/audio/AudioListener.h"

#include <algorithm>
#include <vector>

namespace eng {

ENG_REGISTER(AudioListener) {}

namespace {
std::vector<AudioListener*>& Listeners() {
  static auto* v = new std::vector<AudioListener*>();
  return *v;
}
}  // namespace

AudioListener::~AudioListener() { OnDisable(); }
void AudioListener::OnEnable() { Listeners().push_back(this); }
void AudioListener::OnDisable() {
  auto& v = Listeners();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}
AudioListener* AudioListener::current() { return Listeners().empty() ? nullptr : Listeners().front(); }

}  // namespace eng
