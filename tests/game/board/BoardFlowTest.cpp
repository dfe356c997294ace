// The player's moves through scripted touches: the drag flow and the tap flow with their log lines,
// landings and haptic ticks; the snap target; the short press that turns into a tap; releases over
// the interface, on pause and on focus loss; when the landing preview shows.

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/view/MeshRenderer.h"
#include "game/board/Level.h"
#include "game/board/Tower.h"
#include "game/board/TowerItem.h"
#include "game/board/TowerItemMover.h"
#include "game/flow/GameManager.h"
#include "tests/game/board/BoardFixture.h"

namespace zolvane::testing_board {
namespace {

using Lines = std::vector<std::string>;

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, const std::string& what) {
    EXPECT_LT(glm::distance(actual, expected), 1e-3f)
        << what << ": at (" << actual.x << ", " << actual.y << ", " << actual.z << "), expected ("
        << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Where the hoop is released, relative to the towers.
enum class Over { Tower, NoTower };

struct DragCase {
    const char* Name;
    std::string Theme;
    Towers Level;
    int From;
    Over Where;
    int OverTower;  // the tower whose hover point the hoop is held at (Over::Tower)
    int HoldFrames;
    Lines Log;
    int LandsOn;  // the tower the hoop ends on
};

// Test names carry the case's name, not its bytes.
void PrintTo(const DragCase& c, std::ostream* out) {
    *out << c.Name;
}

class DragFlowTest : public BoardFixture, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragFlowTest, EndsWithItsLogLinesOnItsTower) {
    const DragCase& c = GetParam();
    Build(c.Level, c.Theme);
    TowerItem* hoop = TopOf(c.From);
    ASSERT_NE(hoop, nullptr);
    const int fromBefore = TowerAt(c.From).ItemStack.Count();
    const int ontoBefore = TowerAt(c.LandsOn).ItemStack.Count();
    // Well away from every hover point and every tower: far in front of the row (solid look, where
    // the hoop keeps its hover height), or below the bases (flat look).
    const glm::vec3 away = c.Theme == "def" ? glm::vec3(0.0f, 0.0f, -4.0f) : glm::vec3(0.0f, -2.5f, 0.0f);
    const glm::vec3 hold =
        c.Where == Over::Tower ? TowerAt(c.OverTower).TopPosition() : TowerAt(c.From).TopPosition() + away;

    const glm::vec2 press = PixelOnTower(c.From);
    Press(press);
    EXPECT_TRUE(_mover->IsDragging());
    EXPECT_EQ(MediumHaptics(), 1) << "the pick-up ticks at once";
    MoveTo(FingerFor(press, c.From, hold));
    Step(c.HoldFrames);
    EXPECT_LT(glm::distance(hoop->GetTransform().Position(),
                            c.Theme == "def" ? hold : glm::vec3(hold.x, hold.y, Level::FlatDragDepth)),
              0.02f)
        << "the hoop follows the finger";
    Release();
    const float released = engine::Time::TimeSinceStart();
    RunFor(1.0f);

    EXPECT_EQ(TakeLog(), c.Log);
    EXPECT_EQ(hoop, TopOf(c.LandsOn));
    const int moved = c.LandsOn == c.From ? 0 : 1;
    EXPECT_EQ(TowerAt(c.From).ItemStack.Count(), fromBefore - moved);
    EXPECT_EQ(TowerAt(c.LandsOn).ItemStack.Count(), ontoBefore + moved);
    ExpectNear(hoop->GetTransform().Position(), TowerAt(c.LandsOn).EmptyPosition(), "the hoop's rest");
    // The drop ticks 0.15 s before it ends: 0.15 s of alignment plus 0.3 - 0.15 s of the drop.
    ASSERT_EQ(MediumHaptics(), 2);
    EXPECT_NEAR(HapticTimes().back() - released, 0.3f, 1.5f * Frame);
    EXPECT_FALSE(_mover->IsDragging());
    EXPECT_EQ(Board().SelectedTower(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Flows, DragFlowTest,
    ::testing::Values(DragCase{"SuccessSolid",
                               "def",
                               {{1, 2, 0}, {0, 0, 0}, {1, 0, 0}},
                               0,
                               Over::Tower,
                               1,
                               40,
                               {"drag succ allignment", "drag succ falling"},
                               1},
                      DragCase{"SuccessFlat",
                               "Paper",
                               {{1, 2, 0}, {2, 0, 0}, {1, 0, 0}},
                               0,
                               Over::Tower,
                               1,
                               40,
                               {"drag succ allignment", "drag succ falling"},
                               1},
                      DragCase{"RefusedByOtherType",
                               "def",
                               {{1, 2, 0}, {1, 0, 0}, {0, 0, 0}},
                               0,
                               Over::Tower,
                               1,
                               40,
                               {"drag other tower fail allignment", "drag other tower fail falling"},
                               0},
                      DragCase{"RefusedFullTowerFlat",
                               "Paper",
                               {{1, 2, 0}, {2, 1, 2}, {0, 0, 0}},
                               0,
                               Over::Tower,
                               1,
                               40,
                               {"drag other tower fail allignment", "drag other tower fail falling"},
                               0},
                      DragCase{"OverNothing",
                               "def",
                               {{1, 2, 0}, {0, 0, 0}, {0, 0, 0}},
                               0,
                               Over::NoTower,
                               0,
                               40,
                               {"drag empty fail alligning", "drag empty fail falling"},
                               0},
                      DragCase{"OverNothingFlat",
                               "Paper",
                               {{1, 2, 0}, {0, 0, 0}, {0, 0, 0}},
                               0,
                               Over::NoTower,
                               0,
                               40,
                               {"drag empty fail alligning", "drag empty fail falling"},
                               0},
                      // Held longer than a tap on its own tower: a refused drag, not a switch to tap control.
                      DragCase{"OwnTowerAfterHalfASecond",
                               "def",
                               {{1, 2, 0}, {0, 0, 0}, {0, 0, 0}},
                               0,
                               Over::Tower,
                               0,
                               40,
                               {"drag other tower fail allignment", "drag other tower fail falling"},
                               0}),
    [](const ::testing::TestParamInfo<DragCase>& param) { return param.param.Name; });

struct TapCase {
    const char* Name;
    Towers Level;
    std::optional<int> Target;  // none: a tap off the towers
    Lines Log;
    int LandsOn;
    bool StaysSelected;
};

void PrintTo(const TapCase& c, std::ostream* out) {
    *out << c.Name;
}

class TapFlowTest : public BoardFixture, public ::testing::WithParamInterface<TapCase> {};

// A short press selects (tap control); the next tap completes the move and control returns to swipe.
TEST_P(TapFlowTest, SecondTapDecides) {
    const TapCase& c = GetParam();
    Build(c.Level, "def");
    TowerItem* hoop = TopOf(0);
    Tap(0);
    ASSERT_EQ(_mover->ControlType, ControlType::Tap);
    ASSERT_EQ(Board().SelectedTower(), &TowerAt(0));
    RunFor(0.5f);
    EXPECT_NEAR(hoop->GetTransform().Position().y, TowerAt(0).TopPosition().y, 1e-3f)
        << "the selected hoop hovers";
    TakeLog();
    const int haptics = MediumHaptics();

    if (c.Target) {
        Tap(*c.Target);
    } else {
        Press(ScreenOf(TowerAt(0).TopPosition() + glm::vec3(0.0f, 0.0f, -3.0f)));
        Release();
    }
    RunFor(1.0f);
    EXPECT_EQ(TakeLog(), c.Log);
    EXPECT_EQ(TopOf(c.LandsOn), hoop);
    if (c.StaysSelected) {
        EXPECT_EQ(_mover->ControlType, ControlType::Tap);
        EXPECT_EQ(Board().SelectedTower(), &TowerAt(0));
        EXPECT_NEAR(hoop->GetTransform().Position().y, TowerAt(0).TopPosition().y, 1e-3f);
        EXPECT_EQ(MediumHaptics(), haptics);
    } else {
        EXPECT_EQ(_mover->ControlType, ControlType::Swipe);
        EXPECT_EQ(Board().SelectedTower(), nullptr);
        ExpectNear(hoop->GetTransform().Position(), TowerAt(c.LandsOn).EmptyPosition(), "the hoop's rest");
        EXPECT_EQ(MediumHaptics(), haptics + 1) << "one tick for the drop";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Flows, TapFlowTest,
    ::testing::Values(
        TapCase{"Success",
                {{1, 2, 0}, {0, 0, 0}, {1, 0, 0}},
                1,
                {"tap succ allignment", "tap succ falling"},
                1,
                false},
        TapCase{"RefusedByOtherType", {{1, 2, 0}, {1, 0, 0}, {0, 0, 0}}, 1, {"tap fail falling"}, 0, false},
        TapCase{"SelectedTowerAgain", {{1, 2, 0}, {0, 0, 0}, {0, 0, 0}}, 0, {"tap fail falling"}, 0, false},
        TapCase{
            "OffTheTowersKeepsTheSelection", {{1, 2, 0}, {0, 0, 0}, {0, 0, 0}}, std::nullopt, {}, 0, true}),
    [](const ::testing::TestParamInfo<TapCase>& param) { return param.param.Name; });

class MoverTest : public BoardFixture {};

// How long a press rests on its own tower decides between a tap and a refused drag.
TEST_F(MoverTest, ShortPressSwitchesToTapControlForOneTap) {
    struct Case {
        int HoldFrames;
        ControlType After;
    };
    // Down and up in consecutive frames, a few frames, and longer than half a second.
    for (const Case c :
         {Case{0, ControlType::Tap}, Case{5, ControlType::Tap}, Case{36, ControlType::Swipe}}) {
        SCOPED_TRACE("hold frames " + std::to_string(c.HoldFrames));
        Build({{1, 0, 0}, {0, 0, 0}, {0, 0, 0}});
        TowerItem* hoop = TopOf(0);
        Tap(0, c.HoldFrames);
        EXPECT_EQ(_mover->ControlType, c.After);
        RunFor(0.6f);
        if (c.After == ControlType::Swipe) {
            ExpectNear(hoop->GetTransform().Position(), TowerAt(0).EmptyPosition(), "dropped back");
            continue;
        }
        EXPECT_NEAR(hoop->GetTransform().Position().y, TowerAt(0).TopPosition().y, 1e-3f);
        Tap(2, 0);
        EXPECT_EQ(_mover->ControlType, ControlType::Swipe) << "back to swipe after the one tap";
        RunFor(1.0f);
        EXPECT_EQ(TopOf(2), hoop);
        // A new press forgets the targets of the one before: a quick tap on tower 2 selects it and
        // does not send its hoop back to tower 0.
        Tap(2, 0);
        EXPECT_EQ(_mover->ControlType, ControlType::Tap);
        EXPECT_EQ(Board().SelectedTower(), &TowerAt(2));
        EXPECT_EQ(TopOf(2), hoop);
        Tap(2, 0);
        RunFor(1.0f);
        EXPECT_EQ(TopOf(2), hoop);
        EXPECT_EQ(_mover->ControlType, ControlType::Swipe);
        // Swipe control again: a drag from tower 2 onto tower 1 works as a drag.
        DragHoop(2, TowerAt(1).TopPosition());
        RunFor(1.0f);
        EXPECT_EQ(TopOf(1), hoop);
    }
}

// Within 1.0 of a hover point the hoop snaps to that tower, even over another tower; farther away
// the tower under the hoop, as the camera sees it, is the target.
// A tutorial flag left on without a tutorial is cleared by the next move, whether the move is a
// drop or a tap: both go through the same bookkeeping.
TEST_F(MoverTest, AMoveWithoutATutorialClearsAStrayTutorialFlagOnEitherPath) {
    for (const bool byTap : {false, true}) {
        SCOPED_TRACE(byTap ? "tap" : "drag");
        Build({{1, 0, 0}, {0, 0, 0}, {2, 0, 0}});
        ASSERT_FALSE(_mover->TutorialManager);
        TowerItem* hoop = TopOf(0);
        if (byTap) {
            Tap(0);
            ASSERT_EQ(_mover->ControlType, ControlType::Tap);
            _mover->IsTutorialActive = true;
            Tap(1);
        } else {
            const glm::vec2 press = PixelOnTower(0);
            Press(press);
            Step();
            _mover->IsTutorialActive = true;
            MoveTo(FingerFor(press, 0, TowerAt(1).TopPosition()));
            Step(30);
            Release();
        }
        RunFor(1.0f);
        EXPECT_EQ(TowerAt(1).ItemStack.Peek(), hoop);
        EXPECT_FALSE(_mover->IsTutorialActive);
    }
}

TEST_F(MoverTest, SnapToAHoverPointBeatsTheTowerUnderTheHoop) {
    // Flat look, two rows: 0 1 2 on top, 3 4 below; the lower towers' hover points reach up to the
    // upper towers' bodies.
    Build(
        {{1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        "Paper");
    struct Case {
        const char* Name;
        glm::vec3 Hold;
        Tower* Snapped;
        Tower* Below;
        Tower* LandsOn;
    };
    const glm::vec3 lowerHover = TowerAt(3).TopPosition();
    const glm::vec3 overTower1 = lowerHover + glm::vec3(0.25f, 0.7f, 0.0f);
    ASSERT_LT(glm::distance(overTower1, lowerHover), GameConstants::MinTowerDistanceThreshold);
    ASSERT_TRUE(TowerAt(1).Collider()->WorldBounds().Contains({overTower1.x, overTower1.y, 0.0f}));
    const glm::vec3 bodyOfTower1{TowerAt(1).GetTransform().Position().x, TowerAt(1).SlotPosition(2).y, 0.0f};
    for (const Case& c : {Case{"snap", overTower1, &TowerAt(3), nullptr, &TowerAt(3)},
                          Case{"below", bodyOfTower1, nullptr, &TowerAt(1), &TowerAt(1)}}) {
        SCOPED_TRACE(c.Name);
        const int from = c.LandsOn == &TowerAt(3) ? 0 : 2;
        TowerItem* hoop = TopOf(from);
        const glm::vec2 press = PixelOnTower(from);
        Press(press);
        MoveTo(FingerFor(press, from, c.Hold));
        Step(40);
        EXPECT_EQ(_mover->ClosestTowerInThreshold(), c.Snapped);
        if (c.Below) {
            EXPECT_EQ(_mover->TowerBelowItem(), c.Below);
        }
        Release();
        RunFor(1.0f);
        EXPECT_EQ(c.LandsOn->ItemStack.Peek(), hoop);
    }
}

// A release over the interface is no release: the drag stays open, and the next press ends it where
// the hoop was headed before it starts anything of its own. A press over the interface is no press.
TEST_F(MoverTest, InterfaceTakesPressesAndReleasesOverIt) {
    Build({{1, 0, 0}, {0, 0, 0}, {2, 0, 0}});
    // A panel over the lower fifth of the screen.
    auto* canvasRect = engine::ui::CreateUiObject("Overlay", nullptr);
    canvasRect->GetGameObject().AddComponent<engine::ui::Canvas>();
    auto* panel = engine::ui::CreateUiObject("Panel", canvasRect, {540.0f, 192.0f});
    panel->SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    panel->SetPivot({0.5f, 0.0f});
    panel->SetSizeDelta({0.0f, 192.0f});
    panel->SetAnchoredPosition({0.0f, 0.0f});
    panel->GetGameObject().AddComponent<engine::ui::Image>();
    Step();
    const glm::vec2 overPanel{270.0f, 900.0f};

    TowerItem* hoop = TopOf(0);
    const glm::vec2 press = PixelOnTower(0);
    Press(press);
    MoveTo(FingerFor(press, 0, TowerAt(1).TopPosition()));
    Step(30);
    ASSERT_EQ(_mover->ClosestTowerInThreshold(), &TowerAt(1));
    MoveTo(overPanel);
    ASSERT_TRUE(engine::Input::Of(*_world).IsPointerOverUI(0));
    const glm::vec3 stopped = hoop->GetTransform().Position();
    Step(10);
    ExpectNear(hoop->GetTransform().Position(), stopped, "the hoop waits while the finger is over the panel");
    Release();
    RunFor(0.5f);
    EXPECT_TRUE(_mover->IsDragging());
    EXPECT_EQ(TopOf(0), hoop);
    EXPECT_EQ(TakeLog(), Lines{});

    // The next press, off the towers (the free band at the top): the open drag lands where it was
    // headed.
    Press({270.0f, 40.0f});
    Release();
    RunFor(1.0f);
    EXPECT_EQ(TakeLog(), (Lines{"drag succ allignment", "drag succ falling"}));
    EXPECT_EQ(TopOf(1), hoop);
    EXPECT_FALSE(_mover->IsDragging());

    // A press that starts over the panel picks nothing up, even where a tower shows through.
    panel->SetSizeDelta({0.0f, 960.0f});
    Step();
    Press(PixelOnTower(2));
    EXPECT_FALSE(_mover->IsDragging());
    Release();
    RunFor(0.5f);
    EXPECT_EQ(TowerAt(2).ItemStack.Count(), 1);
}

// Pausing or losing focus mid-drag lets go of the hoop exactly as a release where it was.
TEST_F(MoverTest, PauseAndFocusLossReleaseTheDrag) {
    struct Case {
        const char* Name;
        bool Pause;
        Lines Log;
    };
    for (const Case& c :
         {Case{"pause", true, {"Application pause changed: True", "drag succ allignment"}},
          Case{"focus", false, {"Application focus changed: False", "drag succ allignment"}}}) {
        SCOPED_TRACE(c.Name);
        Build({{1, 0, 0}, {0, 0, 0}, {0, 0, 0}});
        TowerItem* hoop = TopOf(0);
        const glm::vec2 press = PixelOnTower(0);
        Press(press);
        MoveTo(FingerFor(press, 0, TowerAt(2).TopPosition()));
        Step(30);
        if (c.Pause) {
            _world->SendApplicationPause(true);
        } else {
            _world->SendApplicationFocus(false);
        }
        EXPECT_EQ(TakeLog(), c.Log);
        EXPECT_FALSE(_mover->IsDragging());
        // The finger is still down; nothing more happens until it lifts.
        Step(10);
        Release();
        if (c.Pause) {
            _world->SendApplicationPause(false);
        } else {
            _world->SendApplicationFocus(true);
        }
        RunFor(1.0f);
        EXPECT_EQ(TakeLog(), (Lines{"drag succ falling", c.Pause ? "Application pause changed: False"
                                                                 : "Application focus changed: True"}));
        EXPECT_EQ(TopOf(2), hoop);
        ExpectNear(hoop->GetTransform().Position(), TowerAt(2).EmptyPosition(), "landed");
    }
}

// The preview shows on the slot where the hoop would land, never over the starting tower nor over a
// tower that refuses the hoop; it fades in to 0.4 of the hoop's colour.
TEST_F(MoverTest, PreviewShowsOnlyWhereTheHoopCanLand) {
    for (const std::string theme : {"def", "Paper"}) {
        SCOPED_TRACE(theme);
        Build({{1, 2, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 1}}, theme);
        const engine::Color kind = TopOf(0)->Color();
        const glm::vec2 press = PixelOnTower(0);
        Press(press);
        struct Case {
            const char* Name;
            int Over;
            bool Shows;
        };
        // Own tower, other type (type check on), full tower, empty tower, back to a refusing one and
        // to the accepting one again.
        for (const Case& c :
             {Case{"own", 0, false}, Case{"other type", 2, false}, Case{"full", 3, false},
              Case{"empty", 1, true}, Case{"other type again", 2, false}, Case{"empty again", 1, true}}) {
            SCOPED_TRACE(c.Name);
            MoveTo(FingerFor(press, 0, TowerAt(c.Over).TopPosition()));
            Step(30);
            ASSERT_NE(_mover->PreviewItem(), nullptr);
            EXPECT_EQ(_mover->PreviewItem()->ActiveSelf(), c.Shows);
            if (c.Shows) {
                ExpectNear(_mover->PreviewItem()->GetTransform().Position(),
                           TowerAt(c.Over).NextEmptyPosition(), "the preview sits on the landing slot");
                const engine::Color colour = _mover->PreviewColor();
                EXPECT_NEAR(colour.R, kind.R, 1e-4f);
                EXPECT_NEAR(colour.G, kind.G, 1e-4f);
                EXPECT_NEAR(colour.B, kind.B, 1e-4f);
                // The mesh's material fades to 0.4; a sprite's tint (0.4) times its faded material.
                EXPECT_NEAR(colour.A, theme == "def" ? 0.4f : 0.16f, 1e-3f);
            }
        }
        Release();
        RunFor(1.0f);
        EXPECT_FALSE(_mover->PreviewItem()->ActiveSelf());
    }
}

// Input acts only while the game is playing.
TEST_F(MoverTest, NothingMovesUnlessPlaying) {
    Build({{1, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    GameManager::SetGameState(State::Won);
    DragHoop(0, TowerAt(1).TopPosition());
    RunFor(1.0f);
    EXPECT_EQ(TowerAt(0).ItemStack.Count(), 1);
    EXPECT_EQ(TakeLog(), Lines{});
    EXPECT_EQ(MediumHaptics(), 0);
}

}  // namespace
}  // namespace zolvane::testing_board
