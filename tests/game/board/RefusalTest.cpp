// A refused move is shown: the tower that refused the hoop shakes sideways (its base, sticks and
// resting hoops, and nothing else), a soft sound plays and a light haptic ticks, while the hoop goes
// back. Moves the player takes back, or that land, show none of it. Every move's sounds, in order.

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/audio/AudioSystem.h"
#include "game/board/Level.h"
#include "game/board/Tower.h"
#include "game/board/TowerItem.h"
#include "game/framework/native/TapticManager.h"
#include "tests/game/board/BoardFixture.h"

namespace zolvane::testing_board {
namespace {

using Names = std::vector<std::string>;

// How a case moves the top hoop of tower 0. Perform turns each value into input, and
// DragOverNothing also decides where the hoop is expected to end.
enum class Move { DragOnto, TapOnto, DragOverNothing };

// One move and all it should cause. Level lists the towers, each from the bottom up with 0 for a
// free slot, so {1, 2, 0} has hoop 2 on top and room for one more.
struct RefusalCase {
    const char* Name;
    std::string Theme;
    Towers Level;
    Move How;
    // The tower the hoop of tower 0 is taken to (for DragOverNothing: the tower watched).
    int Target;
    // Chooses which set of checks the test runs, and whether the hoop is expected back on tower 0.
    bool Refused;
    Names Sounds;
};

// Names the case in test listings.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.Name;
}

// Where the base and the top stick of a tower are, and its hoops from the bottom up, in world space.
struct Parts {
    std::vector<glm::vec3> Frame;
    std::vector<glm::vec3> Hoops;
};

// Copies positions rather than keeping pointers, so a snapshot taken at rest stays fixed while the
// tower moves. The tower needs at least one stick.
Parts PartsOf(const Tower& tower) {
    Parts parts{{tower.Base->Position(), tower.Sticks.back()->Position()}, {}};
    for (int slot = 0; slot < tower.ItemStack.Count(); ++slot) {
        parts.Hoops.push_back(tower.ItemStack.AtSlot(slot)->GetTransform().Position());
    }
    return parts;
}

// How far parts went from where they were: along x, and across it.
struct Sway {
    // The largest distance seen so far, whatever its direction: offsets of 0.03 and then -0.05
    // leave 0.05.
    float Sideways = 0.0f;
    float Otherwise = 0.0f;

    // Compares by index over the shorter list, so a hoop that joins or leaves the stack after the
    // rest snapshot is not taken for movement.
    void Add(const std::vector<glm::vec3>& now, const std::vector<glm::vec3>& rest) {
        for (std::size_t i = 0; i < rest.size() && i < now.size(); ++i) {
            Sideways = std::max(Sideways, std::abs(now[i].x - rest[i].x));
            Otherwise =
                std::max(Otherwise, std::max(std::abs(now[i].y - rest[i].y), std::abs(now[i].z - rest[i].z)));
        }
    }
};

// Kept apart so that a shake that moves the base and sticks but leaves the hoops behind, or the
// reverse, is caught.
struct TowerSway {
    Sway Frame;
    Sway Hoops;
};

class RefusalTest : public BoardFixture, public ::testing::WithParamInterface<RefusalCase> {
protected:
    // Carries out the case's move through the fixture's input helpers, always starting at tower 0.
    // The target tower is looked up only for moves that go onto one.
    void Perform(const RefusalCase& c) {
        switch (c.How) {
            case Move::DragOnto:
                DragHoop(0, TowerAt(c.Target).TopPosition(), c.Target == 0 ? 40 : 20);
                break;
            case Move::TapOnto:
                // The first tap selects tower 0 and the second names the destination. With Target
                // 0 the second tap hits the selected tower again, which takes the move back.
                Tap(0);
                Tap(c.Target);
                break;
            case Move::DragOverNothing: {
                // The way off the towers differs by look: along z in "def", along y otherwise.
                const glm::vec3 away =
                    c.Theme == "def" ? glm::vec3(0.0f, 0.0f, -4.0f) : glm::vec3(0.0f, -2.5f, 0.0f);
                DragHoop(0, TowerAt(0).TopPosition() + away, 20);
                break;
            }
        }
    }
};

// Records both towers at rest, makes the move, follows the largest sway over 15 frames, then lets
// everything settle and checks the end state, the haptics and the sounds.
TEST_P(RefusalTest, OnlyARefusedMoveShakesTheTowerWithASoundAndALightHaptic) {
    const RefusalCase& c = GetParam();
    Build(c.Level, c.Theme);
    Tower& target = TowerAt(c.Target);
    // Tower 2 is the bystander, so every case needs at least three towers and must not use 2 as
    // its target.
    Tower& other = TowerAt(2);
    const Parts targetRest = PartsOf(target);
    const Parts otherRest = PartsOf(other);
    // Taken before the move, because after a landing the top of tower 0 is a different hoop.
    TowerItem* hoop = TopOf(0);

    Perform(c);
    TowerSway targetSway;
    TowerSway otherSway;
    // Samples before stepping, so the state in which Perform leaves the board is counted too.
    for (int frame = 0; frame < 15; ++frame) {
        const Parts t = PartsOf(target);
        const Parts o = PartsOf(other);
        targetSway.Frame.Add(t.Frame, targetRest.Frame);
        targetSway.Hoops.Add(t.Hoops, targetRest.Hoops);
        otherSway.Frame.Add(o.Frame, otherRest.Frame);
        otherSway.Hoops.Add(o.Hoops, otherRest.Hoops);
        Step();
    }
    // The checks below are about the board at rest, so the shake and the hoop's way back must be
    // over first.
    RunFor(1.0f);

    if (c.Refused) {
        // The lower limit proves the shake can be seen; the upper one holds it to the tower's own
        // strength, with a little room for rounding.
        EXPECT_GT(targetSway.Frame.Sideways, 0.02f) << "the refusing tower shakes";
        EXPECT_LE(targetSway.Frame.Sideways, Tower::RefusalShakeStrength + 1e-4f);
        EXPECT_GT(targetSway.Hoops.Sideways, 0.02f) << "with the hoops resting on it";
        // Neither term can be negative, so a small sum means both are small.
        EXPECT_LT(targetSway.Frame.Otherwise + targetSway.Hoops.Otherwise, 1e-4f) << "sideways only";
        const Parts after = PartsOf(target);
        for (std::size_t i = 0; i < after.Frame.size(); ++i) {
            EXPECT_LT(glm::distance(after.Frame[i], targetRest.Frame[i]), 1e-4f) << "frame part " << i;
        }
        // A refused hoop must not join the target, so both snapshots hold the same hoops and the
        // indices match.
        for (std::size_t i = 0; i < after.Hoops.size(); ++i) {
            EXPECT_LT(glm::distance(after.Hoops[i], targetRest.Hoops[i]), 1e-4f) << "hoop " << i;
        }
        EXPECT_EQ(LightHaptics(), 1);
    } else {
        // The cases that return the hoop to tower 0 skip this check; for them the haptic count,
        // the sound list and IsShaking show that nothing was refused.
        if (c.Target != 0) {
            EXPECT_LT(targetSway.Frame.Sideways + targetSway.Frame.Otherwise, 1e-4f) << "no shake";
        }
        EXPECT_EQ(LightHaptics(), 0);
    }
    EXPECT_FALSE(target.IsShaking());
    EXPECT_LT(otherSway.Frame.Sideways + otherSway.Hoops.Sideways, 1e-4f) << "the other towers keep still";
    // A refused hoop, or one dropped over nothing, returns to tower 0; otherwise it rests on
    // Target, which is again 0 when the player takes it back.
    const int landedOn = c.Refused || c.How == Move::DragOverNothing ? 0 : c.Target;
    EXPECT_EQ(TopOf(landedOn), hoop);
    // EmptyPosition is read once the hoop is back on the stack, and is expected to be the place of
    // that top hoop, not the slot above it.
    EXPECT_LT(glm::distance(hoop->GetTransform().Position(), TowerAt(landedOn).EmptyPosition()), 1e-3f);
    // The whole list is compared, so a repeated, missing or misplaced sound fails the case.
    EXPECT_EQ(Sounds(), c.Sounds);
}

// The names become part of the test names, so they must be unique and free of spaces. The levels
// isolate the reason for each result: in {2, 1, 2} the top matches the moved 2, so only the lack
// of room can refuse it, while {1, 1, 0} has room but the wrong top. {2, 0, 0} takes the hoop and
// still has a free slot, so no "locked" follows, whereas {2, 2, 0} becomes three alike.
INSTANTIATE_TEST_SUITE_P(Moves, RefusalTest,
                         ::testing::Values(RefusalCase{"DragOntoOtherType",
                                                       "def",
                                                       {{1, 2, 0}, {1, 0, 0}, {0, 0, 0}},
                                                       Move::DragOnto,
                                                       1,
                                                       true,
                                                       {"pickup", "refused", "land"}},
                                           RefusalCase{"DragOntoFullTowerFlat",
                                                       "Paper",
                                                       {{1, 2, 0}, {2, 1, 2}, {0, 0, 0}},
                                                       Move::DragOnto,
                                                       1,
                                                       true,
                                                       {"pickup", "refused", "land"}},
                                           RefusalCase{"TapOntoOtherType",
                                                       "def",
                                                       {{1, 2, 0}, {1, 0, 0}, {0, 0, 0}},
                                                       Move::TapOnto,
                                                       1,
                                                       true,
                                                       {"pickup", "refused", "land"}},
                                           RefusalCase{"TapOntoOtherTypeFlat",
                                                       "Paper",
                                                       {{1, 2, 0}, {1, 1, 0}, {0, 0, 0}},
                                                       Move::TapOnto,
                                                       1,
                                                       true,
                                                       {"pickup", "refused", "land"}},
                                           // Taken back by the player: no refusal.
                                           RefusalCase{"DragBackOntoItsOwnTower",
                                                       "def",
                                                       {{1, 2, 0}, {1, 0, 0}, {0, 0, 0}},
                                                       Move::DragOnto,
                                                       0,
                                                       false,
                                                       {"pickup", "land"}},
                                           RefusalCase{"TapTheSelectedTowerAgain",
                                                       "def",
                                                       {{1, 2, 0}, {1, 0, 0}, {0, 0, 0}},
                                                       Move::TapOnto,
                                                       0,
                                                       false,
                                                       {"pickup", "land"}},
                                           RefusalCase{"DragOverNothing",
                                                       "def",
                                                       {{1, 2, 0}, {1, 0, 0}, {0, 0, 0}},
                                                       Move::DragOverNothing,
                                                       1,
                                                       false,
                                                       {"pickup", "land"}},
                                           RefusalCase{"DragThatLands",
                                                       "def",
                                                       {{1, 2, 0}, {2, 0, 0}, {0, 0, 0}},
                                                       Move::DragOnto,
                                                       1,
                                                       false,
                                                       {"pickup", "land"}},
                                           // A landing that fills a tower with one colour locks it, with its
                                           // chime after the knock.
                                           RefusalCase{"TapThatLocksATower",
                                                       "def",
                                                       {{1, 2, 0}, {2, 2, 0}, {1, 0, 0}},
                                                       Move::TapOnto,
                                                       1,
                                                       false,
                                                       {"pickup", "land", "locked"}}),
                         [](const ::testing::TestParamInfo<RefusalCase>& param) { return param.param.Name; });

class RefusalSettingsTest : public BoardFixture {};

// The player's switches: with vibration off the refusal still shakes and sounds; with sound off it
// still shakes and ticks. A second refusal during the shake does not start another one.
TEST_F(RefusalSettingsTest, VibrationAndSoundSwitchesSilenceOnlyTheirOwnPart) {
    struct Case {
        const char* Name;
        bool Vibration;
        bool Sound;
        int LightHaptics;
        Names Sounds;
    };
    // The first case is the baseline for the other two. With sound off the list is empty, since
    // the switch also silences the pickup and the landing.
    const Case cases[] = {
        {"both on", true, true, 1, {"pickup", "refused", "land"}},
        {"vibration off", false, true, 0, {"pickup", "refused", "land"}},
        {"sound off", true, false, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Build({{1, 2, 0}, {1, 0, 0}, {0, 0, 0}});
        // All cases share one world, so the haptics and sounds of each are measured as the gain
        // since this point.
        const int lightBefore = LightHaptics();
        const std::size_t soundsBefore = Sounds().size();
        // Both switches are set on every pass, so the vibration turned off by the second case is
        // on again for the third.
        KestroNative::TapticManager::SetTapticEnabled(c.Vibration);
        engine::AudioSystem::Of(*_world).SetEnabled(c.Sound);
        const float baseX = TowerAt(1).Base->Position().x;

        Tap(0);
        Tap(1);
        // Checked straight after the tap, with no further steps, while the shake is still running.
        EXPECT_TRUE(TowerAt(1).IsShaking());
        EXPECT_GT(std::abs(TowerAt(1).Base->Position().x - baseX), 1e-3f);
        // Asks for a second shake directly. The counts are read after this call, so any haptic or
        // sound it added would show up there.
        EXPECT_FALSE(TowerAt(1).ShakeRefused()) << "one shake at a time";
        RunFor(1.0f);
        EXPECT_NEAR(TowerAt(1).Base->Position().x, baseX, 1e-5f);
        EXPECT_EQ(LightHaptics() - lightBefore, c.LightHaptics);
        // Kept in one variable so that both iterators below belong to the same list.
        const Names all = Sounds();
        // Drops the names heard before this case: with 3 earlier and 6 in all, the last 3 are
        // compared.
        EXPECT_EQ(Names(all.begin() + static_cast<std::ptrdiff_t>(soundsBefore), all.end()), c.Sounds);
    }
}

}  // namespace
}  // namespace zolvane::testing_board
