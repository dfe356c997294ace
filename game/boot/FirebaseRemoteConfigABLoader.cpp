/*
 * Brings the A/B engine from its stored values to the fetched ones during boot. The engine is
 * created and initialised first, so it already works while the analytics service starts and the
 * remote document is on its way. Its events are routed to the analytics hub's queue, and that
 * route is set before Init so that events raised there take it too.
 */
#include "game/boot/FirebaseRemoteConfigABLoader.h"

#include <exception>
#include <optional>
#include <stdexcept>

#include "engine/log/Logger.h"
#include "engine/scene/GameObject.h"
#include "game/ads/Analytics.h"
#include "game/flow/GameManager.h"
#include "game/framework/KestroAB.h"
#include "game/framework/KestroFirebase.h"
#include "game/framework/KestroServices.h"
#include "sdk/remoteconfig/RemoteConfig.h"

namespace Kestro {

namespace {

// The A/B engine's events wait in the analytics hub's queue until the services are ready.
void QueueThroughHub(const std::string& name, const KestroAB::EventParameters& parameters) {
    zolvane::ParamMap map;
    for (const auto& [key, value] : parameters) {
        map.Set(key, value);
    }
    zolvane::Analytics::QueueLog(name, std::move(map));
}

// Gives -1 when there is no game manager; Run logs that as an error but still passes the value to
// the engine.
int PlayerLevel() {
    zolvane::GameManager* manager = zolvane::GameManager::Instance();
    return manager ? manager->GetCurrentLevel() : -1;
}

}  // namespace

engine::Task<void> FirebaseRemoteConfigABLoader::Run() {
    auto* ab = engine::GameObject::Create("KestroAB")->AddComponent<KestroAB>();
    ab->QueueEvent = QueueThroughHub;
    ab->Init();
    // The object can be destroyed while Run is suspended, so after the waits it is reached through
    // this handle and not through ab.
    engine::Handle<KestroAB> abHandle(ab);
    try {
        auto* firebase = engine::GameObject::Create("KestroFirebase")->AddComponent<KestroFirebase>();
        co_await firebase->Init();

        sdk::remoteconfig::RemoteConfig* remote = KestroServices::Current().RemoteConfig;
        if (!remote) {
            engine::Log().Info("No remote configuration in this run; the stored A/B values stay in force.");
            co_return;
        }
        co_await remote->FetchAsync(CacheExpirationSeconds);
        // Fetched values take effect only once activated, so this has to come before "ab" is read.
        remote->Activate();
        const std::string abJson = remote->GetString("ab");

        const int level = PlayerLevel();
        if (level == -1) {
            engine::Log().Error("SET USER LEVEL");
        }
        if (!abHandle) {
            throw std::runtime_error("the KestroAB object is gone");
        }
        abHandle->InitWithJson(abJson, level);
        engine::Log().Info("Finished getting remote config.");
    } catch (const std::exception& error) {
        engine::Log().Info("=== Exception in FirebaseRemoteConfigABLoader ==");
        engine::Log().Error(error.what());
    }
}

}  // namespace Kestro
