// The board's rules: layout, placement, locking and the completion bounce, the win check, and what
// building and destroying a board does.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/render/SpriteShapes.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Shortcuts.h"
#include "engine/view/SpriteRenderer.h"
#include "game/board/Level.h"
#include "game/board/ThemeManager.h"
#include "game/board/Tower.h"
#include "game/board/TowerItem.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "tests/game/board/BoardFixture.h"

namespace zolvane::testing_board {
namespace {

class BoardRulesTest : public BoardFixture {
protected:
    // A copy of a shipped theme under a new name, changed by `edit`, offered by the theme manager.
    template <class Edit>
    void AddThemeLike(const std::string& original, const std::string& name, Edit edit) {
        auto theme = std::make_shared<ThemeData>(*_themes->GetThemeData(original));
        theme->name = name;
        edit(*theme);
        _themes->AddTheme(theme);
    }

    int StoredLevel() const { return _levels->CurrentLevelNo(); }
};

TEST_F(BoardRulesTest, TowersStandInOneRowUpToFourAndInTwoRowsFromFive) {
    struct Case {
        int Towers;
        std::vector<glm::vec2> Expected;  // x, and the row offset d
    };
    const std::vector<Case> cases = {
        {3, {{-1.2f, 0}, {0, 0}, {1.2f, 0}}},
        {4, {{-1.8f, 0}, {-0.6f, 0}, {0.6f, 0}, {1.8f, 0}}},
        {5, {{-1.2f, 2}, {0, 2}, {1.2f, 2}, {-0.6f, -2}, {0.6f, -2}}},
        {8, {{-1.8f, 2}, {-0.6f, 2}, {0.6f, 2}, {1.8f, 2}, {-1.8f, -2}, {-0.6f, -2}, {0.6f, -2}, {1.8f, -2}}},
    };
    for (const std::string theme : {"def", "Paper"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(theme + ", " + std::to_string(c.Towers) + " towers");
            Build(Towers(static_cast<std::size_t>(c.Towers), {1, 0, 0}), theme);
            ASSERT_EQ(Board().Towers().size(), c.Expected.size());
            for (std::size_t i = 0; i < c.Expected.size(); ++i) {
                const glm::vec2 e = c.Expected[i];
                // Depth rows in the solid look, rows stacked upwards in the flat look.
                const glm::vec3 expected =
                    theme == "def" ? glm::vec3(e.x, 0.0f, e.y) : glm::vec3(e.x, e.y, 0.0f);
                EXPECT_LT(
                    glm::distance(TowerAt(static_cast<int>(i)).GetTransform().LocalPosition(), expected),
                    1e-5f)
                    << "tower " << i;
                EXPECT_LT(glm::distance(Board().CalculatePosition(c.Towers, static_cast<int>(i)), expected),
                          1e-5f);
            }
        }
    }
}

// In the solid look a tower's collider covers its whole stick, whatever the height; in either
// look each hoop is named by its slot.
TEST_F(BoardRulesTest, SolidCollidersCoverTheStickAndHoopsAreNamedBySlot) {
    struct Case {
        std::string Theme;
        Towers Level;
    };
    const Case cases[] = {{"def", {{1, 2, 0}, {0, 0, 0}}},
                          {"def", {{1, 2, 1, 2, 0}, {2, 1, 0, 0, 0}}},
                          {"Paper", {{1, 2, 0}, {0, 0, 0}}}};
    for (const Case& c : cases) {
        const int height = static_cast<int>(c.Level[0].size());
        const float stick = static_cast<float>(height);
        SCOPED_TRACE(c.Theme + ", height " + std::to_string(height));
        Build(c.Level, c.Theme);
        for (int t = 0; t < static_cast<int>(c.Level.size()); ++t) {
            Tower& tower = TowerAt(t);
            ASSERT_NE(tower.Collider(), nullptr);
            if (c.Theme == "def") {
                const float pitch = tower.SlotPitch();
                EXPECT_LT(glm::distance(tower.Collider()->Size(), glm::vec3(1.1f, pitch * stick, 1.1f)), 1e-4f);
                EXPECT_LT(glm::distance(tower.Collider()->Center(), glm::vec3(0.0f, pitch * stick * 0.5f, 0.0f)),
                          1e-4f);
            }
            for (int slot = 0; slot < tower.ItemStack.Count(); ++slot) {
                EXPECT_EQ(tower.ItemStack.AtSlot(slot)->GetGameObject().Name(),
                          "TowerItem #" + std::to_string(slot));
            }
        }
    }
}

// A tap on an empty tower with nothing selected selects nothing and moves nothing; the next tap
// on a tower with hoops selects it.
TEST_F(BoardRulesTest, ATapOnAnEmptyTowerWithNothingSelectedDoesNothing) {
    Build({{1, 2, 0}, {0, 0, 0}, {2, 1, 0}});
    const glm::vec3 top = TopOf(0)->GetTransform().Position();
    Board().TowerClicked(&TowerAt(1), false);
    RunFor(0.5f);
    EXPECT_EQ(Board().SelectedTower(), nullptr);
    EXPECT_EQ(TowerAt(1).ItemStack.Count(), 0);
    EXPECT_EQ(TowerAt(0).ItemStack.Count(), 2);
    EXPECT_EQ(TopOf(0)->GetTransform().Position(), top) << "no hoop lifted";
    Board().TowerClicked(&TowerAt(2), false);
    EXPECT_EQ(Board().SelectedTower(), &TowerAt(2));
}

TEST_F(BoardRulesTest, PlacementRule) {
    // Tower 0 holds the moving hoop (type 1) on top of a type-2 hoop.
    Build({{2, 1, 0}, {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 1}});
    const TowerItem& hoop = *TopOf(0);
    struct Case {
        int Onto;
        bool WithTypeCheck;
        bool WithoutTypeCheck;
    };
    // Empty, other type with room, same type with room, full of the same type.
    for (const Case& c :
         {Case{1, true, true}, Case{2, false, true}, Case{3, true, true}, Case{4, false, false}}) {
        SCOPED_TRACE("onto tower " + std::to_string(c.Onto));
        _game->IsSortingWithTypeCheck = true;
        EXPECT_EQ(TowerAt(c.Onto).IsItemPlacebleOn(hoop), c.WithTypeCheck);
        _game->IsSortingWithTypeCheck = false;
        EXPECT_EQ(TowerAt(c.Onto).IsItemPlacebleOn(hoop), c.WithoutTypeCheck);
    }
    EXPECT_EQ(TowerAt(4).NextEmptyPosition(), glm::vec3(0.0f)) << "a full tower has no next slot";
    EXPECT_EQ(TowerAt(1).NextEmptyPosition(), TowerAt(1).SlotPosition(0));
    EXPECT_EQ(TowerAt(1).EmptyPosition(), TowerAt(1).SlotPosition(0));
    EXPECT_EQ(TowerAt(0).EmptyPosition(), TowerAt(0).SlotPosition(1));
    EXPECT_NEAR(TowerAt(0).TopPosition().y,
                TowerAt(0).SlotPosition(2).y + TowerAt(0).TopPositionOffset + TowerAt(0).SlotPitch(), 1e-5f);

    // With the type check off a drag onto another type lands.
    _game->IsSortingWithTypeCheck = false;
    TowerItem* moving = TopOf(0);
    DragHoop(0, TowerAt(2).TopPosition());
    RunFor(1.0f);
    EXPECT_EQ(TopOf(2), moving);
}

// Locking and the bounce compare colours, the win compares types.
TEST_F(BoardRulesTest, EqualTypeButOtherColourNeitherLocksNorBouncesYetWins) {
    AddThemeLike("def", "twin",
                 [](ThemeData& theme) { theme.TowerItemDatas[1].Type = theme.TowerItemDatas[0].Type; });
    struct Case {
        const char* Name;
        int Kind;  // of the hoop that completes tower 0
        bool Locks;
    };
    for (const Case& c : {Case{"same colour", 1, true}, Case{"same type, other colour", 2, false}}) {
        SCOPED_TRACE(c.Name);
        GameManager::SetGameState(State::Playing);
        Build({{1, 1, 0}, {c.Kind, 0, 0}, {0, 0, 0}}, "twin");
        DragHoop(1, TowerAt(0).TopPosition());
        EXPECT_EQ(TowerAt(0).IsLocked, c.Locks) << "locks as soon as the move is accepted";
        EXPECT_EQ(TowerAt(0).Collider()->Enabled(), !c.Locks);
        RunFor(0.5f);
        EXPECT_EQ(TowerAt(0).IsAnimated, c.Locks);
        EXPECT_EQ(GameManager::GameState(), State::Won) << "three hoops of one type are sorted";
        RunFor(1.0f);
        EXPECT_FALSE(TowerAt(0).IsAnimating);
        for (int slot = 0; slot < 3; ++slot) {
            const TowerItem* item = TowerAt(0).ItemStack.AtSlot(slot);
            EXPECT_LT(glm::distance(item->GetTransform().Position(), TowerAt(0).SlotPosition(slot)), 1e-3f)
                << "after the bounce every hoop rests on its slot";
        }
    }
}

TEST_F(BoardRulesTest, TheBounceRisesAndFallsBackAndCannotBeRestartedWhileItRuns) {
    Build({{3, 3, 3}, {0, 0, 0}});
    Tower& tower = TowerAt(0);
    TowerItem* top = tower.ItemStack.Peek();
    const float rest = top->GetTransform().Position().y;
    EXPECT_FALSE(tower.AnimateTowerIfCompleted(2)) << "only when asked with the tower's own height";
    ASSERT_TRUE(tower.AnimateTowerIfCompleted(3));
    EXPECT_FALSE(tower.AnimateTowerIfCompleted(3)) << "a running bounce refuses another";
    EXPECT_FALSE(tower.Collider()->Enabled());
    RunFor(0.1f);
    EXPECT_NEAR(top->GetTransform().Position().y, rest + Tower::BounceRise, 0.02f);
    RunFor(0.35f);
    EXPECT_FALSE(tower.IsAnimating);
    EXPECT_NEAR(top->GetTransform().Position().y, rest, 1e-3f);
    EXPECT_TRUE(tower.AnimateTowerIfCompleted(3)) << "a finished bounce can play again";
}

// The win is reported once, when the last landing completes, after the completed tower's bounce has
// started; towers already complete at build bounce with it (the win replays every completed tower).
TEST_F(BoardRulesTest, WinIsReportedOnceAfterTheLastLanding) {
    Build({{1, 1, 0}, {1, 0, 0}, {2, 2, 2}});
    EXPECT_EQ(StoredLevel(), 0);
    DragHoop(1, TowerAt(0).TopPosition());
    EXPECT_EQ(GameManager::GameState(), State::Playing);
    RunFor(Board().DragSuccessAllignmentSpeed + Board().DragSuccessFallingSpeed - 3 * Frame);
    EXPECT_EQ(GameManager::GameState(), State::Playing) << "not while the hoop is still falling";
    EXPECT_FALSE(TowerAt(2).IsAnimated);
    RunFor(6 * Frame);
    EXPECT_EQ(GameManager::GameState(), State::Won);
    EXPECT_EQ(StoredLevel(), 1);
    EXPECT_TRUE(TowerAt(0).IsAnimated);
    EXPECT_TRUE(TowerAt(2).IsAnimated) << "complete since the build, it bounces at the win";
    EXPECT_FALSE(TowerAt(2).IsLocked) << "but it never locked";
    Board().CheckIfLevelCompleted();
    RunFor(2.0f);
    EXPECT_EQ(StoredLevel(), 1) << "a second report changes nothing";
}

TEST_F(BoardRulesTest, TowersCompleteAtBuildLockOnlyWhenAHoopLandsOnThemAgain) {
    Build({{1, 1, 1}, {0, 0, 0}, {2, 0, 0}});
    EXPECT_FALSE(TowerAt(0).IsLocked);
    EXPECT_FALSE(TowerAt(0).IsAnimated);
    EXPECT_TRUE(TowerAt(0).Collider()->Enabled());
    RunFor(1.0f);
    EXPECT_FALSE(TowerAt(0).IsAnimated);

    DragHoop(0, TowerAt(1).TopPosition());
    RunFor(1.0f);
    EXPECT_EQ(TowerAt(0).ItemStack.Count(), 2);
    DragHoop(1, TowerAt(0).TopPosition());
    RunFor(0.2f);
    EXPECT_TRUE(TowerAt(0).IsLocked);
    RunFor(0.5f);
    EXPECT_TRUE(TowerAt(0).IsAnimated);
}

// A board solved at build reports the win when a drag ends, not on a tap selection or failed tap.
TEST_F(BoardRulesTest, ASolvedBoardIsReportedOnlyWhenADragEndsOrAMoveLands) {
    Build({{1, 1, 1}, {0, 0, 0}});
    Tap(0);
    RunFor(0.5f);
    Tap(0);
    RunFor(1.0f);
    EXPECT_EQ(GameManager::GameState(), State::Playing) << "a selection and a failed tap check nothing";
    DragHoop(0, TowerAt(0).TopPosition());
    EXPECT_EQ(GameManager::GameState(), State::Playing);
    // The refused drag checks when its hoop starts to fall back, not when it lands.
    RunFor(Board().DragOtherTowerFailAllignmentSpeed + 2 * Frame);
    EXPECT_EQ(GameManager::GameState(), State::Won);
}

TEST_F(BoardRulesTest, DistinctBaseSpriteShowsOnFlatTowersOfOddHeight) {
    const auto distinct = std::make_shared<engine::Sprite>(
        engine::MakeSprite(engine::MakeTexture(engine::MakeRoundedRectImage(64, 16, 8.0f))));
    AddThemeLike("Paper", "odd", [&](ThemeData& theme) {
        theme.IsTowerPiecesColorDistinct = true;
        theme.DistinctColorBaseSprite = distinct;
    });
    struct Case {
        int Height;
        bool Distinct;
    };
    for (const Case c : {Case{3, true}, Case{4, false}, Case{5, true}}) {
        SCOPED_TRACE("height " + std::to_string(c.Height));
        Build(Towers(2, std::vector<int>(static_cast<std::size_t>(c.Height), 0)), "odd");
        const auto* base = TowerAt(0).Base->GetGameObject().GetComponent<engine::SpriteRenderer>();
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->GetSprite() == distinct, c.Distinct);
        // Only the top Height sticks stand, the last one of the template at the top slot.
        int standing = 0;
        for (const auto& stick : TowerAt(0).Sticks) {
            standing += stick->GetGameObject().ActiveSelf() ? 1 : 0;
        }
        EXPECT_EQ(standing, c.Height);
        EXPECT_EQ(TowerAt(0).Sticks.back()->Position(), TowerAt(0).TowerBackBone[c.Height - 1]->Position());
    }
}

// Replacing the board stops every animation that runs at that moment, without finishing it; what is
// started after the new board exists (its tutorial hand, a screen's fade) keeps running.
TEST_F(BoardRulesTest, ReplacingTheBoardStopsEveryRunningTween) {
    Build({{1, 0, 0}, {0, 0, 0}});
    engine::GameObject* other = engine::GameObject::Create("Other");
    DragHoop(0, TowerAt(1).TopPosition());
    TakeLog();
    engine::DOMoveX(other->GetTransform(), 10.0f, 10.0f).SetEase(engine::Ease::Linear);
    Step();
    // The next board, and something started with it in the same frame.
    _levels->CreateLevel();
    engine::GameObject* after = engine::GameObject::Create("After");
    bool afterDone = false;
    engine::DOMoveX(after->GetTransform(), 3.0f, 0.5f).OnComplete([&] { afterDone = true; });
    RunFor(1.5f);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{}) << "the old drop never ran on";
    EXPECT_NEAR(other->GetTransform().Position().x, Frame, 1e-4f) << "stopped where it was, not completed";
    EXPECT_TRUE(afterDone);
    EXPECT_FLOAT_EQ(after->GetTransform().Position().x, 3.0f);

    // A board removed with no successor stops everything too.
    other->GetTransform().SetPosition(glm::vec3(0.0f));
    engine::DOMoveX(other->GetTransform(), 10.0f, 10.0f).SetEase(engine::Ease::Linear);
    Step();
    engine::Object::Destroy(&Board().GetGameObject());
    RunFor(1.5f);
    EXPECT_NEAR(other->GetTransform().Position().x, 2.0f * Frame, 1e-4f);
}

}  // namespace
}  // namespace zolvane::testing_board
