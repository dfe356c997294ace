#include "backends/sdl/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "engine/log/Logger.h"

namespace backends {

namespace {

void AskForContext(int major, bool multisample) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample ? 4 : 0);
}

// Milliseconds since the process started, where the system tells (Linux: /proc and the boot
// clock); negative elsewhere.
double MillisecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    timespec now{};
    if (close == std::string::npos || clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        return -1.0;
    }
    // Field 22, the start time in clock ticks after boot, counted from the state after the name.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    unsigned long long ticks = 0;
    if (!(fields >> ticks)) {
        return -1.0;
    }
    const double started = static_cast<double>(ticks) * 1000.0 / 100.0;  // USER_HZ is 100 on Linux
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6 - started;
}

bool SoftwareRasteriser() {
    using GetString = const unsigned char* (*)(unsigned int);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int Renderer = 0x1F01;  // GL_RENDERER
    const auto* name = getString ? reinterpret_cast<const char*>(getString(Renderer)) : nullptr;
    const std::string text = name ? name : "";
    return text.find("llvmpipe") != std::string::npos || text.find("softpipe") != std::string::npos ||
           text.find("SwiftShader") != std::string::npos;
}

}  // namespace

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
    w->_maxWidthPerHeight = options.MaxWidthPerHeight;
    w->_maxHeightPerWidth = options.MaxHeightPerWidth;
    if (!w->CreateContext(options, error)) {
        return nullptr;
    }
    w->_device = GlDevice::Create(0, 0, error);
    if (!w->_device) {
        error = "the OpenGL ES device could not start: " + error;
        return nullptr;
    }
    // A swap interval of 1 waits for the display; drivers that refuse it get the frame cap.
    w->_vsync = options.VSync && SDL_GL_SetSwapInterval(1) == 0;
    if (!w->_vsync) {
        SDL_GL_SetSwapInterval(0);
    }
    w->_renderer = GpuRenderer::Create(*w->_device, options.FontPath, error);
    if (!w->_renderer) {
        return nullptr;
    }
    w->_displayFps = w->DisplayRefreshRate();
    w->SetTargetFrameRate(options.TargetFrameRate);
    w->UpdateSizes();
    w->_lastCounter = SDL_GetPerformanceCounter();
    return w;
}

bool SdlWindow::CreateContext(const SdlWindowOptions& options, std::string& error) {
    const auto make = [&](int major, bool multisample) {
        AskForContext(major, multisample);
        _window = SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   std::max(options.Width, 1), std::max(options.Height, 1),
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL);
        if (!_window) {
            error = std::string("could not open the window: ") + SDL_GetError();
            return false;
        }
        _context = SDL_GL_CreateContext(_window);
        if (!_context) {
            error = std::string("could not create an OpenGL ES context for the window: ") + SDL_GetError();
            SDL_DestroyWindow(_window);
            _window = nullptr;
            return false;
        }
        SDL_GL_MakeCurrent(_window, _context);
        return true;
    };
    const auto drop = [&] {
        SDL_GL_DeleteContext(_context);
        _context = nullptr;
        SDL_DestroyWindow(_window);
        _window = nullptr;
    };
    // ES 3 first (multisampled targets), else ES 2; single-sampled, to learn what GL this is.
#ifdef __EMSCRIPTEN__
    // WebGL 1, which every phone's browser has: the renderer needs nothing of ES 3.
    int major = 2;
#else
    int major = 3;
#endif
    if (!make(major, false)) {
        major = 2;
        if (!make(major, false)) {
            return false;
        }
    }
    // A GL that rasterises on the CPU (llvmpipe under Xvfb or in a VM) pays for every sample with
    // the game's cores: a window there stays single-sampled. A GPU gets 4x multisampling.
    if (!options.Multisampling || SoftwareRasteriser()) {
        return true;
    }
    drop();
    if (make(major, true)) {
        return true;
    }
    return make(major, false);
}

SdlWindow::~SdlWindow() {
    _renderer.reset();
    _device.reset();
    if (_context) {
        SDL_GL_DeleteContext(_context);
    }
    if (_window) {
        SDL_DestroyWindow(_window);
    }
    if (_videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

int SdlWindow::DisplayRefreshRate() const {
    SDL_DisplayMode mode{};
    const int display = _window ? SDL_GetWindowDisplayIndex(_window) : 0;
    if (SDL_GetCurrentDisplayMode(std::max(display, 0), &mode) == 0 && mode.refresh_rate >= 20) {
        return std::min(mode.refresh_rate, 240);
    }
    return 60;
}

void SdlWindow::SetTargetFrameRate(int fps) {
    _requestedFps = fps;
    // Never more than one frame per refresh: a faster frame would never be seen.
    _targetFps = fps > 0 ? std::min(fps, _displayFps) : _displayFps;
}

bool SdlWindow::Visible() const {
    const Uint32 flags = SDL_GetWindowFlags(_window);
    return (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

void SdlWindow::UpdateSizes() {
    int ww = 0;
    int wh = 0;
    int dw = 0;
    int dh = 0;
    SDL_GetWindowSize(_window, &ww, &wh);
    if (_maxWidthPerHeight > 0 && ww > _maxWidthPerHeight * wh) {
        ww = _maxWidthPerHeight * wh;
        SDL_SetWindowSize(_window, ww, wh);
    } else if (_maxHeightPerWidth > 0 && wh > _maxHeightPerWidth * ww) {
        wh = _maxHeightPerWidth * ww;
        SDL_SetWindowSize(_window, ww, wh);
    }
    SDL_GL_GetDrawableSize(_window, &dw, &dh);
    if (dw <= 0 || dh <= 0) {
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
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
            _displayFps = DisplayRefreshRate();
            SetTargetFrameRate(_requestedFps);
        }
        if (event.type == SDL_WINDOWEVENT) {
            switch (event.window.event) {
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    _shownFingerprint.reset();
                    break;
                default:
                    break;
            }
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
    // A still screen is drawn once: the same list again would give the same picture.
    const std::uint64_t fingerprint = _list.Fingerprint();
    if (_shownFingerprint == fingerprint) {
        _events.ClearEvents();
        return keepGoing;
    }
    _shownFingerprint = fingerprint;
    ++_presentedFrames;
    _renderer->Draw(_list);
    SDL_GL_SwapWindow(_window);
    if (!_presented) {
        _presented = true;
        if (const double ms = MillisecondsSinceProcessStart(); ms >= 0.0) {
            char line[96];
            std::snprintf(line, sizeof line, "window: first frame presented %.0f ms after start", ms);
            engine::Log().Info(line);
        }
    }
    _events.ClearEvents();
    return keepGoing;
}

void SdlWindow::Run(const engine::FrameCallback& frame) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point next = Clock::now();
    while (true) {
        if (!Visible()) {
            // Nothing to show: wait for the event that brings the window back (or quits).
            SDL_WaitEventTimeout(nullptr, 250);
            if (!Visible()) {
                SDL_PumpEvents();
                SDL_Event quit;
                if (SDL_PeepEvents(&quit, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0 && !Tick(frame)) {
                    break;
                }
                next = Clock::now();
                continue;
            }
        }
        if (!Tick(frame)) {
            break;
        }
        // Never more than one frame per refresh. With vsync the swap already waited and the
        // deadline has passed; the cap runs 5% fast then, so it never adds a wait of its own. Some
        // drivers accept vsync and present at once anyway (Xvfb, some compositors): the cap paces
        // those too, with deadlines one interval apart so the rate is exact without spinning.
        const double rate = static_cast<double>(_targetFps) * (_vsync ? 1.05 : 1.0);
        const auto interval =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
        const Clock::time_point now = Clock::now();
        next += interval;
        if (next < now) {
            next = now;
        }
        std::this_thread::sleep_until(next);
    }
}

bool SdlWindow::SetIcon(const engine::DrawList& list, const engine::RenderTexture& picture,
                        std::string& error) {
    _renderer->Draw(list);
    engine::Image image;
    if (!_renderer->ReadBack(picture, image)) {
        error = std::string("the icon could not be drawn: ") + _device->LastError();
        return false;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.Pixels.data(), image.Width, image.Height,
                                                              32, image.Width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = std::string("the icon could not be made: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowIcon(_window, surface);
    SDL_FreeSurface(surface);
    // The list drew into the back buffer's context only off screen; the next frame draws anew.
    _shownFingerprint.reset();
    return true;
}

bool SdlOpenUrl(std::string_view url) {
    const std::string text(url);
    return SDL_OpenURL(text.c_str()) == 0;
}

}  // namespace backends
