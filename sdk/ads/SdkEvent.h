#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace sdk {

// An SDK event that listeners subscribe to and unsubscribe from by the id they got. A listener
// added or removed while the event is being raised takes effect from the next raise.
template <class... Args>
class SdkEvent {
public:
    using Listener = std::function<void(Args...)>;

    int Subscribe(Listener listener) {
        _listeners.push_back({_nextId, std::move(listener)});
        return _nextId++;
    }
    void Unsubscribe(int id) {
        std::erase_if(_listeners, [id](const Entry& entry) { return entry.Id == id; });
    }
    void Raise(const Args&... args) const {
        const std::vector<Entry> listeners = _listeners;
        for (const Entry& entry : listeners) {
            entry.Call(args...);
        }
    }
    bool HasListeners() const { return !_listeners.empty(); }

private:
    struct Entry {
        int Id;
        Listener Call;
    };
    std::vector<Entry> _listeners;
    int _nextId = 1;
};

}  // namespace sdk
