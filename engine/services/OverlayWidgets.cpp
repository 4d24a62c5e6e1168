/*
 * Builds plain UI objects in code: a rectangle under a parent, a label filling its parent, and a
 * notice strip along the top of the screen. ShowScreenNotice uses the other two under a canvas of
 * its own and activates the tree once it is complete.
 */
#include "engine/services/OverlayWidgets.h"

#include "engine/core/Engine.h"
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
  // Anchors from corner to corner with no extra size make the label as large as its parent.
  GameObject* l = MakeRect("Label", parent, scene, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f});
  auto* t = l->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->alignment = TextAnchor::MiddleCenter;
  t->color = color;
  t->raycastTarget = false;
}

GameObject* ShowScreenNotice(const char* name, const std::string& text, Color color) {
  // Returns before SuspendActivation, so each suspend is matched by a resume.
  if (GameObject* there = GameObject::Find(name)) return there;
  Engine& e = Engine::Get();
  Scene* scene = &e.activeScene();
  e.SuspendActivation();
  GameObject* root = GameObject::Create(name, scene);
  root->AddComponent<RectTransform>();
  root->AddComponent<Canvas>()->sortingOrder = 32000;  // over the game's and the services' own windows
  root->AddComponent<CanvasScaler>();
  // Full width, anchored to the top edge. With a centred pivot, -22 is half the height of 44, so
  // the strip touches the edge.
  GameObject* strip = MakeRect("Strip", root, scene, {0.f, 1.f}, {1.f, 1.f}, {0.f, 44.f}, {0.f, -22.f});
  auto* back = strip->AddComponent<Image>();
  back->color = Color(0.f, 0.f, 0.f, 0.6f);
  back->raycastTarget = false;
  AddText(strip, scene, text, 22, color);
  e.ResumeActivation();
  DontDestroyOnLoad(root);
  e.ActivateHierarchy(root);
  return root;
}

}  // namespace eng::services
