#include "game/framework/native/NativeServices.h"

#include "engine/app/Application.h"
#include "engine/settings/BuildSettings.h"
#include "game/framework/native/WorldStatics.h"
#include "sdk/android/DesktopJavaBridge.h"

namespace KestroNative {

NativeServices& Services() {
    return WorldStatics<NativeServices>();
}

namespace {

std::shared_ptr<sdk::android::DesktopJavaBridge> MakeDesktopBridge() {
    auto desktop = std::make_shared<sdk::android::DesktopJavaBridge>();
    // The world owns both the Application and (through its statics) this bridge.
    engine::Application& application = engine::World::Current().GetApplication();
    desktop->SetUrlOpener([&application](std::string_view url) { return application.OpenURL(url); });
    return desktop;
}

}  // namespace

sdk::android::IJavaBridge& JavaBridge() {
    NativeServices& services = Services();
    if (!services.Bridge) {
        services.Bridge = MakeDesktopBridge();
    }
    return *services.Bridge;
}

sdk::android::DesktopJavaBridge& InstallDesktopJavaBridge(
    const engine::BuildSettings& settings, sdk::android::DesktopJavaBridge::RumbleHandler rumble) {
    std::shared_ptr<sdk::android::DesktopJavaBridge> desktop = MakeDesktopBridge();
    desktop->UseSettings(settings);
    desktop->SetRumbleHandler(std::move(rumble));
    NativeServices& services = Services();
    services.Bridge = desktop;
    services.ProductName = settings.Get("ProductName", "");
    return *desktop;
}

void InstallJavaBridge(std::shared_ptr<sdk::android::IJavaBridge> bridge) {
    Services().Bridge = std::move(bridge);
}

bool IsAndroid() {
    return engine::World::Current().GetApplication().Platform() == "Android";
}

}  // namespace KestroNative
