#pragma once

#include <memory>
#include <string>

#include "sdk/android/IJavaBridge.h"

namespace KestroNative {

// What the native bridges of the running world talk through. The composition root installs the
// platform's bridge (on a desktop one tied to the URL opener, settings and rumble; in tests a
// recording one); each world has its own, so tests start from a fresh one.
struct NativeServices {
    std::shared_ptr<sdk::android::IJavaBridge> Bridge;
    // Shown by the rating dialog; the build's "ProductName" setting.
    std::string ProductName;
};

// The running world's services.
NativeServices& Services();
// The bridge that was installed. Without one every call throws a JavaException that says no
// bridge was installed, and the first such use logs an error: the platform forgot to choose one.
sdk::android::IJavaBridge& JavaBridge();
// Installs the running world's bridge and the product name the rating dialog shows.
void InstallJavaBridge(std::shared_ptr<sdk::android::IJavaBridge> bridge, std::string productName = {});
// Whether the app runs on Android, by the Application's platform name.
bool IsAndroid();

}  // namespace KestroNative
