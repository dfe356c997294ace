/*
 * Keeps the registered scene builders of one World and turns them into loaded scenes, at once or
 * over later frames. Both ways end in Build, which adds the scene to the loaded list, unloads the
 * others in Single mode and runs the builder while _building directs new objects to it. Scenes
 * stay in _scenes after unloading, so _loaded is what tells which are in use. Async loads wait in
 * _pending until Update reaches them; unloads begun during a frame wait for CompleteUnloads.
 */
#include "engine/scene/Scene.h"

#include <algorithm>

#include "engine/log/Logger.h"
#include "engine/scene/World.h"

namespace engine {

SceneManager::SceneManager(World& world) : _world(world) {
    // Objects made before any scene is loaded (tests, tools) live here.
    _scenes.push_back(std::unique_ptr<Scene>(new Scene("Untitled", -1)));
    Scene* initial = _scenes.back().get();
    // One scene is loaded and active from the start, so GetActiveScene has something to return
    // before the first load.
    initial->_loaded = true;
    _loaded.push_back(initial);
    _active = initial;
}

SceneManager::~SceneManager() = default;

// Entries are replaced in place, keyed by build index alone. Two indices may share a name, and a
// lookup by name then finds the one registered first.
void SceneManager::Register(int buildIndex, std::string name, SceneBuilder builder) {
    for (auto& entry : _entries) {
        if (entry.BuildIndex == buildIndex) {
            entry.Name = std::move(name);
            entry.Builder = std::move(builder);
            return;
        }
    }
    _entries.push_back(Entry{buildIndex, std::move(name), std::move(builder)});
}

bool SceneManager::IsRegistered(int buildIndex) const {
    return FindEntry(buildIndex) != nullptr;
}

const SceneManager::Entry* SceneManager::FindEntry(int buildIndex) const {
    for (const auto& entry : _entries) {
        if (entry.BuildIndex == buildIndex) {
            return &entry;
        }
    }
    return nullptr;
}

const SceneManager::Entry* SceneManager::FindEntry(std::string_view name) const {
    for (const auto& entry : _entries) {
        if (entry.Name == name) {
            return &entry;
        }
    }
    return nullptr;
}

Scene* SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    const Entry* entry = FindEntry(buildIndex);
    if (!entry) {
        _world.GetLogger().Error("Cannot load scene " + std::to_string(buildIndex) +
                                 ": no scene has that build index");
        return nullptr;
    }
    return Build(*entry, mode);
}

Scene* SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    const Entry* entry = FindEntry(name);
    if (!entry) {
        _world.GetLogger().Error("Cannot load scene '" + std::string(name) + "': no scene has that name");
        return nullptr;
    }
    return Build(*entry, mode);
}

AsyncOperationPtr SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    if (!FindEntry(buildIndex)) {
        _world.GetLogger().Error("Cannot load scene " + std::to_string(buildIndex) +
                                 ": no scene has that build index");
        return nullptr;
    }
    auto operation = std::make_shared<AsyncOperation>();
    // Keeps the build index instead of the entry pointer, since a later Register can move the
    // entries. If the index is registered anew before the load runs, the new builder is used.
    _pending.push_back(PendingLoad{buildIndex, mode, operation, _world.GetClock().FrameCount()});
    return operation;
}

AsyncOperationPtr SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    const Entry* entry = FindEntry(name);
    if (!entry) {
        _world.GetLogger().Error("Cannot load scene '" + std::string(name) + "': no scene has that name");
        return nullptr;
    }
    return LoadSceneAsync(entry->BuildIndex, mode);
}

void SceneManager::Update() {
    const std::int64_t frame = _world.GetClock().FrameCount();
    // In request order; a load held back keeps the later ones waiting, so scenes activate in order.
    while (!_pending.empty()) {
        PendingLoad& load = _pending.front();
        // A request made in frame 10 is first taken up in frame 11, even if Update runs again
        // within frame 10.
        if (frame <= load.RequestFrame) {
            return;
        }
        if (load.Operation->Progress() < 0.9f) {
            load.Operation->SetProgress(0.9f);
        }
        if (!load.Operation->AllowSceneActivation()) {
            return;
        }
        // Taken out of the queue before building: a builder that calls LoadSceneAsync grows
        // _pending, which could leave the reference to its front dangling.
        PendingLoad ready = std::move(load);
        _pending.erase(_pending.begin());
        const Entry* entry = FindEntry(ready.BuildIndex);
        if (entry) {
            Build(*entry, ready.Mode);
        }
        ready.Operation->Complete();
    }
}

Scene* SceneManager::Build(const Entry& entry, LoadSceneMode mode) {
    // Copied: the builder may register scenes, which can move the entry.
    const std::string name = entry.Name;
    const int buildIndex = entry.BuildIndex;
    const SceneBuilder builder = entry.Builder;

    // Copied before the new scene joins, so the copy holds just the scenes to replace and stays
    // intact while Unload shrinks _loaded.
    std::vector<Scene*> previous = _loaded;
    _scenes.push_back(std::unique_ptr<Scene>(new Scene(name, buildIndex)));
    Scene* scene = _scenes.back().get();
    scene->_loaded = true;
    _loaded.push_back(scene);
    if (mode == LoadSceneMode::Single) {
        // Made active before the old scenes go, so Unload has no need to pick a substitute from
        // _loaded.
        _active = scene;
        for (Scene* old : previous) {
            Unload(*old);
        }
    }
    {
        World::BuildScope scope(_world);
        // Saved because builds can nest: a builder that loads another scene gets its own scene
        // back as the target once the inner build ends.
        Scene* outer = _building;
        _building = scene;
        try {
            if (builder) {
                builder(*scene);
            }
        } catch (const std::exception& error) {
            // The scene stays loaded with whatever the builder had made so far, and the caller
            // still gets its pointer.
            _world.GetLogger().Error("Building scene '" + name + "' failed: " + error.what());
        }
        // Objects made by Awake and OnEnable go to the active scene, as at any other time.
        _building = outer;
    }
    return scene;
}

void SceneManager::Unload(Scene& scene) {
    scene._loaded = false;
    _loaded.erase(std::remove(_loaded.begin(), _loaded.end(), &scene), _loaded.end());
    // When the active scene goes, the one loaded longest takes over.
    if (_active == &scene && !_loaded.empty()) {
        _active = _loaded.front();
    }
    // Copied so that the loop is unaffected if destroying a root changes the scene's own list.
    std::vector<GameObject*> roots = scene._roots;
    for (GameObject* root : roots) {
        if (_world.InFrame()) {
            _world.Destroy(root);
        } else {
            _world.DestroyImmediate(root);
        }
    }
}

AsyncOperationPtr SceneManager::UnloadSceneAsync(Scene& scene) {
    if (!scene.IsLoaded()) {
        _world.GetLogger().Error("Cannot unload scene '" + scene.Name() + "': it is not loaded");
        return nullptr;
    }
    if (_loaded.size() == 1) {
        _world.GetLogger().Error("Cannot unload scene '" + scene.Name() + "': it is the only loaded scene");
        return nullptr;
    }
    auto operation = std::make_shared<AsyncOperation>();
    Unload(scene);
    if (_world.InFrame()) {
        _pendingUnloads.push_back(operation);
    } else {
        operation->Complete();
    }
    return operation;
}

void SceneManager::CompleteUnloads() {
    // Taken into a local so that an unload started while these complete is kept for the next call
    // and does not disturb the loop.
    auto done = std::move(_pendingUnloads);
    _pendingUnloads.clear();
    for (auto& operation : done) {
        operation->Complete();
    }
}

Scene* SceneManager::GetSceneAt(int index) const {
    if (index < 0 || index >= SceneCount()) {
        return nullptr;
    }
    return _loaded[static_cast<std::size_t>(index)];
}

Scene* SceneManager::GetSceneByName(std::string_view name) const {
    for (Scene* scene : _loaded) {
        if (scene->Name() == name) {
            return scene;
        }
    }
    return nullptr;
}

Scene* SceneManager::GetSceneByBuildIndex(int buildIndex) const {
    for (Scene* scene : _loaded) {
        if (scene->BuildIndex() == buildIndex) {
            return scene;
        }
    }
    return nullptr;
}

bool SceneManager::SetActiveScene(Scene& scene) {
    if (!scene.IsLoaded()) {
        return false;
    }
    _active = &scene;
    return true;
}

}  // namespace engine
