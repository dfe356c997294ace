#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "game/framework/IKestroLoaderProcess.h"

namespace sdk::attribution {
class AttributionInstance;
}

namespace Kestro {

// Reports app opens to the install-attribution SDK: when first started and on every resume.
class KestroTenjin : public engine::Behaviour {
public:
    // The SDK's API key (the build setting "AttributionKey"); empty when it is missing or malformed.
    static const std::string& Key();
    // The SDK instance for Key, made on first use and kept; null without the SDK or a usable key.
    static sdk::attribution::AttributionInstance* Instance();

    void Start() override;
    void OnApplicationPause(bool paused) override;

private:
    static void Connect();
};

// Boot step: creates "KestroTenjin" and completes.
class TenjinLoader : public IKestroLoaderProcess {
public:
    engine::Task<void> Run() override;
};

}  // namespace Kestro
