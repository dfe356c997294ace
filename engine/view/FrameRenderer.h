#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/scene/Object.h"

namespace engine {

class World;
class Screen;
class Camera;
class Light;
class MeshRenderer;
class SpriteRenderer;

// Turns a world into one DrawList per frame, from the World's Draw step:
//   1. a pass per enabled camera: cameras with a render texture first, so that later passes can
//      show their pictures, then the screen's cameras; each group by depth, then in the order the
//      cameras were enabled. A camera pass holds the camera's meshes and sprites back to front,
//      then what camera contributors (a canvas drawn by a camera) add to it, by sort order;
//   2. the contributors (the UI canvases), by sort order, over everything the cameras drew.
// The screen is always cleared once: by the first screen camera that clears, else to black.
class FrameRenderer {
public:
    using Contributor = std::function<void(DrawList& list, const Screen& screen)>;
    using CameraContributor = std::function<void(RenderPass& pass, const Camera& camera)>;

    struct FrameStats {
        int CameraPasses = 0;
        std::size_t MeshItems = 0;
        std::size_t SpriteItems = 0;
    };

    // The renderer of a world; the first call registers it on the world's Draw step.
    static FrameRenderer& Of(World& world);
    static FrameRenderer& Current();

    FrameRenderer() = default;
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    // Drawn after every camera pass, lower sort orders first, equal ones in the order added.
    // Returns an id for RemoveContributor.
    int AddContributor(int sortOrder, Contributor contributor);
    // Drawn into that camera's pass, after its scene, while the camera lives.
    int AddCameraContributor(const Camera& camera, int sortOrder, CameraContributor contributor);
    // Either kind; unknown ids are ignored. Safe from inside a contributor.
    void RemoveContributor(int id);

    // Builds the frame into the output list (see SetOutput) and returns it. The Draw step calls
    // it once per frame; calling it again rebuilds the same frame.
    const DrawList& Build();
    // Where Build draws: a back end's list, or null for the renderer's own.
    void SetOutput(DrawList* list) { _output = list; }
    // The list Build draws into: the output while one is set, else the renderer's own.
    const DrawList& LastFrame() const { return _output ? *_output : _own; }
    const FrameStats& LastStats() const { return _stats; }

    // Bots and tests that never look can skip drawing.
    bool DrawsEachFrame() const { return _drawEachFrame; }
    void SetDrawEachFrame(bool draw) { _drawEachFrame = draw; }

    // The enabled cameras in the order the frame draws them.
    std::vector<Camera*> CamerasInDrawOrder() const;
    const std::vector<Camera*>& Cameras() const { return _cameras; }

    // The pass a screen-space contributor draws into: the last pass when it is the screen's,
    // else a new screen pass (which clears when nothing has drawn the screen yet).
    static RenderPass& OverlayPass(DrawList& list);

private:
    friend class Camera;
    friend class Light;
    friend class MeshRenderer;
    friend class SpriteRenderer;

    struct Entry {
        int Id = 0;
        int SortOrder = 0;
        Contributor Draw;
        CameraContributor DrawInCamera;
        Handle<Camera> ForCamera;
        bool InCamera = false;
    };

    void Attach(World& world);
    RenderPass& DrawCamera(DrawList& list, Camera& camera, const DirectionalLight& light,
                           bool& screenCleared);
    void AddWorldItems(RenderPass& pass, const Camera& camera);

    World* _world = nullptr;
    DrawList _own;
    DrawList* _output = nullptr;
    bool _drawEachFrame = true;
    FrameStats _stats;

    std::vector<Entry> _entries;
    int _nextId = 1;

    std::vector<Camera*> _cameras;
    std::vector<Light*> _lights;
    std::vector<MeshRenderer*> _meshes;
    std::vector<SpriteRenderer*> _sprites;
};

}  // namespace engine
