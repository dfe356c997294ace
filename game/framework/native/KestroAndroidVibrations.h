#pragma once

#include <string_view>

#include "sdk/android/IJavaBridge.h"

namespace Plugins::KestroNative::RatePopup {

// The plugin's vibration object. Java failures are passed on as JavaException; TapticManager
// decides what they mean for the game.
class KestroAndroidVibrations {
public:
    static constexpr std::string_view ClassName = "com.corvellan.kestronativeandroid.Vibrations";

    // Creates the vibration object for the current activity. Throws when it cannot be created.
    static void Init();
    // Sends strength (intensity mod 3) x 127 + 1, that is 1, 128 or 255; nothing before Init.
    static void Vibrate(int intensity);
    // The strength Vibrate sends for `intensity`; the modulo is taken non-negative, so every int
    // gives an amplitude the device accepts.
    static int Strength(int intensity);

private:
    struct Statics {
        sdk::android::JavaRef _class;
    };
    static Statics& State();
};

}  // namespace Plugins::KestroNative::RatePopup
