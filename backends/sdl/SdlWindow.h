#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backends/gl/GlDevice.h"
#include "backends/gl/GpuRenderer.h"
#include "backends/sdl/SdlEvents.h"
#include "engine/render/DrawList.h"
#include "engine/render/PlatformEvents.h"

struct SDL_Window;

namespace backends {

struct SdlWindowOptions {
    std::string Title = "Zolvane";
    int Width = 540;  // window size in points; portrait like a phone
    int Height = 960;
    bool VSync = true;
    int TargetFrameRate = 0;  // 0: the display's refresh rate
    std::string FontPath;     // empty: the system's DejaVu Sans
    bool Multisampling = true;
    // The widest and tallest shapes the window may be resized to (width per height, height per
    // width); 0: any. A resize beyond them is cut back to the limit.
    int MaxWidthPerHeight = 0;
    int MaxHeightPerWidth = 0;
};

// A resizable high-density window with an OpenGL ES context (4× multisampled when the platform
// has it) that runs the game one frame per Tick: gather events, call the frame callback, draw
// its list with the GPU renderer, present. Run loops over Tick on the desktop, one frame per
// display refresh: presenting waits for vsync, or a frame cap at the refresh rate stands in for
// it; a minimised or hidden window sleeps until an event. A browser build calls Tick from its
// animation-frame callback instead, so nothing here blocks between frames.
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

    // At most the display's refresh rate; 0 or less: that rate.
    void SetTargetFrameRate(int fps);
    int TargetFrameRate() const { return _targetFps; }
    bool HasVSync() const { return _vsync; }
    // Draws list and makes what it left in picture (square, RGBA) the window's icon.
    bool SetIcon(const engine::DrawList& list, const engine::RenderTexture& picture, std::string& error);
    // False while minimised or hidden: nothing would be seen, so Run sleeps.
    bool Visible() const;
    // Frames drawn and presented; a frame that would show the same picture again is skipped.
    long long PresentedFrames() const { return _presentedFrames; }
    int DrawableWidth() const { return _events.Width; }
    int DrawableHeight() const { return _events.Height; }
    GpuRenderer& Renderer() { return *_renderer; }
    GlDevice& Device() { return *_device; }

private:
    SdlWindow() = default;
    bool CreateContext(const SdlWindowOptions& options, std::string& error);
    void UpdateSizes();
    int DisplayRefreshRate() const;

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    std::unique_ptr<GlDevice> _device;
    std::unique_ptr<GpuRenderer> _renderer;
    SdlEventTranslator _translator;
    engine::PlatformEvents _events;
    engine::DrawList _list;
    std::uint64_t _lastCounter = 0;
    int _maxWidthPerHeight = 0;
    int _maxHeightPerWidth = 0;
    int _targetFps = 60;
    int _displayFps = 60;
    int _requestedFps = 0;
    bool _vsync = false;
    bool _videoStarted = false;
    bool _presented = false;
    std::optional<std::uint64_t> _shownFingerprint;  // of the picture on the screen
    long long _presentedFrames = 0;
};

// The URL opener for Application::SetUrlOpener: hands the URL to the platform, never to a shell.
bool SdlOpenUrl(std::string_view url);

}  // namespace backends
