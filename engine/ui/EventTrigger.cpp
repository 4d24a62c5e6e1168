#include "engine/ui/EventTrigger.h"

namespace eng {

int EventTrigger::AddListener(EventTriggerType kind, Handler h) {
  int id = nextId_++;
  listeners_.push_back({id, kind, std::move(h)});
  return id;
}

void EventTrigger::RemoveListener(int id) {
  for (size_t i = 0; i < listeners_.size(); ++i)
    if (listeners_[i].id == id) {
      listeners_.erase(listeners_.begin() + static_cast<long>(i));
      return;
    }
}

void EventTrigger::Fire(EventTriggerType kind, const PointerEventData& e) {
  for (size_t i = 0; i < triggers.size(); ++i)
    if (triggers[i].eventID == kind) triggers[i].callback.Invoke();
  // A listener may add or remove listeners: walk by index over the ones present now and call a
  // copy, so the vector can change under us.
  const size_t n = listeners_.size();
  for (size_t i = 0; i < n && i < listeners_.size(); ++i) {
    if (listeners_[i].kind != kind) continue;
    Handler h = listeners_[i].fn;
    if (h) h(e);
  }
}

using EventTriggerEntry = EventTrigger::Entry;
ENG_REGISTER(EventTriggerEntry) {
  r.field("eventID", &EventTriggerEntry::eventID).field("callback", &EventTriggerEntry::callback);
}

ENG_REGISTER(EventTrigger) { r.field("triggers", &EventTrigger::triggers); }

}  // namespace eng
