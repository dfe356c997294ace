/*
 * Builds small worlds of box colliders and checks which box a ray or segment meets first, at what
 * distance and with what surface normal. The fixture lays out one fixed scene, which a table of
 * rays is run against; a second test changes its own scene step by step and repeats the same ray.
 * The ray queries take no world argument, and each test keeps a single World alive while it makes
 * them. Expected distances follow from box centres and half sizes, so moving or resizing a box
 * means working out the table again.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace {

using namespace engine;

constexpr float Inf = Physics::Infinity;
constexpr int TowerLayer = 8;
constexpr int GroundLayer = 9;
constexpr int OtherLayer = 3;

// With a parent, position is in the parent's local space and is set after the parent is; without
// one it is a world position. Size is the collider's own size, before the transform scales it.
GameObject* AddBox(World& world, const std::string& name, glm::vec3 position, glm::vec3 size, int layer,
                   Transform* parent = nullptr) {
    GameObject* object = world.CreateGameObject(name);
    object->SetLayer(layer);
    if (parent) {
        object->GetTransform().SetParent(parent, false);
        object->GetTransform().SetLocalPosition(position);
    } else {
        object->GetTransform().SetPosition(position);
    }
    object->AddComponent<BoxCollider>()->SetSize(size);
    return object;
}

// Turns a miss into a name too, so hits and misses go through one comparison. No box may be called
// "nothing".
std::string NameOf(const std::optional<RaycastHit>& hit) {
    return hit ? hit->HitCollider->GetGameObject().Name() : std::string("nothing");
}

// A row of boxes along +z, a ground slab, and boxes turned, stretched and nested, with a disabled
// and a hidden box placed where they would win if they counted.
class RaycastScene : public ::testing::Test {
protected:
    void SetUp() override {
        // Along z, Near spans 4.5 to 5.5, Other 6.5 to 7.5 and Far 9 to 11, so the front faces
        // give the distances from the origin.
        AddBox(world, "Near", {0, 0, 5}, {1, 1, 1}, TowerLayer);
        AddBox(world, "Far", {0, 0, 10}, {2, 2, 2}, TowerLayer);
        AddBox(world, "Other", {0, 0, 7}, {1, 1, 1}, OtherLayer);
        // Centre -2.05 plus half of 0.1 puts the top face at y = -2, so a ray straight down from y
        // = 5 travels 7.
        AddBox(world, "Ground", {0, -2.05f, 0}, {100, 0.1f, 100}, GroundLayer);
        AddBox(world, "Off", {0, 0, 2}, {1, 1, 1}, TowerLayer)
            ->GetComponent<BoxCollider>()
            ->SetEnabled(false);
        GameObject* hiddenParent = world.CreateGameObject("HiddenParent");
        AddBox(world, "Hidden", {0, 0, 3}, {1, 1, 1}, TowerLayer, &hiddenParent->GetTransform());
        // The box itself stays active; it must be left out because its parent is not.
        hiddenParent->SetActive(false);

        // Turned 45 degrees about z: a diamond in the xy plane, half-diagonal sqrt(2).
        AddBox(world, "Diamond", {5, 0, 5}, {2, 2, 1}, TowerLayer)
            ->GetTransform()
            .SetRotation(AngleAxis(45.0f, {0, 0, 1}));
        // Stretched four times along x: spans x -7..-3.
        AddBox(world, "Wide", {-5, 0, 5}, {1, 1, 1}, TowerLayer)->GetTransform().SetLocalScale({4, 1, 1});
        // Under a parent turned a quarter about y and scaled twice: local +z becomes world +x, so
        // the child sits at (12, 0, 0) as a 2-unit cube.
        GameObject* parent = world.CreateGameObject("Parent");
        parent->GetTransform().SetPosition({10, 0, 0});
        parent->GetTransform().SetRotation(AngleAxis(90.0f, {0, 1, 0}));
        parent->GetTransform().SetLocalScale({2, 2, 2});
        AddBox(world, "Child", {0, 0, 1}, {1, 1, 1}, TowerLayer, &parent->GetTransform());
    }

    World world;
};

// Distance and Normal are compared for hits alone, so rows expecting "nothing" leave them at zero.
struct RayCase {
    const char* Name;
    glm::vec3 Origin;
    glm::vec3 Direction;
    float MaxDistance;
    LayerMask Mask;
    const char* Expected;
    float Distance;
    glm::vec3 Normal;
};

TEST_F(RaycastScene, HitsTheNearestColliderOnTheMaskedLayers) {
    // At y = 0.3 the diamond's left face lies at x = 5 - (r2 - 0.3), about 3.886, so a ray from x
    // = 2 travels about 1.886.
    const float r2 = std::sqrt(2.0f);
    const LayerMask all = LayerMask::Everything();
    const LayerMask towers = LayerMask::GetMask({TowerLayer});
    const LayerMask ground = LayerMask::GetMask({GroundLayer});
    // Rows often come in pairs on either side of an edge. Wide ends at x = -3, so -3.2 hits and
    // -2.8 misses. Child spans x 11 to 13 with its top at y = 1: from y = 10, x = 12.9 hits after
    // 9 units, while x = 13.1 falls to the ground after 12. A ray starting inside Near ignores it
    // and meets Other at 6.5 - 5 = 1.5.
    const RayCase cases[] = {
        {"the first of a row, past a disabled and a hidden box",
         {0, 0, 0},
         {0, 0, 1},
         Inf,
         all,
         "Near",
         4.5f,
         {0, 0, -1}},
        {"an unnormalised direction measures world units",
         {0, 0, 0},
         {0, 0, 7},
         Inf,
         all,
         "Near",
         4.5f,
         {0, 0, -1}},
        {"a max distance short of the first box", {0, 0, 0}, {0, 0, 1}, 4.4f, all, "nothing", 0, {}},
        {"a max distance that just reaches it", {0, 0, 0}, {0, 0, 1}, 4.6f, all, "Near", 4.5f, {0, 0, -1}},
        {"a mask that leaves out the nearer layer",
         {0, 0, 0},
         {0, 0, 1},
         Inf,
         LayerMask::FromLayer(OtherLayer),
         "Other",
         6.5f,
         {0, 0, -1}},
        {"the tower layer skips the box on another layer",
         {0, 0, 8.5f},
         {0, 0, -1},
         Inf,
         towers,
         "Near",
         3.0f,
         {0, 0, 1}},
        {"from behind the row", {0, 0, 20}, {0, 0, -1}, Inf, all, "Far", 9.0f, {0, 0, 1}},
        {"down onto a tower", {0, 5, 5}, {0, -1, 0}, Inf, towers | ground, "Near", 4.5f, {0, 1, 0}},
        {"down past the tower onto the ground",
         {0, 5, 5},
         {0, -1, 0},
         Inf,
         ground,
         "Ground",
         7.0f,
         {0, 1, 0}},
        {"a ray that starts inside a box finds what lies beyond",
         {0, 0, 5},
         {0, 0, 1},
         Inf,
         all,
         "Other",
         1.5f,
         {0, 0, -1}},
        {"the slanted face of a turned box",
         {2, 0.3f, 5},
         {1, 0, 0},
         Inf,
         all,
         "Diamond",
         3.0f - (r2 - 0.3f),
         glm::normalize(glm::vec3(-1, 1, 0))},
        {"the front face of a turned box", {5.5f, 0.5f, 0}, {0, 0, 1}, Inf, all, "Diamond", 4.5f, {0, 0, -1}},
        {"past the corner of a turned box, inside its world bounds",
         {6.2f, 1.2f, 0},
         {0, 0, 1},
         Inf,
         all,
         "nothing",
         0,
         {}},
        {"inside the stretched width", {-3.2f, 0, 0}, {0, 0, 1}, Inf, all, "Wide", 4.5f, {0, 0, -1}},
        {"just outside the stretched width", {-2.8f, 0, 0}, {0, 0, 1}, Inf, all, "nothing", 0, {}},
        {"the top of a box under a turned, scaled parent",
         {12.9f, 10, 0},
         {0, -1, 0},
         Inf,
         all,
         "Child",
         9.0f,
         {0, 1, 0}},
        {"beside it, down to the ground", {13.1f, 10, 0}, {0, -1, 0}, Inf, all, "Ground", 12.0f, {0, 1, 0}},
        {"the nested box from its side", {20, 0, 0}, {-1, 0, 0}, Inf, all, "Child", 7.0f, {1, 0, 0}},
        {"a zero direction", {0, 0, 0}, {0, 0, 0}, Inf, all, "nothing", 0, {}},
        {"a direction that is not a number", {0, 0, 0}, {std::nanf(""), 0, 1}, Inf, all, "nothing", 0, {}},
        {"a negative max distance", {0, 0, 0}, {0, 0, 1}, -1.0f, all, "nothing", 0, {}},
        {"an empty mask", {0, 0, 0}, {0, 0, 1}, Inf, LayerMask::Nothing(), "nothing", 0, {}},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto hit = Physics::Raycast(Ray{c.Origin, c.Direction}, c.MaxDistance, c.Mask);
        ASSERT_EQ(NameOf(hit), c.Expected);
        if (!hit) {
            continue;
        }
        EXPECT_NEAR(hit->Distance, c.Distance, 1e-4f);
        // Distance is in world units whatever the direction's length: {0, 0, 7} still ends at z =
        // 4.5, not 31.5. Misses have left the loop by now, so the zero and not-a-number directions
        // are never normalised here.
        const glm::vec3 expectedPoint = c.Origin + glm::normalize(c.Direction) * c.Distance;
        EXPECT_LT(glm::length(hit->Point - expectedPoint), 1e-4f);
        EXPECT_LT(glm::length(hit->Normal - c.Normal), 1e-4f);
    }
    // The corner case above is a real test of orientation: an axis-aligned box around the turned
    // one would have been hit.
    const Bounds diamond = GameObject::Find("Diamond")->GetComponent<BoxCollider>()->WorldBounds();
    // The bounds reach about 1.414 from the centre in x and y, so an offset of (1.2, 1.2) is
    // inside. The diamond needs the two offsets to sum to at most 1.414, and 2.4 is outside.
    EXPECT_TRUE(diamond.Contains({6.2f, 1.2f, 5.0f}));
}

TEST_F(RaycastScene, LinecastStopsAtTheSegmentEnd) {
    // Near's front face is at z = 4.5, just past this segment's end.
    EXPECT_EQ(NameOf(Physics::Linecast({0, 0, 0}, {0, 0, 4.4f})), "nothing");
    EXPECT_EQ(NameOf(Physics::Linecast({0, 0, 0}, {0, 0, 6})), "Near");
    EXPECT_EQ(NameOf(Physics::Linecast({0, 0, 0}, {0, 0, 0})), "nothing");

    const auto all = Physics::RaycastAll(Ray{{0, 0, 0}, {0, 0, 1}});
    std::vector<std::string> names;
    for (const RaycastHit& hit : all) {
        names.push_back(hit.HitCollider->GetGameObject().Name());
    }
    // Hits come back nearest first, not in the order of creation, which was Near, Far, Other. The
    // disabled and hidden boxes are absent.
    EXPECT_EQ(names, (std::vector<std::string>{"Near", "Other", "Far"}));
}

// Two boxes in a line; each step changes the scene, then a ray along +z on the tower layer says
// which one it meets.
TEST(Raycast, FollowsEnabledActiveLayerAndDestroyedState) {
    World world;
    GameObject* holder = world.CreateGameObject("Holder");
    GameObject* a = AddBox(world, "A", {0, 0, 5}, {1, 1, 1}, TowerLayer, &holder->GetTransform());
    AddBox(world, "B", {0, 0, 8}, {1, 1, 1}, TowerLayer);
    auto* collider = a->GetComponent<BoxCollider>();
    const Ray ray{{0, 0, 0}, {0, 0, 1}};

    struct Step {
        const char* Name;
        std::function<void()> Change;
        const char* Expected;
    };
    // Steps build on each other, so their order matters: A stays behind B from the move to z = 12
    // onwards, which is why shrinking B lets the ray reach A.
    const Step steps[] = {
        {"both there", [] {}, "A"},
        {"collider disabled", [&] { collider->SetEnabled(false); }, "B"},
        {"collider enabled again", [&] { collider->SetEnabled(true); }, "A"},
        {"parent deactivated", [&] { holder->SetActive(false); }, "B"},
        {"parent active again", [&] { holder->SetActive(true); }, "A"},
        {"moved off the tower layer", [&] { a->SetLayer(OtherLayer); }, "B"},
        {"back on it", [&] { a->SetLayer(TowerLayer); }, "A"},
        {"moved behind B",
         [&] {
             a->GetTransform().SetPosition({0, 0, 12});
         },
         "B"},
        {"B shrunk to nothing, so the ray passes",
         [&] {
             GameObject::Find("B")->GetTransform().SetLocalScale({0, 0, 0});
         },
         "A"},
        {"A destroyed at the end of a frame",
         [&] {
             // Destruction is completed by the world's step. No later entry could use a or
             // collider.
             Object::Destroy(a);
             world.Step();
         },
         "nothing"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        step.Change();
        EXPECT_EQ(NameOf(Physics::Raycast(ray, Inf, LayerMask::FromLayer(TowerLayer))), step.Expected);
    }
    // B's collider is still listed although its zero scale leaves nothing to hit; A's went with
    // its object.
    EXPECT_EQ(Physics::Colliders(world).size(), 1u);
}

TEST(LayerMask, BuildsBitsFromLayerNumbers) {
    EXPECT_EQ(LayerMask::GetMask({8, 9}).Value, (1u << 8) | (1u << 9));
    EXPECT_EQ(LayerMask::GetMask({31}).Value, 1u << 31);
    // Numbers outside 0..31 add nothing rather than shifting past the word.
    EXPECT_EQ(LayerMask::GetMask({-1, 32, 40}).Value, 0u);
    EXPECT_TRUE(LayerMask::GetMask({8, 9}).Contains(9));
    EXPECT_FALSE(LayerMask::GetMask({8, 9}).Contains(10));
    // Contains checks the range as well: even the full mask has no layer 32.
    EXPECT_FALSE(LayerMask::Everything().Contains(32));
}

}  // namespace
