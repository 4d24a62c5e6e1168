#pragma once
// The engine: one frame loop on one thread, the frame lists, routines, invokes, deferred destroys,
// scene loading and the subsystems (physics, rendering, audio, UI) that plug into the loop.
//
// Frame order (Engine::Frame):
//  1. systems' BeginFrame (input events; pointer events to the UI)
//  2. fixed steps: accumulate scaled time; per whole step: FixedUpdate of every component, then
//     each system's FixedStep (physics step + its trigger and collision callbacks)
//  3. Start for components that have not started, then Update
//  4. routines resume, then due Invokes
//  5. systems' AnimatorPass (OnAnimatorIK), then LateUpdate
//  6. systems' Render (cameras cull, OnWillRenderObject, 3D, then UI)
//  7. deferred destroys; a pending scene load completes
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Value.h"

namespace eng {

class GameObject;

// A subsystem hooked into the frame loop. Lower order runs first within a phase.
class System {
 public:
  virtual ~System() = default;
  virtual int order() const { return 0; }
  virtual void BeginFrame() {}
  virtual void FixedStep(float dt) {}
  virtual void AnimatorPass() {}
  virtual void Render() {}
  virtual void EndFrame() {}
  // Scene changes: before the old scene's objects are destroyed / after the new one is active.
  virtual void SceneUnloading(Scene& scene) {}
  virtual void SceneLoaded(Scene& scene) {}
};

// Progress of an asynchronous scene load.
struct AsyncOperation {
  float progress = 0.f;  // 0..1
  bool isDone = false;
  bool failed = false;
  std::string error;
};

class Engine {
 public:
  static Engine& Get();
  // Drops every scene, object, routine and system registration; resets time. For tests and tools.
  static void Reset();

  void AddSystem(System* s);
  void RemoveSystem(System* s);
  template <class T> T* FindSystem() const {
    for (System* s : systems_)
      if (auto p = dynamic_cast<T*>(s)) return p;
    return nullptr;
  }

  // One frame of `unscaledDt` real seconds.
  void Frame(float unscaledDt);
  bool inFrame() const { return inFrame_; }

  // ---- scenes --------------------------------------------------------------------------------
  Scene& activeScene();
  Scene& persistentScene() { return *persistent_; }
  // Replaces the active scene with an empty one (tests, tools).
  Scene& NewScene(std::string name, int buildIndex = -1);
  // Requests a load; it completes at the end of the current frame (at once outside a frame).
  // Returns false when the scene is unknown or the file is refused (logged, game stays up).
  bool LoadScene(std::string_view name);
  bool LoadScene(int buildIndex);
  // Asynchronous load by build index: parses and builds over several frames, then swaps.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  // Activates a scene built outside (scene files, tests). Destroys the previous active scene.
  void SwapInScene(std::unique_ptr<Scene> scene);
  // Gives the components of newly built objects their Awake/OnEnable (after references resolve).
  void ActivateHierarchy(GameObject* root);

  // ---- objects -------------------------------------------------------------------------------
  void RequestDestroy(Object* o, float delay);
  void DestroyNow(Object* o);
  // While > 0, new components wait for ActivateHierarchy (scene loading, Instantiate).
  void SuspendActivation() { ++suspend_; }
  void ResumeActivation() { --suspend_; }
  bool activationSuspended() const { return suspend_ > 0; }

  // Called by GameObject/Component when activity may have changed below `go`.
  void RefreshActivity(GameObject* go);
  void RefreshComponent(Component* c);

  // ---- routines and invokes ------------------------------------------------------------------
  RoutineId StartRoutine(Component* owner, Routine&& r);
  void StopRoutine(RoutineId id);
  void StopRoutinesOf(const Component* owner);
  bool RoutineRunning(RoutineId id) const;
  RoutineId lastStartedRoutine() const { return lastStarted_; }
  size_t routineCount() const { return routines_.size(); }
  Component* currentRoutineOwner() const { return currentOwner_; }

  void AddInvoke(Component* c, std::string_view op, float delay, float rate);
  void CancelInvokes(const Component* c, std::string_view op);  // empty op: all
  bool HasInvoke(const Component* c, std::string_view op) const;

  // Every component with the given callback bit that is live, in the order they went live.
  const std::vector<Component*>& liveList(uint32_t callbackBit) const;

 private:
  Engine();
  struct RoutineEntry {
    Routine::Handle h;
    Ref<Component> owner;
    RoutineId id;
  };
  struct InvokeEntry {
    Ref<Component> owner;
    std::string op;
    double due;
    float rate;  // <= 0: once
  };
  struct PendingDestroy {
    Ref<Object> target;
    double due;
  };
  struct AsyncLoad;

  void RunFixedSteps();
  void RunStarts();
  void RunUpdate(uint32_t bit);
  void ResumeRoutines(Routine::Wait phase);
  void RunInvokes();
  void FlushDestroys();
  void FinishSceneLoad();
  void StepAsyncLoad();
  void DestroyObjectTree(GameObject* go);
  void DestroyComponent(Component* c);
  void AddToLists(Component* c);
  void RemoveFromLists(Component* c);
  bool Resume(RoutineEntry& e);
  bool ReadyToResume(const Routine::promise_type& p, Routine::Wait phase) const;
  void UnloadScene(Scene& s);

  std::vector<System*> systems_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  // Frame lists per callback bit; null entries are removed after each pass.
  std::vector<Component*> lists_[5];
  std::vector<Component*> pendingStart_;
  std::vector<Component*> startBatch_;  // the batch RunStarts is starting
  bool runningStarts_ = false;
  std::vector<RoutineEntry> routines_;
  std::vector<RoutineEntry> newRoutines_;
  std::vector<InvokeEntry> invokes_;
  std::vector<PendingDestroy> destroys_;
  std::vector<PendingDestroy> dueDestroys_;    // FlushDestroys' scratch
  std::vector<Ref<Component>> refreshComps_;   // RefreshActivity's scratch stacks
  std::vector<Ref<GameObject>> refreshKids_;
  RoutineId nextRoutineId_ = 1;
  RoutineId lastStarted_ = 0;
  Component* currentOwner_ = nullptr;
  double fixedAccumulator_ = 0;
  int suspend_ = 0;
  bool inFrame_ = false;
  bool iteratingRoutines_ = false;
  // A synchronous load waiting for the end of the frame.
  std::string pendingLoadName_;
  int pendingLoadIndex_ = -1;
  bool pendingLoad_ = false;
  std::unique_ptr<AsyncLoad> async_;
};

}  // namespace eng
