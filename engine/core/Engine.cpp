/*
 * Drives the game from one Engine that is never destroyed: Frame steps the systems, components,
 * routines and timed calls in a fixed order. RefreshActivity and RefreshComponent decide which
 * components are live and put them on the lists that Frame walks. Callbacks may destroy or switch
 * almost anything, so walks use Ref handles or indices, and removed list entries are set to null
 * and swept out later. Destroys wait for the end of the frame, and scene loads requested during a
 * frame wait until it is over.
 */
#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/ObjectPool.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/res/SceneFile.h"

namespace eng {

namespace {
// Turns a mask with one bit set into its position, the index into lists_: kFixedUpdate is 4, which
// is shifted twice and gives 2.
int BitIndex(uint32_t bit) {
  int i = 0;
  while (bit > 1) {
    bit >>= 1;
    ++i;
  }
  return i;
}
// The callbacks that have a list in lists_. kPointer is left out because it marks a type for event
// routing and has no list.
constexpr uint32_t kListBits[] = {callbacks::kUpdate, callbacks::kLateUpdate, callbacks::kFixedUpdate,
                                  callbacks::kWillRender, callbacks::kAnimatorIK};
}  // namespace

// op is shared with the caller of LoadSceneAsync and outlives this struct; the builder and its
// half-built scene go away with it.
struct Engine::AsyncLoad {
  std::shared_ptr<AsyncOperation> op;
  std::unique_ptr<res::SceneBuilder> builder;
};

// Both scenes exist from the start, so activeScene() has something to return before a load. Build
// index -1 marks them as not from the build table.
Engine::Engine()
    : active_(std::make_unique<Scene>("Untitled", -1)),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad", -1)) {}

Engine& Engine::Get() {
  static Engine* e = new Engine();  // never destroyed: objects may outlive static teardown order
  return *e;
}

void Engine::Reset() {
  Engine& e = Get();
  e.async_.reset();
  e.pendingLoad_ = false;
  // The scenes go first, while the systems are still registered, so SceneUnloading and the
  // OnDestroy callbacks reach working systems. What those callbacks leave behind is cleared below.
  e.UnloadScene(*e.active_);
  e.UnloadScene(*e.persistent_);
  e.active_ = std::make_unique<Scene>("Untitled", -1);
  e.persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
  // Coroutine handles do not own their frames; clearing the lists without destroy() would leak
  // them.
  for (auto& r : e.routines_) r.h.destroy();
  for (auto& r : e.newRoutines_) r.h.destroy();
  e.routines_.clear();
  e.newRoutines_.clear();
  e.invokes_.clear();
  e.destroys_.clear();
  for (auto& l : e.lists_) l.clear();
  e.pendingStart_.clear();
  // Only the pointers are dropped. A system has to be added again after a Reset to take part in
  // frames.
  e.systems_.clear();
  e.fixedAccumulator_ = 0;
  e.suspend_ = 0;
  Time::Reset();
}

// Adding a system twice has no effect, so installers may call this again.
void Engine::AddSystem(System* s) {
  if (std::find(systems_.begin(), systems_.end(), s) != systems_.end()) return;
  systems_.push_back(s);
  // The stable sort keeps systems of equal order() in the order they were added.
  std::stable_sort(systems_.begin(), systems_.end(),
                   [](System* a, System* b) { return a->order() < b->order(); });
}
void Engine::RemoveSystem(System* s) { systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end()); }

// ---- the frame ---------------------------------------------------------------------------------
void Engine::Frame(float unscaledDt) {
  // While this is set, LoadScene only notes its request, so the scene is not swapped under the
  // loops below.
  inFrame_ = true;
  Time::unscaledDeltaTime = unscaledDt;
  // Only the scaled clock is capped. With a maximumDeltaTime of 0.1 and a timeScale of 0.5, a
  // frame of 0.4 s advances time by 0.05 and unscaledTime by 0.4.
  Time::deltaTime = std::min(unscaledDt, Time::maximumDeltaTime) * Time::timeScale;
  Time::unscaledTime += unscaledDt;
  Time::time += Time::deltaTime;
  ++Time::frameCount;

  for (System* s : systems_) s->BeginFrame();       // 1
  RunFixedSteps();                                  // 2
  // RunFixedSteps may already have run starts; this call catches components that became live
  // during the fixed steps, so their Start comes before their first Update.
  RunStarts();                                      // 3
  RunUpdate(callbacks::kUpdate);
  ResumeRoutines(Routine::Wait::Frame);             // 4
  RunInvokes();
  for (System* s : systems_) s->AnimatorPass();     // 5
  RunUpdate(callbacks::kLateUpdate);
  for (System* s : systems_) s->Render();           // 6
  // After Render, so an object destroyed during this frame's updates is still there when the
  // systems render it.
  FlushDestroys();                                  // 7
  for (System* s : systems_) s->EndFrame();
  inFrame_ = false;
  // A finished synchronous load drops async_, so the step below is then skipped. Both come after
  // the loops, when replacing the scene cannot disturb them.
  if (pendingLoad_) FinishSceneLoad();
  if (async_) StepAsyncLoad();
}

void Engine::RunFixedSteps() {
  if (!pendingStart_.empty()) RunStarts();  // Start comes before a component's first FixedUpdate
  // Time left over is carried to the next frame. With a step of 0.02, a frame of 0.05 runs two
  // steps and keeps 0.01.
  fixedAccumulator_ += Time::deltaTime;
  const float frameDt = Time::deltaTime;
  const float step = Time::fixedDeltaTime;
  // A step of zero or less would never end the loop below. When time is stopped the leftover is
  // dropped too, so no step is owed on resuming.
  if (step <= 0.f || Time::timeScale <= 0.f) {
    fixedAccumulator_ = 0;
    return;
  }
  // Float noise must not drop a step: 0.02 + 0.02 + ... should run a step every 0.02.
  while (fixedAccumulator_ + 1e-6 >= step) {
    fixedAccumulator_ -= step;
    Time::inFixedTimeStep = true;
    // FixedUpdate code that reads deltaTime sees the step length; the frame's own value is put
    // back after the loop.
    Time::deltaTime = step;
    Time::fixedTime += step;
    RunUpdate(callbacks::kFixedUpdate);
    for (System* s : systems_) s->FixedStep(step);
    ResumeRoutines(Routine::Wait::Fixed);
    Time::inFixedTimeStep = false;
  }
  Time::deltaTime = frameDt;
}

void Engine::RunStarts() {
  // A Start that ends up here again leaves the new arrivals to the loop below.
  if (runningStarts_) return;
  runningStarts_ = true;
  // A Start may activate further components, which land in pendingStart_; the loop goes on until
  // none are left, so they start in the same pass.
  while (!pendingStart_.empty()) {
    // The two lists trade places (and capacity), so starting components does not allocate.
    startBatch_.clear();
    startBatch_.swap(pendingStart_);
    // The batch is a member so that RemoveFromLists and DestroyComponent can null an entry that
    // goes away while an earlier Start runs.
    for (Component* c : startBatch_) {
      if (!c) continue;
      c->pendingStart_ = false;
      if (c->live_ && !c->started_) {
        // Set before the call, so a component that disables and enables itself inside Start is not
        // queued a second time.
        c->started_ = true;
        c->Start();
      }
    }
  }
  startBatch_.clear();
  runningStarts_ = false;
}

void Engine::RunUpdate(uint32_t bit) {
  auto& list = lists_[BitIndex(bit)];
  // The length is fixed up front: components that go live during this pass are appended and wait
  // for the next one. Indexing is needed because such an append may move the vector's storage.
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    // Null marks a component removed during a walk. One that has not had its Start yet stays on
    // the list and is passed over.
    if (!c || !c->started_) continue;
    switch (bit) {
      case callbacks::kUpdate: c->Update(); break;
      case callbacks::kLateUpdate: c->LateUpdate(); break;
      case callbacks::kFixedUpdate: c->FixedUpdate(); break;
      default: break;
    }
  }
  // Removal leaves nulls so that positions stay put while the loop runs; here they are swept out.
  list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
}

// The list may contain nulls left by RemoveFromLists, which callers have to skip.
const std::vector<Component*>& Engine::liveList(uint32_t bit) const { return lists_[BitIndex(bit)]; }

void Engine::AddToLists(Component* c) {
  for (uint32_t bit : kListBits)
    if (c->mask_ & bit) lists_[BitIndex(bit)].push_back(c);
}
void Engine::RemoveFromLists(Component* c) {
  for (uint32_t bit : kListBits)
    if (c->mask_ & bit) {
      auto& l = lists_[BitIndex(bit)];
      // A component is on a list at most once, as live_ guards both adding and removing, so the
      // search can stop at the first hit. Counting down with i-- > 0 also handles an empty list.
      for (size_t i = l.size(); i-- > 0;)
        if (l[i] == c) {
          l[i] = nullptr;
          break;
        }
    }
  // A component switched off before its Start must not be started later; when it goes live again
  // it is queued anew.
  for (auto& p : pendingStart_)
    if (p == c) p = nullptr;
  for (auto& p : startBatch_)
    if (p == c) p = nullptr;
}

// ---- activity ----------------------------------------------------------------------------------
void Engine::RefreshComponent(Component* c) {
  // While suspend_ is above zero no callbacks are delivered.
  if (suspend_ > 0 || c->destroyed_) return;
  GameObject* go = c->gameObject_;
  const bool objActive = go->activeInHierarchy_ && go->scene_;
  // Awake and OnDisable may destroy this component. The handle then reads as null, and it is
  // tested before c is touched again.
  Ref<Component> self(c);
  // Awake depends on the object alone: a disabled component on an active object gets Awake, but no
  // OnEnable until it is enabled.
  if (objActive && !c->awoken_) {
    c->awoken_ = true;
    c->Awake();
    if (!self || c->destroyed_) return;
  }
  // Worked out again from the object, because Awake may have changed the active or enabled state.
  const bool shouldLive = go->activeInHierarchy_ && go->scene_ && c->enabled_;
  if (shouldLive && !c->live_) {
    // Set before OnEnable, so a nested refresh from inside that callback does not add the
    // component to the lists or enable it twice.
    c->live_ = true;
    AddToLists(c);
    if (!c->started_ && !c->pendingStart_) {
      c->pendingStart_ = true;
      pendingStart_.push_back(c);
    }
    c->OnEnable();
  } else if (!shouldLive && c->live_) {
    c->live_ = false;
    RemoveFromLists(c);
    c->pendingStart_ = false;
    c->OnDisable();
    // Routines end when the object is deactivated, but go on when only the component is disabled.
    if (self && !go->activeInHierarchy_) StopRoutinesOf(c);
  }
}

void Engine::RefreshActivity(GameObject* go) {
  // The object's own flag is updated before its components and children are visited, since they
  // depend on it. Under suspend_ the flags still travel down the tree, but no component is
  // refreshed.
  go->UpdateActiveInHierarchy();
  // Components may add or destroy others while we walk, and callbacks may switch other objects
  // (which walks again, nested): walk by handle, from one scratch stack that nested walks push on
  // and pop back off, so switching objects on and off does not allocate.
  if (suspend_ == 0) {
    // base and end mark this walk's slice of the shared stack. Nested walks push above end and
    // shrink back to it, and access by index survives a reallocation.
    const size_t base = refreshComps_.size();
    for (auto& c : go->components_) refreshComps_.emplace_back(c.get());
    const size_t end = refreshComps_.size();
    for (size_t i = base; i < end; ++i)
      if (Component* c = refreshComps_[i].get()) RefreshComponent(c);
    refreshComps_.resize(base);
  }
  const size_t base = refreshKids_.size();
  for (Transform* t : go->transform_->children()) refreshKids_.emplace_back(t->gameObject());
  const size_t end = refreshKids_.size();
  for (size_t i = base; i < end; ++i)
    if (GameObject* g = refreshKids_[i].get()) RefreshActivity(g);
  refreshKids_.resize(base);
}

void Engine::ActivateHierarchy(GameObject* root) {
  if (root) RefreshActivity(root);
}

// ---- destroy -----------------------------------------------------------------------------------
void Engine::RequestDestroy(Object* o, float delay) { destroys_.push_back({Ref<Object>(o), Time::time + delay}); }

void Engine::FlushDestroys() {
  // Timed destroys (a one-shot sound source after its clip) wait here for many frames; only touch
  // the list when one is due, and split it in place, so a frame does not allocate for it.
  if (std::none_of(destroys_.begin(), destroys_.end(), [](const PendingDestroy& d) { return d.due <= Time::time; }))
    return;
  dueDestroys_.clear();
  // Entries that are not due slide down over the due ones. At time 10, due times 9.5, 12 and 10
  // leave only 12 in the list.
  size_t kept = 0;
  for (auto& d : destroys_) {
    if (d.due <= Time::time) dueDestroys_.push_back(d);
    else destroys_[kept++] = d;
  }
  destroys_.resize(kept);
  // A destroy requested by a callback in this loop goes to destroys_, not to this batch, so it
  // waits for the next flush.
  for (auto& d : dueDestroys_) {
    // Null when the object is already gone, for instance after two requests for it or when its
    // parent was destroyed first.
    Object* o = d.target.get();
    if (!o) continue;
    // A copy an ObjectPool handed out goes back to its pool.
    if (auto* go = dynamic_cast<GameObject*>(o); go && ObjectPool::Park(go)) continue;
    DestroyNow(o);
  }
  dueDestroys_.clear();
}

// Ends a component's life without freeing it: OnDisable if it is live, then OnDestroy if it ever
// had Awake. destroyed_ is set before OnDestroy, so a second call does not deliver it again.
void Engine::DestroyComponent(Component* c) {
  if (c->live_) {
    c->live_ = false;
    RemoveFromLists(c);
    c->OnDisable();
  }
  if (c->awoken_ && !c->destroyed_) {
    c->destroyed_ = true;
    c->OnDestroy();
  }
  // Also marks components that never had Awake, which keeps RefreshComponent from waking them
  // later.
  c->destroyed_ = true;
  StopRoutinesOf(c);
  // An empty operation name cancels every invoke of the component.
  CancelInvokes(c, {});
  for (auto& p : pendingStart_)
    if (p == c) p = nullptr;
  for (auto& p : startBatch_)
    if (p == c) p = nullptr;
}

// Delivers the callbacks only; memory is freed by the callers. An object's own components come
// before its children, and both are walked by handle because callbacks may remove some of them.
void Engine::DestroyObjectTree(GameObject* go) {
  std::vector<Ref<Component>> comps;
  for (auto& c : go->components_) comps.emplace_back(c.get());
  for (auto& r : comps)
    if (Component* c = r.get()) DestroyComponent(c);
  std::vector<Ref<GameObject>> kids;
  for (Transform* t : go->transform_->children()) kids.emplace_back(t->gameObject());
  for (auto& k : kids)
    if (GameObject* g = k.get()) DestroyObjectTree(g);
}

void Engine::DestroyNow(Object* o) {
  if (auto* go = dynamic_cast<GameObject*>(o)) {
    Ref<GameObject> keep(go);
    DestroyObjectTree(go);
    // A callback may have destroyed the object already, in which case there is nothing left to
    // free.
    if (!keep) return;
    // Collect the subtree, unlink the root, then free everything at once.
    std::vector<GameObject*> all;
    // The tree is gathered only after the callbacks, so children they added or removed are counted
    // correctly.
    std::vector<GameObject*> stack{go};
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      all.push_back(g);
      for (Transform* t : g->transform_->children()) stack.push_back(t->gameObject());
    }
    go->transform_->DetachFromParent();
    // Ownership is collected here first, so no object is freed while others of the tree are still
    // being released or have their child lists cleared.
    std::vector<std::unique_ptr<GameObject>> owned;
    for (GameObject* g : all)
      if (g->scene_)
        if (auto p = g->scene_->Release(g)) owned.push_back(std::move(p));
    for (GameObject* g : all) g->transform_->children_.clear();
    owned.clear();
    return;
  }
  if (auto* c = dynamic_cast<Component*>(o)) {
    // An object cannot be without its transform, so destroying the transform destroys the object.
    if (c == c->gameObject_->transform_) {
      DestroyNow(c->gameObject_);
      return;
    }
    Ref<Component> keep(c);
    DestroyComponent(c);
    // The component is still allocated up to here; the handle guards against an OnDestroy that has
    // removed it already.
    if (keep) c->gameObject_->RemoveComponent(c);
  }
}

// ---- routines ----------------------------------------------------------------------------------
RoutineId Engine::StartRoutine(Component* owner, Routine&& r) {
  // From here on the engine owns the coroutine frame and has to destroy it on every way out.
  Routine::Handle h = r.release();
  lastStarted_ = 0;
  if (!h) return 0;
  if (!owner || !owner->gameObject_ || !owner->gameObject_->activeInHierarchy_) {
    Debug::LogWarning("Routine not started: its object is inactive");
    h.destroy();
    return 0;
  }
  RoutineEntry e{h, Ref<Component>(owner), nextRoutineId_++};
  lastStarted_ = e.id;
  h.promise().frame = Time::frameCount;
  // The id is returned even when the routine has ended; RoutineRunning is false for it, so a wait
  // on it ends at once. One that is still running goes to newRoutines_ during a ResumeRoutines
  // pass, so that pass does not resume it again.
  if (!Resume(e)) return e.id;  // ran to its end at once
  (iteratingRoutines_ ? newRoutines_ : routines_).push_back(e);
  return e.id;
}

// Resumes once; false when the routine ended (its frame is freed).
bool Engine::Resume(RoutineEntry& e) {
  // Resuming can start another routine, which comes through here again, so the previous owner is
  // restored afterwards.
  Component* prev = currentOwner_;
  currentOwner_ = e.owner.get();
  // Cleared so that an old wait does not linger; a routine that suspends without setting a new one
  // is ready at the next frame pass.
  e.h.promise().wait = Routine::Wait::None;
  e.h.resume();
  currentOwner_ = prev;
  if (e.h.done()) {
    e.h.destroy();
    e.h = {};
    return false;
  }
  return true;
}

bool Engine::ReadyToResume(const Routine::promise_type& p, Routine::Wait phase) const {
  using W = Routine::Wait;
  // The fixed pass resumes Fixed waits alone, and the frame pass leaves them to the default case
  // below. Scaled waits follow Time::time and so stand still at timeScale 0, while Realtime waits
  // go on.
  if (phase == W::Fixed) return p.wait == W::Fixed;
  switch (p.wait) {
    case W::Frame: return Time::frameCount > p.frame;
    case W::Scaled: return Time::time >= p.resumeAt;
    case W::Realtime: return Time::unscaledTime >= p.resumeAt;
    case W::Until: return !p.until || p.until();
    case W::Child: return !RoutineRunning(p.childId);
    case W::None: return true;
    default: return false;
  }
}

void Engine::ResumeRoutines(Routine::Wait phase) {
  if (routines_.empty()) return;
  iteratingRoutines_ = true;
  for (size_t i = 0; i < routines_.size(); ++i) {
    RoutineEntry& e = routines_[i];
    // StopRoutine and StopRoutinesOf empty the handle during a pass and leave the entry in place
    // for the sweep at the end.
    if (!e.h) continue;
    Component* owner = e.owner.get();
    if (!owner || owner->destroyed_) {
      e.h.destroy();
      e.h = {};
      continue;
    }
    if (!ReadyToResume(e.h.promise(), phase)) continue;
    RoutineEntry copy = e;  // Resume may start routines; keep our own copy of the entry
    if (!Resume(copy)) routines_[i].h = {};
  }
  iteratingRoutines_ = false;
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return !e.h; }),
                  routines_.end());
  // Routines started during the pass join only now. One that was stopped in the meantime has an
  // empty handle, which the next pass skips and erases.
  if (!newRoutines_.empty()) {
    routines_.insert(routines_.end(), newRoutines_.begin(), newRoutines_.end());
    newRoutines_.clear();
  }
}

void Engine::StopRoutine(RoutineId id) {
  for (auto* list : {&routines_, &newRoutines_})
    for (auto& e : *list)
      if (e.id == id && e.h) {
        e.h.destroy();
        e.h = {};
      }
  // During a pass, erasing would shift the entries under the index in ResumeRoutines, which does
  // the sweep itself.
  if (!iteratingRoutines_) {
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return !e.h; }),
                    routines_.end());
  }
}

// Also ends routines whose owner no longer exists.
void Engine::StopRoutinesOf(const Component* owner) {
  for (auto* list : {&routines_, &newRoutines_})
    for (auto& e : *list)
      if (e.h && (e.owner.get() == owner || !e.owner)) {
        e.h.destroy();
        e.h = {};
      }
  if (!iteratingRoutines_) {
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return !e.h; }),
                    routines_.end());
    newRoutines_.erase(
        std::remove_if(newRoutines_.begin(), newRoutines_.end(), [](const RoutineEntry& e) { return !e.h; }),
        newRoutines_.end());
  }
}

bool Engine::RoutineRunning(RoutineId id) const {
  for (auto* list : {&routines_, &newRoutines_})
    for (auto& e : *list)
      if (e.id == id && e.h) return true;
  return false;
}

// ---- invokes -----------------------------------------------------------------------------------
void Engine::AddInvoke(Component* c, std::string_view op, float delay, float rate) {
  invokes_.push_back({Ref<Component>(c), std::string(op), Time::time + delay, rate});
}

void Engine::CancelInvokes(const Component* c, std::string_view op) {
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                [&](const InvokeEntry& e) {
                                  return e.owner.get() == c && (op.empty() || e.op == op);
                                }),
                 invokes_.end());
}

bool Engine::HasInvoke(const Component* c, std::string_view op) const {
  for (auto& e : invokes_)
    if (e.owner.get() == c && (op.empty() || e.op == op)) return true;
  return false;
}

void Engine::RunInvokes() {
  for (size_t i = 0; i < invokes_.size();) {
    // A copy, because the operation called below may add or cancel invokes and so move or erase
    // this entry.
    InvokeEntry e = invokes_[i];
    Component* c = e.owner.get();
    if (!c) {
      invokes_.erase(invokes_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (Time::time < e.due) {
      ++i;
      continue;
    }
    // The next time builds on the planned one, which keeps the rhythm even. With due 1.0, rate 0.5
    // and time 2.2 there is one call now, due becomes 1.5, and later frames catch up. A single
    // call is erased before it runs, so it may invoke itself anew.
    if (e.rate > 0) invokes_[i].due += e.rate;
    else invokes_.erase(invokes_.begin() + static_cast<std::ptrdiff_t>(i));
    const OpInfo* op = c->type() ? c->type()->FindOp(e.op) : nullptr;
    if (op) op->invoke(c, Value{});
    else Debug::LogError("Invoke: ", c->type() ? c->type()->name : "?", " has no operation ", e.op);
    // Erasing a single call has already moved the next entry to index i, so only repeating calls
    // step on.
    if (e.rate > 0) ++i;
  }
}

// ---- scenes ------------------------------------------------------------------------------------
Scene& Engine::activeScene() { return *active_; }

// Swaps at once, even inside a frame, unlike LoadScene.
Scene& Engine::NewScene(std::string name, int buildIndex) {
  SwapInScene(std::make_unique<Scene>(std::move(name), buildIndex));
  return *active_;
}

void Engine::UnloadScene(Scene& s) {
  // Systems are told while the scene's objects are still whole, before any callback runs.
  for (System* sys : systems_) sys->SceneUnloading(s);
  std::vector<Ref<GameObject>> roots;
  for (GameObject* r : s.roots()) roots.emplace_back(r);
  for (auto& r : roots)
    if (GameObject* g = r.get()) DestroyObjectTree(g);
  // Everything of the scene goes with it now.
  s.roots_.clear();
  // The child lists are emptied before the objects are freed, so no transform is left listing a
  // freed child.
  for (auto& o : s.objects_) o->transform_->children_.clear();
  s.objects_.clear();
}

void Engine::SwapInScene(std::unique_ptr<Scene> scene) {
  // The old scene is torn down while it is still the active one, so its OnDestroy callbacks see it
  // through activeScene(). The persistent scene is not touched.
  UnloadScene(*active_);
  active_ = std::move(scene);
  std::vector<Ref<GameObject>> roots;
  for (GameObject* r : active_->roots()) roots.emplace_back(r);
  for (auto& r : roots)
    if (GameObject* g = r.get()) ActivateHierarchy(g);
  // Awake and OnEnable have run by now, but the new components' Start calls wait for the next
  // RunStarts.
  for (System* sys : systems_) sys->SceneLoaded(*active_);
}

bool Engine::LoadScene(std::string_view name) {
  const res::BuildEntry* e = res::FindBuildEntry(name);
  if (!e) {
    Debug::LogError("LoadScene: no scene named ", name, " in the build table");
    return false;
  }
  // There is one slot for a pending load, so the last request within a frame wins. Returning true
  // means the scene was found in the build table; a failed build shows up only in the log.
  pendingLoad_ = true;
  pendingLoadIndex_ = e->index;
  if (!inFrame_) FinishSceneLoad();
  return true;
}

bool Engine::LoadScene(int buildIndex) {
  if (!res::FindBuildEntry(buildIndex)) {
    Debug::LogError("LoadScene: no scene with build index ", buildIndex);
    return false;
  }
  pendingLoad_ = true;
  pendingLoadIndex_ = buildIndex;
  if (!inFrame_) FinishSceneLoad();
  return true;
}

void Engine::FinishSceneLoad() {
  pendingLoad_ = false;
  async_.reset();  // a synchronous load wins over a pending asynchronous one
  const res::BuildEntry* e = res::FindBuildEntry(pendingLoadIndex_);
  if (!e) return;
  std::vector<std::string> errors;
  // The new scene is built completely before the old one is given up, which is what lets a failure
  // keep the current scene.
  auto scene = res::BuildSceneNow(*e, errors);
  if (!scene) {
    for (auto& err : errors) Debug::LogError(err);
    Debug::LogError("Scene ", e->name, " was not loaded; the current scene stays");
    return;
  }
  SwapInScene(std::move(scene));
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex) {
  auto op = std::make_shared<AsyncOperation>();
  const res::BuildEntry* e = res::FindBuildEntry(buildIndex);
  if (!e) {
    Debug::LogError("LoadSceneAsync: no scene with build index ", buildIndex);
    op->failed = true;
    op->error = "no scene with build index " + std::to_string(buildIndex);
    // Never reports done: the caller keeps waiting, as with a load that never completes, but the
    // game stays up and the log says why.
    return op;
  }
  // Replaces an asynchronous load still in progress, whose operation then gets no more updates.
  async_ = std::make_unique<AsyncLoad>();
  async_->op = op;
  async_->builder = std::make_unique<res::SceneBuilder>(*e);
  return op;
}

void Engine::StepAsyncLoad() {
  AsyncLoad& a = *async_;
  // A few objects per frame, so the progress is seen rising.
  const bool finished = a.builder->Step(std::max<size_t>(4, a.builder->objectTotal() / 4));
  // A quarter of the objects are asked for per frame, but at least 4: 25 of 100, or 4 of 10.
  // Progress is held at 0.9 until the scene is in place.
  a.op->progress = std::min(0.9f, a.builder->progress());
  if (!finished) return;
  // On failure isDone stays false; waiting code has to look at failed to notice.
  if (a.builder->failed()) {
    for (auto& err : a.builder->errors()) Debug::LogError(err);
    a.op->failed = true;
    a.op->error = a.builder->errors().empty() ? "load failed" : a.builder->errors().front();
    async_.reset();
    return;
  }
  // op and scene are taken out before async_ is reset, because a points into it. The reset comes
  // before the swap so that an asynchronous load started by an Awake in the new scene is not
  // thrown away.
  auto op = a.op;
  auto scene = a.builder->TakeScene();
  async_.reset();
  SwapInScene(std::move(scene));
  // Reported only after the swap, so whoever waits for isDone finds the new scene active.
  op->progress = 1.f;
  op->isDone = true;
}

}  // namespace eng
