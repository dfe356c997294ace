// The first-level hand, the theme manager, the content records and their errors.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/view/Camera.h"
#include "engine/view/SpriteRenderer.h"
#include "game/board/BoardContent.h"
#include "game/board/Level.h"
#include "game/board/ThemeManager.h"
#include "game/board/Tower.h"
#include "game/board/TowerItem.h"
#include "game/board/TowerItemMover.h"
#include "game/board/TutorialHand.h"
#include "game/board/TutorialManager.h"
#include "game/flow/LevelManager.h"
#include "tests/game/board/BoardFixture.h"

namespace zolvane::testing_board {
namespace {

// Each tower lists its slots bottom first and 0 is a free slot. The 2 on top of tower 0 fits on
// the 2s of tower 1 and fills it, after which the 1 of tower 2 completes tower 0.
const Towers LevelZero = {{1, 1, 2}, {2, 2, 0}, {1, 0, 0}};

class TutorialTest : public BoardFixture {
protected:
    // Builds the board, starts the level and returns the tutorial held by the mover. It can only
    // use EXPECT because gtest's ASSERT macros need a void function, so a null pointer may be
    // returned and callers assert on it before they dereference it.
    TutorialManager* StartLevelZero() {
        Build(LevelZero);
        _levels->StartLevel();
        TutorialManager* tutorial = _mover->TutorialManager.Get();
        EXPECT_NE(tutorial, nullptr);
        return tutorial;
    }
    // The position is in the world space of the hand's canvas, so it has to go through that
    // canvas's WorldToScreen before it can be compared with a tower.
    glm::vec3 Hand(const TutorialManager& tutorial) const { return tutorial.Mover()->Position(); }
};

TEST_F(TutorialTest, HandLoopsUntilTheFirstMoveOntoAnotherTower) {
    TutorialManager* tutorial = StartLevelZero();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_TRUE(_mover->IsTutorialActive);
    EXPECT_EQ(tutorial->GetTransform().Parent(), &Board().GetTransform()) << "it dies with the board";
    EXPECT_FALSE(TowerAt(1).Collider()->Enabled()) << "tower 1 cannot be picked up";

    // The path starts over tower 0's top hoop and ends over tower 1's free slot, on screen.
    const glm::vec3 start = Hand(*tutorial);
    // The hand and the towers are projected differently, the hand by its own canvas and the slot
    // by ScreenOf, so the two are compared as pixels. Slots count from 0: slot 2 holds the third
    // hoop of tower 0 and is the free one above the two 2s of tower 1.
    const engine::ui::Canvas& canvas = *tutorial->handCanvas;
    EXPECT_LT(glm::distance(glm::vec2(canvas.WorldToScreen(start)), ScreenOf(TowerAt(0).SlotPosition(2))),
              1.0f);
    RunFor(1.0f);
    const glm::vec3 halfway = Hand(*tutorial);
    EXPECT_GT(glm::distance(halfway, start), 20.0f) << "it moves";
    // Together with the second already run this makes one whole pass plus one frame, so the hand
    // has reached its end and is not a fraction of a frame short of it.
    RunFor(TutorialManager::PassDuration - 1.0f + Frame);
    const glm::vec3 end = Hand(*tutorial);
    EXPECT_LT(glm::distance(glm::vec2(canvas.WorldToScreen(end)), ScreenOf(TowerAt(1).SlotPosition(2))),
              1.0f);
    // A pause, then the next pass from the start; every 3 seconds.
    RunFor(0.3f);
    // An exact comparison, since a resting hand must not drift at all.
    EXPECT_EQ(Hand(*tutorial), end) << "it rests between passes";
    RunFor(0.3f);
    // The pass that began with the level counts as the first, so the restart after the pause makes
    // two.
    EXPECT_EQ(tutorial->PassesStarted(), 2);
    RunFor(3.0f);
    EXPECT_EQ(tutorial->PassesStarted(), 3);

    // A hoop dropped back on its own tower keeps the hand going.
    DragHoop(0, TowerAt(0).TopPosition());
    RunFor(1.0f);
    EXPECT_TRUE(_mover->IsTutorialActive);
    EXPECT_TRUE(tutorial->handCanvas->GetGameObject().ActiveSelf());
    EXPECT_FALSE(TowerAt(1).Collider()->Enabled()) << "shut again after the press";
    // The drag and the second after it leave the loop at some unknown point of its period, so the
    // count is taken afresh; three seconds are a full period and hold a restart wherever it stood.
    const int passes = tutorial->PassesStarted();
    RunFor(3.0f);
    EXPECT_GT(tutorial->PassesStarted(), passes);

    // The first move onto another tower (tower 1 takes the hoop while pressed) ends the tutorial.
    TowerItem* hoop = TopOf(0);
    DragHoop(0, TowerAt(1).TopPosition());
    EXPECT_FALSE(_mover->IsTutorialActive);
    EXPECT_FALSE(tutorial->handCanvas->GetGameObject().ActiveSelf());
    RunFor(1.0f);
    // This compares the hoop object itself and not its kind, because tower 1 already had 2s on it.
    EXPECT_EQ(TopOf(1), hoop);
    const int finalPasses = tutorial->PassesStarted();
    RunFor(4.0f);
    EXPECT_LE(tutorial->PassesStarted(), finalPasses + 1) << "at most one restart that was already due";
    // A restart that was already due may still add to the count, but it must not bring the hidden
    // canvas back.
    EXPECT_FALSE(tutorial->handCanvas->GetGameObject().ActiveSelf());
}

TEST_F(TutorialTest, ATemplateWithoutPathPointsStandsStill) {
    std::vector<std::string> errors;
    // The record has a canvas and a hand but no path. It has to be parsed before the level starts,
    // because the tutorial is already there once StartLevel has returned.
    ASSERT_TRUE(ParseTutorialTemplate(*_world,
                                      R"({"Canvas": {}, "Hand": {"Sprite": {"Shape": "Hand", "Size": 64},
                                          "Size": [100, 100]}})",
                                      "TutorialManager.json", errors));
    ASSERT_TRUE(errors.empty());
    TutorialManager* tutorial = StartLevelZero();
    ASSERT_NE(tutorial, nullptr);
    const glm::vec3 at = Hand(*tutorial);
    // This is longer than the three seconds between passes, so a looping hand would have moved and
    // counted by now.
    RunFor(3.5f);
    EXPECT_EQ(tutorial->PassesStarted(), 0);
    EXPECT_EQ(Hand(*tutorial), at);
    EXPECT_TRUE(tutorial->handCanvas->GetGameObject().ActiveSelf());
}

TEST_F(TutorialTest, ANumberTooLargeToReadIsAProblemOfTheRecord) {
    std::vector<std::string> errors;
    // 1e999 is beyond the range of a double, so the reader gives up on the whole text. That is why
    // the problem is reported at the top level and not at Canvas.PlaneDistance.
    EXPECT_FALSE(ParseTutorialTemplate(*_world, R"({"Canvas": {"PlaneDistance": 1e999}, "Hand": {}})",
                                       "TutorialManager.json", errors));
    ASSERT_EQ(errors.size(), 1u);
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix and leaves the rest of the wording free.
    EXPECT_EQ(errors[0].rfind("TutorialManager.json: (top level): is not JSON", 0), 0u) << errors[0];
}

TEST_F(TutorialTest, OnlyLevelZeroHasATutorial) {
    // The layout built below is the same LevelZero as in the other tests, so the stored level
    // number alone decides that there is no tutorial. It is stored before the level starts.
    _world->GetPreferences().SetInt(LevelManager::LevelKey, 1);
    Build(LevelZero);
    _levels->StartLevel();
    EXPECT_EQ(_mover->TutorialManager.Get(), nullptr);
    EXPECT_TRUE(TowerAt(1).Collider()->Enabled());
}

// The hand image sits off the pointer by half its sprite's pixel size plus the global offset, and
// shows the pressed sprite while the button is down, the released one after.
TEST_F(TutorialTest, TheHandFollowsThePointerWithItsSpriteOffsetAndShowsThePress) {
    // Only the size in pixels matters here; the offset is reckoned from the sprite's Rect.
    const auto sprite = [](float width, float height) {
        engine::Sprite s;
        s.Rect = {0.0f, 0.0f, width, height};
        s.PixelsPerUnit = 100.0f;
        return s;
    };
    engine::GameObject* object = engine::GameObject::Create("Hand");
    // The object stays inactive until the image, the offset and both sprites are set, so the hand
    // does not go to work half filled in.
    object->SetActive(false);
    auto* hand = object->AddComponent<TutorialHand>();
    hand->Hand = object->AddComponent<engine::ui::Image>();
    hand->GlobalOffset = {10.0f, -4.0f};
    hand->HandDefault = sprite(80.0f, 120.0f);
    hand->HandClicked = sprite(60.0f, 100.0f);
    object->SetActive(true);
    struct Case {
        const char* Name;
        std::optional<bool> Down;  // press, release, or neither in this frame
        float Width, Height;
    };
    // The cases run in this order on one hand, and each starts from the button state the one
    // before left: "held" means something only after "pressed".
    const Case cases[] = {{"released at first", std::nullopt, 80.0f, 120.0f},
                          {"pressed", true, 60.0f, 100.0f},
                          {"held", std::nullopt, 60.0f, 100.0f},
                          {"released", false, 80.0f, 120.0f}};
    const glm::vec2 pointer{200.0f, 300.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // An empty optional equals neither true nor false, so a case without a press or release
        // falls through both branches.
        if (c.Down == true) {
            Press(pointer);
        } else if (c.Down == false) {
            Release();
        }
        // One frame only: the sprite and the offset must follow the button in the same frame.
        Step();
        // For the released sprite this is (40, 60) + (10, -4) = (50, 56), and for the pressed one
        // (30, 50) + (10, -4) = (40, 46). With the pointer at (200, 300) the hand then sits at
        // (250, 356) or (240, 346).
        const glm::vec2 offset = glm::vec2(c.Width, c.Height) * 0.5f + hand->GlobalOffset;
        EXPECT_LT(glm::distance(hand->Offset(), offset), 1e-4f);
        ASSERT_TRUE(hand->Hand->GetSprite().has_value());
        EXPECT_EQ(hand->Hand->GetSprite()->Rect.Width, c.Width);
        // The position is left out for the first case, as no press has put the pointer anywhere
        // yet.
        if (c.Down.has_value() || std::string(c.Name) == "held") {
            const glm::vec3 at = object->GetTransform().Position();
            EXPECT_LT(glm::distance(glm::vec2(at.x, at.y), pointer + offset), 1e-3f);
        }
    }
}

class ThemeTest : public BoardFixture {};

TEST_F(ThemeTest, UnknownStoredThemeFallsBackWithoutLosingItsName) {
    _world->GetPreferences().SetString(ThemeManager::ThemeKey, "Gone");
    // Whatever was logged so far is taken away, so the exact comparison below sees only what Init
    // writes.
    TakeLog();
    _themes->Init();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Gone"}) << "the stored name is logged";
    ASSERT_NE(_themes->CurrentlySelectedTheme, nullptr);
    EXPECT_EQ(_themes->CurrentlySelectedTheme, _themes->DefaultTheme());
    EXPECT_EQ(_themes->CurrentlySelectedTheme->name, "def");
    // The stored name and the theme in use are separate: the fallback changes the look but must
    // leave the player's choice in the preferences.
    EXPECT_EQ(_themes->CurrentThemeName(), "Gone");

    _themes->SetTheme("Paper");
    EXPECT_EQ(_themes->CurrentlySelectedTheme->name, "Paper");
    EXPECT_EQ(_themes->CurrentThemeName(), "Gone") << "SetTheme stores nothing";
    // A name that is not found gives the default theme and not null, so the lower-case spelling
    // ends up there.
    EXPECT_EQ(_themes->GetThemeData("paper"), _themes->DefaultTheme()) << "names match exactly";
}

TEST_F(ThemeTest, SelectingAThemeRebuildsTheLevelInTheNewLook) {
    Build({{1, 2, 0}, {0, 0, 0}}, "def");
    // The move leaves one hoop on tower 0. Finding two there later shows that the level was built
    // anew and not just given other visuals.
    DragHoop(0, TowerAt(1).TopPosition());
    RunFor(1.0f);
    // Kept only to compare addresses; the board it points to is replaced below and must not be
    // read through it afterwards.
    const Level* before = &Board();
    _themes->OnThemeSelected("Paper");
    // The checks wait for one frame; by then a single Level may be left, so the old board has to
    // be gone.
    Step();
    EXPECT_EQ(_themes->CurrentThemeName(), "Paper");
    EXPECT_NE(&Board(), before);
    EXPECT_FALSE(Board().IsLevel3D());
    EXPECT_EQ(TowerAt(0).ItemStack.Count(), 2) << "the progress on the board is gone";
    EXPECT_EQ(_mover->CurrentLevel(), &Board()) << "input follows the new board";
    EXPECT_TRUE(engine::Camera::Main()->Orthographic());
    EXPECT_EQ(engine::Object::FindObjectsOfType<Level>().size(), 1u);
}

// The scene settings show a theme's background picture on their fourth child.
TEST_F(ThemeTest, TheSceneSettingsShowTheThemesBackgroundPicture) {
    // A copy of the solid theme that differs only in its name and picture, so it still uses the 3D
    // scene settings looked up below. It must be added before SetTheme can find it by name.
    auto pictured = std::make_shared<ThemeData>(*_themes->GetThemeData("def"));
    pictured->name = "pictured";
    pictured->BackgroundSprite = std::make_shared<engine::Sprite>();
    _themes->AddTheme(pictured);
    _themes->SetTheme("pictured");
    _themes->SetSceneSettings();
    const auto* settings = engine::GameObject::Find(std::string(SceneSettings3DTemplate) + "(Clone)");
    ASSERT_NE(settings, nullptr);
    ASSERT_GT(settings->GetTransform().ChildCount(), 3);
    for (int child = 0; child < settings->GetTransform().ChildCount(); ++child) {
        SCOPED_TRACE(child);
        const auto* renderer =
            settings->GetTransform().GetChild(child)->GetGameObject().GetComponent<engine::SpriteRenderer>();
        // The equality works both ways: child 3 must show the picture, and no other child may.
        ASSERT_EQ(renderer != nullptr && renderer->GetSprite() == pictured->BackgroundSprite, child == 3);
    }
}

TEST_F(ThemeTest, SceneSettingsAreMadeOnce) {
    _themes->SetTheme("def");
    _themes->SetSceneSettings();
    _themes->SetSceneSettings();
    int made = 0;
    // Every object is visited and counted, since Find returns a single match and would hide a
    // second copy.
    _world->ForEachGameObject([&](engine::GameObject& object) {
        made += object.Name() == std::string(SceneSettings3DTemplate) + "(Clone)" ? 1 : 0;
    });
    EXPECT_EQ(made, 1);
    const auto* settings = engine::GameObject::Find(std::string(SceneSettings3DTemplate) + "(Clone)");
    ASSERT_NE(settings, nullptr);
    // The camera is expected on the first child of the settings, so the order of children in the
    // template matters.
    const auto* camera = settings->GetTransform().GetChild(0)->GetGameObject().GetComponent<engine::Camera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->BackgroundColor(), _themes->CurrentlySelectedTheme->BackgroundColor);
}

TEST_F(ThemeTest, ShippedContentReadsCleanly) {
    const BoardContentResult content = LoadThemes(*_world);
    // The streamed message is evaluated only when the check fails, and then the list has an entry,
    // so front() is not called on an empty list.
    EXPECT_TRUE(content.Errors.empty()) << content.Errors.front();
    ASSERT_GE(content.Themes.size(), 2u);
    bool solid = false;
    bool flat = false;
    for (const ThemeDataPtr& theme : content.Themes) {
        SCOPED_TRACE(theme->name);
        solid = solid || theme->Is3D;
        flat = flat || !theme->Is3D;
        // The shipped levels use up to 12 kinds and towers up to 6 high.
        EXPECT_GE(theme->TowerItemDatas.size(), 12u);
        // The theme holds a template, so its parts are checked on an instance as a board would
        // make one.
        engine::GameObject* tower = engine::Object::Instantiate(*theme->Tower);
        const Tower* component = tower->GetComponent<Tower>();
        ASSERT_NE(component, nullptr);
        EXPECT_GE(component->Sticks.size(), 6u);
        EXPECT_GE(component->TowerBackBone.size(), 6u);
        EXPECT_EQ(tower->Layer(), GameConstants::TowerLayer);
        EXPECT_NE(tower->GetComponent<engine::BoxCollider>(), nullptr);
        EXPECT_NE(theme->PreviewObject, nullptr);
        // A marked kind's hoop carries its mark: more pieces than a plain hoop.
        const auto pieces = [](const TowerItemData& kind) {
            // The behaviours of the hoop and its children stand in for its visible pieces. The
            // hoop is made only for the count and destroyed at once.
            engine::GameObject* hoop = engine::Object::Instantiate(*kind.Visual);
            const std::size_t count = hoop->GetComponentsInChildren<engine::Behaviour>().size();
            engine::Object::DestroyImmediate(hoop);
            return count;
        };
        // The first unmarked kind sets the number of pieces a plain hoop has, against which all
        // kinds of the theme are measured.
        const auto unmarked =
            std::find_if(theme->TowerItemDatas.begin(), theme->TowerItemDatas.end(),
                         [](const TowerItemData& kind) { return kind.Mark == HoopMark::None; });
        ASSERT_NE(unmarked, theme->TowerItemDatas.end());
        const std::size_t plain = pieces(*unmarked);
        for (const TowerItemData& kind : theme->TowerItemDatas) {
            ASSERT_NE(kind.Visual, nullptr);
            // Checked in both directions: a marked kind needs extra pieces, and an unmarked one
            // must not have any.
            EXPECT_EQ(pieces(kind) > plain, kind.Mark != HoopMark::None) << "kind " << kind.Type;
        }
    }
    EXPECT_TRUE(solid && flat);
    std::vector<std::string> errors;
    EXPECT_TRUE(RegisterTutorialTemplate(*_world, errors)) << (errors.empty() ? "" : errors.front());
}

TEST_F(ThemeTest, BadRecordsAreRefusedWithTheFileThePlaceAndTheProblem) {
    // The smallest record the tests need to pass. Each case below spoils one place in it, so the
    // error can only come from that place.
    const std::string good =
        R"({"name": "t", "Is3D": true, "BackgroundColor": "#FFFFFF", "TopPositionOffset": 0.3,
        "Tower": {"SlotCount": 3, "FirstSlotHeight": 0.1, "SlotPitch": 0.2,
                  "Base": [{"Mesh": {"Shape": "Box", "Size": [1, 0.1, 1]}}],
                  "Stick": [{"Mesh": {"Shape": "Cylinder", "Radius": 0.05, "Height": 0.2}}]},
        "Hoop": [{"Mesh": {"Shape": "Torus", "MajorRadius": 0.4, "MinorRadius": 0.1}, "Tint": "Kind"}],
        "Preview": [{"Mesh": {"Shape": "Torus", "MajorRadius": 0.4, "MinorRadius": 0.1}, "Tint": "Kind"}],
        "TowerItemDatas": [{"Type": 1, "Color": "#FF0000"}]})";
    // From is replaced by To in the good record, and Error is how the first message must begin:
    // the file, the path to the value and the problem.
    struct Case {
        std::string From;
        std::string To;
        std::string Error;
    };
    // The first case changes nothing and must be accepted; without it, a fault in the record
    // itself could pass for the expected refusals. As an example of the rest, a SlotPitch of -1
    // must be reported at Tower.SlotPitch.
    const std::vector<Case> cases = {
        {"", "", ""},
        {"{\"name\"", "[\"name\"", "Themes/t.json: (top level): is not JSON"},
        {R"("TopPositionOffset": 0.3)", R"("TopPositionOffset": 1e999)",
         "Themes/t.json: (top level): is not JSON"},
        {R"("name": "t",)", "", "Themes/t.json: name: is missing"},
        {R"("#FF0000")", R"("red")", "Themes/t.json: TowerItemDatas[0].Color: expected a colour"},
        {R"("Shape": "Box")", R"("Shape": "Cone")",
         "Themes/t.json: Tower.Base[0].Mesh.Shape: unknown mesh shape \"Cone\""},
        {R"("SlotPitch": 0.2)", R"("SlotPitch": -1)",
         "Themes/t.json: Tower.SlotPitch: expected a number from"},
        {R"("Color": "#FF0000"})", R"("Color": "#FF0000", "Mark": "Stripe"})",
         "Themes/t.json: TowerItemDatas[0].Mark: the theme has no \"Stripe\" parts"},
        {R"({"Mesh": {"Shape": "Box", "Size": [1, 0.1, 1]}})",
         R"({"Mesh": {"Shape": "Box", "Size": [1, 0.1, 1]}, "Sprite": {"Shape": "Circle", "Diameter": 8}})",
         "Themes/t.json: Tower.Base[0]: needs exactly one of \"Mesh\" and \"Sprite\""},
        {R"("Size": [1, 0.1, 1])", R"("Size": [1, 0.1])",
         "Themes/t.json: Tower.Base[0].Mesh.Size: expected 3 numbers"},
        {R"("TowerItemDatas": [{"Type": 1, "Color": "#FF0000"}])", R"("TowerItemDatas": [])",
         "Themes/t.json: TowerItemDatas: expected a list with at least one entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Error.empty() ? "the good record" : c.Error);
        std::string text = good;
        if (!c.From.empty()) {
            const std::size_t at = text.find(c.From);
            // If the good record is edited and a case's text no longer occurs in it, the test
            // stops here instead of checking an unspoiled record.
            ASSERT_NE(at, std::string::npos) << c.From;
            text.replace(at, c.From.size(), c.To);
        }
        std::vector<std::string> errors;
        const ThemeDataPtr theme = ParseTheme(*_world, text, "Themes/t.json", errors);
        if (c.Error.empty()) {
            EXPECT_NE(theme, nullptr);
            EXPECT_TRUE(errors.empty()) << errors.front();
            continue;
        }
        // A refused record gives no theme at all, not one with the bad part left out.
        EXPECT_EQ(theme, nullptr);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.front().rfind(c.Error, 0), 0u) << errors.front();
    }
}

}  // namespace
}  // namespace zolvane::testing_board
