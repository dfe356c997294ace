#include "game/framework/native/NativeServices.h"

#include "engine/app/Application.h"
#include "engine/log/Logger.h"
#include "game/framework/native/WorldStatics.h"

namespace KestroNative {

NativeServices& Services() {
    return WorldStatics<NativeServices>();
}

namespace {

// Stands in while no bridge was installed, so that a missing platform choice is an error at the
// call that needed it rather than a silent default.
class MissingJavaBridge final : public sdk::android::IJavaBridge {
public:
    sdk::android::JavaRef NewObject(std::string_view className,
                                    const std::vector<sdk::android::JavaValue>&) override {
        // Fail never returns, which is why these overrides need no return value.
        Fail("new " + std::string(className));
    }
    sdk::android::JavaValue CallMethod(sdk::android::JavaRef, std::string_view method,
                                       const std::vector<sdk::android::JavaValue>&,
                                       sdk::android::JavaType) override {
        Fail(std::string(method));
    }
    sdk::android::JavaRef FindClass(std::string_view className) override { Fail(std::string(className)); }
    sdk::android::JavaValue CallStaticMethod(sdk::android::JavaRef, std::string_view method,
                                             const std::vector<sdk::android::JavaValue>&,
                                             sdk::android::JavaType) override {
        Fail(std::string(method));
    }
    sdk::android::JavaRef GetStaticObjectField(sdk::android::JavaRef, std::string_view field) override {
        Fail(std::string(field));
    }
    void Release(sdk::android::JavaRef) noexcept override {}

private:
    [[noreturn]] static void Fail(const std::string& what) {
        throw sdk::android::JavaException("java.lang.IllegalStateException",
                                          "no Java bridge was installed (asked for " + what + ")");
    }
};

struct MissingBridgeReport {
    bool Logged = false;
};

}  // namespace

sdk::android::IJavaBridge& JavaBridge() {
    NativeServices& services = Services();
    if (services.Bridge) {
        return *services.Bridge;
    }
    // The flag is kept per world, so each world logs the error once.
    MissingBridgeReport& report = WorldStatics<MissingBridgeReport>();
    if (!report.Logged) {
        report.Logged = true;
        engine::Log().Error("Native bridges: no Java bridge was installed; the platform must install one");
    }
    static MissingJavaBridge missing;
    return missing;
}

void InstallJavaBridge(std::shared_ptr<sdk::android::IJavaBridge> bridge, std::string productName) {
    NativeServices& services = Services();
    services.Bridge = std::move(bridge);
    services.ProductName = std::move(productName);
}

bool IsAndroid() {
    return engine::World::Current().GetApplication().Platform() == "Android";
}

}  // namespace KestroNative
