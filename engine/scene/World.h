#pragma once

// The World owns all engine state of one run: game objects and their components, scenes,
// templates, the clocks, routines and tasks, and the services (log, preferences, resources,
// application, random generator, tweens). World::Current() is the world being run; each test makes
// its own, and nothing outlives it.
//
// One frame (Step) runs, in this order:
//   1. clocks: the frame count and both delta times advance
//   2. work posted from other threads (Post)
//   3. Input hooks (the back end's input, then what later layers add, such as UI events)
//   4. scene loads: pending asynchronous loads advance; those allowed to activate build their scene
//   5. Start of every behaviour enabled since the last start step (again while Starts enable more)
//   6. fixed steps of FixedDeltaTime game seconds, as many as game time calls for: FixedUpdate,
//      then the routines waiting for a fixed step
//   7. Update
//   8. routines: task continuations, then routines whose wait is over (next frame, game seconds,
//      real seconds, WaitUntil/WaitWhile, asynchronous operations)
//   9. LateUpdate
//  10. tweens (TweenManager::Update with the scaled and unscaled delta)
//  11. flush: destroys requested so far, and delayed destroys that are due, take effect
//  12. PreDraw hooks, then Draw hooks
//  13. routines waiting for the end of the frame
//  14. flush: destroys requested by drawing and end-of-frame routines
//  15. Preferences::CommitFrame: every write of the frame, those of OnDestroy included, together
// Start comes before the fixed steps so that no hook runs on a behaviour that has not started; the
// first flush comes before drawing so that an object destroyed in a frame is not drawn in it; the
// commit comes last so that nothing written during the frame misses it.
//
// No call blocks: the back end calls Step once per frame; tests and tools drive it headless.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "engine/time/Clock.h"

namespace engine {

class Logger;
class Preferences;
class Resources;
class Application;
class Random;
class TweenManager;

namespace detail {
class Scheduler;
}

enum class FrameHook { Input, PreDraw, Draw };

class World {
public:
    static constexpr float DefaultStep = 1.0f / 60.0f;

    // Becomes the current world (the previous one is current again when this one goes).
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world being run; calling it while there is none is a programming error (it aborts).
    static World& Current();
    static World* TryCurrent();
    void MakeCurrent();

    Clock& GetClock() { return _clock; }
    const Clock& GetClock() const { return _clock; }
    SceneManager& Scenes() { return *_scenes; }
    TemplateRegistry& Templates() { return _templates; }
    Logger& GetLogger() { return *_logger; }
    Preferences& GetPreferences() { return *_preferences; }
    Resources& GetResources() { return *_resources; }
    Application& GetApplication() { return *_application; }
    Random& GetRandom() { return *_random; }
    TweenManager& GetTweens() { return *_tweens; }
    detail::Scheduler& Routines() { return *_scheduler; }

    // Per-world storage for class-level state of game classes (a singleton's Instance, a class-level
    // game state): one default-constructed T per world, made on first use, gone with the world.
    template <class T>
    T& Statics();

    // ---- frames ----
    // One frame of `deltaSeconds` real time (game time: times TimeScale).
    void Step(float deltaSeconds = DefaultStep);
    void RunFrames(int count, float deltaSeconds = DefaultStep);
    // Steps until `done` answers true (checked before each frame) or `maxSeconds` of real time have
    // been stepped; returns `done`'s last answer.
    bool RunUntil(const std::function<bool()>& done, float maxSeconds, float deltaSeconds = DefaultStep);
    bool InFrame() const { return _inFrame; }

    // Callbacks run by the frame loop at the named step, in the order added; returns an id for
    // RemoveFrameHook.
    int AddFrameHook(FrameHook hook, std::function<void()> callback);
    void RemoveFrameHook(int id);

    // Runs `work` on the main thread at the next frame's step 2. The one call that may come from
    // another thread.
    void Post(std::function<void()> work);

    // App lifecycle, from the back end: sent to every enabled, active behaviour.
    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);

    // ---- objects ----
    // As GameObject::Create, in this world.
    GameObject* CreateGameObject(std::string name = "GameObject");
    // Live game objects (those pending destruction included).
    std::size_t ObjectCount() const { return _objectCount; }
    // Calls `visit` for every live game object in creation order.
    void ForEachGameObject(const std::function<void(GameObject&)>& visit) const;

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

    GameObject* Instantiate(const Template& original, Transform* parent, bool instantiateInWorldSpace);
    GameObject* Instantiate(const Template& original, const glm::vec3& position, const glm::quat& rotation,
                            Transform* parent);
    void Destroy(Object* object, float delaySeconds = 0.0f);
    void DestroyImmediate(Object* object);

    // While one lives, Awake and OnEnable of the components created in this world wait until the
    // outermost scope ends; scene and template builds run inside one.
    class BuildScope {
    public:
        explicit BuildScope(World& world);
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        World& _world;
    };

private:
    friend class GameObject;
    friend class Component;
    friend class Behaviour;
    friend class Transform;
    friend class SceneManager;
    friend class detail::Scheduler;

    struct Hook {
        int Id;
        FrameHook Kind;
        std::function<void()> Callback;
    };
    struct DelayedDestroy {
        double Due;
        Handle<Object> Target;
    };

    // Object bookkeeping used by GameObject, Component, Transform and SceneManager.
    GameObject* NewGameObject(std::string name, Scene& scene);
    void OnComponentAdded(Component& component);
    void OnActiveChanged(GameObject& root);
    void Reconcile(Behaviour& behaviour);
    void QueueStart(Behaviour& behaviour);
    void RemoveFromFrameLists(Behaviour& behaviour);
    void RunDestroy(std::vector<Handle<Object>> targets);
    void FreeGameObject(GameObject& object);
    // Pre-order: parents before children.
    static void CollectSubtree(GameObject& root, std::vector<Handle<GameObject>>& out);
    void Flush();
    void CompactFrameLists();
    void EndBuild();

    void RunStarts();
    void RunFixedSteps();
    void RunFrameList(std::vector<Behaviour*>& list, void (Behaviour::*hook)());
    void RunHooks(FrameHook kind);
    void RunPosted();
    void SendToEnabledBehaviours(const char* hookName, const std::function<void(Behaviour&)>& send);
    void UpdateTweens();
    void SetCurrentServices();
    void CallHook(Behaviour& behaviour, void (Behaviour::*hook)(), const char* hookName);
    void ReportHookError(const Behaviour& behaviour, const char* hookName, const char* what);

    World* _previous;
    Clock _clock;
    std::unique_ptr<Logger> _logger;
    std::unique_ptr<Random> _random;
    std::unique_ptr<Application> _application;
    std::unique_ptr<Resources> _resources;
    std::unique_ptr<Preferences> _preferences;
    std::unique_ptr<TweenManager> _tweens;
    std::unique_ptr<detail::Scheduler> _scheduler;
    std::unique_ptr<SceneManager> _scenes;
    TemplateRegistry _templates;

    // Owned game objects in creation order; freed slots are null until the next compaction.
    std::vector<std::unique_ptr<GameObject>> _objects;
    std::size_t _objectCount = 0;
    std::vector<Behaviour*> _updateList;
    std::vector<Behaviour*> _lateUpdateList;
    std::vector<Behaviour*> _fixedUpdateList;
    bool _frameListsHaveGaps = false;
    std::vector<Handle<Behaviour>> _pendingStarts;
    std::vector<Handle<Object>> _destroyQueue;
    std::vector<DelayedDestroy> _delayedDestroys;
    int _buildDepth = 0;
    std::vector<Handle<Component>> _built;

    std::vector<Hook> _hooks;
    int _nextHookId = 1;
    std::mutex _postedMutex;
    std::vector<std::function<void()>> _posted;
    bool _inFrame = false;
    bool _tearingDown = false;

    std::unordered_map<std::type_index, std::size_t> _staticsIndex;
    std::vector<std::shared_ptr<void>> _statics;
};

template <class T>
T& World::Statics() {
    auto [it, inserted] = _staticsIndex.try_emplace(std::type_index(typeid(T)), _statics.size());
    if (inserted) {
        _statics.push_back(std::make_shared<T>());
    }
    return *static_cast<T*>(_statics[it->second].get());
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
    for (const auto& object : _objects) {
        if (!object || !object->GetScene().IsLoaded() || (!includeInactive && !object->ActiveInHierarchy())) {
            continue;
        }
        if (T* found = object->GetComponent<T>()) {
            return found;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (const auto& object : _objects) {
        if (!object || !object->GetScene().IsLoaded() || (!includeInactive && !object->ActiveInHierarchy())) {
            continue;
        }
        for (T* found : object->GetComponents<T>()) {
            out.push_back(found);
        }
    }
    return out;
}

template <class T>
T* Object::FindObjectOfType(bool includeInactive) {
    return World::Current().FindObjectOfType<T>(includeInactive);
}

template <class T>
std::vector<T*> Object::FindObjectsOfType(bool includeInactive) {
    return World::Current().FindObjectsOfType<T>(includeInactive);
}

}  // namespace engine
