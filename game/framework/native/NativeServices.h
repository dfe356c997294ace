#pragma once

#include <memory>
#include <string>

#include "sdk/android/DesktopJavaBridge.h"
#include "sdk/android/IJavaBridge.h"

namespace engine {
class BuildSettings;
}

namespace KestroNative {

// What the native bridges of the running world talk through. The boot wiring installs a bridge
// (on a desktop a DesktopJavaBridge tied to the URL opener, settings and rumble); each world has
// its own, so tests start from a fresh one.
struct NativeServices {
    std::shared_ptr<sdk::android::IJavaBridge> Bridge;
    // Shown by the rating dialog; the build's "ProductName" setting.
    std::string ProductName;
};

// The running world's services.
NativeServices& Services();
// The bridge in use. Without an installed one, a plain DesktopJavaBridge that opens URLs through
// the world's Application is made on first use.
sdk::android::IJavaBridge& JavaBridge();
void InstallJavaBridge(std::shared_ptr<sdk::android::IJavaBridge> bridge);
// The desktop wiring: a DesktopJavaBridge that opens URLs through the world's Application, reads
// the store page from `settings` (which must outlive the world) and rumbles through `rumble`; the
// product name comes from the "ProductName" setting.
sdk::android::DesktopJavaBridge& InstallDesktopJavaBridge(
    const engine::BuildSettings& settings, sdk::android::DesktopJavaBridge::RumbleHandler rumble);
// Whether the app runs on Android, by the Application's platform name.
bool IsAndroid();

}  // namespace KestroNative
