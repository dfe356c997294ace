// The skin preview: one object per skin, the colour cycle through the skin's theme, the turn.

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include "engine/scene/GameObject.h"
#include "engine/view/Camera.h"
#include "game/board/ThemeManager.h"
#include "game/collection/PreviewSkin.h"
#include "tests/game/collection/CollectionTestSupport.h"

namespace zolvane::testing {
namespace {

// Checks how a skin's hoop is shown and turned, running a real CollectionGame and moving its clock
// by hand. The first two tests pass skins to ApplySkinPreview and read back the object, colour
// index and colour; the index moves with game time, so the steps between checks matter. The last
// test leaves the skin screen out and watches a RotateAnimation on a bare object through Heading
// and Turned, which turn its rotation into comparable angles. This helper gives null for a name
// whose record is not a HoopSkinData.
std::shared_ptr<HoopSkinData> Hoop(CollectionGame& game, const std::string& name) {
    return std::dynamic_pointer_cast<HoopSkinData>(game.Skins().GetSkinWithName(name));
}

TEST(SkinPreview, ShowsTheSkinsHoopInItsThemesColoursOneASecondAndReusesItsObject) {
    CollectionGame game;
    game.OpenSkins();
    PreviewSkin& preview = *game.SkinPage().PreviewSkin;
    ASSERT_TRUE(preview.GetGameObject().ActiveInHierarchy());
    auto* camera =
        game.SkinPage().SkinPreviewEnvironment->GetGameObject().GetComponentInChildren<engine::Camera>();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->TargetTexture(), nullptr) << "the stage renders off screen";
    EXPECT_EQ(camera->TargetTexture()->Width(), PreviewCamera::TextureSize);

    const ThemeDataPtr coral = game.Manager().ThemeManager->GetThemeData("Coral");
    preview.ApplySkinPreview(Hoop(game, "Coral"));
    engine::GameObject* shown = preview.CurrentlyActivePreviewObject();
    ASSERT_NE(shown, nullptr);
    // The cycle steps at once: the first colour on show is the theme's second kind.
    EXPECT_EQ(preview.PreviewMaterialIndex(), 1);
    EXPECT_EQ(preview.CurrentColour(), coral->TowerItemDatas[1].Color);
    // Just over one second, so that exactly one more colour change has happened: index 1 becomes
    // 2.
    game.StepSeconds(1.02f);
    EXPECT_EQ(preview.PreviewMaterialIndex(), 2);
    EXPECT_EQ(preview.CurrentColour(), coral->TowerItemDatas[2].Color);

    // Counted with Coral's object already made. Aurora then adds one and the return to Coral adds
    // none, hence made + 1 below.
    const std::size_t made = preview.PreviewObjectCount();
    preview.ApplySkinPreview(Hoop(game, "Aurora"));
    EXPECT_FALSE(shown->ActiveSelf()) << "the object before is put away";
    preview.ApplySkinPreview(Hoop(game, "Coral"));
    EXPECT_EQ(preview.CurrentlyActivePreviewObject(), shown) << "the same skin again reuses its object";
    EXPECT_EQ(preview.PreviewObjectCount(), made + 1);
    EXPECT_EQ(preview.PreviewMaterialIndex(), 1) << "each showing restarts the cycle";
}

TEST(SkinPreview, OneKindKeepsOneColourAndASkinWithoutItsThemeWearsTheDefaultColours) {
    CollectionGame game;
    game.OpenSkins();
    PreviewSkin& preview = *game.SkinPage().PreviewSkin;
    ThemeManager& themes = *game.Manager().ThemeManager;
    // A copy, so that cutting it to one kind leaves the shared default theme whole. The preview
    // finds the theme by the skin's name, so both must be called "Single".
    auto single = std::make_shared<ThemeData>(*themes.DefaultTheme());
    single->name = "Single";
    single->TowerItemDatas.resize(1);
    themes.AddTheme(single);
    auto skin = std::make_shared<HoopSkinData>();
    skin->SkinName = "Single";
    skin->previewObject = single->PreviewObject;
    preview.ApplySkinPreview(skin);
    // With one kind the colour after index 0 is index 0 again, so the step that normally starts
    // the cycle at 1 must not run past the list.
    for (int second = 0; second < 3; ++second) {
        EXPECT_EQ(preview.PreviewMaterialIndex(), 0);
        EXPECT_EQ(preview.CurrentColour(), single->TowerItemDatas[0].Color);
        game.StepSeconds(1.0f);
    }
    auto orphan = std::make_shared<HoopSkinData>();
    orphan->SkinName = "NoSuchTheme";
    orphan->previewObject = single->PreviewObject;
    preview.ApplySkinPreview(orphan);
    // Index 1, not 0, because the cycle takes its first step at once on the fallback theme too.
    EXPECT_EQ(preview.CurrentColour(), themes.DefaultTheme()->TowerItemDatas[1].Color);
    preview.ApplySkinPreview(nullptr);
    EXPECT_EQ(preview.CurrentlyActivePreviewObject(), nullptr);
}

// Degrees about the up axis that the local forward axis points to.
float Heading(const engine::Transform& transform) {
    // Zero degrees is along +Z and 90 along +X, which is why x comes first in atan2.
    const glm::vec3 forward = transform.LocalRotation() * glm::vec3(0.0f, 0.0f, 1.0f);
    return glm::degrees(std::atan2(forward.x, forward.z));
}

// The turn from one heading to another, in (-180, 180].
float Turned(float from, float to) {
    // Adding 540 keeps the fmod argument from going negative for headings within -180 to 180. From
    // 170 to -170: -340 + 540 = 200, less 180 gives 20. From 0 to 180 the sum is 720, which leaves
    // -180 and is returned as 180.
    const float d = std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
    return d == -180.0f ? 180.0f : d;
}

TEST(SkinPreview, ABurstHandsOverToTheSlowTurnAtItsSlowRotatePercent) {
    struct Case {
        float Percent;
        float StillBursting;
        float Handed;
    };
    // A negative StillBursting means there is no moment inside the burst to look at: at 0 percent
    // one step ends it. At 50 percent the handover must fall between 0.9 and 1.1 seconds.
    for (const Case c : {Case{0.0f, -1.0f, 0.02f}, Case{50.0f, 0.9f, 1.1f}}) {
        SCOPED_TRACE(c.Percent);
        CollectionGame game;
        engine::GameObject* object = engine::GameObject::Create("Turning");
        // Inactive while the fields are set, so that activation starts the animation with its
        // final settings; the burst is expected before any step.
        object->SetActive(false);
        auto* rotate = object->AddComponent<RotateAnimation>();
        rotate->Burst = true;
        rotate->Speed = 40.0f;
        rotate->SlowRotatePercent = c.Percent;
        object->SetActive(true);
        EXPECT_TRUE(rotate->IsBursting());
        EXPECT_EQ(object->GetTransform().LocalScale(), glm::vec3(0.0f)) << "it grows in from nothing";
        if (c.StillBursting > 0.0f) {
            game.StepSeconds(c.StillBursting);
            EXPECT_TRUE(rotate->IsBursting());
            game.StepSeconds(c.Handed - c.StillBursting);
        } else {
            game.Step();
        }
        EXPECT_FALSE(rotate->IsBursting());
        // The slow turn: Speed degrees every five seconds, the positive way about the up axis, and on
        // at the same pace past the end of its first loop.
        const float before = Heading(object->GetTransform());
        game.StepSeconds(1.0f);
        EXPECT_NEAR(Turned(before, Heading(object->GetTransform())), rotate->Speed / 5.0f, 0.3f);
        game.StepSeconds(5.0f);
        // Measured from the same start, so six seconds in all: 40 * 6 / 5 = 48 degrees, far from
        // the half turn where Turned changes sign.
        EXPECT_NEAR(Turned(before, Heading(object->GetTransform())), rotate->Speed * 6.0f / 5.0f, 0.5f);
    }
}

}  // namespace
}  // namespace zolvane::testing
