/*
 * Connects to the attribution SDK at start and at each return from a pause. TenjinLoader creates
 * the component; from then on Start and OnApplicationPause both go through Connect, which asks
 * Instance for the shared object kept in KestroServices.
 */
#include "game/framework/KestroTenjin.h"

#include "engine/scene/GameObject.h"
#include "game/framework/KestroServices.h"
#include "sdk/attribution/AttributionSdk.h"

namespace Kestro {

const std::string& KestroTenjin::Key() {
    return KestroServices::Current().AttributionKey;
}

sdk::attribution::AttributionInstance* KestroTenjin::Instance() {
    KestroServices& services = KestroServices::Current();
    // While the SDK or the key is missing nothing is stored, so a later call tries again.
    if (!services.AttributionInstance && services.Attribution && !services.AttributionKey.empty()) {
        services.AttributionInstance = services.Attribution->GetInstance(services.AttributionKey);
    }
    return services.AttributionInstance;
}

void KestroTenjin::Connect() {
    if (sdk::attribution::AttributionInstance* instance = Instance()) {
        instance->Connect();
    }
}

void KestroTenjin::Start() {
    Connect();
}

void KestroTenjin::OnApplicationPause(bool paused) {
    if (!paused) {
        Connect();
    }
}

// Not a coroutine: it returns a ready-made task, and a failure travels in that task.
engine::Task<void> TenjinLoader::Run() {
    engine::GameObject* object = engine::GameObject::Create("KestroTenjin");
    if (!object || !object->AddComponent<KestroTenjin>()) {
        return engine::Task<void>::FromError("TenjinLoader: the KestroTenjin object could not be made");
    }
    return engine::Task<void>::Completed();
}

}  // namespace Kestro
