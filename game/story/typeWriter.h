#pragma once
// The dialogue panel on "InfoText": a speaker portrait, a faint background and the typed line.
// "Writeit" text stops the line being typed, waits 0.1 s of game time and types `Name` + text one
// character per 0.01 s. The portrait fades in over about a second while shown, and out again
// 5 s after the last character; the background follows at a third of the portrait's alpha. Every
// wait and fade runs on game time, so a paused game holds the panel as it is.
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/ui/Graphic.h"

namespace eng {
class Texture;
}

class typeWriter : public eng::Component {
 public:
  bool Show = false;
  eng::Ref<eng::Image> parentm;      // background
  eng::Ref<eng::RawImage> avatar;    // speaker portrait
  float counter = 0.f;               // seconds left before Show turns false
  std::shared_ptr<eng::Texture> Kivro;
  std::shared_ptr<eng::Texture> Fesk;
  std::shared_ptr<eng::Texture> Telsiz;  // the radio
  std::string Name;                  // speaker prefix of the next line, e.g. "Fesk: "

  void Start() override;
  void Update() override;
  void Writeit(std::string x);
  eng::Routine WriteLine(std::string x);

 private:
  eng::RoutineId line_ = 0;  // the line routine still waiting to start typing
};
