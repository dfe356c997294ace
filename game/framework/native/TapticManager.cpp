/*
 * Turns haptic requests into vibrations of the Java object. A request passes the player's switch
 * first, then EnsureBridge, which creates the object on first need, and then Vibrate. Exceptions
 * stop here: the caller sees false, and the first failure in a world is logged.
 */
#include "game/framework/native/TapticManager.h"

#include <exception>
#include <string>

#include "engine/log/Logger.h"
#include "game/framework/native/KestroAndroidVibrations.h"
#include "game/framework/native/WorldStatics.h"

namespace KestroNative {

using Plugins::KestroNative::RatePopup::KestroAndroidVibrations;

TapticManager::Statics& TapticManager::State() {
    return WorldStatics<Statics>();
}

bool TapticManager::TapticEnabled() {
    return State().TapticEnabled;
}

void TapticManager::SetTapticEnabled(bool enabled) {
    State().TapticEnabled = enabled;
}

// With haptics off the right side is not evaluated, so no Java object is created.
bool TapticManager::Impact(ImpactFeedback feedback) {
    return State().TapticEnabled && _nativeTapticImpact(static_cast<int>(feedback));
}

bool TapticManager::Notification(NotificationFeedback feedback) {
    return State().TapticEnabled && _nativeTapticNotification(static_cast<int>(feedback));
}

// The player's vibration switch silences every kind of haptic, this one included.
bool TapticManager::Selection() {
    return State().TapticEnabled && _nativeTapticSelection();
}

// The enum value serves as the intensity: Light, Medium and Heavy give strengths 1, 128 and 255.
bool TapticManager::_nativeTapticImpact(int style) {
    return EnsureBridge() && Vibrate(style);
}

bool TapticManager::_nativeTapticNotification(int type) {
    return EnsureBridge() && Vibrate(type);
}

bool TapticManager::_nativeTapticSelection() {
    // Intensity 0 gives strength 1, the weakest.
    return EnsureBridge() && Vibrate(0);
}

bool TapticManager::EnsureBridge() {
    Statics& state = State();
    if (state._isAndroidInit) {
        return true;
    }
    try {
        KestroAndroidVibrations::Init();
    } catch (const std::exception& error) {
        LogFailureOnce("the vibration object could not be created", error.what());
        return false;
    }
    // Set after Init has returned; setting it earlier would stop the retry after a failure.
    state._isAndroidInit = true;
    return true;
}

bool TapticManager::Vibrate(int intensity) {
    try {
        KestroAndroidVibrations::Vibrate(intensity);
    } catch (const std::exception& error) {
        LogFailureOnce("a vibration failed", error.what());
        return false;
    }
    return true;
}

// Haptics fire on every drag and drop; one line tells the developer, a line per tap would bury the log.
void TapticManager::LogFailureOnce(const char* what, const char* detail) {
    // Creation and vibration failures share this flag, so after one kind is logged the other stays
    // silent too.
    Statics& state = State();
    if (state._failureLogged) {
        return;
    }
    state._failureLogged = true;
    engine::Log().Warning(std::string("Haptics: ") + what + " (" + detail +
                          "); later failures are not logged");
}

}  // namespace KestroNative
