#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

enum class ProjectionKind { Perspective, Orthographic };

// A camera's place: it looks along its local +z with local +y up and local +x to the right of the
// picture, the convention of the mobile engines the game's code reads like.
struct CameraPose {
    glm::vec3 Position{0.0f};
    glm::quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};

    glm::vec3 Forward() const { return Rotation * glm::vec3(0.0f, 0.0f, 1.0f); }
    glm::vec3 Up() const { return Rotation * glm::vec3(0.0f, 1.0f, 0.0f); }
    glm::vec3 Right() const { return Rotation * glm::vec3(1.0f, 0.0f, 0.0f); }
    // Rotation that looks from Position at target; up is a hint.
    static CameraPose LookAt(const glm::vec3& position, const glm::vec3& target,
                             const glm::vec3& up = {0.0f, 1.0f, 0.0f});
};

struct Ray {
    glm::vec3 Origin{0.0f};
    glm::vec3 Direction{0.0f, 0.0f, 1.0f};  // unit length

    glm::vec3 At(float distance) const { return Origin + Direction * distance; }
};

// World space to the pixels of a target (origin top-left, y down) and back.
struct CameraProjection {
    ProjectionKind Kind = ProjectionKind::Perspective;
    float FieldOfView = 60.0f;      // vertical, degrees
    float OrthographicSize = 5.0f;  // half the visible height, world units
    float Near = 0.3f;
    float Far = 1000.0f;
    glm::vec2 Viewport{1.0f, 1.0f};  // target size in pixels
    CameraPose Pose;

    float Aspect() const { return Viewport.y > 0.0f ? Viewport.x / Viewport.y : 1.0f; }
    // World to camera space: x right, y up, z the distance in front of the camera.
    glm::mat4 ViewMatrix() const;
    // Camera space to clip space, z in -1..1 from the near to the far plane.
    glm::mat4 ProjectionMatrix() const;

    glm::vec3 WorldToView(const glm::vec3& world) const;
    // x, y in pixels; z the distance in front of the camera along its forward axis (negative
    // behind it).
    glm::vec3 WorldToScreen(const glm::vec3& world) const;
    // Inverse of WorldToScreen: a pixel and a distance in front of the camera.
    glm::vec3 ScreenToWorld(const glm::vec3& screen) const;
    // From the near plane through the pixel.
    Ray ScreenPointToRay(const glm::vec2& pixel) const;
    // Pixels per world unit at a distance in front of the camera (constant when orthographic).
    float PixelsPerUnit(float depth) const;
};

glm::mat4 ViewMatrixFromPose(const CameraPose& pose);

}  // namespace engine
