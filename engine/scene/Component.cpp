#include "engine/scene/Component.h"

#include "engine/routine/Scheduler.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine {

Component::~Component() = default;

Transform& Component::GetTransform() const {
    return _gameObject->GetTransform();
}

World& Component::GetWorld() const {
    return _gameObject->GetWorld();
}

const std::string& Component::Name() const {
    return _gameObject->Name();
}

Behaviour::Behaviour() = default;

Behaviour::~Behaviour() {
    // The World stops routines before it frees a behaviour; this covers a behaviour freed any other way.
    auto routines = std::move(_routines);
    for (detail::RoutineRecord* record : routines) {
        record->DetachHost();
        record->Stop();
    }
}

void Behaviour::SetEnabled(bool enabled) {
    if (_enabled == enabled) {
        return;
    }
    _enabled = enabled;
    GetWorld().Reconcile(*this);
}

bool Behaviour::IsActiveAndEnabled() const {
    return _enabled && GetGameObject().ActiveInHierarchy();
}

}  // namespace engine
