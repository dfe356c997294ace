/*
 * Checks that a camera's maps between world points, pixels and rays agree with each other, that
 * the picture's edges land on the expected pixels, and which camera counts as the main one. Each
 * projection case builds a World of its own, so no camera or collider leaks into the next. A world
 * point goes to a pixel, the pixel goes back to a ray or a point, and the result is compared with
 * the start. Pixels count down from the top left corner, and the z beside them is the distance
 * along the view.
 */
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/view/Camera.h"
#include "engine/view/Screen.h"

namespace {

using namespace engine;

Camera* AddCamera(World& world, const std::string& name, glm::vec3 position, glm::vec3 target,
                  bool orthographic) {
    GameObject* object = world.CreateGameObject(name);
    // The position comes before LookAt, because the turn towards the target depends on where the
    // object stands.
    object->GetTransform().SetPosition(position);
    object->GetTransform().LookAt(target);
    auto* camera = object->AddComponent<Camera>();
    camera->SetOrthographic(orthographic);
    return camera;
}

// Takes away the part of d that runs along the ray and measures the rest, which needs a unit
// Direction. For d = (3, 4, 0) and Direction (1, 0, 0) the dot is 3, the rest is (0, 4, 0) and the
// distance 4. It measures to the whole line, so a point behind the origin can also give 0.
float DistanceToRay(const Ray& ray, const glm::vec3& p) {
    const glm::vec3 d = p - ray.Origin;
    return glm::length(d - ray.Direction * glm::dot(d, ray.Direction));
}

struct ViewCase {
    const char* Name;
    bool Orthographic;
    glm::vec3 Position;
    glm::vec3 Target;
    int TextureSize;  // 0: the screen
};

TEST(Camera, ScreenPointToRayRoundTripsWithWorldToScreenPoint) {
    const ViewCase cases[] = {
        {"perspective over the board", false, {0, 8, -10}, {0, 0, 0}, 0},
        {"orthographic straight on", true, {0, 0, -10}, {0, 0, 0}, 0},
        {"orthographic from above and aside", true, {4, 6, -3}, {0, 0, 2}, 0},
        {"perspective into a square texture", false, {3, 2, -6}, {0, 1, 0}, 512},
    };
    const glm::vec3 points[] = {{0, 0, 0}, {1.2f, 0.5f, 2.0f}, {-2.0f, 1.5f, -1.0f}, {0.4f, -0.3f, 6.0f}};
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.Name);
        World world;
        Camera* camera = AddCamera(world, "Camera", c.Position, c.Target, c.Orthographic);
        if (c.TextureSize > 0) {
            camera->SetTargetTexture(std::make_shared<RenderTexture>(c.TextureSize, c.TextureSize));
        }
        for (const glm::vec3& p : points) {
            const glm::vec3 screen = camera->WorldToScreenPoint(p);
            // The point must lie beyond the near plane, or the round trip below would compare a
            // point the camera cannot show.
            ASSERT_GT(screen.z, camera->NearClipPlane());
            const Ray ray = camera->ScreenPointToRay({screen.x, screen.y});
            EXPECT_LT(DistanceToRay(ray, p), 1e-3f);
            // DistanceToRay would accept a ray pointing the wrong way, so this checks that the
            // point lies ahead of the origin.
            EXPECT_GT(glm::dot(p - ray.Origin, ray.Direction), 0.0f);
            EXPECT_LT(glm::length(camera->ScreenToWorldPoint(screen) - p), 1e-3f);
            EXPECT_LT(glm::length(camera->ViewportToWorldPoint(camera->WorldToViewportPoint(p)) - p), 1e-3f);
            // Viewport coordinates are the pixel divided by the target's size. The y is not turned
            // over, so both systems run the same way.
            const Ray viewportRay =
                camera->ViewportPointToRay({screen.x / static_cast<float>(camera->PixelWidth()),
                                            screen.y / static_cast<float>(camera->PixelHeight())});
            EXPECT_LT(DistanceToRay(viewportRay, p), 1e-3f);
        }
    }
}

struct EdgeCase {
    const char* Name;
    bool Orthographic;
    int TextureWidth;  // 0: the 540 x 960 screen
    int TextureHeight;
    // The camera looks along +z from the origin, so the z here is also the depth expected back
    // from WorldToScreenPoint.
    glm::vec3 World;
    glm::vec2 Pixel;
};

TEST(Camera, TheViewSpansItsTargetsSize) {
    // Camera at the origin looking along +z; field of view 60, orthographic size 5.
    const float top = std::tan(glm::radians(30.0f)) * 10.0f;
    // The vertical extent is fixed and the width follows the aspect. In the 200 x 100 texture the
    // aspect is 2, so at depth 10 the half height of about 5.77 gives a half width of about 11.55,
    // which lands on x 200.
    const EdgeCase cases[] = {
        {"orthographic top edge on the screen", true, 0, 0, {0, 5, 10}, {270, 0}},
        {"orthographic right edge on the screen: 5 x 540/960", true, 0, 0, {2.8125f, 0, 10}, {540, 480}},
        {"orthographic right edge in a square texture", true, 512, 512, {5, 0, 3}, {512, 256}},
        {"orthographic bottom edge in a square texture", true, 512, 512, {0, -5, 3}, {256, 512}},
        {"perspective top edge on the screen", false, 0, 0, {0, top, 10}, {270, 0}},
        {"perspective right edge in a wide texture", false, 200, 100, {2.0f * top, 0, 10}, {200, 50}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        World world;
        Camera* camera = AddCamera(world, "Camera", {0, 0, 0}, {0, 0, 1}, c.Orthographic);
        if (c.TextureWidth > 0) {
            camera->SetTargetTexture(std::make_shared<RenderTexture>(c.TextureWidth, c.TextureHeight));
        }
        const glm::vec3 s = camera->WorldToScreenPoint(c.World);
        EXPECT_NEAR(s.x, c.Pixel.x, 0.01f);
        EXPECT_NEAR(s.y, c.Pixel.y, 0.01f);
        EXPECT_NEAR(s.z, c.World.z, 1e-4f);
    }

    // The screen's aspect follows the screen when the back end resizes it.
    World world;
    Camera* camera = AddCamera(world, "Camera", {0, 0, 0}, {0, 0, 1}, true);
    EXPECT_FLOAT_EQ(camera->Aspect(), 540.0f / 960.0f);
    // The camera is not touched after the resize, so the values below show that it reads the
    // screen's size anew. The top edge stays at world y 5, while the middle column moves to 1080 /
    // 2 = 540.
    Screen::Of(world).SetSize(1080, 2340);
    EXPECT_FLOAT_EQ(camera->Aspect(), 1080.0f / 2340.0f);
    EXPECT_NEAR(camera->WorldToScreenPoint({0, 5, 10}).y, 0.0f, 0.01f);
    EXPECT_NEAR(camera->WorldToScreenPoint({0, 0, 10}).x, 540.0f, 0.01f);
}

// A tap where a tower is drawn picks the tower, for both looks; a tap beside it finds the ground.
TEST(Camera, ATapWhereABoxIsDrawnPicksIt) {
    const ViewCase cases[] = {
        {"solid look", false, {0, 8, -10}, {0, 0, 0}, 0},
        {"flat look", true, {0, 0, -10}, {0, 0, 0}, 0},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.Name);
        World world;
        Camera* camera = AddCamera(world, "Camera", c.Position, c.Target, c.Orthographic);
        GameObject* tower = world.CreateGameObject("Tower");
        tower->SetLayer(8);
        tower->GetTransform().SetPosition({1.2f, 0.0f, 0.0f});
        auto* box = tower->AddComponent<BoxCollider>();
        // Size and centre make the box span x 0.65 to 1.75 and y 0 to 3, so the point (1.2, 1, 0)
        // projected below lies inside it.
        box->SetSize({1.1f, 3.0f, 1.1f});
        box->SetCenter({0.0f, 1.5f, 0.0f});
        GameObject* ground = world.CreateGameObject("Ground");
        ground->SetLayer(9);
        // The flat look views along z, where a level slab would be seen edge on. Turning it by 90
        // degrees about x makes it face the camera.
        ground->GetTransform().SetRotation(AngleAxis(c.Orthographic ? -90.0f : 0.0f, {1, 0, 0}));
        ground->AddComponent<BoxCollider>()->SetSize({100.0f, 0.01f, 100.0f});

        const glm::vec3 pixel = camera->WorldToScreenPoint({1.2f, 1.0f, 0.0f});
        const auto hit = Physics::Raycast(camera->ScreenPointToRay({pixel.x, pixel.y}), Physics::Infinity,
                                          LayerMask::FromLayer(8));
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->HitCollider, box);

        // In the flat look 960 pixels cover 10 units, so 150 pixels are about 1.56 units. That
        // moves the ray from x 1.2 to about -0.36, past the box's left side at 0.65.
        const glm::vec2 beside{pixel.x - 150.0f, pixel.y};
        EXPECT_FALSE(
            Physics::Raycast(camera->ScreenPointToRay(beside), Physics::Infinity, LayerMask::FromLayer(8)));
        const auto floor =
            Physics::Raycast(camera->ScreenPointToRay(beside), Physics::Infinity, LayerMask::FromLayer(9));
        ASSERT_TRUE(floor);
        // The ground point lies where that pixel is drawn.
        const glm::vec3 back = camera->WorldToScreenPoint(floor->Point);
        EXPECT_NEAR(back.x, beside.x, 0.05f);
        EXPECT_NEAR(back.y, beside.y, 0.05f);
    }
}

TEST(Camera, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    World world;
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* plain = AddCamera(world, "Plain", {0, 0, 0}, {0, 0, 1}, false);
    Camera* first = AddCamera(world, "First", {0, 0, 0}, {0, 0, 1}, false);
    Camera* second = AddCamera(world, "Second", {0, 0, 0}, {0, 0, 1}, false);
    first->GetGameObject().SetTag(Camera::MainCameraTag);
    second->GetGameObject().SetTag(Camera::MainCameraTag);

    struct Step {
        const char* Name;
        std::function<void()> Change;
        Camera* Expected;
    };
    // The steps build on each other, so their order matters. Enabling the first camera again puts
    // it behind the second, which is why it becomes the main one only when the second's object is
    // switched off.
    const Step steps[] = {
        {"two tagged cameras: the first enabled", [] {}, first},
        {"the first disabled", [&] { first->SetEnabled(false); }, second},
        {"enabled again, now after the second", [&] { first->SetEnabled(true); }, second},
        {"the second's object deactivated", [&] { second->GetGameObject().SetActive(false); }, first},
        {"the tag taken off", [&] { first->GetGameObject().SetTag("Untagged"); }, nullptr},
        {"an untagged camera tagged", [&] { plain->GetGameObject().SetTag(Camera::MainCameraTag); }, plain},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        step.Change();
        EXPECT_EQ(Camera::Main(), step.Expected);
    }
    // The plain and the first camera remain. The second still exists, but its object is inactive,
    // so it is not listed.
    EXPECT_EQ(Camera::AllCameras().size(), 2u);
}

}  // namespace
