#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/AsyncOperation.h"

namespace engine {

class World;
class GameObject;
class Scene;

// Fills a scene: creates its objects, wires their references and sets their values. Awake and
// OnEnable of what it creates run after it returns, so they see those values.
using SceneBuilder = std::function<void(Scene& scene)>;

enum class LoadSceneMode {
    // The loaded scenes are unloaded and the new one becomes the only (and active) scene.
    Single,
    // The new scene joins the loaded ones; the active scene stays as it is.
    Additive,
};

// A loaded (or once loaded) scene. Scenes live as long as their World, so pointers to them stay
// valid; an unloaded scene answers IsLoaded() false and owns no objects.
class Scene {
public:
    const std::string& Name() const { return _name; }
    // -1 for the World's initial, unregistered scene.
    int BuildIndex() const { return _buildIndex; }
    bool IsLoaded() const { return _loaded; }
    // Root objects in sibling order.
    const std::vector<GameObject*>& GetRootGameObjects() const { return _roots; }
    int RootCount() const { return static_cast<int>(_roots.size()); }

private:
    friend class SceneManager;
    friend class World;
    friend class Transform;
    friend class GameObject;

    Scene(std::string name, int buildIndex) : _name(std::move(name)), _buildIndex(buildIndex) {}

    std::string _name;
    int _buildIndex;
    bool _loaded = false;
    std::vector<GameObject*> _roots;
};

// Scene registration and loading for one World.
class SceneManager {
public:
    explicit SceneManager(World& world);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Registers the builder of a scene under a build index and a name (replacing an earlier one).
    void Register(int buildIndex, std::string name, SceneBuilder builder);
    bool IsRegistered(int buildIndex) const;

    // Builds the scene now (its objects get Start on the next frame). Returns null, with an error in
    // the log, for an unregistered scene.
    Scene* LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    Scene* LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);

    // Loads over the coming frames: the operation reaches 0.9 at the first frame; the scene is built
    // and the operation completes at the first frame that finds its activation allowed, before that
    // frame's Start calls. Null, with an error in the log, for an unregistered scene.
    AsyncOperationPtr LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Additive);
    AsyncOperationPtr LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Additive);

    // Destroys the scene's objects at the frame's next flush point (at once between frames) and
    // removes it from the loaded scenes. The last loaded scene cannot be unloaded (null, with an
    // error in the log).
    AsyncOperationPtr UnloadSceneAsync(Scene& scene);

    // Loaded scenes in the order they were loaded.
    int SceneCount() const { return static_cast<int>(_loaded.size()); }
    // Null outside 0..SceneCount()-1.
    Scene* GetSceneAt(int index) const;
    Scene* GetSceneByName(std::string_view name) const;
    Scene* GetSceneByBuildIndex(int buildIndex) const;

    // New root objects go to the active scene.
    Scene& GetActiveScene() const { return *_active; }
    // Refused (false) for a scene that is not loaded.
    bool SetActiveScene(Scene& scene);

    // Frame loop only: advances the pending loads.
    void Update();

private:
    friend class World;

    struct Entry {
        int BuildIndex;
        std::string Name;
        SceneBuilder Builder;
    };
    struct PendingLoad {
        int BuildIndex;
        LoadSceneMode Mode;
        AsyncOperationPtr Operation;
        std::int64_t RequestFrame;
    };

    const Entry* FindEntry(int buildIndex) const;
    const Entry* FindEntry(std::string_view name) const;
    Scene* Build(const Entry& entry, LoadSceneMode mode);
    void Unload(Scene& scene);
    // At the World's flush points: completes the unload operations whose objects are gone.
    void CompleteUnloads();
    // The scene new objects go to: the one being built, else the active one.
    Scene& CreationScene() const { return _building ? *_building : *_active; }

    World& _world;
    std::vector<Entry> _entries;
    std::vector<std::unique_ptr<Scene>> _scenes;
    std::vector<Scene*> _loaded;
    Scene* _active = nullptr;
    Scene* _building = nullptr;
    std::vector<PendingLoad> _pending;
    std::vector<AsyncOperationPtr> _pendingUnloads;
};

}  // namespace engine
