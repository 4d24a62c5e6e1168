#pragma once
// Pointer events of one object, as designer-bound events and as listeners added from code:
//   trigger->listeners(EventTriggerType::Drag).Subscribe([](const PointerEventData& e) { ... });
// The object needs a raycast target (an image, or a child one) to be hit.
#include <array>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Signal.h"

namespace eng {

enum class EventTriggerType : int { PointerDown = 0, PointerUp = 1, PointerClick = 2, Drag = 3, EndDrag = 4 };

class EventTrigger : public Component {
 public:
  struct Entry {
    EventTriggerType eventID = EventTriggerType::PointerDown;
    Event callback;  // designer bindings; called with no argument
  };
  std::vector<Entry> triggers;

  // The code listeners of one kind of event, called after its designer bindings.
  Signal<const PointerEventData&>& listeners(EventTriggerType kind) { return listeners_[size_t(kind)]; }

  void OnPointerDown(const PointerEventData& e) override { Fire(EventTriggerType::PointerDown, e); }
  void OnPointerUp(const PointerEventData& e) override { Fire(EventTriggerType::PointerUp, e); }
  void OnPointerClick(const PointerEventData& e) override { Fire(EventTriggerType::PointerClick, e); }
  void OnDrag(const PointerEventData& e) override { Fire(EventTriggerType::Drag, e); }
  void OnEndDrag(const PointerEventData& e) override { Fire(EventTriggerType::EndDrag, e); }

 private:
  void Fire(EventTriggerType kind, const PointerEventData& e);
  std::array<Signal<const PointerEventData&>, 5> listeners_;
};

}  // namespace eng

// Also reachable as eng::ui::Name.
namespace eng::ui {
using eng::EventTrigger;
using eng::EventTriggerType;
}  // namespace eng::ui
