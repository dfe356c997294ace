#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace engine {

class World;
class GameObject;
class Transform;
class Template;
template <class T>
class Handle;

namespace detail {

// Shared between an object and the handles to it. The object drops its reference when it is freed;
// the block lives on until the last handle lets go, so a handle can always ask whether it is alive.
// Single-threaded by design (all game code runs on the main thread), hence the plain counter.
struct LifeBlock {
    std::uint32_t Refs = 1;
    bool Alive = true;
};

inline void Retain(LifeBlock* block) {
    if (block) {
        ++block->Refs;
    }
}

inline void Release(LifeBlock* block) {
    if (block && --block->Refs == 0) {
        delete block;
    }
}

}  // namespace detail

// Base of everything that lives in a World and can be destroyed: game objects and components.
// Objects are owned by the World (game objects) or by their game object (components); code that
// keeps a reference across frames keeps a Handle, never a raw pointer.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique within the process; never reused.
    std::uint64_t InstanceId() const { return _instanceId; }
    // Destroy() has been called and the object goes away at the next flush point.
    bool IsDestroyPending() const { return _destroyPending; }

    // Removes a game object (with its children and components) or a component at the next flush
    // point of the frame loop, or once `delaySeconds` of game time have passed. Null is ignored.
    static void Destroy(Object* object, float delaySeconds = 0.0f);
    template <class T>
    static void Destroy(const Handle<T>& handle, float delaySeconds = 0.0f);
    // Removes the object now, hooks included. Meant for tests and tools; never call it on an object
    // whose hook or routine is running.
    static void DestroyImmediate(Object* object);

    // A new copy of the template's hierarchy in the active scene, at the template's own pose.
    static GameObject* Instantiate(const Template& original);
    // As a child of `parent` (null: scene root). instantiateInWorldSpace keeps the template's pose as
    // the world pose; otherwise it becomes the pose relative to the parent.
    static GameObject* Instantiate(const Template& original, Transform* parent,
                                   bool instantiateInWorldSpace = false);
    static GameObject* Instantiate(const Template& original, const glm::vec3& position,
                                   const glm::quat& rotation, Transform* parent = nullptr);
    // By registered template name; null (and an error in the log) when no template has the name.
    static GameObject* Instantiate(std::string_view templateName, Transform* parent = nullptr,
                                   bool instantiateInWorldSpace = false);
    static GameObject* Instantiate(std::string_view templateName, const glm::vec3& position,
                                   const glm::quat& rotation, Transform* parent = nullptr);
    // The instance's root component of type T, null when the root has none.
    template <class T, class... Args>
    static T* InstantiateAs(Args&&... args);

    // The first component of type T on an object of the loaded scenes, in creation order; objects
    // inactive in the hierarchy count only with includeInactive.
    template <class T>
    static T* FindObjectOfType(bool includeInactive = false);
    template <class T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

protected:
    detail::LifeBlock* LifeBlockOf() const { return _life; }

private:
    friend class World;
    template <class T>
    friend class Handle;

    detail::LifeBlock* _life;
    std::uint64_t _instanceId;
    bool _destroyPending = false;
};

// A weak reference to an Object that reads empty once the object has been destroyed, instead of
// dangling. Cheap to copy (one counter), comparable, usable in `if (handle)`.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) : _ptr(object), _life(object ? static_cast<const Object*>(object)->_life : nullptr) {
        detail::Retain(_life);
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) : _ptr(other._ptr), _life(other._life) {
        detail::Retain(_life);
    }
    Handle(const Handle& other) : _ptr(other._ptr), _life(other._life) { detail::Retain(_life); }
    Handle(Handle&& other) noexcept
        : _ptr(std::exchange(other._ptr, nullptr)), _life(std::exchange(other._life, nullptr)) {}
    Handle& operator=(Handle other) noexcept {
        std::swap(_ptr, other._ptr);
        std::swap(_life, other._life);
        return *this;
    }
    ~Handle() { detail::Release(_life); }

    // The object, or null once it has been destroyed.
    T* Get() const { return _life && _life->Alive ? _ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { *this = Handle(); }

    // A handle to the same object as U when it is one, else an empty handle.
    template <class U>
    Handle<U> As() const {
        return Handle<U>(dynamic_cast<U*>(Get()));
    }

    // Two handles are equal when they lead to the same live object, or when both read empty.
    friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Handle& a, std::nullptr_t) { return !a; }
    friend bool operator==(const Handle& a, const T* b) { return a.Get() == b; }

private:
    template <class U>
    friend class Handle;

    T* _ptr = nullptr;
    detail::LifeBlock* _life = nullptr;
};

template <class T>
void Object::Destroy(const Handle<T>& handle, float delaySeconds) {
    Destroy(static_cast<Object*>(handle.Get()), delaySeconds);
}

}  // namespace engine
