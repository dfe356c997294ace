#pragma once

namespace KestroNative {

enum class ImpactFeedback { Light = 0, Medium = 1, Heavy = 2 };

enum class NotificationFeedback { Success = 0, Warning = 1, Error = 2 };

// Haptic feedback for taps, drags and wins. Every call returns whether a vibration went out; a
// device that cannot vibrate costs the game nothing but a warning in the log.
class TapticManager {
public:
    // Haptics on or off; off until the player's vibration setting is applied.
    static bool TapticEnabled();
    static void SetTapticEnabled(bool enabled);

    static bool Impact(ImpactFeedback feedback);
    static bool Notification(NotificationFeedback feedback);
    static bool Selection();
    static bool IsSupport() { return _nativeTapticIsSupport(); }

    // Where each platform's haptic service is reached; this build goes through the Android plugin,
    // which the desktop bridge plays with a rumble.
    static bool _nativeTapticImpact(int style);
    static bool _nativeTapticNotification(int type);
    static bool _nativeTapticSelection();
    static bool _nativeTapticIsSupport() { return true; }

private:
    // Class-level state, kept per world.
    struct Statics {
        bool TapticEnabled = false;
        // Set only once the vibration object exists, so a failed creation is tried again.
        bool _isAndroidInit = false;
        bool _failureLogged = false;
    };
    static Statics& State();
    static bool EnsureBridge();
    static bool Vibrate(int intensity);
    static void LogFailureOnce(const char* what, const char* detail);
};

}  // namespace KestroNative
