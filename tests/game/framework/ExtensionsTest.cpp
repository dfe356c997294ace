/*
 * Exercises the small helpers for collections, colours, layers, child walks and tween sequences.
 * Tests that need an engine create a local World first and then build objects or seed its
 * generator. The helpers take no World argument, yet their random draws come from that World's
 * generator and their tweens show up in its tween manager. Expected results are written by hand,
 * or for the random helpers recomputed from a second generator with the same seed. Time moves only
 * when a test steps the world, so tween checks follow explicit Step or RunFrames calls.
 */
#include <array>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Random.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Graphic.h"
#include "game/framework/CollectionExtensions.h"
#include "game/framework/MiscExtensions.h"
#include "game/framework/TweenSequenceExtensions.h"

namespace {

using engine::GameObject;
using engine::World;
using Kestro::CollectionExtensions;
using Kestro::MiscExtensions;

TEST(CollectionExtensionsTest, PickRandomOfEmptyAndSingleCollections) {
    World world;
    std::vector<std::string> empty;
    EXPECT_EQ(CollectionExtensions::PickRandom(empty), nullptr);
    std::array<int, 0> none{};
    EXPECT_EQ(CollectionExtensions::PickRandom(none), nullptr);

    std::vector<std::string> one{"only"};
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(CollectionExtensions::PickRandom(one), nullptr);
        EXPECT_EQ(*CollectionExtensions::PickRandom(one), "only");
    }
    const std::array<int, 1> single{7};
    EXPECT_EQ(*CollectionExtensions::PickRandom(single), 7);
}

TEST(CollectionExtensionsTest, PickRandomAndShuffleDrawFromTheSharedGenerator) {
    World world;
    // Seeding has to come before both helpers, and their order matters too: PickRandom uses the
    // first draw and Shuffle the following ones, which the reference generator below repeats in
    // the same order.
    world.GetRandom().Seed(12345);
    std::vector<int> list(8);
    std::iota(list.begin(), list.end(), 0);
    int* picked = CollectionExtensions::PickRandom(list);
    CollectionExtensions::Shuffle(list);

    // The same seed through the generator by hand: one draw in [0, 8), then i against [i, 8).
    engine::Random reference(12345);
    std::vector<int> expected(8);
    std::iota(expected.begin(), expected.end(), 0);
    // This compares addresses, not values. The pointer still names the same slot after the
    // shuffle, because swapping elements moves their contents and leaves the storage in place.
    EXPECT_EQ(picked, &list[static_cast<std::size_t>(reference.Range(0, 8))]);
    // Eight elements take seven draws, i from 0 to 6; the last slot has nothing left to swap with.
    // An extra or missing draw in Shuffle would break the comparison.
    for (int i = 0; i + 1 < 8; ++i) {
        std::swap(expected[static_cast<std::size_t>(i)],
                  expected[static_cast<std::size_t>(reference.Range(i, 8))]);
    }
    EXPECT_EQ(list, expected);

    std::vector<int> tiny{42};
    CollectionExtensions::Shuffle(tiny);
    EXPECT_EQ(tiny, std::vector<int>{42});
}

TEST(CollectionExtensionsTest, SwapAndLast) {
    std::vector<char> letters{'a', 'b', 'c'};
    CollectionExtensions::Swap(letters, 0, 2);
    EXPECT_EQ(letters, (std::vector<char>{'c', 'b', 'a'}));
    EXPECT_EQ(CollectionExtensions::Last(letters), 'a');
    std::array<int, 3> numbers{1, 2, 3};
    EXPECT_EQ(CollectionExtensions::Last(numbers), 3);
    std::vector<int> empty;
    // Last differs from PickRandom on empty input: it throws, where PickRandom returns a null
    // pointer.
    EXPECT_THROW(CollectionExtensions::Last(empty), std::out_of_range);
}

struct ColorCase {
    std::uint32_t Packed;
    engine::Rgba8 Expected;
};

TEST(MiscExtensionsTest, PackedColoursInBothForms) {
    // Bytes run red, green, blue, alpha from the highest down. 0x11223344 has four different
    // bytes, so two swapped channels cannot go unnoticed, as they could with white or zero.
    const ColorCase cases[] = {
        {0xFF000080u, {255, 0, 0, 128}},
        {0x11223344u, {0x11, 0x22, 0x33, 0x44}},
        {0xFFFFFFFFu, {255, 255, 255, 255}},
        {0x00000000u, {0, 0, 0, 0}},
    };
    for (const ColorCase& c : cases) {
        EXPECT_EQ(MiscExtensions::ToColor(c.Packed), c.Expected) << std::hex << c.Packed;
        EXPECT_EQ(MiscExtensions::IntColor(c.Packed), c.Expected);
        // 0xFF000080 turns negative as a signed 32-bit number. Its bits must be read as unsigned,
        // so that the sign does not spill into the channels.
        EXPECT_EQ(MiscExtensions::ToColor(static_cast<std::int32_t>(c.Packed)), c.Expected);
    }
    EXPECT_EQ(MiscExtensions::ToColor(-1), (engine::Rgba8{255, 255, 255, 255}));
}

TEST(MiscExtensionsTest, SetAlphaChangesOnlyTheAlphaWithinRange) {
    World world;
    auto* image = GameObject::Create("image")->AddComponent<engine::ui::Image>();
    const engine::Color start{0.2f, 0.4f, 0.6f, 0.8f};
    struct AlphaCase {
        float Given;
        float Expected;
    };
    // Values outside 0 to 1 are clamped, so -0.3 gives 0 and 7 gives 1. A NaN is ignored, and the
    // 0.8 set just before stays.
    const AlphaCase cases[] = {{0.5f, 0.5f},  {0.0f, 0.0f}, {1.0f, 1.0f},
                               {-0.3f, 0.0f}, {7.0f, 1.0f}, {std::nanf(""), 0.8f}};
    for (const AlphaCase& c : cases) {
        // Every case starts from the same colour again; otherwise the NaN case would keep the 1.0
        // left by the case before it.
        image->SetColor(start);
        MiscExtensions::SetAlpha(image, c.Given);
        const engine::Color& got = image->GetColor();
        EXPECT_FLOAT_EQ(got.A, c.Expected) << c.Given;
        EXPECT_FLOAT_EQ(got.R, start.R);
        EXPECT_FLOAT_EQ(got.G, start.G);
        EXPECT_FLOAT_EQ(got.B, start.B);
    }
    // A null graphic is accepted and does nothing; getting past this call is the whole check.
    MiscExtensions::SetAlpha(nullptr, 0.5f);
}

TEST(MiscExtensionsTest, LayersAndChildWalks) {
    World world;
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child");
    GameObject* grandchild = GameObject::Create("grandchild");
    GameObject* second = GameObject::Create("second");
    child->GetTransform().SetParent(&root->GetTransform());
    grandchild->GetTransform().SetParent(&child->GetTransform());
    second->GetTransform().SetParent(&root->GetTransform());
    // The inactive object must still receive the layer and still be visited by the walk below.
    grandchild->SetActive(false);

    MiscExtensions::SetLayerRecursively(root, 8);
    for (GameObject* object : {root, child, grandchild, second}) {
        EXPECT_EQ(object->Layer(), 8) << object->Name();
    }

    // The count is taken once: moving children away inside the walk does not break it.
    std::vector<std::string> visited;
    // The walk starts with two children. Index 0 visits "child" and detaches it, which moves
    // "second" down to index 0; index 1 then has no child, so the walk ends with "second"
    // unvisited and still attached.
    MiscExtensions::ForEachChildren(root->GetTransform(), [&](engine::Transform& t) {
        visited.push_back(t.Name());
        t.SetParent(nullptr);
    });
    EXPECT_EQ(visited, std::vector<std::string>{"child"});
    EXPECT_EQ(root->GetTransform().ChildCount(), 1);

    visited.clear();
    MiscExtensions::ForEachChildren(child->GetTransform(),
                                    [&](engine::Transform& t) { visited.push_back(t.Name()); });
    EXPECT_EQ(visited, std::vector<std::string>{"grandchild"});
}

TEST(TweenSequenceExtensionsTest, WaitSpacesASequenceAndDOVisibleSwitchesTheSprite) {
    World world;
    auto* sprite = GameObject::Create("sprite")->AddComponent<engine::SpriteRenderer>();
    std::vector<std::string> steps;
    engine::Sequence sequence = world.GetTweens().NewSequence();
    sequence.Append(Kestro::TweenSequenceExtensions::DOVisible(sprite, false))
        .AppendCallback([&] { steps.push_back(sprite->Enabled() ? "shown" : "hidden"); })
        .Append(Kestro::TweenSequenceExtensions::Wait(0.5f))
        .Append(Kestro::TweenSequenceExtensions::DOVisible(sprite, true))
        .AppendCallback([&] { steps.push_back(sprite->Enabled() ? "shown" : "hidden"); });
    // The visibility switches and callbacks take no time, so the 0.5 second wait is the whole
    // length.
    EXPECT_FLOAT_EQ(sequence.Duration(), 0.5f);

    world.Step(0.25f);
    EXPECT_EQ(steps, std::vector<std::string>{"hidden"});
    EXPECT_FALSE(sprite->Enabled());
    // Elapsed time goes from 0.25 to 0.5 and then 0.75, so the last step is clearly past the end
    // of the wait.
    world.Step(0.25f);
    world.Step(0.25f);
    EXPECT_EQ(steps, (std::vector<std::string>{"hidden", "shown"}));
    EXPECT_TRUE(sprite->Enabled());
}

TEST(TweenSequenceExtensionsTest, DOVisibleOfADestroyedSpriteIsDropped) {
    World world;
    auto* sprite = GameObject::Create("sprite")->AddComponent<engine::SpriteRenderer>();
    engine::Tween tween = Kestro::TweenSequenceExtensions::DOVisible(sprite, false);
    // The tween is registered with the sprite as its target, which is how destroying the sprite's
    // object can end it.
    EXPECT_EQ(world.GetTweens().TweensOf(static_cast<const engine::Object*>(sprite)), 1);
    engine::Object::Destroy(&sprite->GetGameObject());
    world.RunFrames(2);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(world.GetTweens().ActiveCount(), 0);
}

}  // namespace
