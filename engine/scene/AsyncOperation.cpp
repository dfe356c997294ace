/*
 * Holds completion callbacks until the work finishes, then runs them in the order they were
 * registered.
 */
#include "engine/scene/AsyncOperation.h"

#include <utility>

namespace engine {

void AsyncOperation::OnCompleted(CompletedCallback callback) {
    if (!callback) {
        return;
    }
    if (_done) {
        callback(*this);
    } else {
        _completed.push_back(std::move(callback));
    }
}

void AsyncOperation::Complete() {
    if (_done) {
        return;
    }
    // Set before the callbacks run, so a nested Complete returns early.
    _done = true;
    _progress = 1.0f;
    auto callbacks = std::move(_completed);
    _completed.clear();
    for (auto& callback : callbacks) {
        callback(*this);
    }
}

}  // namespace engine
