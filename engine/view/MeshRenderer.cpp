#include "engine/view/MeshRenderer.h"

#include <algorithm>

#include "engine/scene/World.h"
#include "engine/view/FrameRenderer.h"

namespace engine {

MeshPaintCache& MeshRenderer::CacheFor(std::uint64_t cameraId, const std::shared_ptr<const Mesh>& mesh) {
    auto it = std::find_if(_caches.begin(), _caches.end(),
                           [cameraId](const PaintCache& c) { return c.CameraId == cameraId; });
    if (it == _caches.end()) {
        _caches.push_back(PaintCache{cameraId, mesh, {}});
        return _caches.back().Cache;
    }
    if (it->DrawnMesh != mesh) {
        it->DrawnMesh = mesh;
        it->Cache.Invalidate();
    }
    return it->Cache;
}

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
