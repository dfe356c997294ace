#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "backends/sdl/SdlEvents.h"
#include "backends/sdl/SdlRenderer.h"
#include "engine/render/DrawList.h"
#include "engine/render/PlatformEvents.h"

struct SDL_Window;
struct SDL_Renderer;

namespace backends {

struct SdlWindowOptions {
    std::string Title = "Zolvane";
    int Width = 540;  // window size in points; portrait like a phone
    int Height = 960;
    bool VSync = true;
    int TargetFrameRate = 60;
    std::string FontPath;  // empty: the system's DejaVu Sans
    bool SoftwareRenderer = false;
};

// A resizable high-density window that runs the game one frame per Tick: gather events, call
// the frame callback, draw its list, present. Run loops over Tick on the desktop; a browser build
// calls Tick from its animation-frame callback instead, so nothing here blocks between frames.
class SdlWindow {
public:
    static std::unique_ptr<SdlWindow> Open(const SdlWindowOptions& options, std::string& error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // False once the callback or the platform asked to stop.
    bool Tick(const engine::FrameCallback& frame);
    // Ticks until stopped; paces frames with a limiter when vsync is missing or ineffective.
    void Run(const engine::FrameCallback& frame);

    void SetTargetFrameRate(int fps) { _targetFps = fps > 0 ? fps : 60; }
    int TargetFrameRate() const { return _targetFps; }
    bool HasVSync() const { return _vsync; }
    int DrawableWidth() const { return _events.Width; }
    int DrawableHeight() const { return _events.Height; }
    SdlRenderer& Renderer() { return *_renderer; }

private:
    SdlWindow() = default;
    void UpdateSizes();

    SDL_Window* _window = nullptr;
    SDL_Renderer* _sdl = nullptr;
    std::unique_ptr<SdlRenderer> _renderer;
    SdlEventTranslator _translator;
    engine::PlatformEvents _events;
    engine::DrawList _list;
    std::uint64_t _lastCounter = 0;
    int _targetFps = 60;
    bool _vsync = false;
    bool _videoStarted = false;
};

// The URL opener for Application::SetUrlOpener: hands the URL to the platform, never to a shell.
bool SdlOpenUrl(std::string_view url);

}  // namespace backends
