#pragma once

#include <exception>
#include <string_view>

#include "game/framework/native/NativeServices.h"
#include "sdk/android/IJavaBridge.h"

namespace Plugins::KestroNative::Utils {

// Calling aids for one-off Java calls that must never stop the game.
class JniUtil {
public:
    // The engine's player class on Android, whose static field holds the running activity.
    static constexpr std::string_view PlayerClassName = "com.corvellan.engine.Player";

    // The running activity, or null when it cannot be read. The caller owns the reference.
    static sdk::android::JavaRef CurrentActivity();

    // Calls the static method without arguments on Android; elsewhere nothing. Failures are
    // swallowed: these calls are optional niceties.
    static void StaticCall(std::string_view methodName, std::string_view androidJavaClass);

    // The static method's result on Android; `defaultValue` elsewhere or when the call fails.
    template <class T>
    static T StaticCall(std::string_view methodName, T defaultValue, std::string_view androidJavaClass) {
        if (!::KestroNative::IsAndroid()) {
            return defaultValue;
        }
        try {
            sdk::android::IJavaBridge& bridge = ::KestroNative::JavaBridge();
            sdk::android::JavaClassScope javaClass(bridge, androidJavaClass);
            return bridge.CallStatic<T>(javaClass.Ref(), methodName);
        } catch (const std::exception&) {
            return defaultValue;
        }
    }
};

}  // namespace Plugins::KestroNative::Utils
