/*
 * Tests the rules a whole list of levels must keep to make a good difficulty curve, along with the
 * shape bookkeeping and the median. Most tests start from one synthetic curve that breaks nothing,
 * change a few levels and look at the report, so a failure points at a single rule. The opening's
 * fingerprint is taken from the curve before it is changed, because the check compares against it.
 * Tables of cases pair each breach with an edge value that must still pass, and some tests pin the
 * exact wording of the report.
 */
#include "tools/levels/CurveRules.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zolvane;

namespace {

// A one-tower puzzle per number below 1024: a 1, then the number's ten binary digits as kinds 1 and
// 2. Distinct numbers give distinct puzzles even under kind renaming, since the first hoop is always
// kind 1, and every puzzle has the same shape.
LevelData Puzzle(size_t number) {
    // The digits go in lowest first: number 5 gives 1, then 1, 2, 1, then seven 2s. Every tower is
    // thus eleven tall, which the cases about a new height rely on.
    std::vector<std::int32_t> tower{1};
    for (int bit = 0; bit < 10; ++bit) {
        tower.push_back((number >> bit) % 2 == 1 ? 1 : 2);
    }
    return LevelData::FromTowers({tower});
}

// 400 levels that keep every rule: scores rising slowly, each tenth level 10 points below the rest,
// 20 to 24 moves, and every other level after 60 trapping.
std::vector<CurveLevel> GoodCurve() {
    // Index i is level i + 1. Level 1 scores 20.0, level 9 scores 20.4, level 10 drops to 10.45
    // and level 11 is back at 20.5. The cases below are worked out from these numbers, so a change
    // here shifts their edges.
    std::vector<CurveLevel> curve;
    for (size_t i = 0; i < 400; ++i) {
        CurveLevel level;
        level.Level = Puzzle(i);
        level.FewestMoves = 20 + static_cast<int>(i % 5);
        level.Score = 20.0 + 0.05 * static_cast<double>(i) - ((i + 1) % 10 == 0 ? 10.0 : 0.0);
        // Index 60 is level 61, so the trapping levels are 61, 63 and on to 399: 170 of the 340
        // levels after 60.
        level.TrapRate = i >= 60 && i % 2 == 0 ? 0.25 : 0.0;
        curve.push_back(level);
    }
    return curve;
}

// Fingerprints the first OpeningLevels puzzles; scores and moves play no part. The curve must be
// at least that long, since it is indexed without a check.
std::uint64_t OpeningOf(const std::vector<CurveLevel>& curve) {
    std::vector<LevelData> opening;
    for (size_t i = 0; i < static_cast<size_t>(CurveRules::OpeningLevels); ++i) {
        opening.push_back(curve[i].Level);
    }
    return CurveRules::Fingerprint(opening);
}

// Levels are numbered from 1 below, as the player sees them.
TEST(CurveRulesTest, EachRuleCatchesItsBreachAndLetsTheEdgeThrough) {
    using Curve = std::vector<CurveLevel>;
    // Change edits a fresh good curve in place. Broken is compared with the start of the report
    // line, so it holds the rule's name and colon but not the figures after it.
    struct Case {
        const char* Name;
        std::function<void(Curve&)> Change;
        // The start of the one broken rule, or empty when every rule holds.
        std::string Broken;
    };
    // Applies f to levels first to last, both included and numbered from 1, hence the no - 1.
    // Cases that index the curve directly are one lower: c[199] is level 200.
    const auto levels = [](Curve& c, size_t first, size_t last, const std::function<void(CurveLevel&)>& f) {
        for (size_t no = first; no <= last; ++no) {
            f(c[no - 1]);
        }
    };
    // Each change has to break its own rule and no other. For the breathers, level 30 goes from
    // 11.45 to 21.45, in line with its neighbours at 21.4 and 21.5. For the cliff, level 121 falls
    // from 26.0 to 20.8 at 80 %, which is caught, and to 23.4 at 90 %, which is let through.
    const std::vector<Case> cases = {
        {"as built", [](Curve&) {}, ""},
        {"an opening level changed", [](Curve& c) { c[4].Level.Towers[0][1] = 3; }, "opening:"},
        {"a level not proved winnable", [](Curve& c) { c[199].FewestMoves = -1; }, "winnable:"},
        {"a level past the move limit", [](Curve& c) { c[199].FewestMoves = 51; }, "winnable:"},
        {"a level won at the start", [](Curve& c) { c[199].FewestMoves = 0; }, "winnable:"},
        // Level 150 again with its kinds swapped.
        {"a puzzle twice",
         [](Curve& c) {
             c[150].Level = c[149].Level.Copy();
             for (std::int32_t& v : c[150].Level.Towers[0]) {
                 // 3 - v turns 1 into 2 and 2 into 1. No hoop then matches level 150 as written,
                 // so only a comparison that sees through renamed kinds finds the repeat.
                 v = 3 - v;
             }
         },
         "no puzzle twice:"},
        {"a tenth level as hard as the nine before", [](Curve& c) { c[29].Score += 10.0; }, "breathers:"},
        {"a breather harder than the level after it", [](Curve& c) { c[30].Score = c[29].Score; },
         "breathers:"},
        {"the scores fall to 80 % from level 121 on",
         [&](Curve& c) { levels(c, 121, 400, [](CurveLevel& l) { l.Score *= 0.8; }); }, "no cliff:"},
        {"the scores fall to 90 % from level 121 on",
         [&](Curve& c) { levels(c, 121, 400, [](CurveLevel& l) { l.Score *= 0.9; }); }, ""},
        {"level 99 needs 41 moves", [](Curve& c) { c[98].FewestMoves = 41; }, "short before 100:"},
        {"level 100 needs 50 moves", [](Curve& c) { c[99].FewestMoves = 50; }, ""},
        {"fifty levels of 41 moves",
         [&](Curve& c) { levels(c, 301, 350, [](CurveLevel& l) { l.FewestMoves = 41; }); }, "length:"},
        // Half at 35 and half at 45: the median is exactly 40.
        {"fifty levels of 35 and 45 moves",
         [](Curve& c) {
             for (size_t no = 301; no <= 350; ++no) {
                 c[no - 1].FewestMoves = no % 2 == 0 ? 35 : 45;
             }
         },
         ""},
        {"a trap in every fourth level after 60",
         [&](Curve& c) {
             // The traps are cleared first, or the odd levels between the chosen ones would go on
             // trapping. Setting 61, 65 and on to 397 leaves 85 of 340 levels, a quarter where the
             // good curve has half.
             levels(c, 61, 400, [](CurveLevel& l) { l.TrapRate = 0.0; });
             for (size_t no = 61; no <= 400; no += 4) {
                 c[no - 1].TrapRate = 0.25;
             }
         },
         "traps:"},
        {"traps the player walks into less than one time in five",
         [&](Curve& c) {
             // The same 170 levels still trap, but at 0.15 each, so it is the rate and not the
             // number of levels that breaks the rule.
             levels(c, 61, 400, [](CurveLevel& l) { l.TrapRate = l.TrapRate > 0 ? 0.15 : 0.0; });
         },
         "traps:"},
        {"fewer traps in the last third",
         [&](Curve& c) { levels(c, 341, 400, [](CurveLevel& l) { l.TrapRate = 0.0; }); }, "traps grow:"},
        // The curve's towers are eleven tall: level 201 is the first of twelve.
        {"a new height, and a gentler level after it",
         [](Curve& c) {
             // The added hoop is of kind 2, which the curve already uses, so height 12 is the only
             // new thing.
             c[200].Level.Towers[0].push_back(2);
             // Level 201 scores 30.0 and level 202 would score 30.05. Setting it to 29.9 makes it
             // gentler, as the rule wants after a new shape.
             c[201].Score = c[200].Score - 0.1;
         },
         ""},
        {"a new height, and a level as hard after it",
         [](Curve& c) {
             c[200].Level.Towers[0].push_back(2);
             // Equal scores are the edge: the level after a new shape must score strictly lower,
             // so 30.0 after 30.0 is a breach.
             c[201].Score = c[200].Score;
         },
         "gentler after a new shape:"},
        {"a new height on the last level", [](Curve& c) { c[399].Level.Towers[0].push_back(2); }, ""},
        {"a height two steps away",
         [](Curve& c) {
             // Two hoops more make thirteen, two steps from the only height met so far.
             c[200].Level.Towers[0].insert(c[200].Level.Towers[0].end(), {2, 2});
             // Keeps the next level gentler, so that the jump in shape is the only rule broken.
             c[201].Score = c[200].Score - 0.1;
         },
         "one new shape at a time:"},
        {"a new height and a third kind at once",
         [](Curve& c) {
             // A single hoop of kind 3 brings both height 12 and a third kind, each of them one
             // new thing.
             c[200].Level.Towers[0].push_back(3);
             c[201].Score = c[200].Score - 0.1;
         },
         "one new shape at a time:"},
        {"a second row, and a gentler level after it",
         [](Curve& c) {
             c[200].Level.Towers.assign(5, c[200].Level.Towers[0]);
             c[201].Score = c[200].Score - 0.1;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Built anew for each case, so no change leaks into the next one.
        Curve curve = GoodCurve();
        // Has to come before Change: taken afterwards, the fingerprint would match the altered
        // opening and that case would find nothing broken.
        const std::uint64_t opening = OpeningOf(curve);
        c.Change(curve);
        const CurveRules::Report report = CurveRules::Check(curve, opening);
        if (c.Broken.empty()) {
            // GoogleTest evaluates the streamed message only when the check fails, so front() is
            // not called on the empty list of a passing report.
            EXPECT_TRUE(report.Ok()) << report.Broken.front();
        } else {
            std::string broken;
            for (const std::string& line : report.Broken) {
                broken += line + "\n";
            }
            // Exactly one line: a case that trips a second rule fails too, and the joined text
            // shows which ones. ASSERT also guards the front() below.
            ASSERT_EQ(report.Broken.size(), 1u) << broken;
            // rfind with position 0 can match only at the very start, which makes it a test for a
            // prefix.
            EXPECT_EQ(report.Broken.front().rfind(c.Broken, 0), 0u) << broken;
        }
    }
}

TEST(CurveRulesTest, TheReportSaysByHowMuchAndCountsTheTrappingLevels) {
    std::vector<CurveLevel> curve = GoodCurve();
    const std::uint64_t opening = OpeningOf(curve);
    const CurveRules::Report good = CurveRules::Check(curve, opening);
    EXPECT_EQ(good.LevelsAfterTraps, 340);
    EXPECT_EQ(good.TrappingLevels, 170);
    // Levels 99 and 50 both go over 40 moves, and the report must fold them into one line with the
    // count, 2, and the worst value, 47.
    curve[98].FewestMoves = 47;
    curve[49].FewestMoves = 43;
    const CurveRules::Report report = CurveRules::Check(curve, opening);
    ASSERT_EQ(report.Broken.size(), 1u);
    EXPECT_EQ(report.Broken.front(), "short before 100: 2 levels need more than 40 moves, up to 47");
    // A short file is held to the opening too.
    curve.resize(30);
    EXPECT_EQ(CurveRules::Check(curve, opening).Broken.front().rfind("opening: the file has 30 levels", 0),
              0u);
}

TEST(CurveRulesTest, ANewShapeIsNamedWithItsLevel) {
    std::vector<CurveLevel> curve = GoodCurve();
    const std::uint64_t opening = OpeningOf(curve);
    EXPECT_TRUE(CurveRules::Check(curve, opening).NewShapes.empty());
    // Only the shape is changed and the scores keep rising, so the new height is listed in
    // NewShapes and also breaks the rule about what follows it.
    curve[200].Level.Towers[0].push_back(2);
    const CurveRules::Report report = CurveRules::Check(curve, opening);
    EXPECT_EQ(report.NewShapes, std::vector<std::string>{"level 201: height 12"});
    ASSERT_EQ(report.Broken.size(), 1u);
    // Level 202 scores 20 + 0.05 * 201 = 30.05, which the report gives to one decimal as 30.1.
    EXPECT_EQ(report.Broken.front(),
              "gentler after a new shape: 1 levels after a new shape score no lower than it, first level 201 "
              "brings height 12 and scores 30.0, the next 30.1");
    // Two heights up at once, with a gentler level after it.
    curve[200].Level.Towers[0].push_back(2);
    // Drops level 202 well below the 30.0 of level 201. That clears the breach seen above and
    // leaves only the jump from height 11 to 13.
    curve[201].Score = 20.0;
    const CurveRules::Report twice = CurveRules::Check(curve, opening);
    ASSERT_EQ(twice.Broken.size(), 1u);
    EXPECT_EQ(
        twice.Broken.front(),
        "one new shape at a time: 1 levels bring more than one new thing, first level 201 brings height "
        "13, 2 steps");
}

// What a level shows for the first time, counted in steps, after the shapes met before it.
TEST(CurveRulesTest, ShapesMetCountsWhatIsNew) {
    using Shape = CurveRules::Shape;
    // Met holds the shapes seen earlier, Level the one asked about. A Shape lists towers, height,
    // kinds and room in that order, so {4, 3, 3, 1.0} is four towers of height 3 with three kinds
    // and one tower's worth of free slots.
    struct Case {
        const char* Name;
        std::vector<Shape> Met;
        Shape Level;
        int Steps;
        std::string What;
    };
    // Height counts its distance to the nearest height met: after 3 and 5, height 4 is one step.
    // Kinds count only above the most met, so 2 to 4 is two steps. Room is measured against boards
    // with at least as many kinds: a three-kind board with room 1.0 does not excuse a four-kind
    // one, while an earlier four-kind board does. Less room is one step even when it shrinks by
    // half a tower.
    const std::vector<Case> cases = {
        {"the first level", {}, {3, 3, 2, 1.0}, 0, ""},
        {"the same shape", {{3, 3, 2, 1.0}}, {3, 3, 2, 1.0}, 0, ""},
        {"one kind more", {{3, 3, 2, 1.0}}, {4, 3, 3, 1.0}, 1, "3 kinds"},
        {"fewer kinds on fewer towers", {{5, 4, 3, 2.0}}, {4, 4, 2, 2.0}, 0, ""},
        {"fewer kinds, and an empty tower fewer", {{5, 4, 3, 2.0}}, {3, 4, 2, 1.0}, 1, "1 empty tower"},
        {"two kinds more", {{5, 3, 2, 1.0}}, {5, 3, 4, 1.0}, 2, "4 kinds"},
        {"a second row", {{4, 3, 3, 1.0}}, {5, 3, 3, 2.0}, 1, "a second row"},
        {"a height between two met", {{3, 3, 2, 1.0}, {4, 5, 2, 2.0}}, {4, 4, 2, 2.0}, 1, "height 4"},
        {"a height two away", {{4, 3, 2, 2.0}}, {4, 5, 2, 2.0}, 2, "height 5"},
        {"a lower height", {{4, 4, 2, 2.0}}, {4, 3, 2, 2.0}, 1, "height 3"},
        {"one empty tower fewer", {{10, 4, 8, 2.0}}, {9, 4, 8, 1.0}, 1, "1 empty tower"},
        // Less room than the boards of the most kinds met, and a kind more: two things.
        {"a kind more and an empty tower fewer",
         {{10, 4, 8, 2.0}},
         {10, 4, 9, 1.0},
         2,
         "9 kinds and 1 empty tower"},
        // A small board had as little room: the big one's room is no news.
        {"as little room as a board of as many kinds",
         {{5, 4, 4, 1.0}, {10, 4, 8, 2.0}},
         {5, 4, 4, 1.0},
         0,
         ""},
        {"less room than every board of as many kinds",
         {{5, 4, 3, 1.0}, {10, 4, 8, 2.0}},
         {5, 4, 4, 1.0},
         1,
         "1 empty tower"},
        {"half a tower's room fewer", {{3, 4, 2, 1.0}}, {3, 4, 2, 0.5}, 1, "0.5 empty towers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts with nothing met, and its own level is not added before the question,
        // since a shape already met is no news.
        CurveRules::ShapesMet met;
        for (const Shape& shape : c.Met) {
            met.Add(shape);
        }
        const CurveRules::ShapesMet::New found = met.NewIn(c.Level);
        EXPECT_EQ(found.Steps, c.Steps);
        EXPECT_EQ(found.What, c.What);
    }
    // The room is counted in towers, free slots over the height.
    const Shape shape = CurveRules::ShapeOf(LevelData::FromTowers({{1, 1, 2}, {2, 2, 0}, {1, 0, 0}}));
    EXPECT_EQ(shape.Towers, 3);
    EXPECT_EQ(shape.Height, 3);
    EXPECT_EQ(shape.Kinds, 2);
    // The three zeros are free slots: 3 over a height of 3 gives 1.0, although no single tower
    // here is empty. Zeros are not counted as a kind either.
    EXPECT_DOUBLE_EQ(shape.Room, 1.0);
    EXPECT_EQ(shape.Rows(), 1);
}

TEST(CurveRulesTest, MedianOfOddAndEvenCounts) {
    // An empty list gives 0 instead of failing. The other inputs are unsorted on purpose, and an
    // even count takes the mean of the middle two: (2 + 3) / 2 = 2.5.
    EXPECT_DOUBLE_EQ(CurveRules::Median({}), 0.0);
    EXPECT_DOUBLE_EQ(CurveRules::Median({3.0, 1.0, 2.0}), 2.0);
    EXPECT_DOUBLE_EQ(CurveRules::Median({4.0, 1.0, 3.0, 2.0}), 2.5);
}

}  // namespace
