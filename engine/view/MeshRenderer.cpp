/*
 * Lists a mesh renderer with its world's FrameRenderer while enabled, once at most, since a
 * duplicate would draw the mesh twice per camera.
 */
#include "engine/view/MeshRenderer.h"

#include <algorithm>

#include "engine/scene/World.h"
#include "engine/view/FrameRenderer.h"

namespace engine {

void MeshRenderer::OnEnable() {
    auto& list = FrameRenderer::Of(GetWorld())._meshes;
    if (std::find(list.begin(), list.end(), this) == list.end()) {
        list.push_back(this);
    }
}

void MeshRenderer::OnDisable() {
    std::erase(FrameRenderer::Of(GetWorld())._meshes, this);
}

}  // namespace engine
