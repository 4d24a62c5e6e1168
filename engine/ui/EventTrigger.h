#pragma once
// Pointer events of one object, as designer-bound events and as listeners added from code:
//   trigger->AddListener(EventTriggerType::Drag, [](const PointerEventData& e) { ... });
// The object needs a raycast target (an image, or a child one) to be hit.
#include <functional>
#include <vector>

#include "engine/core/Event.h"

namespace eng {

enum class EventTriggerType : int { PointerDown = 0, PointerUp = 1, PointerClick = 2, Drag = 3, EndDrag = 4 };

class EventTrigger : public Component {
 public:
  using Handler = std::function<void(const PointerEventData&)>;
  struct Entry {
    EventTriggerType eventID = EventTriggerType::PointerDown;
    Event callback;  // designer bindings; called with no argument
  };
  std::vector<Entry> triggers;

  // Returns an id for RemoveListener.
  int AddListener(EventTriggerType kind, Handler h);
  void RemoveListener(int id);
  size_t listenerCount() const { return listeners_.size(); }

  void OnPointerDown(const PointerEventData& e) override { Fire(EventTriggerType::PointerDown, e); }
  void OnPointerUp(const PointerEventData& e) override { Fire(EventTriggerType::PointerUp, e); }
  void OnPointerClick(const PointerEventData& e) override { Fire(EventTriggerType::PointerClick, e); }
  void OnDrag(const PointerEventData& e) override { Fire(EventTriggerType::Drag, e); }
  void OnEndDrag(const PointerEventData& e) override { Fire(EventTriggerType::EndDrag, e); }

 private:
  void Fire(EventTriggerType kind, const PointerEventData& e);
  struct Listener {
    int id;
    EventTriggerType kind;
    Handler fn;
  };
  std::vector<Listener> listeners_;
  int nextId_ = 1;
};

}  // namespace eng

// Also reachable as eng::ui::Name.
namespace eng::ui {
using eng::EventTrigger;
using eng::EventTriggerType;
}  // namespace eng::ui
