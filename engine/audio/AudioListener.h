#pragma once
// The ears of the game: usually on the main camera. The first enabled listener is the one heard.
#include "engine/core/GameObject.h"

namespace eng {

class AudioListener : public Component {
 public:
  // Pauses every source and one-shot at once (the sound-off setting); clearing it resumes them
  // where they were. Sources played while it is set wait, silent, until it clears.
  static inline bool pause = false;
  // Master volume 0..1.
  static inline float volume = 1.f;

  ~AudioListener() override;
  void OnEnable() override;
  void OnDisable() override;
  // The listener the game hears (first enabled), or null.
  static AudioListener* current();
};

}  // namespace eng
