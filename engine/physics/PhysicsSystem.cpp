// The Bullet world: registration of bodies, colliders, wheels and joints; the fixed step; contact
// and trigger bookkeeping; callbacks.
#include "engine/physics/PhysicsSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/SphereOverlap.h"
#include "engine/physics/StepWorld.h"
#include "engine/physics/TerrainField.h"
#include "engine/physics/Terrain.h"

namespace eng::physics_detail {

// Bullet collides two objects when each one's group is in the other's mask, so this table has to
// stay symmetric: kStatic lists kTriggerBody and kTriggerBody lists kStatic. A bit added on one
// side alone has no effect. Two statics, or a static and a kinematic body, are left out on both
// sides and make no pair. An unknown group gets 0 and meets nothing.
int MaskOf(int group) {
  switch (group) {
    case kDynamic: return kDynamic | kStatic | kKinematic | kTriggerStatic | kTriggerBody;
    case kStatic: return kDynamic | kTriggerBody;
    case kKinematic: return kDynamic | kTriggerStatic | kTriggerBody;
    case kTriggerStatic: return kDynamic | kKinematic | kTriggerBody | kWheelProbe;
    case kTriggerBody: return kDynamic | kStatic | kKinematic | kTriggerStatic | kTriggerBody | kWheelProbe;
    case kWheelProbe: return kTriggerStatic | kTriggerBody;
  }
  return 0;
}

// Friction and bounce of a contact: the plain average of the two surfaces' own values, so a
// slippery side and a grippy side meet halfway whichever of the two bodies is first in the pair.
static btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * 0.5f;
}
static btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

// A pair is identified by its two addresses alone; minDist and manifold take no part in ordering
// or equality. That lets this step's entry be looked up in last step's sorted list although its
// distance has changed.
struct PairEntry {
  Collider* a;  // trigger side for trigger pairs; lower address for collisions
  Collider* b;
  float minDist;
  // Read for contacts that are new in this step. Entries carried over in the previous lists are
  // compared by a and b and their manifold is left alone, since Bullet may have released it by
  // then.
  btPersistentManifold* manifold;
  bool operator<(const PairEntry& o) const { return a != o.a ? a < o.a : b < o.b; }
  bool same(const PairEntry& o) const { return a == o.a && b == o.b; }
};

struct World {
  btDefaultCollisionConfiguration config;
  OrderedDispatcher dispatcher{&config};
  SphereOverlapTests sphereOverlaps{dispatcher, config};  // wheel probes in trigger zones
  TerrainContactTests terrainContacts{dispatcher};         // bodies over terrains
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  // Built from pointers to the dispatcher, broadphase, solver and configuration, so it has to be
  // declared after them: members are constructed in declaration order.
  StepWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<Body>> bodies;
  std::vector<std::unique_ptr<Shape>> shapes;
  std::vector<std::unique_ptr<Wheel>> wheels;
  std::vector<std::unique_ptr<Joint>> joints;
  // Set when colliders, bodies or wheels come, go or change, and cleared by SyncTopology, which
  // does the real work once for a whole batch of changes.
  bool topologyDirty = true;
  // Static colliders are looked at only after one of their transforms was written (they mark
  // them watched) or the set of colliders changed; terrains, whose data may change, every step.
  bool staticsUnseen = true;
  std::vector<Shape*> staticTerrains;
  // An empty list that outlives the loop in PreStep, which runs over it instead of shapes when no
  // static can have moved. The two lists hold unique_ptrs and cannot be copied, so the choice has
  // to be between two lasting objects.
  const std::vector<std::unique_ptr<Shape>> noShapes;
  int fixedLeaves = 0;  // static leaves in the broadphase's fixed tree when it was last rebuilt
  Vec3 gravity{0, -9.81f, 0};
  bool queriesHitTriggers = false;
  const Scene* lastScene = nullptr;
  // contact bookkeeping (kept sorted)
  std::vector<PairEntry> triggerNow, triggerPrev, contactNow, contactPrev;
  // Holds Ref handles instead of raw pointers, because an earlier callback in the same batch may
  // destroy a collider. DeliverContacts checks both handles before it delivers the event.
  struct TriggerEvent { Ref<Collider> trigger, other; bool enter; };
  std::vector<TriggerEvent> triggerEvents;
  std::vector<PairEntry> newContacts;

  World() {
    world.setGravity(BT(gravity));
    // These two hooks are globals of the Bullet library, not settings of this world, so they
    // replace Bullet's default rule of multiplying the two values for the whole process.
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
    triggerNow.reserve(256);
    triggerPrev.reserve(256);
    contactNow.reserve(256);
    contactPrev.reserve(256);
    triggerEvents.reserve(64);
    newContacts.reserve(64);
  }
};

World& TheWorld() {
  static World* w = new World();  // lives to the end of the process (no exit-order trouble)
  return *w;
}
btDiscreteDynamicsWorld* DynamicsWorld() { return &TheWorld().world; }

// ---- poses -----------------------------------------------------------------------------------

Pose RelativePose(const Transform* t, const Transform* ancestor) {
  Pose r{Vec3{}, Quat::Identity()};
  // Composes local poses from t upwards and stops before ancestor, so t == ancestor gives the
  // identity and a null ancestor gives the pose up to the root. Scale acts on the position
  // gathered so far: a child at (1,0,0) under an unrotated parent at (0,3,0) with scale 2 ends at
  // (2,3,0).
  for (const Transform* c = t; c && c != ancestor; c = c->parent()) {
    // r = local(c) * r
    r.p = c->localPosition() + c->localRotation() * Vec3::Scale(c->localScale(), r.p);
    r.q = c->localRotation() * r.q;
  }
  return r;
}

// Bullet's transform sits at the centre of mass, while the game's transform sits at the object's
// origin. This takes com off again, turned into world space. With com (0,-0.5,0), no rotation and
// Bullet at (0,1.5,0), the object is at (0,2,0).
Pose Body::ObjectPose() const {
  const btTransform& t = rb->getWorldTransform();
  Quat q = Q(t.getRotation());
  Vec3 p = V(t.getOrigin()) - q * com;
  return {p, q};
}
// The inverse of ObjectPose, using the com of the moment. Code that changes com must read the pose
// before and write it after, as RebuildBody does. The interpolation transform is written too, so a
// teleport leaves no gap between Bullet's two copies of the pose.
void Body::SetObjectPose(Vec3 p, Quat q) {
  btTransform t;
  t.setRotation(BT(q));
  t.setOrigin(BT(p + q * com));
  rb->setWorldTransform(t);
  rb->setInterpolationWorldTransform(t);
}


// Nearest enabled body at or above t.
static Body* NearestBody(Transform* t) {
  // A Rigidbody whose body() is null does not count, and the walk goes on to its parents.
  // Colliders, wheels and joints all find their body through here, so they agree on which one they
  // belong to.
  for (; t; t = t->parent())
    if (auto r = t->gameObject()->GetComponent<Rigidbody>())
      if (r->body()) return r->body();
  return nullptr;
}

// ---- shapes ----------------------------------------------------------------------------------

static void BuildShape(Shape& s) {
  // Makes the Bullet shape with the world scale baked in, its offset from the transform's origin,
  // and a volume that RebuildBody uses as a weight. The old shape is freed here, so a collision
  // object using it must be out of the world first; the callers run RemoveShapeFromWorld before
  // this.
  Collider* c = s.owner;
  Transform* tr = c->transform();
  Vec3 sc = tr->lossyScale();
  // Sizes use the absolute scale and centres the signed one, so a mirrored object keeps a valid
  // size while its centre moves to the other side. A box of size (2,1,1) and centre (1,0,0) under
  // scale (-2,1,1) gets half extents (2,0.5,0.5) and offset (-2,0,0).
  Vec3 as{std::fabs(sc.x), std::fabs(sc.y), std::fabs(sc.z)};
  float maxs = std::max(as.x, std::max(as.y, as.z));
  // The shape goes before the mesh array, because a triangle mesh shape keeps a pointer into it.
  s.shape.reset();
  s.inner.reset();
  s.mesh.reset();
  s.shapeOffset = Vec3{};
  s.volume = 0.f;
  s.terrain = dynamic_cast<TerrainCollider*>(c);
  if (auto* b = dynamic_cast<BoxCollider*>(c)) {
    Vec3 h = Vec3::Scale(b->size, as) * 0.5f;
    // A box flattened to zero on one axis still gets a half extent of a millimetre, so it never
    // reaches Bullet with no thickness.
    h = Vec3::Max(h, Vec3{1e-3f, 1e-3f, 1e-3f});
    s.shape = std::make_unique<btBoxShape>(BT(h));
    s.shapeOffset = Vec3::Scale(b->center, sc);
    s.volume = 8 * h.x * h.y * h.z;
  } else if (auto* sp = dynamic_cast<SphereCollider*>(c)) {
    // A sphere cannot be stretched, so the largest axis scale wins: radius 0.5 under scale (1,2,3)
    // becomes 1.5.
    float r = std::max(1e-3f, sp->radius * maxs);
    s.shape = std::make_unique<btSphereShape>(r);
    s.shapeOffset = Vec3::Scale(sp->center, sc);
    s.volume = 4.18879f * r * r * r;
  } else if (auto* cp = dynamic_cast<CapsuleCollider*>(c)) {
    int d = std::clamp(cp->direction, 0, 2);
    float rs = d == 0 ? std::max(as.y, as.z) : d == 1 ? std::max(as.x, as.z) : std::max(as.x, as.y);
    float r = std::max(1e-3f, cp->radius * rs);
    float hgt = cp->height * as[d];
    // Bullet measures a capsule's height between the centres of its caps, so both radii come off
    // the full height. Radius 0.5 and height 2 along y under scale (1,2,1) give r = 0.5, a full
    // height of 4 and cyl = 3. A capsule shorter than its own width clamps to 0 and becomes a
    // sphere.
    float cyl = std::max(0.f, hgt - 2 * r);
    if (d == 0) s.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
    else if (d == 1) s.shape = std::make_unique<btCapsuleShape>(r, cyl);
    else s.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
    s.shapeOffset = Vec3::Scale(cp->center, sc);
    s.volume = 3.14159f * r * r * (cyl + 1.33333f * r);
  } else if (auto* m = dynamic_cast<MeshCollider*>(c)) {
    s.meshVerts.clear();
    for (const Vec3& v : m->vertices) {
      Vec3 w = Vec3::Scale(v, sc);
      s.meshVerts.insert(s.meshVerts.end(), {w.x, w.y, w.z});
    }
    int nv = int(m->vertices.size());
    s.meshTris.clear();
    // One or two leftover indices at the end are not read, and a triangle with an index outside
    // the vertices is dropped, since Bullet would read past the vertex array with it. The size
    // comparison below notices both cases and logs a single warning.
    for (size_t i = 0; i + 2 < m->triangles.size(); i += 3) {
      int a = m->triangles[i], b = m->triangles[i + 1], d = m->triangles[i + 2];
      if (a < 0 || b < 0 || d < 0 || a >= nv || b >= nv || d >= nv) continue;
      s.meshTris.insert(s.meshTris.end(), {a, b, d});
    }
    if (m->triangles.size() % 3 != 0 || s.meshTris.size() != m->triangles.size())
      Debug::LogWarning("MeshCollider on ", c->gameObject()->name,
                        ": triangles with bad vertex indices were skipped");
    // Bullet's triangle mesh shape is meant for objects that do not move, so a mesh under a body
    // becomes a convex hull, even when it is not marked convex. A mesh left without valid
    // triangles takes the same route, as a hull needs only the points.
    bool movable = NearestBody(tr) != nullptr;
    if (nv == 0) {
      Debug::LogWarning("MeshCollider on ", c->gameObject()->name, " has no vertices");
      s.shape = std::make_unique<btEmptyShape>();
    } else if (m->convex || movable || s.meshTris.empty()) {
      if (!m->convex && movable)
        Debug::LogWarning("MeshCollider on ", c->gameObject()->name,
                          " is not convex but moves with a body; using its convex hull");
      auto hull = std::make_unique<btConvexHullShape>(s.meshVerts.data(), nv, int(3 * sizeof(float)));
      hull->optimizeConvexHull();
      btVector3 mn, mx;
      hull->getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 e = mx - mn;
      // Half the bounding box is a rough estimate of the hull's volume. It serves as a weight for
      // the centre of mass and not as a mass: a hull filling a 2 by 1 by 1 box counts as 1.
      s.volume = float(e.x() * e.y() * e.z()) * 0.5f;
      s.shape = std::move(hull);
    } else {
      // The array refers to meshVerts and meshTris without copying them, so both vectors must stay
      // alive and unresized as long as this shape is in use. That is why they are members of the
      // Shape and not locals.
      s.mesh = std::make_unique<btTriangleIndexVertexArray>(
          int(s.meshTris.size() / 3), s.meshTris.data(), int(3 * sizeof(int)), nv, s.meshVerts.data(),
          int(3 * sizeof(float)));
      s.shape = std::make_unique<btBvhTriangleMeshShape>(s.mesh.get(), true);
    }
  } else if (dynamic_cast<TerrainCollider*>(c)) {
    Terrain* t = c->GetComponent<Terrain>();
    // At least two samples a side are needed, because the spacing below divides by n - 1, and the
    // height list must cover the full n by n grid that the copy loop reads.
    if (!t || t->heightmapResolution < 2 ||
        t->heights.size() < size_t(t->heightmapResolution) * size_t(t->heightmapResolution)) {
      if (!t) Debug::LogWarning("TerrainCollider on ", c->gameObject()->name, " has no Terrain");
      else Debug::LogWarning("TerrainCollider on ", c->gameObject()->name, ": terrain has no heights");
      s.shape = std::make_unique<btEmptyShape>();
    } else {
      int n = t->heightmapResolution;
      s.heightData.resize(size_t(n) * n);
      float mn = 1e30f, mx = -1e30f;
      for (size_t i = 0; i < s.heightData.size(); ++i) {
        float h = t->heights[i];
        if (!std::isfinite(h)) h = 0.f;
        // Stored heights are fractions of size.y, limited to 0..1: a value of 0.25 on a terrain
        // 100 high becomes 25. Values that are not finite have become 0 by now, so they cannot
        // spoil the minimum and maximum.
        h = std::clamp(h, 0.f, 1.f) * t->size.y;
        s.heightData[i] = h;
        mn = std::min(mn, h);
        mx = std::max(mx, h);
      }
      // A level terrain would have equal minimum and maximum, so it is given a thin height range
      // of a millimetre.
      if (mx - mn < 1e-3f) mx = mn + 1e-3f;
      auto hf = std::make_unique<TerrainField>(n, n, s.heightData.data(), mn, mx);
      // n samples span n - 1 cells, so 513 samples over 1000 units lie 1000 / 512, about 1.95,
      // apart. Heights were scaled to world units above, which leaves the y scale at 1.
      hf->setLocalScaling(btVector3(t->size.x / (n - 1), 1.f, t->size.z / (n - 1)));
      hf->buildAccelerator();
      // Bullet centres the field on its bounding box; the terrain's origin is its corner.
      s.shapeOffset = Vec3{t->size.x * 0.5f, (mn + mx) * 0.5f, t->size.z * 0.5f};
      s.shape = std::move(hf);
      // Remembers which terrain data this field was built from; PreStep builds it again once the
      // terrain's version differs.
      s.terrainVersion = t->version();
    }
  }
  // A collider of a type not handled above still gets a shape, so the code that follows needs no
  // null check. An empty shape touches nothing.
  if (!s.shape) s.shape = std::make_unique<btEmptyShape>();
  s.shape->setUserPointer(&s);
  s.built = true;
}

static void ApplyMaterial(btCollisionObject* o, const std::shared_ptr<PhysicMaterial>& m) {
  // Surfaces without a material get friction 0.6 and no bounce. These values then go into the
  // averages: 0.6 against a material of 0.2 gives 0.4.
  o->setFriction(m ? m->dynamicFriction : 0.6f);
  o->setRestitution(m ? m->bounciness : 0.f);
}

// World pose of a shape's own collision object.
static btTransform ShapeWorldTransform(const Shape& s) {
  Transform* tr = s.owner->transform();
  btTransform t;
  Quat q = tr->rotation();
  bool terrain = dynamic_cast<TerrainCollider*>(s.owner) != nullptr;
  if (terrain) q = Quat::Identity();  // terrains are axis-aligned
  t.setRotation(BT(q));
  // shapeOffset already contains the scale, so only the rotation is applied to it. This is the
  // pose for shapes without a body; triggers on a body are placed in PreStep from the body's pose
  // instead.
  t.setOrigin(BT(tr->position() + q * s.shapeOffset));
  return t;
}

// Undoes both ways a shape can be present: as its own collision object and as an entry in its
// body's lists. The order of the remaining entries is kept, because a compound's child index is an
// index into that list. The collision object itself is kept for AddShapeObject to use again.
static void RemoveShapeFromWorld(World& w, Shape& s) {
  if (s.object && s.inWorld) w.world.removeCollisionObject(s.object.get());
  s.inWorld = false;
  if (s.body) {
    Body* b = s.body;
    b->shapes.erase(std::remove(b->shapes.begin(), b->shapes.end(), &s), b->shapes.end());
    b->triggers.erase(std::remove(b->triggers.begin(), b->triggers.end(), &s), b->triggers.end());
    // The compound still holds this shape as a child until RebuildBody makes a new one in
    // SyncTopology, so a caller that detaches a shape from a body must see that SyncTopology runs
    // before the next step.
    b->dirty = true;
    s.body = nullptr;
  }
}

// Puts a shape into the world as an object of its own, for shapes without a body and for triggers.
// Triggers report overlaps without pushing back, and are kept awake so that a body asleep inside a
// zone is still tested against it. Without that, its overlap could lapse and look like an exit.
static void AddShapeObject(World& w, Shape& s, int group) {
  if (!s.object) s.object = std::make_unique<btCollisionObject>();
  btCollisionObject* o = s.object.get();
  o->setCollisionShape(s.shape.get());
  o->setUserIndex(kKindShape);
  o->setUserPointer(&s);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (s.owner->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o->setCollisionFlags(flags);
  // Solid statics sleep, as Bullet keeps its static bodies: a pair of two sleeping objects skips
  // the narrow phase, so a body asleep on the terrain (a rock, a truck on its roof) costs nothing
  // until it wakes. A new collision object starts awake, which would keep every such pair tested.
  if (s.owner->isTrigger) o->forceActivationState(DISABLE_DEACTIVATION);
  else o->forceActivationState(ISLAND_SLEEPING);
  ApplyMaterial(o, s.owner->sharedMaterial);
  o->setWorldTransform(ShapeWorldTransform(s));
  w.world.addCollisionObject(o, group, MaskOf(group));
  s.inWorld = true;
}

// ---- bodies ----------------------------------------------------------------------------------

static void RemoveBodyFromWorld(World& w, Body& b) {
  if (b.inWorld) w.world.removeRigidBody(b.rb.get());
  b.inWorld = false;
}

static int BodyGroup(const Body& b) { return b.owner->isKinematic ? kKinematic : kDynamic; }

// Remakes the compound from the shapes list and leaves the body outside the world. The applied
// values reset at the end make ApplyBodySettings set the mass and add the body again, so that call
// has to follow, as it does in SyncTopology.
static void RebuildBody(World& w, Body& b) {
  RemoveBodyFromWorld(w, b);
  // Read before com changes and written back at the end with the new com, so the object stays put
  // while Bullet's origin moves. If com goes from zero to (0,1,0) with the object at (0,5,0)
  // unrotated, Bullet's origin goes to (0,6,0).
  Pose pose = b.ObjectPose();
  // Compound children relative to the body object, then the centre of mass.
  Transform* bt = b.owner->transform();
  Vec3 autoCom{};
  float vol = 0.f;
  for (Shape* s : b.shapes) {
    s->rel = RelativePose(s->owner->transform(), bt);
    Vec3 c = s->rel.p + s->rel.q * s->shapeOffset;
    autoCom += c * s->volume;
    vol += s->volume;
  }
  // The centre is the average of the shape centres weighted by volume: volume 1 at x = 0 and
  // volume 3 at x = 4 give x = 3. Shapes without volume count for nothing, and if there is no
  // volume at all the centre is the object's origin. A centre set explicitly is kept.
  if (!b.comExplicit) b.com = vol > 0 ? autoCom / vol : Vec3{};
  b.compound = std::make_unique<btCompoundShape>(true, int(b.shapes.size()));
  // Children are placed relative to the centre of mass and added in list order, so child i is
  // shapes[i]. ColliderOf and the child updates in PreStep both rely on that match.
  for (Shape* s : b.shapes) {
    btTransform t;
    t.setRotation(BT(s->rel.q));
    t.setOrigin(BT(s->rel.p + s->rel.q * s->shapeOffset - b.com));
    b.compound->addChildShape(t, s->shape.get());
  }
  b.rb->setCollisionShape(b.shapes.empty() ? static_cast<btCollisionShape*>(b.empty.get())
                                           : b.compound.get());
  // Bullet keeps one friction and one bounce for the whole body, so the first shape in the list
  // with a material decides for the compound.
  for (Shape* s : b.shapes)
    if (s->owner->sharedMaterial) {
      ApplyMaterial(b.rb.get(), s->owner->sharedMaterial);
      break;
    }
  // Neither value can equal a real setting, so the next ApplyBodySettings finds a difference and
  // computes the inertia for the new compound.
  b.appliedMass = -1.f;  // mass properties again
  b.appliedKinematic = -1;
  b.SetObjectPose(pose.p, pose.q);
  b.dirty = false;
}

// Compares the component's settings with the values last given to Bullet and passes on just the
// differences, so calling it in each step costs a few comparisons. Clearing an applied value to -1
// is how other code here asks for that setting to be sent again.
static void ApplyBodySettings(World& w, Body& b, float dt) {
  Rigidbody* r = b.owner;
  btRigidBody* rb = b.rb.get();
  int kin = r->isKinematic ? 1 : 0;
  // Bullet reads mass 0 as immovable, so a dynamic body gets at least 0.0001, and a mass that is
  // not finite counts as 1.
  float mass = std::isfinite(r->mass) ? std::max(r->mass, 1e-4f) : 1.f;
  bool readd = false;
  if (kin != b.appliedKinematic) {
    int flags = rb->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (kin) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb->setCollisionFlags(flags);
    b.appliedKinematic = kin;
    // The mass must be sent again even if its number is unchanged, because a kinematic body is
    // given mass 0 and a dynamic one its real mass.
    b.appliedMass = -1.f;
    readd = true;
  }
  if (mass != b.appliedMass) {
    btVector3 inertia(0, 0, 0);
    if (!kin) {
      if (b.shapes.empty()) {
        // With no shapes there is no geometry to take inertia from, so a nominal value in
        // proportion to the mass keeps the body able to rotate.
        inertia = btVector3(1, 1, 1) * (0.1f * mass);
      } else {
        b.compound->calculateLocalInertia(mass, inertia);
      }
      rb->setMassProps(mass, inertia);
    } else {
      rb->setMassProps(0, btVector3(0, 0, 0));
    }
    rb->updateInertiaTensor();
    b.appliedMass = mass;
    readd = true;
  }
  if (readd) {
    // Bullet takes the collision group when a body is added and sorts static from moving bodies
    // then, so a new kind or mass needs removal and re-adding. This is also the place where a new
    // body first enters the world.
    RemoveBodyFromWorld(w, b);
    int g = BodyGroup(b);
    w.world.addRigidBody(rb, g, MaskOf(g));
    b.inWorld = true;
    // Kinematic bodies are kept from sleeping. When one turns dynamic the state has to be lifted
    // again, otherwise it would never come to rest.
    if (kin) rb->forceActivationState(DISABLE_DEACTIVATION);
    else if (rb->getActivationState() == DISABLE_DEACTIVATION) rb->forceActivationState(ACTIVE_TAG);
    // Bullet stores gravity as a force, mass times acceleration, so it has to be worked out again
    // after a mass change. Adding the body may also have given it the world's gravity, whatever
    // useGravity says.
    b.appliedGravity = -1;
  }
  int grav = r->useGravity ? 1 : 0;
  if (grav != b.appliedGravity) {
    int f = rb->getFlags();
    // The flag keeps Bullet from handing the world's gravity to this body later, when it is
    // re-added or the world's gravity changes.
    rb->setFlags(grav ? (f & ~BT_DISABLE_WORLD_GRAVITY) : (f | BT_DISABLE_WORLD_GRAVITY));
    rb->setGravity(grav ? BT(w.gravity) : btVector3(0, 0, 0));
    b.appliedGravity = grav;
  }
  if (r->drag != b.appliedDrag || r->angularDrag != b.appliedAngularDrag || dt != b.appliedDt) {
    // v *= 1 / (1 + drag dt) per step, written as Bullet's (1 - d)^dt.
    auto damping = [dt](float drag) {
      if (!(drag > 0.f) || dt <= 0.f) return 0.f;
      float keep = 1.f / (1.f + drag * dt);
      // Drag 1 at dt 0.02 should keep 1 / 1.02 = 0.980 of the speed per step. Raised to the power
      // 50 that is about 0.37, so Bullet gets a damping of about 0.63, and its (1 - 0.63)^0.02
      // comes back to 0.980. The result depends on dt, which is why a changed dt also triggers
      // this.
      return std::clamp(1.f - std::pow(keep, 1.f / dt), 0.f, 1.f);
    };
    rb->setDamping(damping(r->drag), damping(r->angularDrag));
    b.appliedDrag = r->drag;
    b.appliedAngularDrag = r->angularDrag;
    b.appliedDt = dt;
  }
}

// ---- registration ----------------------------------------------------------------------------

void AddBody(Rigidbody* r) {
  // Creates the Bullet body with an empty shape and a mass of 1 to begin with. It is not added to
  // the Bullet world here; ApplyBodySettings does that with the real settings.
  World& w = TheWorld();
  auto b = std::make_unique<Body>();
  b->owner = r;
  b->empty = std::make_unique<btEmptyShape>();
  b->compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(1.f, nullptr, b->empty.get(), btVector3(0.1f, 0.1f, 0.1f));
  b->rb = std::make_unique<btRigidBody>(info);
  b->rb->setUserIndex(kKindBody);
  // Bullet hands this pointer back in contacts and rays. It stays valid while the bodies list
  // grows, because the list holds pointers to separately allocated objects.
  b->rb->setUserPointer(b.get());
  b->rb->setSleepingThresholds(0.05f, 0.05f);
  Transform* t = r->transform();
  Vec3 p = t->position();
  Quat q = t->rotation();
  b->SetObjectPose(p, q);
  // Written, previous and current pose start out equal, so PreStep does not take the new body for
  // one moved by code and interpolation has no distance to cover.
  b->writtenPos = b->prevPos = b->curPos = p;
  b->writtenRot = b->prevRot = b->curRot = q;
  r->body_ = b.get();
  w.bodies.push_back(std::move(b));
  w.topologyDirty = true;
}

// Forgets remembered pairs of a collider that is going away, so no exit is sent for it. It also
// matters because pairs are told apart by address: a new collider at the same address would
// otherwise pass for a known pair and get no enter.
static void PurgePairs(World& w, const Collider* c) {
  auto bad = [c](const PairEntry& e) { return e.a == c || e.b == c; };
  std::erase_if(w.triggerPrev, bad);
  std::erase_if(w.contactPrev, bad);
}

void RemoveBody(Rigidbody* r) {
  World& w = TheWorld();
  Body* b = r->body_;
  if (!b) return;
  RemoveBodyFromWorld(w, *b);
  // A hinge refers to the Bullet bodies directly, so it has to leave the world and be destroyed
  // before the body is freed at the end. The joint record stays and is marked dirty; PreStep
  // attaches it to whatever body it finds then.
  for (auto& j : w.joints)
    if (j->a == b || j->b == b) {
      if (j->inWorld) w.world.removeConstraint(j->hinge.get());
      j->inWorld = false;
      j->hinge.reset();
      j->a = j->b = nullptr;
      j->dirty = true;
    }
  // Shapes and wheels belong to the world's own lists and outlive the body, so their back pointers
  // are cleared before it is freed. SyncTopology can then give them to a body further up or, for a
  // solid shape, an object of its own.
  for (Shape* s : b->shapes) s->body = nullptr;
  for (Shape* s : b->triggers) s->body = nullptr;
  for (Wheel* wh : b->wheels) wh->body = nullptr;
  r->body_ = nullptr;
  std::erase_if(w.bodies, [b](const std::unique_ptr<Body>& p) { return p.get() == b; });
  w.topologyDirty = true;
}

void AddShape(Collider* c) {
  World& w = TheWorld();
  // A second call for the same collider does nothing. The geometry is left to SyncTopology, which
  // by then knows whether the collider sits under a body.
  if (c->shape()) return;
  auto s = std::make_unique<Shape>();
  s->owner = c;
  c->shape_ = s.get();
  w.shapes.push_back(std::move(s));
  w.topologyDirty = true;
}

void RemoveShape(Collider* c) {
  World& w = TheWorld();
  Shape* s = c->shape();
  if (!s) return;
  // The order matters: the shape leaves the world and its body's lists first, then the remembered
  // pairs go, and only then is the memory released.
  RemoveShapeFromWorld(w, *s);
  PurgePairs(w, c);
  c->shape_ = nullptr;
  std::erase_if(w.shapes, [s](const std::unique_ptr<Shape>& p) { return p.get() == s; });
  w.topologyDirty = true;
}

void ShapeChanged(Collider* c) {
  if (Shape* s = c->shape()) {
    s->built = false;
    TheWorld().topologyDirty = true;
  }
}

// Gives the wheel a sphere that takes part in trigger overlaps and nothing else, as its group
// meets only the two trigger groups. SyncTopology adds it to the world once the wheel has a body;
// a wheel without one stays out.
void AddWheel(WheelCollider* wc) {
  World& w = TheWorld();
  if (wc->wheel_) return;
  auto wh = std::make_unique<Wheel>();
  wh->owner = wc;
  wh->probeShape = std::make_unique<btSphereShape>(1.f);
  wh->probe = std::make_unique<btCollisionObject>();
  wh->probe->setCollisionShape(wh->probeShape.get());
  wh->probe->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
  wh->probe->forceActivationState(DISABLE_DEACTIVATION);
  wh->probe->setUserIndex(kKindWheel);
  wh->probe->setUserPointer(wh.get());
  wc->wheel_ = wh.get();
  w.wheels.push_back(std::move(wh));
  w.topologyDirty = true;
}

void RemoveWheel(WheelCollider* wc) {
  World& w = TheWorld();
  Wheel* wh = wc->wheel_;
  if (!wh) return;
  if (wh->inWorld) w.world.removeCollisionObject(wh->probe.get());
  if (wh->body) std::erase(wh->body->wheels, wh);
  PurgePairs(w, wc);
  wc->wheel_ = nullptr;
  std::erase_if(w.wheels, [wh](const std::unique_ptr<Wheel>& p) { return p.get() == wh; });
}

// Only the record is made here. PreStep builds the hinge in the first step in which a body is
// found at or above the joint.
void AddJoint(HingeJoint* j) {
  World& w = TheWorld();
  auto jt = std::make_unique<Joint>();
  jt->owner = j;
  j->joint_ = jt.get();
  w.joints.push_back(std::move(jt));
}

void RemoveJoint(HingeJoint* j) {
  World& w = TheWorld();
  Joint* jt = j->joint_;
  if (!jt) return;
  if (jt->inWorld) w.world.removeConstraint(jt->hinge.get());
  j->joint_ = nullptr;
  std::erase_if(w.joints, [jt](const std::unique_ptr<Joint>& p) { return p.get() == jt; });
}

// Turns a Bullet object back into the collider that game code knows, using the kind stored in the
// user index to read the user pointer as the right type. For a body, childIndex picks the shape;
// an index out of range, such as the -1 Bullet gives when there is no child, falls back to the
// first. A body without shapes gives null.
Collider* ColliderOf(const btCollisionObject* o, int childIndex) {
  if (!o) return nullptr;
  switch (o->getUserIndex()) {
    case kKindShape: return static_cast<Shape*>(o->getUserPointer())->owner;
    case kKindWheel: return static_cast<Wheel*>(o->getUserPointer())->owner;
    case kKindBody: {
      const Body* b = static_cast<const Body*>(o->getUserPointer());
      if (b->shapes.empty()) return nullptr;
      if (childIndex < 0 || childIndex >= int(b->shapes.size())) childIndex = 0;
      return b->shapes[size_t(childIndex)]->owner;
    }
  }
  return nullptr;
}

// ---- topology ----------------------------------------------------------------------------------

void MarkTopologyDirty() { TheWorld().topologyDirty = true; }

// Brings the Bullet world in line with the components. Shapes come first because they fill the
// bodies' lists and mark bodies dirty, then wheels, and the bodies are rebuilt last from the
// finished lists. Queries call this as well as the step, so a collider added a moment ago can be
// hit at once.
void SyncTopology() {
  World& w = TheWorld();
  if (!w.topologyDirty) return;
  w.topologyDirty = false;
  // An empty world (between scenes) forgets the broadphase's and solver's history, so a scene
  // loaded again steps exactly as it did the first time.
  if (w.world.getNumCollisionObjects() == 0) {
    w.broadphase.resetPool(&w.dispatcher);
    w.solver.reset();
  }
  for (auto& up : w.shapes) {
    Shape& s = *up;
    Body* nb = NearestBody(s.owner->transform());
    // A solid shape under a body lives inside that body's compound. One without a body, and a
    // trigger in either case, needs a collision object of its own.
    bool ownObject = !nb || s.owner->isTrigger;
    bool placementChanged = nb != s.body || !s.built || (ownObject && !s.inWorld);
    if (!placementChanged) continue;
    RemoveShapeFromWorld(w, s);
    if (!s.built) BuildShape(s);
    if (nb) {
      s.body = nb;
      nb->dirty = true;
      if (s.owner->isTrigger) {
        nb->triggers.push_back(&s);
        s.rel = RelativePose(s.owner->transform(), nb->owner->transform());
        AddShapeObject(w, s, kTriggerBody);
        // Replaces the static flag set by AddShapeObject, since this trigger travels with its
        // body: PreStep moves its object in each step.
        s.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
      } else {
        nb->shapes.push_back(&s);
      }
    } else {
      AddShapeObject(w, s, s.owner->isTrigger ? kTriggerStatic : kStatic);
      Transform* tr = s.owner->transform();
      // The starting point for the movement check in PreStep, which applies to shapes without a
      // body.
      s.lastPos = tr->position();
      s.lastRot = tr->rotation();
      s.lastScale = tr->lossyScale();
    }
  }
  for (auto& up : w.wheels) {
    Wheel& wh = *up;
    Body* nb = NearestBody(wh.owner->transform());
    if (nb == wh.body) continue;
    if (wh.body) std::erase(wh.body->wheels, &wh);
    wh.body = nb;
    wh.stepped = false;
    if (nb) nb->wheels.push_back(&wh);
    if (!wh.inWorld) {
      w.world.addCollisionObject(wh.probe.get(), kWheelProbe, MaskOf(kWheelProbe));
      wh.inWorld = true;
    }
  }
  w.staticsUnseen = true;
  w.staticTerrains.clear();
  // Raw pointers into shapes, gathered afresh whenever the set of shapes may have changed, so none
  // of them outlives its shape into the next step. Terrains under a body are left out.
  for (auto& up : w.shapes)
    if (up->terrain && !up->body) w.staticTerrains.push_back(up.get());
  for (auto& up : w.bodies) {
    Body& b = *up;
    // Compound child order must match the shapes list; keep it stable by collider creation.
    if (b.dirty) RebuildBody(w, b);
    ApplyBodySettings(w, b, Time::fixedDeltaTime);
  }
}

}  // namespace eng::physics_detail

namespace eng {
using namespace physics_detail;

namespace {

// Positions match within 0.00001 units and rotations within about a twentieth of a degree. The
// absolute value is needed because q and -q are the same rotation and their dot product is near
// -1.
bool SamePose(Vec3 a, Vec3 b, Quat qa, Quat qb) {
  return (a - b).sqrMagnitude() < 1e-10f && std::fabs(Quat::Dot(qa, qb)) > 1.f - 1e-7f;
}

// Before the step: code-moved transforms, settings, trigger and static poses, joints.
void PreStep(World& w, float dt) {
  // Everything game code changed since the last step is carried into Bullet here: settings first,
  // then body poses, then the triggers and child shapes placed relative to those bodies, then
  // terrains and statics, and joints last, since they measure their pivots from the final body
  // poses.
  for (auto& up : w.bodies) {
    Body& b = *up;
    ApplyBodySettings(w, b, dt);
    btRigidBody* rb = b.rb.get();
    Transform* t = b.owner->transform();
    // For an object without a parent, local and world pose are the same, so the local one is used.
    // PostStep and AnimatorPass store writtenPos and writtenRot by the same choice, which keeps
    // the comparison below exact.
    Vec3 p = t->localPosition();
    Quat q = t->localRotation();
    if (t->parent()) {
      p = t->position();
      q = t->rotation();
    }
    if (!SamePose(p, b.writtenPos, q, b.writtenRot)) {
      // Moved from code: teleport.
      b.SetObjectPose(p, q);
      // The previous pose is set as well, so interpolation does not draw the object sliding from
      // its old place to the new one.
      b.writtenPos = b.prevPos = b.curPos = p;
      b.writtenRot = b.prevRot = b.curRot = q;
      rb->activate(true);
    }
    if (b.owner->isKinematic) {
      Pose cur = b.ObjectPose();
      Vec3 tp = b.hasMovePos ? b.movePos : cur.p;
      Quat tq = b.hasMoveRot ? b.moveRot : cur.q;
      if (dt > 0 && (b.hasMovePos || b.hasMoveRot)) {
        // Gives the kinematic body the speed that would carry it to its target within this step,
        // so that what it touches is pushed accordingly: 0.1 units in 0.02 s is 5 units per
        // second. PostStep then puts it exactly on the target.
        rb->setLinearVelocity(BT((tp - cur.p) / dt));
        Quat d = tq * cur.q.inverse();
        float ang;
        Vec3 axis;
        d.ToAngleAxis(ang, axis);
        // Takes the short way round: a turn of 350 degrees becomes -10, which avoids a huge spin
        // in the wrong direction.
        if (ang > 180.f) ang -= 360.f;
        rb->setAngularVelocity(BT(axis * (ang * Mathf::Deg2Rad / dt)));
      } else {
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
      }
    } else if (b.hasMovePos || b.hasMoveRot) {
      // A dynamic body asked to move is simply placed there, and the request is used up now. A
      // kinematic one keeps its request until PostStep, which still needs the target.
      Pose cur = b.ObjectPose();
      b.SetObjectPose(b.hasMovePos ? b.movePos : cur.p, b.hasMoveRot ? b.moveRot : cur.q);
      b.hasMovePos = b.hasMoveRot = false;
    }
    // Kept because the solver changes velocities during the step; collision callbacks report the
    // impact speed from before it.
    b.preLin = rb->getLinearVelocity();
    b.preAng = rb->getAngularVelocity();
    if (!b.triggers.empty()) {
      Pose bp = b.ObjectPose();
      for (Shape* s : b.triggers) {
        // A trigger on the body's own object keeps its relative pose, while one on a child object
        // may have been animated and is measured again.
        if (s->owner->transform() != t) s->rel = RelativePose(s->owner->transform(), t);
        btTransform wt;
        Quat q2 = bp.q * s->rel.q;
        wt.setRotation(BT(q2));
        wt.setOrigin(BT(bp.p + bp.q * s->rel.p + q2 * s->shapeOffset));
        s->object->setWorldTransform(wt);
      }
    }
    // Solid children whose objects move relative to the body.
    for (size_t i = 0; i < b.shapes.size(); ++i) {
      Shape* s = b.shapes[i];
      if (s->owner->transform() == t) continue;
      Pose r = RelativePose(s->owner->transform(), t);
      if (SamePose(r.p, s->rel.p, r.q, s->rel.q)) continue;
      s->rel = r;
      btTransform ct;
      ct.setRotation(BT(r.q));
      ct.setOrigin(BT(r.p + r.q * s->shapeOffset - b.com));
      b.compound->updateChildTransform(int(i), ct, true);
    }
  }
  // Terrains rebuild when their data changed.
  for (Shape* s : w.staticTerrains) {
    if (!s->inWorld) continue;
    Terrain* t = s->terrain->GetComponent<Terrain>();
    if (t && t->version() != s->terrainVersion) {
      // The rebuild replaces the shape the object points to, so the object leaves the world first,
      // which also drops contacts cached against the old surface.
      RemoveShapeFromWorld(w, *s);
      BuildShape(*s);
      AddShapeObject(w, *s, kStatic);
    }
  }
  // Static colliders follow their transforms. Unless a watched transform was written (or
  // colliders came or went) none has moved, and a forest costs nothing; otherwise a collider
  // none of whose transforms was written since the last look costs a stamp comparison.
  const bool staticsMayHaveMoved = Transform::TakeWatchedWrite() || w.staticsUnseen;
  w.staticsUnseen = false;
  // The watched-write check above is the left operand of the ||, so it runs in each step, even
  // when staticsUnseen alone would already decide the matter.
  for (auto& up : staticsMayHaveMoved ? w.shapes : w.noShapes) {
    Shape& s = *up;
    if (s.body || !s.inWorld) continue;
    Transform* tr = s.owner->transform();
    const uint64_t stamp = tr->chainWriteStamp();
    if (stamp == s.seenStamp) continue;
    s.seenStamp = stamp;
    for (Transform* t = tr; t; t = t->parent()) t->MarkWatched();  // new, or maybe a new parent
    Vec3 p = tr->position();
    Quat q = tr->rotation();
    if (SamePose(p, s.lastPos, q, s.lastRot)) continue;
    s.lastPos = p;
    s.lastRot = q;
    Vec3 sc = tr->lossyScale();
    // The scale is baked into the shape, so a new scale needs a new shape, while a plain move only
    // needs a new transform.
    if ((sc - s.lastScale).sqrMagnitude() > 1e-10f) {
      s.lastScale = sc;
      int g = s.owner->isTrigger ? kTriggerStatic : kStatic;
      RemoveShapeFromWorld(w, s);
      BuildShape(s);
      AddShapeObject(w, s, g);
    } else {
      s.object->setWorldTransform(ShapeWorldTransform(s));
      w.world.updateSingleAabb(s.object.get());  // the step refreshes moving objects' boxes only
    }
  }
  for (auto& up : w.joints) {
    Joint& j = *up;
    HingeJoint* h = j.owner;
    Body* a = NearestBody(h->transform());
    Body* bb = h->connectedBody ? h->connectedBody->body() : nullptr;
    // The hinge is made anew when either body differs from the one it was built with, when
    // RemoveBody marked it dirty, or when a body has turned up for a joint that has no hinge yet.
    // With no connected body the hinge is fixed to the world.
    if (j.dirty || a != j.a || bb != j.b || (!j.hinge && a)) {
      if (j.inWorld) w.world.removeConstraint(j.hinge.get());
      j.inWorld = false;
      j.hinge.reset();
      j.a = a;
      j.b = bb;
      j.dirty = false;
      if (a) {
        // Pivot and axis in each body's centre-of-mass frame.
        Transform* ht = h->transform();
        Vec3 pw = ht->TransformPoint(h->anchor);
        Vec3 aw = ht->TransformDirection(h->axis).normalized();
        // An axis of zero length cannot be normalized and would make an invalid frame, so the x
        // axis is used instead.
        if (aw.sqrMagnitude() < 0.5f) aw = Vec3::right();
        btTransform ta = a->rb->getWorldTransform().inverse();
        btVector3 pa = ta * BT(pw), axa = ta.getBasis() * BT(aw);
        if (bb) {
          btTransform tb = bb->rb->getWorldTransform().inverse();
          j.hinge = std::make_unique<btHingeConstraint>(*a->rb, *bb->rb, pa, tb * BT(pw), axa,
                                                        tb.getBasis() * BT(aw), false);
        } else {
          j.hinge = std::make_unique<btHingeConstraint>(*a->rb, pa, axa, false);
        }
        // The second argument turns off collisions between the two linked bodies, which usually
        // overlap around the pivot.
        w.world.addConstraint(j.hinge.get(), true);
        j.inWorld = true;
      }
    }
    // Limits and motor are set in each step, so game code can change them at any time without the
    // hinge being rebuilt.
    if (j.hinge) {
      if (h->useLimits)
        j.hinge->setLimit(h->limits.min * Mathf::Deg2Rad, h->limits.max * Mathf::Deg2Rad, 0.9f, 0.3f,
                          std::clamp(h->limits.bounciness, 0.f, 1.f));
      else
        j.hinge->setLimit(1.f, -1.f);  // lower > upper: free
      bool motor = h->useMotor && h->motor.force > 0.f;
      float target = h->motor.targetVelocity * Mathf::Deg2Rad;
      if (motor && h->motor.freeSpin) {
        // Free spin: drive up to the target but never hold a faster spin back.
        float v = h->velocity() * Mathf::Deg2Rad;
        // With a target of 90 degrees per second, a hinge turning at 120 gets no motor, while one
        // at 60 is driven. A negative target works the same way in the other direction.
        if ((target >= 0 && v > target) || (target < 0 && v < target)) motor = false;
      }
      // Bullet limits a motor by impulse per step and not by force, hence the factor dt: a force
      // of 100 at 0.02 s allows an impulse of 2.
      j.hinge->enableAngularMotor(motor, target, h->motor.force * dt);
      if (motor) {
        // A sleeping body would not respond to the motor, so both ends are kept awake while it
        // runs.
        j.a->rb->activate(true);
        if (j.b) j.b->rb->activate(true);
      }
    }
  }
}

void PostStep(World& w) {
  for (auto& up : w.bodies) {
    Body& b = *up;
    btRigidBody* rb = b.rb.get();
    if (!b.owner->isKinematic) {
      // Shortens the spin vector and keeps its axis: a speed of 14 against a limit of 7 is halved.
      // A limit that is negative or not finite means no limit.
      float maxW = b.owner->maxAngularVelocity;
      btVector3 av = rb->getAngularVelocity();
      float m = float(av.length());
      if (std::isfinite(maxW) && maxW >= 0.f && m > maxW) rb->setAngularVelocity(av * (maxW / m));
    }
    if (b.owner->isKinematic) {
      // Bullet may land slightly off the target, so the body is set on it exactly. The velocities
      // only served this step; left in place they would keep pushing things after the movement has
      // ended.
      Pose cur = b.ObjectPose();
      if (b.hasMovePos || b.hasMoveRot) {
        b.SetObjectPose(b.hasMovePos ? b.movePos : cur.p, b.hasMoveRot ? b.moveRot : cur.q);
        b.hasMovePos = b.hasMoveRot = false;
      }
      rb->setLinearVelocity(btVector3(0, 0, 0));
      rb->setAngularVelocity(btVector3(0, 0, 0));
    }
    Pose p = b.ObjectPose();
    // The last two step results are what AnimatorPass blends between.
    b.prevPos = b.curPos;
    b.prevRot = b.curRot;
    b.curPos = p.p;
    b.curRot = p.q;
    Transform* t = b.owner->transform();
    // A body that did not move leaves its transform unwritten, so resting objects do not disturb
    // their children or the watched transforms.
    if (!SamePose(p.p, b.writtenPos, p.q, b.writtenRot)) {
      if (t->parent()) t->SetPositionAndRotation(p.p, p.q);
      else {
        t->SetLocalPosition(p.p);
        t->SetLocalRotation(p.q);
      }
      // Reads the pose back from the transform instead of storing p, because converting to a
      // parent's space and back may round. Otherwise PreStep could take the rounding for a move by
      // game code.
      b.writtenPos = t->parent() ? t->position() : t->localPosition();
      b.writtenRot = t->parent() ? t->rotation() : t->localRotation();
    }
  }
}

bool PairWanted(Collider* a, Collider* b) {
  // ColliderOf gives null for a body without shapes, so missing colliders are turned away here.
  if (!a || !b || a == b) return false;
  Rigidbody* ra = a->attachedRigidbody();
  Rigidbody* rb = b->attachedRigidbody();
  return !(ra && ra == rb);  // a body's own colliders never meet
}

// Turns Bullet's manifolds into two sorted lists without duplicates, one for trigger overlaps and
// one for solid contacts. Both are then compared with last step's lists, which must be sorted the
// same way for the search to work.
void CollectPairs(World& w) {
  w.triggerNow.clear();
  w.contactNow.clear();
  int n = w.dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = w.dispatcher.getManifoldByIndexInternal(i);
    int np = m->getNumContacts();
    if (np == 0) continue;
    const btCollisionObject* oa = m->getBody0();
    const btCollisionObject* ob = m->getBody1();
    bool ta = oa->getUserIndex() == kKindShape && static_cast<Shape*>(oa->getUserPointer())->owner->isTrigger;
    bool tb = ob->getUserIndex() == kKindShape && static_cast<Shape*>(ob->getUserPointer())->owner->isTrigger;
    bool wa = oa->getUserIndex() == kKindWheel, wb = ob->getUserIndex() == kKindWheel;
    if (ta || tb) {
      // One entry per (trigger, other collider); a compound other side may bring several children.
      for (int k = 0; k < np; ++k) {
        const btManifoldPoint& pt = m->getContactPoint(k);
        Collider* ca = ColliderOf(oa, pt.m_index0);
        Collider* cb = ColliderOf(ob, pt.m_index1);
        if (!PairWanted(ca, cb)) continue;
        float d = pt.getDistance();
        // When both sides are triggers the overlap is entered twice, once from each side, and each
        // entry has its own enter and exit.
        if (ta) w.triggerNow.push_back({ca, cb, d, m});
        if (tb) w.triggerNow.push_back({cb, ca, d, m});
      }
    } else if (!wa && !wb) {
      // The first point names the two colliders and the deepest point gives the distance. Wheel
      // probes do not get this far, as they produce trigger overlaps only.
      const btManifoldPoint& pt = m->getContactPoint(0);
      Collider* ca = ColliderOf(oa, pt.m_index0);
      Collider* cb = ColliderOf(ob, pt.m_index1);
      if (!PairWanted(ca, cb)) continue;
      float d = pt.getDistance();
      for (int k = 1; k < np; ++k) d = std::min(d, float(m->getContactPoint(k).getDistance()));
      // Ordering by address makes a pair the same entry whichever object Bullet lists first in
      // this step.
      if (ca < cb) w.contactNow.push_back({ca, cb, d, m});
      else w.contactNow.push_back({cb, ca, d, m});
    }
  }
  // Sort, merge duplicates keeping the smallest distance.
  auto merge = [](std::vector<PairEntry>& v) {
    std::sort(v.begin(), v.end());
    size_t o = 0;
    // o is the write position, at or behind i. Sorting has put equal pairs side by side, so
    // comparing with the last one kept is enough: distances 0.02 and -0.01 become one entry with
    // -0.01.
    for (size_t i = 0; i < v.size(); ++i) {
      if (o > 0 && v[o - 1].same(v[i])) v[o - 1].minDist = std::min(v[o - 1].minDist, v[i].minDist);
      else v[o++] = v[i];
    }
    v.resize(o);
  };
  merge(w.triggerNow);
  merge(w.contactNow);
  // Hysteresis: a new overlap must really overlap; a known one lasts while Bullet keeps points.
  auto settle = [](std::vector<PairEntry>& now, const std::vector<PairEntry>& prev, float enterDist) {
    size_t o = 0;
    for (size_t i = 0; i < now.size(); ++i) {
      bool known = std::binary_search(prev.begin(), prev.end(), now[i]);
      // With an enter distance of 0.01, a new contact 0.02 away is dropped and so counts as new
      // again in the next step, while a contact already known is kept at 0.02. This stops events
      // from flickering when two surfaces hover near touching.
      if (known || now[i].minDist < enterDist) now[o++] = now[i];
    }
    now.resize(o);
  };
  settle(w.triggerNow, w.triggerPrev, 0.f);
  settle(w.contactNow, w.contactPrev, 0.01f);
}

void AddTarget(GameObject* go, GameObject** list, int& n) {
  if (!go) return;
  for (int i = 0; i < n; ++i)
    if (list[i] == go) return;
  list[n++] = go;
}

// Objects that hear about collider c: its own object, and its body's object.
int Listeners(Collider* c, GameObject** out) {
  // Writes at most two entries, so the callers' arrays of two are large enough. If the collider
  // sits on the body's own object, AddTarget drops the repeat and that object is told once.
  int n = 0;
  AddTarget(c->gameObject(), out, n);
  if (Rigidbody* r = c->attachedRigidbody()) AddTarget(r->gameObject(), out, n);
  return n;
}

template <class F> void ForEachComponent(GameObject* go, F&& f) {
  // By index: a callback may add components to this object.
  for (size_t i = 0; i < go->components().size(); ++i) {
    Component* c = go->components()[i].get();
    if (c && c->isActiveAndEnabled()) f(c);
  }
}

void DeliverTriggerPair(Collider* trig, Collider* other, bool enter) {
  GameObject* ta[2];
  GameObject* oa[2];
  int nt = Listeners(trig, ta), no = Listeners(other, oa);
  // A callback may destroy either collider, so the pointers are fetched from the handles again
  // before each call, and components after that point are skipped.
  Ref<Collider> rt(trig), ro(other);
  for (int i = 0; i < nt; ++i)
    ForEachComponent(ta[i], [&](Component* c) {
      if (Collider* o = ro.get()) enter ? c->OnTriggerEnter(o) : c->OnTriggerExit(o);
    });
  for (int i = 0; i < no; ++i)
    ForEachComponent(oa[i], [&](Component* c) {
      if (Collider* t = rt.get()) enter ? c->OnTriggerEnter(t) : c->OnTriggerExit(t);
    });
}

// Describes one contact as seen from self; DeliverContacts calls it twice with the sides
// exchanged. The velocities are those from before the step, so a body falling at (0,-5,0) onto a
// static sees a relative velocity of (0,5,0).
Collision MakeCollision(Body* selfBody, const btVector3& selfLin, Collider* self, Collider* other,
                        Body* otherBody, const btVector3& otherLin, btPersistentManifold* m) {
  Collision c;
  c.collider = other;
  c.rigidbody = other->attachedRigidbody();
  c.gameObject = other->gameObject();
  c.transform = other->transform();
  c.relativeVelocity = V(otherLin - selfLin);
  Vec3 imp{};
  // The manifold's side order is Bullet's own and need not match the order in the pair, so it is
  // checked which side self is on. Everything below, normals above all, is turned round to suit:
  // they point from the other collider towards self.
  bool selfIs0 = ColliderOf(m->getBody0(), m->getContactPoint(0).m_index0) == self ||
                 (selfBody && m->getBody0() == selfBody->rb.get());
  for (int k = 0; k < m->getNumContacts(); ++k) {
    const btManifoldPoint& pt = m->getContactPoint(k);
    ContactPoint cp;
    cp.point = V((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
    Vec3 nB = V(pt.m_normalWorldOnB);  // from B toward A
    cp.normal = selfIs0 ? nB : -nB;
    cp.thisCollider = selfIs0 ? ColliderOf(m->getBody0(), pt.m_index0) : ColliderOf(m->getBody1(), pt.m_index1);
    cp.otherCollider = selfIs0 ? ColliderOf(m->getBody1(), pt.m_index1) : ColliderOf(m->getBody0(), pt.m_index0);
    cp.separation = pt.getDistance();
    // Adds up the solver's push at each point along its normal, which gives the impulse self
    // received in this step.
    imp += cp.normal * pt.getAppliedImpulse();
    c.contacts.push_back(cp);
  }
  c.impulse = imp;
  (void)otherBody;
  return c;
}

void DeliverContacts(World& w) {
  // Trigger enters and exits, from the sorted lists.
  w.triggerEvents.clear();
  {
    // Walks the two sorted lists together. With previous pairs A, B and present pairs B, C, pair A
    // gets an exit, B gets nothing and C gets an enter.
    size_t i = 0, j = 0;
    auto& now = w.triggerNow;
    auto& prev = w.triggerPrev;
    while (i < now.size() || j < prev.size()) {
      if (j >= prev.size() || (i < now.size() && now[i] < prev[j])) {
        w.triggerEvents.push_back({Ref<Collider>(now[i].a), Ref<Collider>(now[i].b), true});
        ++i;
      } else if (i >= now.size() || prev[j] < now[i]) {
        w.triggerEvents.push_back({Ref<Collider>(prev[j].a), Ref<Collider>(prev[j].b), false});
        ++j;
      } else {
        ++i;
        ++j;
      }
    }
  }
  w.newContacts.clear();
  for (const PairEntry& e : w.contactNow)
    if (!std::binary_search(w.contactPrev.begin(), w.contactPrev.end(), e)) w.newContacts.push_back(e);
  // Swapped before the callbacks run, so that a collider removed inside one is purged from the
  // list the next step will compare with. Swapping also keeps both buffers' memory for reuse.
  std::swap(w.triggerPrev, w.triggerNow);
  std::swap(w.contactPrev, w.contactNow);
  if (w.triggerEvents.empty() && w.newContacts.empty()) return;

  for (auto& ev : w.triggerEvents) {
    Collider* t = ev.trigger.get();
    Collider* o = ev.other.get();
    if (t && o) DeliverTriggerPair(t, o, ev.enter);
  }
  if (w.newContacts.empty()) return;
  // Build every Collision first: callbacks may change the world.
  struct Pending { Ref<Collider> self; Collision c; };
  std::vector<Pending> pending;
  for (const PairEntry& e : w.newContacts) {
    Body* ba = e.a->attachedRigidbody() ? e.a->attachedRigidbody()->body() : nullptr;
    Body* bb = e.b->attachedRigidbody() ? e.b->attachedRigidbody()->body() : nullptr;
    btVector3 la = ba ? ba->preLin : btVector3(0, 0, 0), lb = bb ? bb->preLin : btVector3(0, 0, 0);
    // One record for each side, so both objects hear of the contact with their own normals. A side
    // without a body counts as having no velocity.
    pending.push_back({Ref<Collider>(e.a), MakeCollision(ba, la, e.a, e.b, bb, lb, e.manifold)});
    pending.push_back({Ref<Collider>(e.b), MakeCollision(bb, lb, e.b, e.a, ba, la, e.manifold)});
  }
  for (auto& p : pending) {
    Collider* self = p.self.get();
    if (!self) continue;
    GameObject* targets[2];
    int n = Listeners(self, targets);
    for (int i = 0; i < n; ++i) ForEachComponent(targets[i], [&](Component* c) { c->OnCollisionEnter(p.c); });
  }
}

// Acts only when the active scene is a different one from last time, so gravity that game code
// sets later lasts for the rest of the scene. A scene without the setting goes back to the default
// and does not inherit the previous scene's value.
void ReadSceneGravity(World& w) {
  const Scene* s = &Engine::Get().activeScene();
  if (s == w.lastScene) return;
  w.lastScene = s;
  const auto& st = s->settings();
  Vec3 g{0, -9.81f, 0};
  if (st.contains("gravity")) {
    const auto& j = st["gravity"];
    if (j.is_array() && j.size() == 3 && j[0].is_number() && j[1].is_number() && j[2].is_number())
      g = Vec3{j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    else
      Debug::LogWarning("scene ", s->name(), ": settings.gravity must be [x, y, z]; using (0, -9.81, 0)");
  }
  Physics::SetGravity(g);
}

}  // namespace

PhysicsSystem& PhysicsSystem::Install() {
  static PhysicsSystem* sys = new PhysicsSystem();
  Engine& e = Engine::Get();
  // Repeated calls return the same system and register it once.
  if (!e.FindSystem<PhysicsSystem>()) e.AddSystem(sys);
  return *sys;
}

void PhysicsSystem::SceneLoaded(Scene&) { ReadSceneGravity(TheWorld()); }

// The order is fixed: topology before poses, wheels before Bullet's step so that what they apply
// takes part in it, and the transforms written back before contacts are delivered, so callbacks
// see the objects where the step left them. Callbacks come last because they may change the world.
void PhysicsSystem::FixedStep(float dt) {
  if (!(dt > 0.f)) return;
  World& w = TheWorld();
  ReadSceneGravity(w);
  SyncTopology();
  PreStep(w, dt);
  for (auto& b : w.bodies)
    if (!b->wheels.empty()) StepWheels(*b, dt, w.gravity);
  // With 0 as the number of substeps, Bullet takes a single step of exactly dt and keeps no
  // leftover time of its own.
  w.world.stepSimulation(dt, 0, dt);
  // Static leaves settle into the broadphase's fixed tree one at a time as they stop moving,
  // which leaves it lopsided (rays and pair searches then walk long chains of nodes): it is
  // rebuilt whenever its count changed.
  if (btDbvt& fixed = w.broadphase.m_sets[1]; fixed.m_leaves != w.fixedLeaves) {
    fixed.optimizeTopDown();
    w.fixedLeaves = fixed.m_leaves;
  }
  PostStep(w);
  CollectPairs(w);
  DeliverContacts(w);
}

void PhysicsSystem::AnimatorPass() {
  World& w = TheWorld();
  float step = Time::fixedDeltaTime;
  if (!(step > 0.f)) return;
  // The share of the way from the last step to the next: 0.01 s after a step of 0.02 s gives 0.5.
  // Bodies are therefore shown between their last two results, slightly behind the simulation.
  float alpha = std::clamp(float((Time::time - Time::fixedTime) / step), 0.f, 1.f);
  // A body that game code has moved since the physics last wrote it (a checkpoint putting the
  // truck back, a respawn) keeps that pose: the next step teleports it there. Judged for every
  // body before any is written, since writing a parent body moves its child bodies too.
  static std::vector<char> movedByCode;
  // Grown by doubling: falling debris adds bodies one at a time.
  if (movedByCode.capacity() < w.bodies.size()) movedByCode.reserve(std::max(w.bodies.size(), 2 * movedByCode.capacity()));
  movedByCode.assign(w.bodies.size(), 0);
  for (size_t i = 0; i < w.bodies.size(); ++i) {
    const Body& b = *w.bodies[i];
    const Transform* t = b.owner->transform();
    movedByCode[i] = t->parent() ? !SamePose(t->position(), b.writtenPos, t->rotation(), b.writtenRot)
                                 : !SamePose(t->localPosition(), b.writtenPos, t->localRotation(), b.writtenRot);
  }
  for (size_t i = 0; i < w.bodies.size(); ++i) {
    Body& b = *w.bodies[i];
    if (b.owner->interpolation != 1 || b.owner->isKinematic || movedByCode[i]) continue;
    Vec3 p = Vec3::LerpUnclamped(b.prevPos, b.curPos, alpha);
    Quat q = Quat::Slerp(b.prevRot, b.curRot, alpha);
    Transform* t = b.owner->transform();
    t->SetPositionAndRotation(p, q);
    // Recording the blended pose as written by physics keeps the next PreStep from taking it for a
    // teleport. Bullet's own pose is left alone, so drawing does not affect the simulation.
    b.writtenPos = t->parent() ? t->position() : t->localPosition();
    b.writtenRot = t->parent() ? t->rotation() : t->localRotation();
  }
}

size_t PhysicsSystem::bodyCount() const { return TheWorld().bodies.size(); }
size_t PhysicsSystem::wheelCount() const { return TheWorld().wheels.size(); }

// ---- queries ---------------------------------------------------------------------------------

namespace {

bool HitsTriggers(QueryTriggerInteraction q) {
  return q == QueryTriggerInteraction::Collide ||
         (q == QueryTriggerInteraction::UseGlobal && TheWorld().queriesHitTriggers);
}

bool ColliderPasses(Collider* c, int layerMask, bool triggers) {
  if (!c || dynamic_cast<WheelCollider*>(c)) return false;
  if (c->isTrigger && !triggers) return false;
  int layer = c->gameObject()->layer;
  // The range check comes before the shift, which is defined only for 0 to 31. A collider on a
  // layer outside that range is not found by queries.
  return layer >= 0 && layer < 32 && (layerMask & (1 << layer));
}

// Serves both kinds of ray query: the nearest hit is kept in best, or every accepted hit is
// appended to out. Bullet calls it with candidates in no particular order of distance.
struct RayCallback : btCollisionWorld::RayResultCallback {
  btVector3 from, to;
  int layerMask;
  bool triggers;
  bool all;
  std::vector<RaycastHit>* out = nullptr;
  RaycastHit best;
  RayCallback(btVector3 f, btVector3 t, int m, bool tr, bool a) : from(f), to(t), layerMask(m), triggers(tr), all(a) {
    m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
    // Wheel probes are not in the mask, and triggers are left out early unless asked for, which
    // spares testing their shapes.
    m_collisionFilterMask = kDynamic | kStatic | kKinematic | (tr ? (kTriggerStatic | kTriggerBody) : 0);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    // For a compound Bullet passes the child's index in the triangle field. On an object with a
    // single shape the same field may be a real triangle number, so it is thrown away there.
    if (r.m_collisionObject->getUserIndex() != kKindBody) child = -1;
    Collider* c = ColliderOf(r.m_collisionObject, child);
    // Returning the fraction unchanged lets the ray go on as if this object were not there.
    if (!ColliderPasses(c, layerMask, triggers)) return m_closestHitFraction;
    RaycastHit h;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    h.point = V(from.lerp(to, r.m_hitFraction));
    h.normal = V(n.normalized());
    h.distance = float((to - from).length() * r.m_hitFraction);
    h.collider = c;
    h.rigidbody = c->attachedRigidbody();
    h.transform = c->transform();
    // This is what hasHit looks at, so it must be set for accepted hits only.
    m_collisionObject = r.m_collisionObject;
    if (all) {
      out->push_back(h);
      // The fraction stays at its full length, so farther objects are still reported.
      return m_closestHitFraction;
    }
    m_closestHitFraction = r.m_hitFraction;
    best = h;
    return r.m_hitFraction;
  }
};

// Finite ray end: "no limit" is cast to a long but finite distance.
bool RayEnds(Vec3 origin, Vec3 dir, float maxDistance, btVector3& from, btVector3& to) {
  float m = dir.magnitude();
  // Written as !(m > ...) so that a length that is not a number fails too. The direction need not
  // be normalized: (0,0,2) with distance 10 still ends 10 units away.
  if (!(m > 1e-12f) || !std::isfinite(m) || !std::isfinite(origin.x + origin.y + origin.z)) return false;
  float d = std::isfinite(maxDistance) ? maxDistance : 1e6f;
  if (!(d > 0.f)) return false;
  d = std::min(d, 1e6f);
  from = BT(origin);
  to = BT(origin + dir / m * d);
  return true;
}

}  // namespace

namespace Physics {

bool queriesHitTriggers() { return TheWorld().queriesHitTriggers; }
void SetQueriesHitTriggers(bool on) { TheWorld().queriesHitTriggers = on; }

bool Raycast(Vec3 origin, Vec3 dir, RaycastHit& hit, float maxDistance, int layerMask, QueryTriggerInteraction q) {
  btVector3 from, to;
  if (!RayEnds(origin, dir, maxDistance, from, to)) return false;
  // Brings in added and removed colliders but does not run PreStep, so an object moved since the
  // last step is still hit at its old place.
  SyncTopology();
  RayCallback cb(from, to, layerMask, HitsTriggers(q), false);
  TheWorld().world.rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  // Written on success only; after a miss the caller's hit keeps its old contents.
  hit = cb.best;
  return true;
}

bool Raycast(Vec3 origin, Vec3 dir, float maxDistance, int layerMask, QueryTriggerInteraction q) {
  RaycastHit h;
  return Raycast(origin, dir, h, maxDistance, layerMask, q);
}

std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 dir, float maxDistance, int layerMask,
                                   QueryTriggerInteraction q) {
  std::vector<RaycastHit> out;
  RaycastAll(origin, dir, out, maxDistance, layerMask, q);
  return out;
}

int RaycastAll(Vec3 origin, Vec3 dir, std::vector<RaycastHit>& out, float maxDistance, int layerMask,
               QueryTriggerInteraction q) {
  out.clear();
  btVector3 from, to;
  if (!RayEnds(origin, dir, maxDistance, from, to)) return 0;
  SyncTopology();
  RayCallback cb(from, to, layerMask, HitsTriggers(q), true);
  cb.out = &out;
  TheWorld().world.rayTest(from, to, cb);
  // Bullet reports hits in the order it visits objects, so they are put nearest first here.
  std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return static_cast<int>(out.size());
}

int OverlapSphere(Vec3 center, float radius, std::vector<Collider*>& out, int layerMask, QueryTriggerInteraction q) {
  out.clear();
  // A radius that is zero, negative, infinite or not a number finds nothing; out has been emptied
  // by then.
  if (!(radius > 0.f) || !std::isfinite(radius)) return 0;
  SyncTopology();
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  btTransform t;
  t.setIdentity();
  t.setOrigin(BT(center));
  probe.setWorldTransform(t);
  struct CB : btCollisionWorld::ContactResultCallback {
    std::vector<Collider*>* out;
    int mask;
    bool triggers;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int ia,
                             const btCollisionObjectWrapper* b, int, int ib) override {
      // The probe is A; the other side's child index comes with it for compounds.
      const btCollisionObject* o = b->getCollisionObject();
      // A body's collider is picked by the child index. For other objects the index has no such
      // meaning and ColliderOf ignores it.
      int child = o->getUserIndex() == kKindBody ? ib : -1;
      Collider* c = ColliderOf(o, child >= 0 ? child : b->m_index);
      // One collider may give several contact points, so it is listed once, at its first.
      if (ColliderPasses(c, mask, triggers) && std::find(out->begin(), out->end(), c) == out->end())
        out->push_back(c);
      (void)a;
      (void)ia;
      return 0;
    }
  } cb;
  cb.out = &out;
  cb.mask = layerMask;
  cb.triggers = HitsTriggers(q);
  cb.m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
  cb.m_collisionFilterMask = kDynamic | kStatic | kKinematic | (cb.triggers ? (kTriggerStatic | kTriggerBody) : 0);
  TheWorld().world.contactTest(&probe, cb);
  return int(out.size());
}

std::vector<Collider*> OverlapSphere(Vec3 center, float radius, int layerMask, QueryTriggerInteraction q) {
  std::vector<Collider*> v;
  OverlapSphere(center, radius, v, layerMask, q);
  return v;
}

Vec3 gravity() { return TheWorld().gravity; }

void SetGravity(Vec3 g) {
  World& w = TheWorld();
  if (!std::isfinite(g.x + g.y + g.z)) {
    Debug::LogWarning("Physics.SetGravity: not a finite vector; ignored");
    return;
  }
  w.gravity = g;
  w.world.setGravity(BT(g));
  // Bullet passes new gravity to awake bodies only, so the applied value is cleared and
  // ApplyBodySettings hands it to sleeping ones too, while bodies with useGravity off get zero
  // again.
  for (auto& b : w.bodies) b->appliedGravity = -1;
}

// Calls the trigger callbacks directly for two objects, whether or not they overlap. The
// remembered pairs are not touched, so a real overlap of the same colliders still sends its own
// enter and exit.
bool DeliverTrigger(GameObject* trigger, GameObject* other, bool enter) {
  if (!trigger || !other) {
    Debug::LogWarning("trigger delivery: missing object");
    return false;
  }
  Collider* t = nullptr;
  for (auto& c : trigger->components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->isActiveAndEnabled() && col->isTrigger) {
      t = col;
      break;
    }
  Collider* o = nullptr;
  for (auto& c : other->components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->isActiveAndEnabled()) {
      o = col;
      break;
    }
  if (!t) {
    Debug::LogWarning("trigger delivery: ", trigger->name, " has no enabled trigger collider");
    return false;
  }
  if (!o) {
    Debug::LogWarning("trigger delivery: ", other->name, " has no enabled collider");
    return false;
  }
  DeliverTriggerPair(t, o, enter);
  return true;
}

}  // namespace Physics
}  // namespace eng
