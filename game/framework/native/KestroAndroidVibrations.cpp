/*
 * Keeps one Java vibration object per world: Init creates it from the current activity, and
 * Vibrate turns an intensity into a strength and sends it there, doing nothing until Init has
 * succeeded.
 */
#include "game/framework/native/KestroAndroidVibrations.h"

#include "game/framework/native/JniUtil.h"
#include "game/framework/native/NativeServices.h"
#include "game/framework/native/WorldStatics.h"

namespace Plugins::KestroNative::RatePopup {

KestroAndroidVibrations::Statics& KestroAndroidVibrations::State() {
    return ::KestroNative::WorldStatics<Statics>();
}

void KestroAndroidVibrations::Init() {
    sdk::android::IJavaBridge& bridge = ::KestroNative::JavaBridge();
    const sdk::android::JavaRef activity = Utils::JniUtil::CurrentActivity();
    sdk::android::JavaRef created;
    try {
        created = bridge.NewObject(ClassName, {activity});
    } catch (...) {
        bridge.Release(activity);
        throw;
    }
    // The vibration object holds the activity itself; our reference is no longer needed.
    bridge.Release(activity);
    Statics& state = State();
    // Reached only once the new object exists, so a failed Init leaves an earlier object in use.
    bridge.Release(state._class);
    state._class = created;
}

int KestroAndroidVibrations::Strength(int intensity) {
    // In C++ the remainder keeps the sign: -1 % 3 is -1, which becomes index 2 and strength 255.
    const int index = ((intensity % 3) + 3) % 3;
    return index * 127 + 1;
}

void KestroAndroidVibrations::Vibrate(int intensity) {
    const Statics& state = State();
    if (!state._class) {
        return;
    }
    ::KestroNative::JavaBridge().Call(state._class, "vibrate", {Strength(intensity)});
}

}  // namespace Plugins::KestroNative::RatePopup
