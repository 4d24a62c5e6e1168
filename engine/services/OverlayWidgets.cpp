#include "engine/services/OverlayWidgets.h"

#include "engine/ui/UI.h"

namespace eng::services {

GameObject* MakeRect(const char* name, GameObject* parent, Scene* scene, Vec2 anchorMin, Vec2 anchorMax,
                     Vec2 size, Vec2 pos) {
  GameObject* go = GameObject::Create(name, scene);
  go->transform()->SetParent(parent->transform(), false);
  auto* rt = go->AddComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->sizeDelta = size;
  rt->SetAnchoredPosition(pos);
  return go;
}

void AddText(GameObject* parent, Scene* scene, const std::string& text, int size, Color color) {
  GameObject* l = MakeRect("Label", parent, scene, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f});
  auto* t = l->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->alignment = TextAnchor::MiddleCenter;
  t->color = color;
  t->raycastTarget = false;
}

}  // namespace eng::services
