/*
 * Builds camera rotations and converts points between world space, camera space and target pixels.
 * On the way to the screen a point goes through the view matrix, is scaled to -1..1 and then
 * mapped to pixels with y flipped; the way back undoes those steps in reverse. Depth stays the
 * camera-space z in both directions, so a WorldToScreen result can be passed straight to
 * ScreenToWorld.
 */
#include "engine/render/Projection.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

CameraPose CameraPose::LookAt(const glm::vec3& position, const glm::vec3& target, const glm::vec3& up) {
    glm::vec3 forward = target - position;
    if (glm::length(forward) < 1e-6f) {
        return {position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)};
    }
    forward = glm::normalize(forward);
    glm::vec3 right = glm::cross(up, forward);
    // The cross product vanishes when up is parallel to the view direction. With the default up,
    // looking straight down then takes -x as right and -z as the picture's up.
    if (glm::length(right) < 1e-6f) {
        right = glm::cross(glm::vec3(0.0f, 0.0f, -1.0f), forward);
    }
    right = glm::normalize(right);
    const glm::vec3 trueUp = glm::cross(forward, right);
    const glm::mat3 basis(right, trueUp, forward);
    return {position, glm::normalize(glm::quat_cast(basis))};
}

glm::mat4 ViewMatrixFromPose(const CameraPose& pose) {
    const glm::mat3 r = glm::mat3_cast(glm::normalize(pose.Rotation));
    const glm::mat3 rt = glm::transpose(r);
    glm::mat4 view(rt);
    // The inverse of a rotation plus a move is the transposed rotation and the negated, rotated
    // position: an unrotated camera at (0, 0, -10) sees the world origin at z = 10.
    view[3] = glm::vec4(-(rt * pose.Position), 1.0f);
    return view;
}

glm::mat4 CameraProjection::ViewMatrix() const {
    return ViewMatrixFromPose(Pose);
}

glm::mat4 CameraProjection::ProjectionMatrix() const {
    if (Kind == ProjectionKind::Perspective) {
        return glm::perspectiveLH_NO(glm::radians(FieldOfView), Aspect(), Near, Far);
    }
    const float h = OrthographicSize;
    const float w = h * Aspect();
    return glm::orthoLH_NO(-w, w, -h, h, Near, Far);
}

glm::vec3 CameraProjection::WorldToView(const glm::vec3& world) const {
    return glm::vec3(ViewMatrix() * glm::vec4(world, 1.0f));
}

glm::vec3 CameraProjection::WorldToScreen(const glm::vec3& world) const {
    const glm::vec3 v = WorldToView(world);
    float nx = 0.0f;
    float ny = 0.0f;
    if (Kind == ProjectionKind::Perspective) {
        const float t = std::tan(glm::radians(FieldOfView) * 0.5f);
        // Only the divisor is replaced near zero. The returned z keeps its sign, which callers
        // need because points behind the camera come out mirrored in x and y.
        const float z = std::fabs(v.z) > 1e-12f ? v.z : 1e-12f;
        nx = v.x / (z * t * Aspect());
        ny = v.y / (z * t);
    } else {
        nx = v.x / (OrthographicSize * Aspect());
        ny = v.y / OrthographicSize;
    }
    return {(nx + 1.0f) * 0.5f * Viewport.x, (1.0f - ny) * 0.5f * Viewport.y, v.z};
}

glm::vec3 CameraProjection::ScreenToWorld(const glm::vec3& screen) const {
    const float nx = screen.x / Viewport.x * 2.0f - 1.0f;
    const float ny = 1.0f - screen.y / Viewport.y * 2.0f;
    glm::vec3 v;
    if (Kind == ProjectionKind::Perspective) {
        const float t = std::tan(glm::radians(FieldOfView) * 0.5f);
        v = {nx * t * Aspect() * screen.z, ny * t * screen.z, screen.z};
    } else {
        v = {nx * OrthographicSize * Aspect(), ny * OrthographicSize, screen.z};
    }
    return Pose.Position + glm::normalize(Pose.Rotation) * v;
}

Ray CameraProjection::ScreenPointToRay(const glm::vec2& pixel) const {
    const glm::vec3 nearPoint = ScreenToWorld({pixel.x, pixel.y, Near});
    if (Kind == ProjectionKind::Orthographic) {
        return {nearPoint, glm::normalize(Pose.Forward())};
    }
    return {nearPoint, glm::normalize(nearPoint - Pose.Position)};
}

float CameraProjection::PixelsPerUnit(float depth) const {
    if (Kind == ProjectionKind::Orthographic) {
        return Viewport.y / (2.0f * OrthographicSize);
    }
    const float t = std::tan(glm::radians(FieldOfView) * 0.5f);
    // The clamp keeps the result finite and positive at or behind the camera. With 90 degrees, 100
    // pixels of height and depth 2 this is 100 / (2 * 1 * 2) = 25.
    return Viewport.y / (2.0f * t * std::max(depth, 1e-6f));
}

}  // namespace engine
