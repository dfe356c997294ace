/*
 * Opens SDL's first haptic device on construction and holds it until destruction. Failure at any
 * step leaves _device null, which turns Rumble into a no-op. Whether the subsystem started is
 * tracked apart from the device, so it is stopped even when no device was opened.
 */
#include "backends/sdl/SdlHaptics.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log/Logger.h"

namespace backends {

SdlHaptics::SdlHaptics() {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
        engine::Log().Info(std::string("Haptics unavailable: ") + SDL_GetError());
        return;
    }
    _subsystemStarted = true;
    if (SDL_NumHaptics() <= 0) {
        return;
    }
    _device = SDL_HapticOpen(0);
    if (_device == nullptr) {
        engine::Log().Info(std::string("Haptics unavailable: ") + SDL_GetError());
        return;
    }
    if (SDL_HapticRumbleInit(_device) != 0) {
        engine::Log().Info(std::string("Haptic device cannot rumble: ") + SDL_GetError());
        SDL_HapticClose(_device);
        _device = nullptr;
    }
}

// The device has to be closed before its subsystem stops.
SdlHaptics::~SdlHaptics() {
    if (_device != nullptr) {
        SDL_HapticClose(_device);
    }
    if (_subsystemStarted) {
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    }
}

void SdlHaptics::Rumble(float intensity, std::uint32_t milliseconds) {
    if (_device == nullptr || milliseconds == 0) {
        return;
    }
    // NaN is caught first because clamp would pass it through; 1.5 becomes 1.
    const float strength = std::isnan(intensity) ? 0.0f : std::clamp(intensity, 0.0f, 1.0f);
    // A failed rumble is not worth a word each tap: the device may have been unplugged.
    SDL_HapticRumblePlay(_device, strength, milliseconds);
}

}  // namespace backends
