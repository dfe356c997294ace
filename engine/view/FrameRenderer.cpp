/*
 * Builds a world's frame as a DrawList: one pass per enabled camera, then the contributors that
 * draw over them. Cameras, lights, mesh renderers and sprite renderers enter themselves in the
 * lists here as raw pointers, and the order of those lists decides ties and which light is used.
 * Build runs from the World's Draw step or by a direct call, and needs the world that Of attaches
 * on first use. It writes into the output list when one is set, else into the renderer's own.
 */
#include "engine/view/FrameRenderer.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/view/Camera.h"
#include "engine/view/Light.h"
#include "engine/view/MeshRenderer.h"
#include "engine/view/Screen.h"
#include "engine/view/SpriteRenderer.h"

namespace engine {

FrameRenderer& FrameRenderer::Of(World& world) {
    FrameRenderer& renderer = world.Statics<FrameRenderer>();
    // A null world marks a renderer that was just made. Attaching only then keeps the Draw hook
    // single; a second hook would build each frame twice. The hook captures this, so the renderer
    // must stay at one address.
    if (!renderer._world) {
        renderer.Attach(world);
    }
    return renderer;
}

FrameRenderer& FrameRenderer::Current() {
    return Of(World::Current());
}

void FrameRenderer::Attach(World& world) {
    _world = &world;
    world.AddFrameHook(FrameHook::Draw, [this] {
        if (_drawEachFrame) {
            Build();
        }
    });
}

int FrameRenderer::AddContributor(int sortOrder, Contributor contributor) {
    Entry entry;
    // Both kinds of contributor draw ids from this one counter, so RemoveContributor needs only
    // the id to find either. Ids start at 1.
    entry.Id = _nextId++;
    entry.SortOrder = sortOrder;
    entry.Draw = std::move(contributor);
    _entries.push_back(std::move(entry));
    return _entries.back().Id;
}

int FrameRenderer::AddCameraContributor(const Camera& camera, int sortOrder, CameraContributor contributor) {
    Entry entry;
    entry.Id = _nextId++;
    entry.SortOrder = sortOrder;
    entry.DrawInCamera = std::move(contributor);
    // The handle only tells whether the camera still lives; it never changes the camera.
    entry.ForCamera = Handle<Camera>(const_cast<Camera*>(&camera));
    entry.InCamera = true;
    _entries.push_back(std::move(entry));
    return _entries.back().Id;
}

void FrameRenderer::RemoveContributor(int id) {
    std::erase_if(_entries, [id](const Entry& e) { return e.Id == id; });
}

std::vector<Camera*> FrameRenderer::CamerasInDrawOrder() const {
    std::vector<Camera*> order = _cameras;
    // Sorts a copy, so the enable order in _cameras survives and settles equal depths. With screen
    // cameras at depths 0 and -1 and a texture camera at depth 5, the order is 5, -1, 0: having a
    // texture outranks depth.
    std::stable_sort(order.begin(), order.end(), [](const Camera* a, const Camera* b) {
        const bool aOffScreen = a->TargetTexture() != nullptr;
        const bool bOffScreen = b->TargetTexture() != nullptr;
        if (aOffScreen != bOffScreen) {
            return aOffScreen;
        }
        return a->Depth() < b->Depth();
    });
    return order;
}

RenderPass& FrameRenderer::OverlayPass(DrawList& list) {
    const auto& passes = list.Passes();
    // Looks at all passes, not just the last. After a screen pass followed by a texture pass, the
    // new screen pass must not clear, or it would wipe the picture already drawn; after texture
    // passes alone it starts from black.
    const bool screenDrawn =
        std::any_of(passes.begin(), passes.end(), [](const RenderPass& p) { return p.Target() == nullptr; });
    if (!passes.empty() && passes.back().Target() == nullptr) {
        // The list hands out its passes read-only; the caller holds it writable.
        return const_cast<RenderPass&>(passes.back());
    }
    return list.AddScreenPass(screenDrawn ? std::nullopt : std::optional<Color>(Color::Black()));
}

const DrawList& FrameRenderer::Build() {
    DrawList& list = _output ? *_output : _own;
    const Screen& screen = Screen::Of(*_world);
    list.Reset(screen.Width(), screen.Height());
    _stats = {};

    DirectionalLight light;
    // The light that has been enabled longest wins. With none enabled, the default-constructed
    // light goes to the cameras.
    if (!_lights.empty()) {
        light = _lights.front()->ToDirectional();
    }

    // A camera contributor goes with its camera.
    std::erase_if(_entries, [](const Entry& e) { return e.InCamera && !e.ForCamera; });
    // Stable by id, so equal sort orders keep the order they were added in.
    std::vector<Entry> entries = _entries;
    // Drawing walks this sorted copy, so a contributor may add or remove entries without upsetting
    // the loops below. Such changes count from the next Build: an entry removed halfway through
    // can still draw in this one.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.SortOrder < b.SortOrder; });

    bool screenCleared = false;
    for (Camera* camera : CamerasInDrawOrder()) {
        RenderPass& pass = DrawCamera(list, *camera, light, screenCleared);
        // Runs right after the camera's own items and before the next camera's pass is added, so
        // these entries land inside this camera's pass.
        for (const Entry& entry : entries) {
            if (entry.InCamera && entry.ForCamera.Get() == camera && entry.DrawInCamera) {
                entry.DrawInCamera(pass, *camera);
            }
        }
    }
    for (const Entry& entry : entries) {
        if (!entry.InCamera && entry.Draw) {
            entry.Draw(list, screen);
        }
    }
    // No camera drew to the screen. A contributor may still have opened a screen pass, so the
    // passes are searched before a black one is added; this way the list ends up with a screen
    // pass even in an empty world.
    if (!screenCleared) {
        const auto& passes = list.Passes();
        if (std::none_of(passes.begin(), passes.end(),
                         [](const RenderPass& p) { return p.Target() == nullptr; })) {
            list.AddScreenPass(Color::Black());
        }
    }
    return list;
}

RenderPass& FrameRenderer::DrawCamera(DrawList& list, Camera& camera, const DirectionalLight& light,
                                      bool& screenCleared) {
    const std::shared_ptr<RenderTexture>& target = camera.TargetTexture();
    std::optional<Color> clear;
    if (camera.ClearFlags() == CameraClearFlags::SolidColor) {
        clear = camera.BackgroundColor();
    }
    // Only screen cameras touch the flag. A first screen camera set to Nothing gets a black clear,
    // while a second one set to Nothing keeps what the first drew.
    if (!target) {
        // The first picture on the screen always starts from a known colour.
        if (!screenCleared && !clear) {
            clear = Color::Black();
        }
        screenCleared = true;
    }
    const CameraProjection projection = camera.Projection();
    ++_stats.CameraPasses;
    RenderPass& pass = target ? list.AddTexturePass(target, clear) : list.AddScreenPass(clear);
    WorldView view;
    view.View = projection.ViewMatrix();
    view.Projection = projection.ProjectionMatrix();
    view.Eye = projection.Pose.Position;
    view.Forward = projection.Pose.Forward();
    view.Perspective = projection.Kind == ProjectionKind::Perspective;
    view.Light = light;
    const float length = glm::length(light.Direction);
    // Makes the direction unit length. A zero or non-finite one can't be normalised without
    // spreading NaN into the view, so it becomes straight down.
    view.Light.Direction =
        std::isfinite(length) && length > 0.0f ? light.Direction / length : glm::vec3(0.0f, -1.0f, 0.0f);
    pass.SetWorldView(view);
    AddWorldItems(pass, camera);
    return pass;
}

void FrameRenderer::AddWorldItems(RenderPass& pass, const Camera& camera) {
    const LayerMask mask = camera.CullingMask();
    for (MeshRenderer* renderer : _meshes) {
        const GameObject& object = renderer->GetGameObject();
        if (!mask.Contains(object.Layer())) {
            continue;
        }
        const MeshFilter* filter = object.GetComponent<MeshFilter>();
        // An object without a filter, or whose filter has no mesh yet, is skipped and not counted.
        if (!filter || !filter->SharedMesh()) {
            continue;
        }
        pass.AddMesh(filter->SharedMesh(), object.GetTransform().LocalToWorldMatrix(),
                     renderer->CurrentMaterial(), renderer->SortingLayer());
        // Counts per camera: one mesh drawn by two cameras adds 2.
        ++_stats.MeshItems;
    }
    for (const SpriteRenderer* renderer : _sprites) {
        const GameObject& object = renderer->GetGameObject();
        const auto& sprite = renderer->GetSprite();
        if (!sprite || !sprite->Source || !mask.Contains(object.Layer())) {
            continue;
        }
        glm::mat4 model = object.GetTransform().LocalToWorldMatrix();
        if (renderer->FlipX() || renderer->FlipY()) {
            // glm::scale multiplies on the right, so the mirroring happens in the sprite's local
            // space, before the object's rotation and position. Flipping therefore doesn't move
            // the sprite's origin.
            model = glm::scale(
                model, glm::vec3(renderer->FlipX() ? -1.0f : 1.0f, renderer->FlipY() ? -1.0f : 1.0f, 1.0f));
        }
        pass.AddWorldSprite(*sprite, model, renderer->DrawTint(), renderer->SortingLayer(),
                            renderer->SortingOrder());
        ++_stats.SpriteItems;
    }
}

}  // namespace engine
