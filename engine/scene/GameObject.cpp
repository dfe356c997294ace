/*
 * Builds a game object around its transform, which stays first in the component list for the
 * object's whole life. Adding a component or changing the active flag updates the object's own
 * state first and then notifies the World, which reacts to it.
 */
#include "engine/scene/GameObject.h"

#include "engine/log/Logger.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace engine {

GameObject::GameObject(World& world, Scene& scene, std::string name)
    : _world(&world), _scene(&scene), _name(std::move(name)) {
    auto transform = std::make_unique<Transform>();
    transform->_gameObject = this;
    _transform = transform.get();
    _components.push_back(std::move(transform));
}

GameObject::~GameObject() {
    // Newest first; the transform, which the others may refer to, last.
    while (_components.size() > 1) {
        _components.pop_back();
    }
    _components.clear();
}

GameObject* GameObject::Create(std::string name) {
    return World::Current().CreateGameObject(std::move(name));
}

GameObject* GameObject::Find(std::string_view name) {
    GameObject* found = nullptr;
    // The visit goes on after a match, so the !found test is what keeps the first one.
    World::Current().ForEachGameObject([&](GameObject& object) {
        if (!found && object.ActiveInHierarchy() && object.Name() == name) {
            found = &object;
        }
    });
    return found;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) {
        return;
    }
    _activeSelf = active;
    _world->OnActiveChanged(*this);
}

void GameObject::SetLayer(int layer) {
    // With LayerCount 32, 31 is accepted, while 32 or -1 is logged and leaves the old layer in
    // place.
    if (layer < 0 || layer >= LayerCount) {
        _world->GetLogger().Error("Layer " + std::to_string(layer) + " for '" + _name + "' is outside 0.." +
                                  std::to_string(LayerCount - 1));
        return;
    }
    _layer = layer;
}

Component* GameObject::Attach(std::unique_ptr<Component> component, std::uint8_t frameHooks) {
    Component* raw = component.get();
    raw->_gameObject = this;
    _components.push_back(std::move(component));
    if (auto* behaviour = dynamic_cast<Behaviour*>(raw)) {
        behaviour->_frameHooks = frameHooks;
    }
    // Hooks run during OnComponentAdded may destroy the component, so the result is read back
    // through a handle, not from raw.
    Handle<Component> alive(raw);
    _world->OnComponentAdded(*raw);
    return alive.Get();
}

Transform* GameObject::ReplaceTransform(std::unique_ptr<Transform> transform) {
    Transform* replacement = transform.get();
    replacement->_gameObject = this;
    // Must precede the assignment to the front slot, which frees the old transform.
    replacement->AdoptFrom(*_transform);
    _components.front() = std::move(transform);
    _transform = replacement;
    return replacement;
}

}  // namespace engine
