#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine::ui {

// A list of listeners that widgets raise (a click, a new value, a page that came to rest).
// Listeners added or removed while the event is being raised take effect from the next raise,
// except that a removed listener is never called again.
template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener.
    int AddListener(Listener listener) {
        auto entry = std::make_shared<Entry>();
        entry->Id = _nextId++;
        entry->Callback = std::move(listener);
        _entries.push_back(entry);
        return entry->Id;
    }

    void RemoveListener(int id) {
        auto it = std::find_if(_entries.begin(), _entries.end(), [id](const auto& e) { return e->Id == id; });
        if (it != _entries.end()) {
            (*it)->Removed = true;
            _entries.erase(it);
        }
    }

    void RemoveAllListeners() {
        for (auto& entry : _entries) {
            entry->Removed = true;
        }
        _entries.clear();
    }

    int ListenerCount() const { return static_cast<int>(_entries.size()); }

    void Invoke(Args... args) const {
        const auto snapshot = _entries;
        for (const auto& entry : snapshot) {
            if (!entry->Removed && entry->Callback) {
                entry->Callback(args...);
            }
        }
    }

private:
    struct Entry {
        int Id = 0;
        bool Removed = false;
        Listener Callback;
    };
    std::vector<std::shared_ptr<Entry>> _entries;
    int _nextId = 1;
};

}  // namespace engine::ui
