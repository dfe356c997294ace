#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace engine {

class Scene;

// An object of a scene: a name, an active flag, a layer, a tag, a Transform and components. The
// World owns every game object; Destroy removes it with its children at the next flush point.
class GameObject final : public Object {
public:
    static constexpr int LayerCount = 32;

    // A new, active game object at the root of the scene objects are being created in (the scene
    // being built, else the active scene) of the current World.
    static GameObject* Create(std::string name = "GameObject");
    // The first game object, active in the hierarchy, with this name; null when there is none.
    static GameObject* Find(std::string_view name);

    ~GameObject() override;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    bool ActiveSelf() const { return _activeSelf; }
    // Active itself and all its ancestors.
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);

    // 0..31; other values are refused with an error in the log.
    int Layer() const { return _layer; }
    void SetLayer(int layer);
    const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }

    Transform& GetTransform() const { return *_transform; }
    Scene& GetScene() const { return *_scene; }
    World& GetWorld() const { return *_world; }

    // Makes a T, attaches it and returns it; arguments go to T's constructor. A Behaviour gets Awake
    // and OnEnable before this returns when the object is active (deferred to the end of a scene or
    // template build). A T derived from Transform replaces the current transform instead.
    template <class T, class... Args>
    T* AddComponent(Args&&... args);

    // Components are searched in the order they were added; the Transform comes first.
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // This object first, then its ancestors.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    // This object first, then its descendants depth first in child order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

private:
    friend class World;
    friend class Transform;
    friend class Scene;
    friend class SceneManager;

    GameObject(World& world, Scene& scene, std::string name);

    // Hook bits for Behaviour::_frameHooks.
    template <class T>
    static std::uint8_t FrameHooksOf();
    Component* Attach(std::unique_ptr<Component> component, std::uint8_t frameHooks);
    Transform* ReplaceTransform(std::unique_ptr<Transform> transform);

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    World* _world;
    Scene* _scene;
    std::string _name;
    std::string _tag = "Untagged";
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = true;
    bool _destroying = false;
    Transform* _transform = nullptr;
    std::vector<std::unique_ptr<Component>> _components;
    // Position in the World's object list.
    std::size_t _slot = 0;
};

// ---- templates ----------------------------------------------------------------------------------

namespace detail {
enum FrameHookBits : std::uint8_t { UpdateHook = 1, LateUpdateHook = 2, FixedUpdateHook = 4 };
}

template <class T>
std::uint8_t GameObject::FrameHooksOf() {
    if constexpr (!std::is_base_of_v<Behaviour, T>) {
        return 0;
    } else {
        // A hook counts as overridden unless &T::Hook is still Behaviour's own (an inaccessible
        // override is taken as overridden, to be safe).
        std::uint8_t bits = 0;
        if constexpr (requires { &T::Update; }) {
            if constexpr (!std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>) {
                bits |= detail::UpdateHook;
            }
        } else {
            bits |= detail::UpdateHook;
        }
        if constexpr (requires { &T::LateUpdate; }) {
            if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>) {
                bits |= detail::LateUpdateHook;
            }
        } else {
            bits |= detail::LateUpdateHook;
        }
        if constexpr (requires { &T::FixedUpdate; }) {
            if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>) {
                bits |= detail::FixedUpdateHook;
            }
        } else {
            bits |= detail::FixedUpdateHook;
        }
        return bits;
    }
}

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    if constexpr (std::is_base_of_v<Transform, T>) {
        return static_cast<T*>(ReplaceTransform(std::make_unique<T>(std::forward<Args>(args)...)));
    } else {
        return static_cast<T*>(Attach(std::make_unique<T>(std::forward<Args>(args)...), FrameHooksOf<T>()));
    }
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& component : _components) {
        if (auto* found = dynamic_cast<T*>(component.get())) {
            return found;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& component : _components) {
        if (auto* found = dynamic_cast<T*>(component.get())) {
            out.push_back(found);
        }
    }
    return out;
}

template <class T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
    for (const Transform* t = _transform; t; t = t->Parent()) {
        const GameObject& object = t->GetGameObject();
        if (includeInactive || object.ActiveInHierarchy()) {
            if (T* found = object.GetComponent<T>()) {
                return found;
            }
        }
    }
    return nullptr;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !_activeInHierarchy) {
        return;
    }
    for (const auto& component : _components) {
        if (auto* found = dynamic_cast<T*>(component.get())) {
            out.push_back(found);
            if (firstOnly) {
                return;
            }
        }
    }
    for (const Transform* child : _transform->Children()) {
        child->GetGameObject().CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) {
            return;
        }
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
T* Component::GetComponent() const {
    return _gameObject->GetComponent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
    return _gameObject->GetComponents<T>();
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return _gameObject->GetComponentInParent<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return _gameObject->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return _gameObject->GetComponentsInChildren<T>(includeInactive);
}

}  // namespace engine
