#include "backends/sdl/SdlWindow.h"

#include <SDL.h>

#include <algorithm>

namespace backends {

std::unique_ptr<SdlWindow> SdlWindow::Open(const SdlWindowOptions& options, std::string& error) {
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    // The phone's Back key closes the game's own popups and panels; it must reach the game as a key.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL video failed to start: ") + SDL_GetError();
        return nullptr;
    }
    w->_videoStarted = true;
    w->_window = SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(options.Width, 1), std::max(options.Height, 1),
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->_window) {
        error = std::string("could not open the window: ") + SDL_GetError();
        return nullptr;
    }
    if (!options.SoftwareRenderer) {
        const Uint32 flags =
            SDL_RENDERER_ACCELERATED | (options.VSync ? static_cast<Uint32>(SDL_RENDERER_PRESENTVSYNC) : 0u);
        w->_sdl = SDL_CreateRenderer(w->_window, -1, flags);
    }
    if (!w->_sdl) {
        w->_sdl = SDL_CreateRenderer(w->_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!w->_sdl) {
        error = std::string("could not create a renderer for the window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(w->_sdl, &info) == 0) {
        w->_vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }
    w->_renderer = SdlRenderer::Create(w->_sdl, options.FontPath, error);
    if (!w->_renderer) {
        return nullptr;
    }
    w->SetTargetFrameRate(options.TargetFrameRate);
    w->UpdateSizes();
    w->_lastCounter = SDL_GetPerformanceCounter();
    return w;
}

SdlWindow::~SdlWindow() {
    _renderer.reset();
    if (_sdl) {
        SDL_DestroyRenderer(_sdl);
    }
    if (_window) {
        SDL_DestroyWindow(_window);
    }
    if (_videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

void SdlWindow::UpdateSizes() {
    int ww = 0;
    int wh = 0;
    int dw = 0;
    int dh = 0;
    SDL_GetWindowSize(_window, &ww, &wh);
    if (SDL_GetRendererOutputSize(_sdl, &dw, &dh) != 0 || dw <= 0 || dh <= 0) {
        dw = ww;
        dh = wh;
    }
    _translator.SetSizes(ww, wh, dw, dh);
    _events.Width = dw;
    _events.Height = dh;
}

bool SdlWindow::Tick(const engine::FrameCallback& frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_RENDER_DEVICE_RESET) {
            _renderer->ForgetDeviceTextures();
        }
        _translator.Translate(event, _events);
    }
    // Moving to a screen of another density changes the drawable size without a resize event.
    const int oldWidth = _events.Width;
    const int oldHeight = _events.Height;
    UpdateSizes();
    _events.Resized = _events.Resized || oldWidth != _events.Width || oldHeight != _events.Height;
    const std::uint64_t now = SDL_GetPerformanceCounter();
    _events.DeltaSeconds =
        static_cast<double>(now - _lastCounter) / static_cast<double>(SDL_GetPerformanceFrequency());
    _lastCounter = now;
    _list.Reset(_events.Width, _events.Height);
    const bool keepGoing = frame(_events, _list) && !_events.QuitRequested;
    _renderer->Draw(_list);
    SDL_RenderPresent(_sdl);
    _events.ClearEvents();
    return keepGoing;
}

void SdlWindow::Run(const engine::FrameCallback& frame) {
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    // Some drivers report vsync and present at once anyway (and minimised windows never wait):
    // measured frames much shorter than the target switch the limiter on.
    int fastFrames = 0;
    while (true) {
        const std::uint64_t start = SDL_GetPerformanceCounter();
        if (!Tick(frame)) {
            break;
        }
        const double interval = 1.0 / static_cast<double>(_targetFps);
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - start) / frequency;
        fastFrames = spent < interval * 0.5 ? std::min(fastFrames + 1, 30) : std::max(fastFrames - 1, 0);
        const bool limit = !_vsync || fastFrames >= 10 || _translator.Paused();
        if (limit && spent < interval) {
            const double wait = interval - spent;
            if (wait > 0.002) {
                SDL_Delay(static_cast<Uint32>((wait - 0.001) * 1000.0));
            }
            while (static_cast<double>(SDL_GetPerformanceCounter() - start) / frequency < interval) {
            }
        }
    }
}

bool SdlOpenUrl(std::string_view url) {
    const std::string text(url);
    return SDL_OpenURL(text.c_str()) == 0;
}

}  // namespace backends
