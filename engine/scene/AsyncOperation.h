#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace engine {

// Progress of background engine work such as a scene load. Routines wait for it with
// `co_await operation` (a std::shared_ptr<AsyncOperation>); IsDone turns true once, never back.
class AsyncOperation {
public:
    using CompletedCallback = std::function<void(AsyncOperation&)>;

    bool IsDone() const { return _done; }
    // 0..1. A scene load stops at 0.9 while its activation is held back.
    float Progress() const { return _progress; }

    // A scene load finishes (builds and activates the scene) only while this is true; true by default.
    bool AllowSceneActivation() const { return _allowSceneActivation; }
    void SetAllowSceneActivation(bool allow) { _allowSceneActivation = allow; }

    // Runs when the operation completes, or at once when it already has.
    void OnCompleted(CompletedCallback callback);

    // For the engine part that runs the work.
    void SetProgress(float progress) { _progress = progress; }
    void Complete();

private:
    bool _done = false;
    bool _allowSceneActivation = true;
    float _progress = 0.0f;
    std::vector<CompletedCallback> _completed;
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

}  // namespace engine
