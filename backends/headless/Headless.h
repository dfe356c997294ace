#pragma once

#include <memory>
#include <string>

#include "backends/gl/EglContext.h"
#include "backends/gl/GlDevice.h"
#include "backends/gl/GpuRenderer.h"
#include "engine/render/DrawList.h"
#include "engine/render/PlatformEvents.h"

namespace backends {

// Draws draw lists with the GPU renderer into an off-screen picture, through EGL on Mesa's
// surfaceless platform: no window, no display and no X server needed.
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
    GpuRenderer& Renderer() { return *_renderer; }
    GlDevice& Device() { return *_device; }

private:
    HeadlessRenderer() = default;
    int _width = 0;
    int _height = 0;
    std::unique_ptr<EglContext> _context;
    std::unique_ptr<GlDevice> _device;
    std::unique_ptr<GpuRenderer> _renderer;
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
