/*
 * Checks that the conversions between world, view and screen space agree with each other for
 * perspective and orthographic cameras. A table of poses and viewports is turned into cameras that
 * share one field of view and one orthographic size. The first test sends points to the screen and
 * back through a ray, through the inverse conversion and through the matrices. The others pin down
 * the screen directions and the exact visible extent, which a round trip alone would not catch if
 * both directions shared the same mistake.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/Projection.h"

namespace {

using namespace engine;

struct CameraCase {
    const char* Name;
    ProjectionKind Kind;
    CameraPose Pose;
    glm::vec2 Viewport;
};

std::vector<CameraCase> Cameras() {
    return {
        {"perspective looking down at the board",
         ProjectionKind::Perspective,
         CameraPose::LookAt({0.0f, 8.0f, -12.0f}, {0.0f, 1.0f, 0.0f}),
         {1080.0f, 1920.0f}},
        {"perspective turned and rolled",
         ProjectionKind::Perspective,
         {{3.0f, -2.0f, 5.0f}, glm::angleAxis(0.7f, glm::normalize(glm::vec3(0.3f, 1.0f, -0.2f)))},
         {800.0f, 600.0f}},
        {"orthographic straight ahead",
         ProjectionKind::Orthographic,
         {{0.0f, 0.0f, -10.0f}, {1, 0, 0, 0}},
         {540.0f, 960.0f}},
        {"orthographic tilted",
         ProjectionKind::Orthographic,
         CameraPose::LookAt({4.0f, 6.0f, -3.0f}, {0.0f, 0.0f, 2.0f}),
         {1000.0f, 1000.0f}},
    };
}

CameraProjection Make(const CameraCase& c) {
    CameraProjection p;
    p.Kind = c.Kind;
    p.Pose = c.Pose;
    p.Viewport = c.Viewport;
    p.FieldOfView = 50.0f;
    p.OrthographicSize = 6.0f;
    return p;
}

// Subtracts the part of the offset that runs along the ray, leaving the perpendicular part. This
// needs a unit direction. It measures to the whole line, so a point behind the origin also gives a
// small distance; the caller tests the sign of the dot product for that.
float DistanceToRay(const Ray& r, const glm::vec3& p) {
    const glm::vec3 d = p - r.Origin;
    return glm::length(d - r.Direction * glm::dot(d, r.Direction));
}

TEST(Projection, WorldToScreenToRayRoundTripsForBothKinds) {
    // Offsets along the camera's right, up and forward axes: in view, off-centre, near and far.
    const glm::vec3 offsets[] = {
        {0.0f, 0.0f, 5.0f}, {1.5f, 0.3f, 2.0f}, {-2.0f, 2.5f, 9.0f}, {0.4f, -0.6f, 40.0f}};
    for (const CameraCase& c : Cameras()) {
        SCOPED_TRACE(c.Name);
        const CameraProjection cam = Make(c);
        for (const glm::vec3& o : offsets) {
            // Building the point from the camera's own axes makes o.z its view depth whatever the
            // pose, so the same offsets suit every camera.
            const glm::vec3 p =
                cam.Pose.Position + cam.Pose.Right() * o.x + cam.Pose.Up() * o.y + cam.Pose.Forward() * o.z;
            const glm::vec3 s = cam.WorldToScreen(p);
            // The ray starts on the near plane, so the later check that the point lies ahead needs
            // a depth beyond it.
            ASSERT_GT(s.z, cam.Near);
            const Ray ray = cam.ScreenPointToRay({s.x, s.y});
            EXPECT_NEAR(glm::length(ray.Direction), 1.0f, 1e-5f);
            EXPECT_LT(DistanceToRay(ray, p), 1e-3f);
            // The point lies ahead along the ray, and the ray starts on the near plane.
            EXPECT_GT(glm::dot(p - ray.Origin, ray.Direction), 0.0f);
            EXPECT_NEAR(cam.WorldToView(ray.Origin).z, cam.Near, 1e-4f);
            // Takes the whole of s, because the depth in s.z is what picks one point on the ray.
            const glm::vec3 back = cam.ScreenToWorld(s);
            EXPECT_LT(glm::length(back - p), 1e-3f);
            // The matrices agree with the direct formulas.
            const glm::vec4 clip = cam.ProjectionMatrix() * cam.ViewMatrix() * glm::vec4(p, 1.0f);
            // After the divide by w, x runs from -1 to 1 and is mapped to 0 to the viewport width,
            // so 0 lands on pixel 540 of 1080. The next line flips y because pixel rows count
            // downwards.
            EXPECT_NEAR((clip.x / clip.w + 1.0f) * 0.5f * cam.Viewport.x, s.x, 0.05f);
            EXPECT_NEAR((1.0f - clip.y / clip.w) * 0.5f * cam.Viewport.y, s.y, 0.05f);
        }
    }
}

TEST(Projection, ScreenAxesFollowTheCamera) {
    for (const CameraCase& c : Cameras()) {
        SCOPED_TRACE(c.Name);
        const CameraProjection cam = Make(c);
        const glm::vec3 ahead = cam.Pose.Position + cam.Pose.Forward() * 10.0f;
        const glm::vec3 centre = cam.WorldToScreen(ahead);
        EXPECT_NEAR(centre.x, cam.Viewport.x * 0.5f, 1e-2f);
        EXPECT_NEAR(centre.y, cam.Viewport.y * 0.5f, 1e-2f);
        EXPECT_NEAR(centre.z, 10.0f, 1e-4f);
        // Right is to the right of the picture and up is towards its top (smaller y).
        EXPECT_GT(cam.WorldToScreen(ahead + cam.Pose.Right()).x, centre.x + 1.0f);
        EXPECT_LT(cam.WorldToScreen(ahead + cam.Pose.Up()).y, centre.y - 1.0f);
        // A point behind the camera reports a negative depth.
        EXPECT_LT(cam.WorldToScreen(cam.Pose.Position - cam.Pose.Forward()).z, 0.0f);
    }
}

TEST(Projection, VisibleExtentMatchesFieldOfViewAndSize) {
    // The pose keeps its default; the expected pixels below fit a camera at the origin looking
    // along +z.
    CameraProjection persp;
    persp.FieldOfView = 90.0f;
    persp.Viewport = {200.0f, 100.0f};
    // At distance 5 a 90 degree vertical view spans 5 units up: the top edge of the picture.
    EXPECT_NEAR(persp.WorldToScreen({0.0f, 5.0f, 5.0f}).y, 0.0f, 1e-3f);
    // The picture is twice as wide as it is high, so the half height of 5 becomes a half width of
    // 10.
    EXPECT_NEAR(persp.WorldToScreen({10.0f, 0.0f, 5.0f}).x, 200.0f, 1e-3f);
    // 100 pixels cover 10 units of height at this distance.
    EXPECT_NEAR(persp.PixelsPerUnit(5.0f), 10.0f, 1e-4f);

    CameraProjection ortho;
    ortho.Kind = ProjectionKind::Orthographic;
    // This is half the visible height: 8 units over 200 pixels give 25 pixels per unit at any
    // depth, and a width of 100 pixels shows x from -2 to 2.
    ortho.OrthographicSize = 4.0f;
    ortho.Viewport = {100.0f, 200.0f};
    EXPECT_NEAR(ortho.WorldToScreen({0.0f, -4.0f, 50.0f}).y, 200.0f, 1e-3f);
    EXPECT_NEAR(ortho.WorldToScreen({-2.0f, 0.0f, 1.0f}).x, 0.0f, 1e-3f);
    EXPECT_NEAR(ortho.PixelsPerUnit(123.0f), 25.0f, 1e-4f);
}

}  // namespace
