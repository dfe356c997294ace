#pragma once

#include <memory>
#include <string>

#include "backends/sdl/SdlRenderer.h"
#include "engine/render/DrawList.h"
#include "engine/render/PlatformEvents.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace backends {

// Draws draw lists with SDL's software renderer into memory: no window and no display needed.
class HeadlessRenderer {
public:
    // fontPath empty: the system's DejaVu Sans. nullptr with error set on failure.
    static std::unique_ptr<HeadlessRenderer> Create(int width, int height, const std::string& fontPath,
                                                    std::string& error);
    ~HeadlessRenderer();
    HeadlessRenderer(const HeadlessRenderer&) = delete;
    HeadlessRenderer& operator=(const HeadlessRenderer&) = delete;

    int Width() const;
    int Height() const;
    void Draw(const engine::DrawList& list);
    // The picture of the last Draw.
    engine::Image Capture() const;
    bool SaveScreenshot(const std::string& path, std::string& error) const;
    SdlRenderer& Renderer() { return *_renderer; }

private:
    HeadlessRenderer() = default;
    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _sdl = nullptr;
    std::unique_ptr<SdlRenderer> _renderer;
};

// Runs frames without a window, each a fixed step of the same screen size, with scripted events.
// Drawing happens only when a renderer is attached, so bots and tests that never look stay fast.
class HeadlessRunner {
public:
    HeadlessRunner(int width, int height, double stepSeconds = 1.0 / 60.0);

    // Events delivered with the next frame.
    void QueuePointer(const engine::PointerEvent& event) { _events.Pointers.push_back(event); }
    void QueueKey(const engine::KeyEvent& event) { _events.Keys.push_back(event); }
    void QueueLifecycle(engine::LifecycleEvent event) { _events.Lifecycle.push_back(event); }
    void QueueQuit() { _events.QuitRequested = true; }

    void AttachRenderer(std::unique_ptr<HeadlessRenderer> renderer) { _renderer = std::move(renderer); }
    HeadlessRenderer* Renderer() { return _renderer.get(); }

    // One frame; false when the callback asked to stop.
    bool Tick(const engine::FrameCallback& frame);
    // Up to count frames, fewer if the callback stops; returns the number run.
    int RunFrames(int count, const engine::FrameCallback& frame);
    long long FrameCount() const { return _frames; }
    const engine::DrawList& LastDrawList() const { return _list; }

private:
    engine::PlatformEvents _events;
    engine::DrawList _list;
    double _step;
    long long _frames = 0;
    std::unique_ptr<HeadlessRenderer> _renderer;
};

}  // namespace backends
