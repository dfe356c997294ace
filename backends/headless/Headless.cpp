/*
 * Sets up off-screen drawing and drives frames on a fixed clock. HeadlessRenderer builds a
 * context, a device and a renderer in that order, and makes its context current before it draws,
 * reads back or tears down. HeadlessRunner gives its callback the queued events and a reset draw
 * list, then passes the filled list to a renderer if one is attached.
 */
#include "backends/headless/Headless.h"

#include "backends/headless/Png.h"

namespace backends {

std::unique_ptr<HeadlessRenderer> HeadlessRenderer::Create(int width, int height, const std::string& fontPath,
                                                           std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "headless screen size " + std::to_string(width) + "x" + std::to_string(height) +
                " is not positive";
        return nullptr;
    }
    // An early return below destroys this half-built object, so the destructor has to cope with a
    // missing context.
    std::unique_ptr<HeadlessRenderer> r(new HeadlessRenderer());
    r->_width = width;
    r->_height = height;
    r->_context = EglContext::Create(error);
    if (!r->_context) {
        error = "no OpenGL ES for headless drawing: " + error;
        return nullptr;
    }
    r->_device = GlDevice::Create(width, height, error);
    if (!r->_device) {
        error = "the OpenGL ES device could not start: " + error;
        return nullptr;
    }
    r->_renderer = GpuRenderer::Create(*r->_device, fontPath, error);
    if (!r->_renderer) {
        return nullptr;
    }
    return r;
}

HeadlessRenderer::~HeadlessRenderer() {
    // Device objects go while their context is current.
    if (_context) {
        _context->MakeCurrent();
    }
    // The renderer was built on *_device, so it goes first. The context is a member and outlives
    // this body.
    _renderer.reset();
    _device.reset();
}

int HeadlessRenderer::Width() const {
    return _width;
}

int HeadlessRenderer::Height() const {
    return _height;
}

void HeadlessRenderer::Draw(const engine::DrawList& list) {
    _context->MakeCurrent();
    _renderer->Draw(list);
}

engine::Image HeadlessRenderer::Capture() const {
    _context->MakeCurrent();
    engine::Image image;
    if (!_device->ReadScreen(image)) {
        return engine::Image(_width, _height);
    }
    return image;
}

bool HeadlessRenderer::SaveScreenshot(const std::string& path, std::string& error) const {
    return WritePngFile(path, Capture(), error);
}

HeadlessRunner::HeadlessRunner(int width, int height, double stepSeconds) : _step(stepSeconds) {
    _events.Width = width;
    _events.Height = height;
}

bool HeadlessRunner::Tick(const engine::FrameCallback& frame) {
    _events.DeltaSeconds = _step;
    _list.Reset(_events.Width, _events.Height);
    const bool keepGoing = frame(_events, _list);
    ++_frames;
    if (_renderer) {
        _renderer->Draw(_list);
    }
    // Cleared only after the callback has seen them, so events queued between ticks reach the next
    // frame.
    _events.ClearEvents();
    return keepGoing;
}

int HeadlessRunner::RunFrames(int count, const engine::FrameCallback& frame) {
    int run = 0;
    while (run < count) {
        ++run;
        // The frame that asks to stop is counted: stopping on the third of 10 returns 3.
        if (!Tick(frame)) {
            break;
        }
    }
    return run;
}

}  // namespace backends
