/*
 * Delivers a pointer event to the designer bindings of its kind in list order, then to that kind's
 * code listeners.
 */
#include "engine/ui/EventTrigger.h"

namespace eng {

void EventTrigger::Fire(EventTriggerType kind, const PointerEventData& e) {
  for (size_t i = 0; i < triggers.size(); ++i)
    if (triggers[i].eventID == kind) triggers[i].callback.Invoke();
  // The kind's value, 0 to 4, is the slot.
  listeners_[size_t(kind)](e);
}

using EventTriggerEntry = EventTrigger::Entry;
ENG_REGISTER(EventTriggerEntry) {
  r.field("eventID", &EventTriggerEntry::eventID).field("callback", &EventTriggerEntry::callback);
}

ENG_REGISTER(EventTrigger) { r.field("triggers", &EventTrigger::triggers); }

}  // namespace eng
