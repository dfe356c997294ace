/*
 * Carries game objects and their behaviours from creation and template building through the frame
 * hooks to destruction and teardown. Reconcile is the hub: adding a component, changing activity,
 * finishing a build and destroying each set flags and then call it to fire whichever of Awake,
 * OnEnable or OnDisable is owed. Step runs one frame in a fixed order, with queued starts and
 * destroys drained in bounded rounds by RunStarts and Flush. Hooks can free objects while work is
 * pending, so queues hold handles, and removals leave null gaps that Flush closes later. The
 * current world also supplies the global logger and tween manager.
 */
#include "engine/scene/World.h"

#include <cxxabi.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "engine/app/Application.h"
#include "engine/app/Random.h"
#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/resources/Resources.h"
#include "engine/routine/Scheduler.h"
#include "engine/tween/TweenManager.h"

namespace engine {

namespace {

// Rounds of work that creates more of its own kind within one step: Starts that enable behaviours,
// destroys whose OnDestroy destroys more. Real chains are a few rounds deep; the limit only stops a
// hook that feeds itself forever from hanging the frame, and is logged when hit.
constexpr int MaxCascadeRounds = 100;

World* currentWorld = nullptr;
// In order of creation, so back() is the newest world. As a function-local static the list is
// built on first use, which makes it ready even for a world constructed during static
// initialisation.
std::vector<World*>& LiveWorlds() {
    static std::vector<World*> worlds;
    return worlds;
}

// __cxa_demangle returns a malloc'd buffer that the caller must free, so the text is copied into
// `name` first. When demangling fails the mangled name is used instead, and free(nullptr) does
// nothing.
std::string TypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

}  // namespace

namespace detail {
// Compares addresses without dereferencing `world`, so the destructor can ask about a pointer
// whose world may already be gone.
bool IsLiveWorld(const World* world) {
    const auto& worlds = LiveWorlds();
    return std::find(worlds.begin(), worlds.end(), world) != worlds.end();
}
}  // namespace detail

// ---- construction -------------------------------------------------------------------------------

World::World() : _previous(currentWorld) {
    LiveWorlds().push_back(this);
    _logger = std::make_unique<Logger>();
    _random = std::make_unique<Random>();
    _application = std::make_unique<Application>();
    _resources = std::make_unique<Resources>();
    _preferences = std::make_unique<Preferences>();
    _tweens = std::make_unique<TweenManager>();
    // Must come after _logger and _tweens exist, since it publishes both globally. The scheduler
    // and scene manager are then constructed with this world already current.
    MakeCurrent();
    _scheduler = std::make_unique<detail::Scheduler>(*this);
    _scenes = std::make_unique<SceneManager>(*this);
}

World::~World() {
    // Teardown makes this world current so that hooks calling World::Current() reach it; the
    // earlier choice is kept here to be restored at the end.
    World* outer = currentWorld;
    MakeCurrent();
    // From here on Step refuses to run, so a hook cannot start a frame in a world that is being
    // taken apart.
    _tearingDown = true;

    // Objects first, with their hooks, while every service is still there for OnDestroy to use.
    for (int round = 0; round < MaxCascadeRounds && _objectCount > 0; ++round) {
        // Gathered before anything is destroyed, because hooks run by RunDestroy may change
        // _objects. Objects created by an OnDestroy are found by the next round.
        std::vector<Handle<Object>> roots;
        for (const auto& object : _objects) {
            if (object && !object->GetTransform().Parent()) {
                roots.emplace_back(object.get());
            }
        }
        // The roots reach every object the world still holds, so the queued entries would only
        // repeat work that this round does anyway.
        _destroyQueue.clear();
        RunDestroy(std::move(roots));
    }
    if (_objectCount > 0) {
        _logger->Warning("World teardown: objects remain after " + std::to_string(MaxCascadeRounds) +
                         " rounds of destroys; they are freed without OnDestroy");
    }
    _destroyQueue.clear();
    _delayedDestroys.clear();
    _pendingStarts.clear();
    _built.clear();
    _scheduler->Shutdown();
    // Released newest first, so an entry goes before any older one it was built on.
    for (auto it = _statics.rbegin(); it != _statics.rend(); ++it) {
        it->reset();
    }
    _statics.clear();
    SetCurrentTweenManager(nullptr);
    _tweens.reset();
    _scenes.reset();
    // Frees whatever the rounds above left behind, while preferences, resources, application and
    // random still exist.
    _objects.clear();
    _preferences.reset();
    _resources.reset();
    _application.reset();
    _random.reset();

    auto& worlds = LiveWorlds();
    worlds.erase(std::remove(worlds.begin(), worlds.end(), this), worlds.end());
    _scheduler.reset();
    // The world that was current before teardown wins if it is another live one, then the one that
    // was current when this was constructed, then the newest left. With A made first and B second,
    // destroying A while B is current keeps B; destroying B afterwards finds A gone and the list
    // empty, so no world is current. Liveness is checked because a hook may have destroyed other
    // worlds.
    if (outer != this && detail::IsLiveWorld(outer)) {
        currentWorld = outer;
    } else if (detail::IsLiveWorld(_previous)) {
        currentWorld = _previous;
    } else {
        currentWorld = worlds.empty() ? nullptr : worlds.back();
    }
    if (currentWorld) {
        currentWorld->SetCurrentServices();
    } else {
        SetCurrentLogger(nullptr);
        SetCurrentTweenManager(nullptr);
    }
    // Goes last so the steps above can still log, and only after the global logger has been
    // pointed elsewhere.
    _logger.reset();
}

World& World::Current() {
    if (!currentWorld) {
        // A programming error in every build type: engine objects exist only inside a World.
        std::fputs("World::Current() called while no World exists\n", stderr);
        std::abort();
    }
    return *currentWorld;
}

World* World::TryCurrent() {
    return currentWorld;
}

void World::MakeCurrent() {
    currentWorld = this;
    SetCurrentServices();
}

void World::SetCurrentServices() {
    SetCurrentLogger(_logger.get());
    SetCurrentTweenManager(_tweens.get());
}

// ---- objects ------------------------------------------------------------------------------------

GameObject* World::CreateGameObject(std::string name) {
    return NewGameObject(std::move(name), _scenes->CreationScene());
}

GameObject* World::NewGameObject(std::string name, Scene& scene) {
    auto object = std::unique_ptr<GameObject>(new GameObject(*this, scene, std::move(name)));
    GameObject* raw = object.get();
    // The slot is the object's index in _objects, read before the push. FreeGameObject uses it to
    // find the owning pointer, so whatever moves an entry must update it, as CompactFrameLists
    // does.
    raw->_slot = _objects.size();
    _objects.push_back(std::move(object));
    ++_objectCount;
    scene._roots.push_back(raw);
    return raw;
}

void World::ForEachGameObject(const std::function<void(GameObject&)>& visit) const {
    // By index: the visitor may create objects.
    for (std::size_t i = 0; i < _objects.size(); ++i) {
        // Freed objects leave null slots until the next compaction. Inactive objects are visited
        // too, and so are those the visitor creates, because the size is read again on each pass.
        if (GameObject* object = _objects[i].get()) {
            visit(*object);
        }
    }
}

// Enters a behaviour in the list of each frame hook flagged in _frameHooks, whether or not it is
// enabled; RunFrameList filters later. During a build the behaviour is only recorded, and its
// Awake and OnEnable wait for EndBuild.
void World::OnComponentAdded(Component& component) {
    auto* behaviour = dynamic_cast<Behaviour*>(&component);
    if (!behaviour) {
        return;
    }
    if (behaviour->_frameHooks & detail::UpdateHook) {
        behaviour->_updateSlot = static_cast<int>(_updateList.size());
        _updateList.push_back(behaviour);
    }
    if (behaviour->_frameHooks & detail::LateUpdateHook) {
        behaviour->_lateUpdateSlot = static_cast<int>(_lateUpdateList.size());
        _lateUpdateList.push_back(behaviour);
    }
    if (behaviour->_frameHooks & detail::FixedUpdateHook) {
        behaviour->_fixedUpdateSlot = static_cast<int>(_fixedUpdateList.size());
        _fixedUpdateList.push_back(behaviour);
    }
    if (_buildDepth > 0) {
        behaviour->_buildPending = true;
        _built.emplace_back(behaviour);
        return;
    }
    Reconcile(*behaviour);
}

// Nulls the entry instead of erasing it, because RunFrameList may be walking the same list by
// index. Removing B from [A, B, C] gives [A, null, C], and C keeps slot 2. A slot of -1 means the
// behaviour is not in that list, so a second call does nothing.
void World::RemoveFromFrameLists(Behaviour& behaviour) {
    auto clear = [this](std::vector<Behaviour*>& list, int& slot) {
        if (slot >= 0) {
            list[static_cast<std::size_t>(slot)] = nullptr;
            slot = -1;
            _frameListsHaveGaps = true;
        }
    };
    clear(_updateList, behaviour._updateSlot);
    clear(_lateUpdateList, behaviour._lateUpdateSlot);
    clear(_fixedUpdateList, behaviour._fixedUpdateSlot);
}

// Closes the gaps in place, keeping order and rewriting slots: [A, null, C] becomes [A, C] and C
// moves from slot 2 to 1. It must not run during a pass over these lists, since entries would
// shift under the index; Step reaches it through Flush, after its frame passes.
void World::CompactFrameLists() {
    auto compact = [](std::vector<Behaviour*>& list, int Behaviour::*slot) {
        std::size_t out = 0;
        for (Behaviour* behaviour : list) {
            if (behaviour) {
                behaviour->*slot = static_cast<int>(out);
                list[out++] = behaviour;
            }
        }
        list.resize(out);
    };
    if (_frameListsHaveGaps) {
        compact(_updateList, &Behaviour::_updateSlot);
        compact(_lateUpdateList, &Behaviour::_lateUpdateSlot);
        compact(_fixedUpdateList, &Behaviour::_fixedUpdateSlot);
        _frameListsHaveGaps = false;
    }
    if (_objectCount < _objects.size()) {
        std::size_t out = 0;
        for (auto& object : _objects) {
            if (object) {
                object->_slot = out;
                // Before the first gap this assigns a unique_ptr to itself, which keeps the
                // object: the pointer is released and then taken back.
                _objects[out++] = std::move(object);
            }
        }
        _objects.resize(out);
    }
}

// Compares the state a behaviour should be in with what it was last told and fires the hooks for
// the difference, so calling it again without a change does nothing. Awake needs only an active
// object: a disabled behaviour on one gets Awake but neither OnEnable nor Start until it is
// enabled.
void World::Reconcile(Behaviour& behaviour) {
    if (behaviour._buildPending) {
        return;
    }
    Handle<Behaviour> alive(&behaviour);
    const GameObject& object = behaviour.GetGameObject();
    if (!behaviour._awoken && !behaviour._destroying && object.ActiveInHierarchy()) {
        // Set before the hook, so that a nested Reconcile caused by Awake itself does not call
        // Awake a second time.
        behaviour._awoken = true;
        CallHook(behaviour, &Behaviour::Awake, "Awake");
        // Awake may have destroyed the behaviour immediately, and then neither it nor `object` may
        // be touched.
        if (!alive) {
            return;
        }
    }
    const bool wanted =
        behaviour._awoken && !behaviour._destroying && behaviour._enabled && object.ActiveInHierarchy();
    if (wanted && !behaviour._enableNotified) {
        // Recorded before the hook runs. If OnEnable disables its own behaviour, the nested
        // Reconcile then sees an enabled notification to undo and calls OnDisable.
        behaviour._enableNotified = true;
        if (!behaviour._started) {
            QueueStart(behaviour);
        }
        CallHook(behaviour, &Behaviour::OnEnable, "OnEnable");
    } else if (!wanted && behaviour._enableNotified) {
        behaviour._enableNotified = false;
        CallHook(behaviour, &Behaviour::OnDisable, "OnDisable");
    }
}

void World::QueueStart(Behaviour& behaviour) {
    // Enabling, disabling and enabling again before the next RunStarts leaves a single entry, not
    // two.
    if (!behaviour._startQueued) {
        behaviour._startQueued = true;
        _pendingStarts.emplace_back(&behaviour);
    }
}

void World::OnActiveChanged(GameObject& root) {
    // Recompute the cached flags first, so that every hook below sees the final state.
    std::vector<Handle<GameObject>> changed;
    auto recompute = [&changed](auto& self, GameObject& object, bool parentActive) -> void {
        const bool active = parentActive && object._activeSelf;
        // Children derive their flag from this one, so when it does not change nothing below can
        // change either and the walk stops. A child that is itself switched off likewise stays
        // inactive when its parent is activated.
        if (active == object._activeInHierarchy) {
            return;
        }
        object._activeInHierarchy = active;
        changed.emplace_back(&object);
        for (Transform* child : object.GetTransform().Children()) {
            self(self, child->GetGameObject(), active);
        }
    };
    const Transform* parent = root.GetTransform().Parent();
    recompute(recompute, root, !parent || parent->GetGameObject().ActiveInHierarchy());

    for (auto& handle : changed) {
        GameObject* object = handle.Get();
        if (!object) {
            continue;
        }
        // By index with the size read each time, because a hook may add components to this object.
        // The handle check below ends the loop if a hook freed the object.
        for (std::size_t i = 0; i < object->_components.size(); ++i) {
            auto* behaviour = dynamic_cast<Behaviour*>(object->_components[i].get());
            if (!behaviour) {
                continue;
            }
            if (!object->_activeInHierarchy) {
                // Routines stop before OnDisable is sent. This applies to an inactive object only;
                // disabling just the behaviour does not pass through here.
                _scheduler->StopAll(*behaviour);
            }
            Reconcile(*behaviour);
            if (!handle) {
                break;
            }
        }
    }
}

// ---- building -----------------------------------------------------------------------------------

World::BuildScope::BuildScope(World& world) : _world(world) {
    ++_world._buildDepth;
}

World::BuildScope::~BuildScope() {
    // Scopes nest, and only the outermost one ends the build. A template whose builder
    // instantiates another therefore gets its hooks once the whole hierarchy is in place.
    if (--_world._buildDepth == 0) {
        _world.EndBuild();
    }
}

void World::EndBuild() {
    // Taken out of the member first, since the hooks below may start builds that fill _built anew.
    auto built = std::move(_built);
    _built.clear();
    for (auto& handle : built) {
        if (auto* behaviour = static_cast<Behaviour*>(handle.Get())) {
            // Cleared for the whole batch before any hook runs. Otherwise an Awake that enabled a
            // later behaviour of the batch would have its Reconcile ignored.
            behaviour->_buildPending = false;
        }
    }
    for (auto& handle : built) {
        if (auto* behaviour = static_cast<Behaviour*>(handle.Get())) {
            Reconcile(*behaviour);
        }
    }
}

GameObject* World::Instantiate(const Template& original, Transform* parent, bool instantiateInWorldSpace) {
    // Hooks run when the scope below closes and may destroy the new object. The handle is read
    // only after that, so the caller gets null and not a dangling pointer.
    Handle<GameObject> root;
    {
        BuildScope scope(*this);
        root = CreateGameObject(original.Name() + "(Clone)");
        try {
            if (original.Builder()) {
                original.Builder()(*root);
            }
        } catch (const std::exception& error) {
            // The object stays, with whatever the builder had added before it threw; it is still
            // parented, gets its hooks and is returned.
            _logger->Error("Building an instance of template '" + original.Name() +
                           "' failed: " + error.what());
        }
        if (root && parent) {
            root->GetTransform().SetParent(parent, instantiateInWorldSpace);
        }
    }
    return root.Get();
}

GameObject* World::Instantiate(const Template& original, const glm::vec3& position, const glm::quat& rotation,
                               Transform* parent) {
    Handle<GameObject> root;
    {
        // Keeps the build open around the inner Instantiate, whose own scope only brings the depth
        // from 2 to 1. Awake and OnEnable therefore already see the requested world pose.
        BuildScope scope(*this);
        root = Instantiate(original, parent, false);
        if (root) {
            root->GetTransform().SetPositionAndRotation(position, rotation);
        }
    }
    return root.Get();
}

// ---- destruction --------------------------------------------------------------------------------

void World::Destroy(Object* object, float delaySeconds) {
    if (!object || object->_destroyPending) {
        return;
    }
    if (dynamic_cast<Transform*>(object)) {
        _logger->Error("A Transform cannot be destroyed on its own; destroy its game object instead");
        return;
    }
    if (delaySeconds > 0.0f) {
        // _destroyPending stays false while the delay runs, so an earlier plain Destroy can still
        // overtake it. At game time 10 with a delay of 2.5 the entry is due at 12.5 and is taken
        // by the first Flush at or past that time.
        _delayedDestroys.push_back({_clock.GameTime() + delaySeconds, Handle<Object>(object)});
        return;
    }
    object->_destroyPending = true;
    // Only queued: the object stays usable, and its hooks wait for the next Flush.
    _destroyQueue.emplace_back(object);
}

void World::DestroyImmediate(Object* object) {
    if (!object) {
        return;
    }
    if (dynamic_cast<Transform*>(object)) {
        _logger->Error("A Transform cannot be destroyed on its own; destroy its game object instead");
        return;
    }
    object->_destroyPending = true;
    // Runs the hooks and frees the object before returning. If it was also waiting in
    // _destroyQueue, the handle there is simply empty when Flush gets to it.
    RunDestroy({Handle<Object>(object)});
}

// Works in phases: mark everything that goes, send OnDisable to all, send OnDestroy to all, then
// free. Marking first means a hook sees its whole doomed group as going, and a nested destroy of
// any of them is skipped here and not handled twice.
void World::RunDestroy(std::vector<Handle<Object>> targets) {
    std::vector<Handle<GameObject>> objects;
    std::vector<Handle<Component>> components;
    for (auto& target : targets) {
        auto* gameObject = dynamic_cast<GameObject*>(target.Get());
        if (gameObject && !gameObject->_destroying) {
            const std::size_t first = objects.size();
            CollectSubtree(*gameObject, objects);
            for (std::size_t i = first; i < objects.size(); ++i) {
                objects[i]->_destroying = true;
                objects[i]->_destroyPending = true;
                for (auto& component : objects[i]->_components) {
                    component->_destroying = true;
                    component->_destroyPending = true;
                }
            }
        }
    }
    // A component whose object goes in the same batch goes with the object.
    for (auto& target : targets) {
        auto* component = dynamic_cast<Component*>(target.Get());
        if (component && !component->_destroying) {
            component->_destroying = true;
            component->_destroyPending = true;
            components.emplace_back(component);
        }
    }
    // Every component that goes, in order: the objects' (pre-order) and then the single ones.
    std::vector<Handle<Component>> going;
    // No hook has run since the handles were collected, so they can be dereferenced unchecked
    // here. The loops further down must test them.
    for (auto& handle : objects) {
        for (auto& component : handle->_components) {
            going.emplace_back(component.get());
        }
    }
    for (auto& handle : components) {
        going.push_back(handle);
    }
    // OnDisable for all, then OnDestroy for all.
    for (auto& handle : going) {
        if (auto* behaviour = dynamic_cast<Behaviour*>(handle.Get())) {
            _scheduler->StopAll(*behaviour);
            // _destroying is set by now, so Reconcile can only lead to OnDisable, and only where
            // OnEnable was notified before.
            Reconcile(*behaviour);
        }
    }
    for (auto& handle : going) {
        if (auto* behaviour = dynamic_cast<Behaviour*>(handle.Get())) {
            // OnDestroy pairs with Awake: a behaviour whose object was never active goes without
            // either.
            if (behaviour->_awoken) {
                CallHook(*behaviour, &Behaviour::OnDestroy, "OnDestroy");
            }
        }
    }
    // Free: single components, then objects children first.
    for (auto& handle : components) {
        Component* component = handle.Get();
        if (!component) {
            continue;
        }
        GameObject& owner = component->GetGameObject();
        if (auto* behaviour = dynamic_cast<Behaviour*>(component)) {
            // Repeated because the hooks since the first StopAll may have started new routines.
            _scheduler->StopAll(*behaviour);
            RemoveFromFrameLists(*behaviour);
        }
        auto& list = owner._components;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].get() == component) {
                // Moved out before the erase, so the component's destructor runs at the end of
                // this block, when the owner's list no longer contains it.
                auto doomed = std::move(list[i]);
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    // Pre-order reversed puts every child before its parent: root, A, A1, B is freed as B, A1, A,
    // root.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if (GameObject* object = it->Get()) {
            FreeGameObject(*object);
        }
    }
}

void World::CollectSubtree(GameObject& root, std::vector<Handle<GameObject>>& out) {
    // Parts whose destruction is already under way are finished by the call that began it.
    if (root._destroying) {
        return;
    }
    out.emplace_back(&root);
    for (Transform* child : root.GetTransform().Children()) {
        CollectSubtree(child->GetGameObject(), out);
    }
}

void World::FreeGameObject(GameObject& object) {
    // Children that were attached while the object was being destroyed go with it, without hooks.
    while (!object.GetTransform()._children.empty()) {
        FreeGameObject(object.GetTransform()._children.back()->GetGameObject());
    }
    object.GetTransform().RemoveFromParentList();
    object.GetTransform()._parent = nullptr;
    for (auto& component : object._components) {
        component->_destroying = true;
        if (auto* behaviour = dynamic_cast<Behaviour*>(component.get())) {
            _scheduler->StopAll(*behaviour);
            RemoveFromFrameLists(*behaviour);
        }
    }
    const std::size_t slot = object._slot;
    // The slot is emptied and the count lowered before the destructor runs. The null stays until
    // CompactFrameLists, so the slots of other objects remain valid.
    auto owned = std::move(_objects[slot]);
    --_objectCount;
    owned.reset();
}

void World::Flush() {
    if (!_delayedDestroys.empty()) {
        const double now = _clock.GameTime();
        std::vector<DelayedDestroy> waiting;
        // Raw pointers are enough here: Destroy without a delay only queues, so no hook can free
        // anything while this list is in use. An object listed twice is queued once, because the
        // first call sets _destroyPending.
        std::vector<Object*> due;
        for (auto& entry : _delayedDestroys) {
            if (!entry.Target) {
                continue;
            }
            if (entry.Due <= now) {
                due.push_back(entry.Target.Get());
            } else {
                waiting.push_back(std::move(entry));
            }
        }
        _delayedDestroys = std::move(waiting);
        for (Object* object : due) {
            Destroy(object);
        }
    }
    for (int round = 0; round < MaxCascadeRounds && !_destroyQueue.empty(); ++round) {
        // Destroys requested by hooks in this batch land in the emptied queue and form the next
        // round, so a chain normally finishes within one Flush.
        auto batch = std::move(_destroyQueue);
        _destroyQueue.clear();
        RunDestroy(std::move(batch));
    }
    if (!_destroyQueue.empty()) {
        _logger->Warning("Destroys still cascading after " + std::to_string(MaxCascadeRounds) +
                         " rounds; the rest wait for the next flush");
    }
    CompactFrameLists();
    _scenes->CompleteUnloads();
}

// ---- frame loop ---------------------------------------------------------------------------------

void World::CallHook(Behaviour& behaviour, void (Behaviour::*hook)(), const char* hookName) {
    try {
        (behaviour.*hook)();
    } catch (const std::exception& error) {
        // Like every guard of the frame loop, only std::exception: anything else thrown is a
        // programming error and should stop the program where it is seen.
        ReportHookError(behaviour, hookName, error.what());
    }
}

void World::ReportHookError(const Behaviour& behaviour, const char* hookName, const char* what) {
    // typeid on a polymorphic reference yields the most derived type, so the message names the
    // actual class, as in "Exception in Mover.Update on 'Player': ...".
    _logger->Error("Exception in " + TypeName(typeid(behaviour)) + "." + hookName + " on '" +
                   behaviour.Name() + "': " + what);
}

void World::RunStarts() {
    // Starts may enable further behaviours; they start in the same step.
    for (int round = 0; round < MaxCascadeRounds && !_pendingStarts.empty(); ++round) {
        auto pending = std::move(_pendingStarts);
        _pendingStarts.clear();
        for (auto& handle : pending) {
            Behaviour* behaviour = handle.Get();
            if (!behaviour) {
                continue;
            }
            // Cleared even when Start is skipped below. A behaviour disabled before its Start is
            // dropped here, and Reconcile can queue it again when it is next enabled.
            behaviour->_startQueued = false;
            if (behaviour->_started || !behaviour->_enableNotified) {
                continue;
            }
            behaviour->_started = true;
            CallHook(*behaviour, &Behaviour::Start, "Start");
        }
    }
    if (!_pendingStarts.empty()) {
        _logger->Warning("Starts still enabling behaviours after " + std::to_string(MaxCascadeRounds) +
                         " rounds; the rest start next frame");
    }
}

void World::RunFrameList(std::vector<Behaviour*>& list, void (Behaviour::*hook)()) {
    const char* name = hook == &Behaviour::Update       ? "Update"
                       : hook == &Behaviour::LateUpdate ? "LateUpdate"
                                                        : "FixedUpdate";
    // Behaviours added during the pass join the list but wait for their Start.
    const std::size_t count = list.size();
    // Null entries are behaviours removed since the last compaction. The state is tested right
    // before each call, so one disabled by an earlier hook in this pass is already skipped.
    for (std::size_t i = 0; i < count; ++i) {
        Behaviour* behaviour = list[i];
        if (behaviour && behaviour->_started && behaviour->_enableNotified) {
            CallHook(*behaviour, hook, name);
        }
    }
}

void World::RunFixedSteps() {
    // Runs no, one or several steps in a frame, as many as the clock grants; routines waiting on
    // fixed steps advance after each FixedUpdate pass.
    while (_clock.BeginFixedStep()) {
        RunFrameList(_fixedUpdateList, &Behaviour::FixedUpdate);
        _scheduler->RunFixedStep();
        _clock.EndFixedStep();
    }
}

void World::RunHooks(FrameHook kind) {
    // Ids are copied first because a callback may add or remove hooks. One removed during the pass
    // is not found below and is skipped; one added waits for the next pass of its kind.
    std::vector<int> ids;
    for (const auto& hook : _hooks) {
        if (hook.Kind == kind) {
            ids.push_back(hook.Id);
        }
    }
    for (int id : ids) {
        auto it =
            std::find_if(_hooks.begin(), _hooks.end(), [id](const Hook& hook) { return hook.Id == id; });
        if (it == _hooks.end()) {
            continue;
        }
        // A copy, so that a callback which removes its own hook does not destroy the function that
        // is running.
        auto callback = it->Callback;
        try {
            callback();
        } catch (const std::exception& error) {
            _logger->Error(std::string("Exception in a frame hook: ") + error.what());
        }
    }
}

void World::RunPosted() {
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard<std::mutex> lock(_postedMutex);
        // Swapped out under the lock and run without it. Work that calls Post would otherwise
        // block on the mutex its own thread holds; as it is, the new work waits for the next
        // frame.
        posted.swap(_posted);
    }
    for (auto& work : posted) {
        try {
            work();
        } catch (const std::exception& error) {
            _logger->Error(std::string("Exception in posted work: ") + error.what());
        }
    }
}

void World::UpdateTweens() {
    try {
        _tweens->Update(_clock.DeltaTime(), _clock.UnscaledDeltaTime());
    } catch (const std::exception& error) {
        _logger->Error(std::string("Exception in a tween callback: ") + error.what());
    }
}

void World::Step(float deltaSeconds) {
    if (_inFrame || _tearingDown) {
        _logger->Error("World::Step called from inside a frame; ignored");
        return;
    }
    MakeCurrent();
    _inFrame = true;
    _clock.BeginFrame(deltaSeconds);
    RunPosted();
    RunHooks(FrameHook::Input);
    _scenes->Update();
    // Comes before the update passes, which skip behaviours that have not started. A behaviour
    // first enabled in Update therefore gets its Start and first Update in the next frame.
    RunStarts();
    RunFixedSteps();
    RunFrameList(_updateList, &Behaviour::Update);
    _scheduler->RunRoutineStep();
    RunFrameList(_lateUpdateList, &Behaviour::LateUpdate);
    UpdateTweens();
    // Destroyed objects are gone before drawing. The second Flush below takes those destroyed by
    // draw hooks and end-of-frame routines.
    Flush();
    RunHooks(FrameHook::PreDraw);
    RunHooks(FrameHook::Draw);
    _scheduler->RunEndOfFrameStep();
    Flush();
    _preferences->CommitFrame();
    _inFrame = false;
}

void World::RunFrames(int count, float deltaSeconds) {
    for (int i = 0; i < count; ++i) {
        Step(deltaSeconds);
    }
}

bool World::RunUntil(const std::function<bool()>& done, float maxSeconds, float deltaSeconds) {
    double elapsed = 0.0;
    while (true) {
        if (done()) {
            return true;
        }
        if (elapsed >= maxSeconds || deltaSeconds <= 0.0f) {
            return false;
        }
        Step(deltaSeconds);
        elapsed += deltaSeconds;
    }
}

int World::AddFrameHook(FrameHook hook, std::function<void()> callback) {
    // Ids only count up and are not reused, so removing with an old id cannot hit a newer hook.
    const int id = _nextHookId++;
    _hooks.push_back(Hook{id, hook, std::move(callback)});
    return id;
}

void World::RemoveFrameHook(int id) {
    _hooks.erase(
        std::remove_if(_hooks.begin(), _hooks.end(), [id](const Hook& hook) { return hook.Id == id; }),
        _hooks.end());
}

void World::Post(std::function<void()> work) {
    // The lock lets other threads post while the world runs; the work itself is executed by the
    // thread that calls Step, near the start of the frame.
    std::lock_guard<std::mutex> lock(_postedMutex);
    _posted.push_back(std::move(work));
}

void World::SendApplicationPause(bool paused) {
    SendToEnabledBehaviours("OnApplicationPause", [paused](Behaviour& b) { b.OnApplicationPause(paused); });
}

void World::SendApplicationFocus(bool focused) {
    SendToEnabledBehaviours("OnApplicationFocus", [focused](Behaviour& b) { b.OnApplicationFocus(focused); });
}

// The receivers are gathered first: a hook may create or destroy objects.
void World::SendToEnabledBehaviours(const char* hookName, const std::function<void(Behaviour&)>& send) {
    std::vector<Handle<Behaviour>> receivers;
    ForEachGameObject([&](GameObject& object) {
        for (auto& component : object._components) {
            if (auto* behaviour = dynamic_cast<Behaviour*>(component.get());
                behaviour && behaviour->_enableNotified) {
                receivers.emplace_back(behaviour);
            }
        }
    });
    for (auto& handle : receivers) {
        // Checked again because an earlier receiver may have disabled or destroyed this one.
        // Behaviours enabled during the sending are not in the list and get no call.
        if (Behaviour* behaviour = handle.Get(); behaviour && behaviour->_enableNotified) {
            try {
                send(*behaviour);
            } catch (const std::exception& error) {
                ReportHookError(*behaviour, hookName, error.what());
            }
        }
    }
}

}  // namespace engine
