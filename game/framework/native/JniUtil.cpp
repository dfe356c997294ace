/*
 * Reaches Java through the installed bridge for calls the game can do without: a std::exception on
 * the way ends here, as an empty reference or as nothing done.
 */
#include "game/framework/native/JniUtil.h"

namespace Plugins::KestroNative::Utils {

sdk::android::JavaRef JniUtil::CurrentActivity() {
    try {
        sdk::android::IJavaBridge& bridge = ::KestroNative::JavaBridge();
        sdk::android::JavaClassScope player(bridge, PlayerClassName);
        return bridge.GetStaticObjectField(player.Ref(), "currentActivity");
    } catch (const std::exception&) {
        return {};
    }
}

void JniUtil::StaticCall(std::string_view methodName, std::string_view androidJavaClass) {
    // Elsewhere this returns before JavaBridge(), so a missing bridge is not logged for it.
    if (!::KestroNative::IsAndroid()) {
        return;
    }
    try {
        sdk::android::IJavaBridge& bridge = ::KestroNative::JavaBridge();
        sdk::android::JavaClassScope javaClass(bridge, androidJavaClass);
        bridge.CallStatic(javaClass.Ref(), methodName);
    } catch (const std::exception&) {
        // These calls are optional; a device without the helper class plays on.
    }
}

}  // namespace Plugins::KestroNative::Utils
