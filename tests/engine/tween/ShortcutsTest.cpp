/*
 * Runs the tween shortcuts against transforms, materials and objects that merely have matching
 * colour or opacity accessors. The tests build objects in the fixture's world, start tweens on
 * them, advance the world in fixed steps and read the values back. Expected values come from
 * elapsed time over duration, so step counts and durations must change together. Several tests
 * also change or destroy a target while its tween is running, to pin down what the tween may still
 * write.
 */
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/tween/Shortcuts.h"

namespace {

using engine::Color;
using engine::DOColor;
using engine::DOFade;
using engine::DOKill;
using engine::Ease;
using engine::GameObject;
using engine::Object;
using engine::RotateMode;
using engine::Transform;
using engine::Tween;

// Stand-ins for the UI layer's components: one reads its colour as GetColor, one its opacity as a
// property, and a plain record that is no engine object.
class FakeImage : public engine::Component {
public:
    Color GetColor() const { return _color; }
    void SetColor(const Color& c) { _color = c; }

private:
    Color _color{0.2f, 0.4f, 0.6f, 1.0f};
};

// Offers no GetColor, so fading it must go through the float opacity instead of a colour's alpha.
class FakeGroup : public engine::Component {
public:
    float Alpha() const { return _alpha; }
    void SetAlpha(float a) { _alpha = a; }

private:
    float _alpha = 1.0f;
};

struct Swatch {
    glm::vec4 GetColor() const { return Value; }
    void SetColor(const glm::vec4& c) { Value = c; }
    glm::vec4 Value{1, 1, 1, 1};
};

class ShortcutsTest : public ::testing::Test {
protected:
    Transform& Make(const char* name) { return world.CreateGameObject(name)->GetTransform(); }
    // At the default step, 20 frames make one second, so Frames(5) is 0.25 s.
    void Frames(int count, float dt = 0.05f) { world.RunFrames(count, dt); }

    engine::World world;
};

TEST_F(ShortcutsTest, MoveOnOneAxisLeavesTheOthersToWhoeverSetsThem) {
    Transform& hoop = Make("hoop");
    hoop.SetPosition({1, 2, 3});
    DOMoveY(hoop, 4.0f, 0.5f).SetEase(Ease::Linear);
    // 0.25 s of 0.5 s is half-way, so y has gone from 2 to 3.
    Frames(5);
    EXPECT_NEAR(hoop.Position().y, 3.0f, 1e-4f);
    // Writes x and z but keeps the tweened y. A tween that wrote back the whole position would
    // restore x = 1 and z = 3.
    hoop.SetPosition({-1, hoop.Position().y, -0.1f});
    Frames(5);
    EXPECT_NEAR(glm::distance(hoop.Position(), glm::vec3(-1, 4, -0.1f)), 0.0f, 1e-4f);
    EXPECT_FALSE(engine::Tweens().IsTweening(&hoop));
}

TEST_F(ShortcutsTest, TheTowerBounceRisesThenFallsAtItsSpeed) {
    Transform& hoop = Make("hoop");
    hoop.SetPosition({0, 1, 0});
    bool settled = false;
    // Stays negative if the rise never completes, which fails the check on the start of the fall.
    float fallStartedAt = -1.0f;
    float clock = 0.0f;
    DOMoveY(hoop, 1.3f, 0.1f).OnComplete([&] {
        fallStartedAt = clock;
        // With SetSpeedBased the 1.0 is units per second, so falling 0.3 units takes 0.3 s.
        // Together with the 0.1 s rise that settles at about 0.4 s, back at y = 1.0.
        DOMoveY(hoop, hoop.Position().y - 0.3f, 1.0f)
            .SetSpeedBased()
            .SetEase(Ease::OutBounce)
            .OnComplete([&] { settled = true; });
    });
    // The 2 s limit ends the loop even if the callback never comes. The clock advances after the
    // step, so a callback sees the time before its own step; the tolerances allow for that.
    while (!settled && clock < 2.0f) {
        world.Step(0.01f);
        clock += 0.01f;
    }
    EXPECT_NEAR(fallStartedAt, 0.1f, 0.015f);
    EXPECT_NEAR(clock, 0.4f, 0.025f);
    EXPECT_NEAR(hoop.Position().y, 1.0f, 1e-5f);
}

TEST_F(ShortcutsTest, TweensOfADestroyedObjectStopWithoutTouchingIt) {
    GameObject* object = world.CreateGameObject("gem");
    Transform& gem = object->GetTransform();
    Transform& cell = Make("cell");
    int callbacks = 0;
    // Both callbacks share one counter, so zero means that destruction triggers neither completion
    // nor kill.
    DOMove(gem, {5, 0, 0}, 1.0f).OnComplete([&] { ++callbacks; }).OnKill([&] { ++callbacks; });
    DOScale(gem, 2.0f, 1.0f);
    bool sequenceDone = false;
    engine::Tweens()
        .NewSequence()
        .Append(DOPunchScale(gem, glm::vec3(0.1f), 0.5f))
        .Append(DOPunchScale(cell, glm::vec3(0.1f), 0.5f))
        .OnComplete([&] { sequenceDone = true; });
    // After 0.2 s the move, the scale and the sequence's first punch are all still under way.
    Frames(4);
    Object::Destroy(object);
    Frames(30);
    EXPECT_EQ(callbacks, 0);
    // The sequence must get past the part whose target is gone and still play the punch on the
    // cell.
    EXPECT_TRUE(sequenceDone);
    EXPECT_EQ(cell.LocalScale(), glm::vec3(1.0f));
    EXPECT_EQ(engine::Tweens().ActiveCount(), 0);
}

TEST_F(ShortcutsTest, DOKillStopsOneObjectsTweensAndCanComplete) {
    Transform& a = Make("a");
    Transform& b = Make("b");
    DOLocalMove(a, {1, 0, 0}, 1.0f);
    DOScale(a, 3.0f, 1.0f);
    DOLocalMove(b, {1, 0, 0}, 1.0f).SetEase(Ease::Linear);
    Frames(2);
    // Counts the move and the scale of a; passing true jumps both to their end values. The tween
    // on b must not be counted or moved.
    EXPECT_EQ(DOKill(a, true), 2);
    EXPECT_EQ(a.LocalPosition(), glm::vec3(1, 0, 0));
    EXPECT_EQ(a.LocalScale(), glm::vec3(3.0f));
    EXPECT_EQ(DOKill(a), 0);
    // 0.1 s of a linear 1 s move gives x = 0.1. The later kill without completion leaves it there.
    EXPECT_NEAR(b.LocalPosition().x, 0.1f, 1e-5f);
    EXPECT_EQ(DOKill(b), 1);
    Frames(2);
    EXPECT_NEAR(b.LocalPosition().x, 0.1f, 1e-5f);
}

TEST_F(ShortcutsTest, RotationsUseTheTransformsEulerAngles) {
    Transform& spinner = Make("spinner");
    Transform& stage = Make("stage");
    // FastBeyond360 keeps the full 360 degrees as a real turn, although its end orientation equals
    // its start.
    DORotate(spinner, {0, 0, 360}, 2.0f, RotateMode::FastBeyond360)
        .SetRelative()
        .SetEase(Ease::Linear)
        .SetLoops(-1);
    DOLocalRotate(stage, {30, 120, 0}, 1.0f);
    Frames(10);  // 0.5 s: a quarter turn
    EXPECT_NEAR(spinner.EulerAngles().z, 90.0f, 1e-2f);
    Frames(10);
    EXPECT_NEAR(glm::distance(stage.LocalEulerAngles(), glm::vec3(30, 120, 0)), 0.0f, 1e-2f);
    Frames(20);
    EXPECT_NEAR(spinner.EulerAngles().z, 0.0f, 1e-2f);
    // A loop count of -1 has no end, so the tween is still alive after its first full turn.
    EXPECT_TRUE(engine::Tweens().IsTweening(&spinner));
}

TEST_F(ShortcutsTest, ANudgeShakesAndPunchesTogetherAndEndsWhereItBegan) {
    Transform& button = Make("watch");
    // A start scale other than 1 shows that the punch returns to the scale it found, not to a
    // default.
    button.SetLocalScale(glm::vec3(0.7f));
    DOShakeRotation(button, 0.3f, {0, 0, 20}, 20, 20.0f, true);
    DOPunchScale(button, glm::vec3(0.1f), 0.3f, 10, 1.0f);
    Frames(3, 0.05f);
    EXPECT_NE(button.LocalScale(), glm::vec3(0.7f));
    // Seven frames make 0.35 s, just past the 0.3 s both effects last.
    Frames(4, 0.05f);
    EXPECT_EQ(button.LocalScale(), glm::vec3(0.7f));
    // glm::quat takes w first, so this is the identity rotation.
    EXPECT_EQ(button.LocalRotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(ShortcutsTest, TheHandWalksItsPathInWorldOrLocalSpace) {
    Transform& parent = Make("board");
    parent.SetPosition({10, 0, 0});
    Transform& hand = Make("hand");
    hand.SetParent(&parent, false);
    const std::vector<glm::vec3> points{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    DOLocalPath(hand, points, 1.0f, engine::PathType::CatmullRom, 10).SetEase(Ease::Linear);
    // 21 frames pass the 1 s end by one step. The last local point (1, 1, 0) plus the parent's x
    // of 10 gives world (11, 1, 0).
    Frames(21);
    EXPECT_NEAR(glm::distance(hand.Position(), glm::vec3(11, 1, 0)), 0.0f, 1e-5f);
    // The same zero point is now in world space: read as local, it would leave the hand at x = 10.
    DOPath(hand, {{0, 0, 0}}, 0.5f);
    Frames(11);
    EXPECT_NEAR(glm::length(hand.Position()), 0.0f, 1e-5f);
}

TEST_F(ShortcutsTest, FadesAndColoursWorkForAnythingWithAColourOrAnOpacity) {
    FakeImage* image = world.CreateGameObject("text")->AddComponent<FakeImage>();
    FakeGroup* group = world.CreateGameObject("panel")->AddComponent<FakeGroup>();
    Swatch swatch;
    engine::Material material;

    DOFade(*image, 0.0f, 0.5f).SetEase(Ease::Linear);
    DOFade(*group, 0.0f, 0.5f).SetEase(Ease::Linear);
    DOColor(swatch, glm::vec4(0, 0, 0, 1), 0.5f).SetEase(Ease::Linear);
    DOFade(material, 0.4f, 0.5f).SetEase(Ease::Linear);
    Frames(5);
    // Someone else recolours the text half-way: the fade changes only its alpha.
    image->SetColor({1.0f, 0.0f, 0.0f, image->GetColor().A});
    Frames(5);
    EXPECT_EQ(image->GetColor(), (Color{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(group->Alpha(), 0.0f);
    EXPECT_EQ(swatch.Value, glm::vec4(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(material.BaseColor.A, 0.4f);

    DOColor(*image, Color{0, 1, 0, 1}, 0.5f);
    DOFade(*group, 1.0f, 0.5f);
    // The material's fade has already finished, so there is nothing left to kill.
    EXPECT_EQ(DOKill(material), 0);
    // Destroys just the component here and a whole game object next; the tweens on both must go.
    Object::Destroy(image);
    Object::Destroy(&group->GetGameObject());
    Frames(20);
    EXPECT_EQ(engine::Tweens().ActiveCount(), 0);
}

}  // namespace
