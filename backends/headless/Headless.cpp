#include "backends/headless/Headless.h"

#include <SDL.h>

#include <cstring>

#include "backends/headless/Png.h"

namespace backends {

std::unique_ptr<HeadlessRenderer> HeadlessRenderer::Create(int width, int height, const std::string& fontPath,
                                                           std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "headless screen size " + std::to_string(width) + "x" + std::to_string(height) +
                " is not positive";
        return nullptr;
    }
    std::unique_ptr<HeadlessRenderer> r(new HeadlessRenderer());
    r->_surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!r->_surface) {
        error = std::string("could not create a ") + std::to_string(width) + "x" + std::to_string(height) +
                " surface: " + SDL_GetError();
        return nullptr;
    }
    r->_sdl = SDL_CreateSoftwareRenderer(r->_surface);
    if (!r->_sdl) {
        error = std::string("could not create the software renderer: ") + SDL_GetError();
        return nullptr;
    }
    r->_renderer = SdlRenderer::Create(r->_sdl, fontPath, error);
    if (!r->_renderer) {
        return nullptr;
    }
    return r;
}

HeadlessRenderer::~HeadlessRenderer() {
    _renderer.reset();
    if (_sdl) {
        SDL_DestroyRenderer(_sdl);
    }
    if (_surface) {
        SDL_FreeSurface(_surface);
    }
}

int HeadlessRenderer::Width() const {
    return _surface->w;
}

int HeadlessRenderer::Height() const {
    return _surface->h;
}

void HeadlessRenderer::Draw(const engine::DrawList& list) {
    _renderer->Draw(list);
    SDL_RenderPresent(_sdl);
}

engine::Image HeadlessRenderer::Capture() const {
    engine::Image image(_surface->w, _surface->h);
    SDL_LockSurface(_surface);
    const auto* src = static_cast<const std::uint8_t*>(_surface->pixels);
    const std::size_t row = static_cast<std::size_t>(_surface->w) * 4;
    for (int y = 0; y < _surface->h; ++y) {
        std::memcpy(image.Pixels.data() + static_cast<std::size_t>(y) * row,
                    src + static_cast<std::size_t>(y) * static_cast<std::size_t>(_surface->pitch), row);
    }
    SDL_UnlockSurface(_surface);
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
    _events.ClearEvents();
    return keepGoing;
}

int HeadlessRunner::RunFrames(int count, const engine::FrameCallback& frame) {
    int run = 0;
    while (run < count) {
        ++run;
        if (!Tick(frame)) {
            break;
        }
    }
    return run;
}

}  // namespace backends
