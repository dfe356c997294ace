#pragma once

#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/LayerMask.h"
#include "engine/render/Color.h"
#include "engine/render/Projection.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

namespace engine {

class World;

enum class CameraClearFlags {
    SolidColor,  // fills the target with the background colour first
    Nothing,     // draws over what earlier cameras left
};

// Draws the renderers on its culling mask's layers, as seen from its transform (looking along
// local +z), into the screen or a render texture. Each frame every enabled camera draws its own
// pass: cameras with a render texture first, then the rest, each group by depth (lower first).
//
// Screen and viewport points use the target's pixels: origin top-left, y down, z the distance in
// front of the camera; viewport points are the same scaled to 0..1.
class Camera final : public Behaviour {
public:
    static constexpr const char* MainCameraTag = "MainCamera";

    // The first camera enabled, of those enabled on active objects tagged "MainCamera"; null when
    // there is none.
    static Camera* Main();
    static Camera* MainOf(World& world);
    // Enabled cameras on active objects, in the order they were enabled; the list changes when a
    // camera is enabled or disabled.
    static const std::vector<Camera*>& AllCameras();
    static const std::vector<Camera*>& AllCamerasOf(World& world);

    bool Orthographic() const { return _kind == ProjectionKind::Orthographic; }
    void SetOrthographic(bool orthographic);
    // Vertical, in degrees; kept within 1..179.
    float FieldOfView() const { return _fieldOfView; }
    void SetFieldOfView(float degrees);
    // Half the visible height in world units; values of 0 or less are refused.
    float OrthographicSize() const { return _orthographicSize; }
    void SetOrthographicSize(float size);
    float NearClipPlane() const { return _near; }
    float FarClipPlane() const { return _far; }
    // The far plane stays beyond the near one; a near plane of 0 or less is refused.
    void SetNearClipPlane(float distance);
    void SetFarClipPlane(float distance);

    CameraClearFlags ClearFlags() const { return _clearFlags; }
    void SetClearFlags(CameraClearFlags flags) { _clearFlags = flags; }
    const Color& BackgroundColor() const { return _background; }
    void SetBackgroundColor(const Color& color) { _background = color; }
    float Depth() const { return _depth; }
    void SetDepth(float depth) { _depth = depth; }
    LayerMask CullingMask() const { return _cullingMask; }
    void SetCullingMask(LayerMask mask) { _cullingMask = mask; }
    // Null: the screen.
    const std::shared_ptr<RenderTexture>& TargetTexture() const { return _target; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> target) { _target = std::move(target); }

    // The target's size in pixels, and so the camera's aspect.
    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const;
    // The camera as the drawing layer sees it, at the current pose and target size.
    CameraProjection Projection() const;

    // From the near plane through a pixel of the target.
    Ray ScreenPointToRay(const glm::vec2& pixel) const;
    Ray ViewportPointToRay(const glm::vec2& viewport) const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    ProjectionKind _kind = ProjectionKind::Perspective;
    float _fieldOfView = 60.0f;
    float _orthographicSize = 5.0f;
    float _near = 0.3f;
    float _far = 1000.0f;
    CameraClearFlags _clearFlags = CameraClearFlags::SolidColor;
    Color _background = Color::FromHex(0x314D79FFu);
    float _depth = 0.0f;
    LayerMask _cullingMask = LayerMask::Everything();
    std::shared_ptr<RenderTexture> _target;
};

}  // namespace engine
