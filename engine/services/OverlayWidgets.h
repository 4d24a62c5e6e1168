#pragma once
// Small builders for the screens the desktop stand-ins of the phone services draw themselves (the
// ad overlay, the rating window): plain UI objects made in code, not loaded from a scene.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/math/Vec2.h"

namespace eng::services {

// A child of parent with a rect transform: anchors, size (sizeDelta) and anchored position.
GameObject* MakeRect(const char* name, GameObject* parent, Scene* scene, Vec2 anchorMin, Vec2 anchorMax,
                     Vec2 size, Vec2 pos);

// A centred caption filling its parent; it never takes pointer events.
void AddText(GameObject* parent, Scene* scene, const std::string& text, int size, Color color);

// A strip along the top of the screen, over every other canvas and kept across scene loads: for
// what the player must know all through the run. Named `name`; a second call with the same name
// finds the first strip and changes nothing.
GameObject* ShowScreenNotice(const char* name, const std::string& text, Color color);

}  // namespace eng::services
