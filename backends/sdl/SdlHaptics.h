#pragma once

#include <cstdint>

struct _SDL_Haptic;

namespace backends {

// Rumble on the first haptic device SDL finds (a game pad, a phone's vibrator). Without one every
// call does nothing: haptics are a nicety and never stop the game.
class SdlHaptics {
public:
    SdlHaptics();
    ~SdlHaptics();
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    bool HasDevice() const { return _device != nullptr; }
    // intensity in [0, 1]; values outside are clamped.
    void Rumble(float intensity, std::uint32_t milliseconds);

private:
    bool _subsystemStarted = false;
    _SDL_Haptic* _device = nullptr;
};

}  // namespace backends
