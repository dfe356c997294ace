#include "engine/ui/EventTrigger.h"

namespace engine::ui {

void EventTrigger::AddListener(EventTriggerType type, std::function<void(PointerEventData&)> listener) {
    Entry entry;
    entry.EventId = type;
    entry.Callback.AddListener(std::move(listener));
    Triggers.push_back(std::move(entry));
}

void EventTrigger::Raise(EventTriggerType type, PointerEventData& data) {
    // A callback may add entries; those run from the next event on.
    const std::size_t count = Triggers.size();
    for (std::size_t i = 0; i < count && i < Triggers.size(); ++i) {
        if (Triggers[i].EventId == type) {
            const UiEvent<PointerEventData&> callback = Triggers[i].Callback;
            callback.Invoke(data);
        }
    }
}

}  // namespace engine::ui
