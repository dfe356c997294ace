#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/routine/Routine.h"
#include "engine/scene/Object.h"

namespace engine {

class GameObject;
class Transform;
class Scene;

namespace detail {
class RoutineRecord;
class Scheduler;
}  // namespace detail

// Something attached to a GameObject. The game object owns it; AddComponent makes it and
// Destroy(component) removes it. Components without behaviour (Transform, data holders) derive
// from this directly; game scripts derive from Behaviour.
class Component : public Object {
public:
    ~Component() override;

    GameObject& GetGameObject() const { return *_gameObject; }
    Transform& GetTransform() const;
    World& GetWorld() const;
    // The game object's name.
    const std::string& Name() const;

    // The lookups of the game object this component is on.
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

private:
    friend class GameObject;
    friend class World;

    GameObject* _gameObject = nullptr;
    // Set once its removal has begun (OnDisable/OnDestroy running or done).
    bool _destroying = false;
};

// A component with an enabled flag and the frame-loop hooks; the base of every game script.
//
// Lifecycle, as driven by the World:
// - Awake: once, when the component first sits on an object that is active in the hierarchy (at
//   AddComponent, or when a scene or template build that created it ends, so that the build's field
//   values are already set; or at the first activation). Called even when the component is disabled.
// - OnEnable / OnDisable: each time it becomes enabled-and-active or stops being so (SetEnabled,
//   SetActive of it or an ancestor, reparenting, destruction).
// - Start: once, before its first Update, FixedUpdate or LateUpdate, at the next frame's start step.
// - Update / LateUpdate / FixedUpdate: every frame (or fixed step) while started, enabled and active.
// - OnDestroy: once, when it is removed, if Awake was called.
// - OnApplicationPause / OnApplicationFocus: sent to every enabled, active behaviour.
// Only the hooks a class overrides cost anything per frame.
class Behaviour : public Component {
public:
    Behaviour();
    ~Behaviour() override;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled, and on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // Starts the routine on this behaviour: its first step runs now, inside the call. The routine
    // stops when it ends, when this behaviour is destroyed or its object deactivated, or through
    // StopCoroutine. Refused (with an error in the log, and an empty handle) on an inactive object.
    Coroutine StartCoroutine(Routine routine);
    // Stops a routine started on this behaviour; others and empty handles are ignored.
    void StopCoroutine(const Coroutine& coroutine);
    void StopAllCoroutines();

    // The hooks; public so that tests and tools can drive them, but only the World calls them in a run.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationFocus(bool focused) { (void)focused; }

private:
    friend class World;
    friend class GameObject;
    friend class detail::RoutineRecord;
    friend class detail::Scheduler;

    bool _enabled = true;
    bool _awoken = false;
    bool _enableNotified = false;
    bool _started = false;
    bool _startQueued = false;
    bool _buildPending = false;
    // Bit per overridden per-frame hook (see World); set by AddComponent.
    std::uint8_t _frameHooks = 0;
    // Positions in the World's per-hook lists, -1 when absent.
    int _updateSlot = -1;
    int _lateUpdateSlot = -1;
    int _fixedUpdateSlot = -1;
    std::vector<detail::RoutineRecord*> _routines;
};

}  // namespace engine
