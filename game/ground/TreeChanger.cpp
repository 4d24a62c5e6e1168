#include "game/ground/TreeChanger.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"

using namespace eng;

void TreeChanger::ChangeTree(GameObject* currTree) {
  if (!currTree) {
    Debug::LogWarning("TreeChanger: ChangeTree without a tree");
    return;
  }
  GameObject* tmpl = RigidTree.get();
  if (!tmpl) {
    Debug::LogWarning("TreeChanger: no RigidTree template; ", currTree->name, " stays static");
    return;
  }
  // The replaced tree's local pose and parent.
  Transform* ct = currTree->transform();
  const Vec3 scale = ct->localScale();
  const Vec3 localPos = ct->localPosition();
  const Vec3 localEuler = ct->localEulerAngles();
  Transform* parent = ct->parent();
  const Vec3 worldPos = ct->position();

  // Its capsule goes first so nothing collides with the old trunk in the frame of the swap.
  if (auto* capsule = currTree->GetComponent<CapsuleCollider>()) Destroy(capsule);

  // The copy's scale comes through the template.
  tmpl->transform()->SetLocalScale(scale);

  // Copy at the tree's world position, upright, then put under the same parent with the old
  // local pose.
  GameObject* copy = Instantiate(tmpl, worldPos, Quat::Identity());
  if (!copy) {
    Debug::LogWarning("TreeChanger: the RigidTree template could not be copied");
    return;
  }
  copy->transform()->SetParent(parent, true);
  copy->transform()->SetLocalPosition(localPos);
  copy->transform()->SetLocalEulerAngles(localEuler);
  if (!copy->activeSelf()) copy->SetActive(true);

  // The old tree goes; the copy is the one the winch pulls.
  Destroy(currTree);
  BrandTree = copy;
}

ENG_REGISTER(TreeChanger) {
  r.field("RigidTree", &TreeChanger::RigidTree)
      .field("BrandTree", &TreeChanger::BrandTree)
      .op("ChangeTree", &TreeChanger::ChangeTree);
}
