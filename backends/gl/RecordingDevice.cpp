/*
 * Stands in for a GPU by bookkeeping alone: creating hands out a handle and records it as live,
 * deleting drops it, and drawing is logged only when the handle it names is live. Meshes, textures
 * and targets share one counter that starts at 1, so 0 can mean failure and no two objects share a
 * handle. A refused creation sets the error text and leaves the counts unchanged.
 */
#include "backends/gl/RecordingDevice.h"

namespace backends {

GpuHandle RecordingDevice::CreateMesh(const engine::Mesh& mesh) {
    if (mesh.Positions.empty() || mesh.Indices.empty()) {
        _error = "an empty mesh";
        return 0;
    }
    ++_counts.MeshUploads;
    const GpuHandle handle = _next++;
    _meshes.emplace(handle, true);
    return handle;
}

void RecordingDevice::DeleteMesh(GpuHandle mesh) {
    // A second delete, or a handle never issued, erases nothing and so is not counted.
    if (_meshes.erase(mesh) != 0) {
        ++_counts.MeshFrees;
    }
}

GpuHandle RecordingDevice::CreateTexture(const engine::Image& image, bool) {
    if (image.Empty() || image.Width > _maxTextureSize || image.Height > _maxTextureSize) {
        _error = "a texture too large or empty";
        return 0;
    }
    ++_counts.TextureUploads;
    const GpuHandle handle = _next++;
    _textures.emplace(handle, true);
    return handle;
}

bool RecordingDevice::UpdateTexture(GpuHandle texture, const engine::Image&) {
    if (_textures.count(texture) == 0) {
        return false;
    }
    ++_counts.TextureUploads;
    return true;
}

void RecordingDevice::DeleteTexture(GpuHandle texture) {
    if (_textures.erase(texture) != 0) {
        ++_counts.TextureFrees;
    }
}

GpuHandle RecordingDevice::CreateTarget(int width, int height) {
    if (width <= 0 || height <= 0 || width > _maxTextureSize || height > _maxTextureSize) {
        _error = "a target too large or empty";
        return 0;
    }
    ++_counts.TargetsMade;
    // A target takes two handles: on a fresh device it is 1 and its texture 2. The texture joins
    // the live ones so that sprites can sample it.
    const GpuHandle handle = _next++;
    const GpuHandle texture = _next++;
    _textures.emplace(texture, true);
    _targets.emplace(handle, texture);
    return handle;
}

GpuHandle RecordingDevice::TargetTexture(GpuHandle target) const {
    const auto it = _targets.find(target);
    return it == _targets.end() ? 0 : it->second;
}

void RecordingDevice::DeleteTarget(GpuHandle target) {
    const auto it = _targets.find(target);
    if (it != _targets.end()) {
        // The texture goes with its target and counts as a target free, not a texture free.
        _textures.erase(it->second);
        _targets.erase(it);
        ++_counts.TargetFrees;
    }
}

void RecordingDevice::DrawMesh(GpuHandle mesh, const MeshMaterial& material, DepthMode depth) {
    if (_meshes.count(mesh) != 0) {
        ++_counts.MeshDraws;
        _meshDraws.push_back({mesh, material, depth});
    }
}

void RecordingDevice::BeginPass(GpuHandle, int, int, const std::optional<engine::Color>&) {
    ++_counts.Passes;
    // Clearing waits for the next frame's first pass, so a finished frame's sprite draws stay
    // readable after EndFrame. Mesh draws pile up until ClearDraws.
    if (_frameEnded) {
        _spriteDraws.clear();
        _frameEnded = false;
    }
}

void RecordingDevice::DrawSprites(const SpriteVertex*, std::size_t, const std::uint16_t*,
                                  std::size_t indexCount, GpuHandle texture, const SpriteMode& mode) {
    if (_textures.count(texture) != 0) {
        // Three indices make a triangle, so a quad's 6 count as 2.
        _spriteDraws.push_back({texture, indexCount / 3, mode.In == SpriteMode::Space::World, _clip});
        ++_counts.SpriteDraws;
        _counts.SpriteTriangles += indexCount / 3;
        _lastSpriteTexture = texture;
    }
}

}  // namespace backends
