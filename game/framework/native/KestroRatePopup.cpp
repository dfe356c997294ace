/*
 * Shows the rating dialog through a Java object that is created on the first call and kept for the
 * rest of the world's run.
 */
#include "game/framework/native/KestroRatePopup.h"

#include "game/framework/native/JniUtil.h"
#include "game/framework/native/NativeServices.h"
#include "game/framework/native/WorldStatics.h"

namespace Plugins::KestroNative::RatePopup {

KestroRatePopup::Statics& KestroRatePopup::State() {
    return ::KestroNative::WorldStatics<Statics>();
}

void KestroRatePopup::ShowRatePopup() {
    sdk::android::IJavaBridge& bridge = ::KestroNative::JavaBridge();
    Statics& state = State();
    // When creation throws, the reference stays empty, so the next call tries again with a newly
    // read activity.
    if (!state._class) {
        const sdk::android::JavaRef activity = Utils::JniUtil::CurrentActivity();
        try {
            state._class = bridge.NewObject(AndroidClassName, {activity});
        } catch (...) {
            bridge.Release(activity);
            throw;
        }
        bridge.Release(activity);
    }
    bridge.Call(state._class, "show", {::KestroNative::Services().ProductName});
}

}  // namespace Plugins::KestroNative::RatePopup
