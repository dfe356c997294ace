/*
 * Holds a camera's lens settings and combines them with the transform's pose and the target's size
 * into a CameraProjection. Each point or ray conversion builds that projection afresh, so a moved
 * camera or a resized target counts at once. Enabling a camera enters it in its world's
 * FrameRenderer list and disabling takes it out; the static lookups read that same list.
 */
#include "engine/view/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/view/FrameRenderer.h"
#include "engine/view/Screen.h"

namespace engine {

Camera* Camera::Main() {
    return MainOf(World::Current());
}

Camera* Camera::MainOf(World& world) {
    for (Camera* camera : FrameRenderer::Of(world).Cameras()) {
        if (camera->GetGameObject().CompareTag(MainCameraTag)) {
            return camera;
        }
    }
    return nullptr;
}

const std::vector<Camera*>& Camera::AllCameras() {
    return AllCamerasOf(World::Current());
}

// Hands back the renderer's own vector, not a copy. Enabling or disabling a camera inside a loop
// over it can invalidate the iterators, so such a loop needs a copy.
const std::vector<Camera*>& Camera::AllCamerasOf(World& world) {
    return FrameRenderer::Of(world).Cameras();
}

void Camera::SetOrthographic(bool orthographic) {
    _kind = orthographic ? ProjectionKind::Orthographic : ProjectionKind::Perspective;
}

void Camera::SetFieldOfView(float degrees) {
    // std::clamp would pass NaN through, so non-finite input is dropped and the old angle stays.
    if (std::isfinite(degrees)) {
        _fieldOfView = std::clamp(degrees, 1.0f, 179.0f);
    }
}

void Camera::SetOrthographicSize(float size) {
    if (std::isfinite(size) && size > 0.0f) {
        _orthographicSize = size;
    }
}

void Camera::SetNearClipPlane(float distance) {
    if (std::isfinite(distance) && distance > 0.0f) {
        _near = distance;
        // Pushes the far plane along so that the depth range doesn't become empty: near 2000 with
        // far 1000 gives far 2002. Lowering near again doesn't bring far back.
        _far = std::max(_far, _near * 1.001f);
    }
}

void Camera::SetFarClipPlane(float distance) {
    if (std::isfinite(distance)) {
        _far = std::max(distance, _near * 1.001f);
    }
}

int Camera::PixelWidth() const {
    // An empty render texture counts as one pixel, which keeps Aspect from dividing by zero.
    return _target ? std::max(_target->Width(), 1) : Screen::Of(GetWorld()).Width();
}

int Camera::PixelHeight() const {
    return _target ? std::max(_target->Height(), 1) : Screen::Of(GetWorld()).Height();
}

float Camera::Aspect() const {
    return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight());
}

CameraProjection Camera::Projection() const {
    CameraProjection p;
    p.Kind = _kind;
    p.FieldOfView = _fieldOfView;
    p.OrthographicSize = _orthographicSize;
    p.Near = _near;
    p.Far = _far;
    p.Viewport = {static_cast<float>(PixelWidth()), static_cast<float>(PixelHeight())};
    const Transform& t = GetTransform();
    p.Pose.Position = t.Position();
    p.Pose.Rotation = t.Rotation();
    return p;
}

Ray Camera::ScreenPointToRay(const glm::vec2& pixel) const {
    return Projection().ScreenPointToRay(pixel);
}

Ray Camera::ViewportPointToRay(const glm::vec2& viewport) const {
    const CameraProjection p = Projection();
    // Scales 0..1 up to target pixels: (0.5, 0.5) on an 800 by 600 target becomes (400, 300).
    return p.ScreenPointToRay(viewport * p.Viewport);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    return Projection().WorldToScreen(world);
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    return Projection().ScreenToWorld(screen);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    const CameraProjection p = Projection();
    const glm::vec3 s = p.WorldToScreen(world);
    return {s.x / p.Viewport.x, s.y / p.Viewport.y, s.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
    const CameraProjection p = Projection();
    return p.ScreenToWorld({viewport.x * p.Viewport.x, viewport.y * p.Viewport.y, viewport.z});
}

void Camera::OnEnable() {
    auto& list = FrameRenderer::Of(GetWorld())._cameras;
    // A second entry would give this camera two passes per frame.
    if (std::find(list.begin(), list.end(), this) == list.end()) {
        list.push_back(this);
    }
}

void Camera::OnDisable() {
    FrameRenderer& renderer = FrameRenderer::Of(GetWorld());
    std::erase(renderer._cameras, this);
}

}  // namespace engine
