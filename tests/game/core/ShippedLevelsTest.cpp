/*
 * Checks the level file the game ships and the command-line tool that checks, deals and measures
 * levels. The ShippedLevelsTest cases share one parse of Levels.json, made before the first of
 * them runs and read only through a const reference, except the winnability case, which hands the
 * path to the tool's own checker. The LevelToolTest cases instead mostly write small inputs into a
 * TempDir, run the tool with an argument list, and look for pieces of text in its output and error
 * streams beside the exit code. Size assertions come before the loops over shipped levels, so that
 * a file which failed to load cannot pass by giving a loop nothing to do.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "game/board/BoardContent.h"
#include "game/core/LevelFile.h"
#include "game/core/LevelSolver.h"
#include "game/core/LevelWinnableChecker.h"
#include "tests/game/core/LevelToolRun.h"
#include "tools/levels/CurveRules.h"
#include "tools/levels/LevelStats.h"

using namespace zolvane;

namespace {

// The kind count that the shipped themes must yield. The tool's table of cases spells the same
// figure by hand, in the message "the themes have 12 item kinds" and in the refused kind 13, so a
// theme change that moves it touches those strings as well.
constexpr int ThemeKinds = 12;

// The environment variable wins over the path compiled in. A variable that is set but empty counts
// as unset; otherwise LevelsPath would come out as "/Levels.json" at the root of the disk.
std::string AssetsPath() {
    const char* assets = std::getenv("ZOLVANE_ASSETS");
    return std::string(assets != nullptr && *assets != '\0' ? assets : ZOLVANE_SOURCE_ASSETS);
}

std::string LevelsPath() {
    return AssetsPath() + "/Levels.json";
}

// Ends every line with a newline, the last one too, and gives an empty string for no lines. It
// serves the failure messages, which are only built when an expectation fails.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    return text;
}

// Holds the parsed level file for the whole suite, so that a thousand levels and more are read
// once and not once per test. Tests must not change it: one that needs a different version copies
// it first, as the limits test does.
class ShippedLevelsTest : public testing::Test {
protected:
    // GoogleTest calls this once, before the suite's first test. A failed parse does not stop the
    // suite here: the errors stay in the result, and LevelsFitTheBoardAndTheTheme is the test that
    // asserts there are none.
    static void SetUpTestSuite() { _file = new LevelFileResult(LevelFile::ReadPath(LevelsPath())); }
    static void TearDownTestSuite() {
        delete _file;
        _file = nullptr;
    }

    // Valid only between SetUpTestSuite and TearDownTestSuite; outside that span the pointer is
    // null. Code that runs during static initialisation must not call it.
    static const LevelFileResult& File() { return *_file; }

private:
    static inline LevelFileResult* _file = nullptr;
};

TEST_F(ShippedLevelsTest, EveryLevelIsWinnableWithinTheMoveLimit) {
    // The informed search on one thread, as the game runs it.
    CheckOptions options;
    options.Threads = 1;
    const CheckReport report = LevelTool::CheckFile(LevelsPath(), options);
    EXPECT_TRUE(report.Errors.empty()) << Joined(report.Errors);
    // An assertion and not an expectation: with an empty report the loop below would check nothing
    // and the test would say little about why.
    ASSERT_GE(report.Levels.size(), 1000u);
    for (const LevelCheck& check : report.Levels) {
        EXPECT_TRUE(check.Result.IsWinnable())
            << LevelTool::FormatCheck(check, LevelSolverOptions::DefaultMoveLimit);
        // A count of 0 would mean the start is already a win, so the lower bound catches a level
        // that asks for no move.
        EXPECT_GE(check.Result.FewestMoves, 1) << "level " << check.Index << " starts won";
        // The first levels stay gentle.
        if (check.Index < 10) {
            EXPECT_LE(check.Result.FewestMoves, 12) << "level " << check.Index;
        }
    }
    EXPECT_EQ(report.ExitCode(), 0);
}

TEST_F(ShippedLevelsTest, LevelsFitTheBoardAndTheTheme) {
    const LevelFileResult& file = File();
    ASSERT_TRUE(file.Errors.empty()) << Joined(file.FormatErrors());
    ASSERT_GE(file.Levels.size(), 1000u);
    std::vector<std::string> themeErrors;
    const LevelLimits limits = zolvane::ReadLevelLimits(AssetsPath(), themeErrors);
    EXPECT_TRUE(themeErrors.empty()) << Joined(themeErrors);
    EXPECT_EQ(limits.KindCount, ThemeKinds);
    EXPECT_EQ(limits.MaxHeight, 6);
    // The limits are applied to a copy, because the findings are then read back from that same
    // object while the other tests still rely on the shared parse.
    LevelFileResult limited = file;
    LevelFile::ApplyLimits(limited, limits);
    EXPECT_TRUE(limited.Errors.empty()) << Joined(limited.FormatErrors());
    EXPECT_TRUE(limited.Warnings.empty()) << Joined(limited.FormatWarnings());

    std::set<size_t> heights;
    size_t mostTowers = 0;
    for (size_t i = 0; i < file.Levels.size(); ++i) {
        const LevelData& level = file.Levels[i];
        SCOPED_TRACE("level " + std::to_string(i));
        // Ties each number to its place: entry 0 is level 1, entry 1 is level 2, and so on. That
        // rules out gaps, repeats and levels moved without being renumbered.
        EXPECT_EQ(level.LevelNo, static_cast<int>(i) + 1);
        EXPECT_GE(level.Towers.size(), 2u);
        EXPECT_LE(level.Towers.size(), 14u);
        const size_t height = level.Towers.front().size();
        EXPECT_GE(height, 3u);
        EXPECT_LE(height, 6u);
        heights.insert(height);
        mostTowers = std::max(mostTowers, level.Towers.size());
        EXPECT_FALSE(level.IsLevelInWinState());
        // Paired with the line above: a level must be neither finished nor stuck before the player
        // touches it.
        EXPECT_TRUE(level.IsThereAvailableAnyMove());
    }
    // The curve reaches the whole range.
    EXPECT_EQ(heights, (std::set<size_t>{3, 4, 5, 6}));
    // The loop only caps the count at 14; this asks that some level really reaches it, as the set
    // of heights does for 3 to 6 slots. Changing the largest board therefore means changing both
    // places.
    EXPECT_EQ(mostTowers, 14u);
    EXPECT_LE(file.Levels[1].Towers.size(), 3u);
    EXPECT_LE(file.Levels[2].Towers.size(), 3u);
}

TEST_F(ShippedLevelsTest, NoPuzzleAppearsTwiceUpToTowerOrderAndKindNames) {
    std::map<std::string, size_t> seen;
    for (size_t i = 0; i < File().Levels.size(); ++i) {
        // The canonical text is the key and the level's index the value. When the key is already
        // there, emplace leaves the map as it is and returns the earlier entry, so the message can
        // name both levels of the pair.
        const auto [at, added] = seen.emplace(LevelStatistics::CanonicalPuzzle(File().Levels[i]), i);
        EXPECT_TRUE(added) << "level " << i << " is level " << at->second << " again";
    }
}

// The curve's rules: the opening as it shipped, the saw-tooth, no cliff, length rising slowly and
// traps the simulated player walks into rising instead. Levels are measured side by side; the
// figures do not depend on the threads.
TEST_F(ShippedLevelsTest, TheCurveKeepsItsRules) {
    const std::vector<LevelData>& levels = File().Levels;
    ASSERT_GE(levels.size(), 1000u);
    // Sized in full before any thread starts. Each worker writes only the elements whose index it
    // drew, and the vector never grows meanwhile, so the writes need no lock.
    std::vector<CurveLevel> curve(levels.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The atomic increment hands each index to exactly one worker, and a slow level holds up
        // only the worker that drew it. A worker stops at its first index past the end, so the
        // counter finishes above the size by one for each worker.
        for (size_t i = next++; i < levels.size(); i = next++) {
            curve[i] = LevelStatistics::ForRules(levels[i], LevelStatistics::Measure(levels[i]));
        }
    };
    std::vector<std::thread> pool;
    // Counting starts at 1 because the calling thread works too. With 4 hardware threads this
    // starts 3, with 16 the cap of 8 leaves 7, and when hardware_concurrency reports 0 for unknown
    // the inner max makes it 1 and no extra thread starts.
    for (unsigned i = 1; i < std::min(8u, std::max(1u, std::thread::hardware_concurrency())); ++i) {
        pool.emplace_back(work);
    }
    work();
    // Every worker must be joined before the curve is read: the check needs all the figures, and
    // the lambda refers to locals of this test.
    for (auto& thread : pool) {
        thread.join();
    }
    const CurveRules::Report report = CurveRules::Check(curve);
    EXPECT_TRUE(report.Ok()) << Joined(report.Broken);
    // Asks for at least a third, multiplied out to avoid integer division. With 10 levels after
    // traps, 3 trapping ones give 9 and fail, while 4 give 12 and pass.
    EXPECT_GE(report.TrappingLevels * 3, report.LevelsAfterTraps);
}

// The quick search for a win from an early position settles most of them before the exact solver
// would; on levels from all over the file it must leave every figure as the exact solver alone
// gives it.
TEST_F(ShippedLevelsTest, TheQuickSearchForAWinChangesNoFigure) {
    const std::vector<LevelData>& levels = File().Levels;
    ASSERT_GE(levels.size(), 1000u);
    StatsOptions exact;
    exact.QuickWinSearch = false;
    // Copied from the exact options so that the two runs differ in this one switch, and any
    // difference in the figures must come from it.
    StatsOptions quick = exact;
    quick.QuickWinSearch = true;
    // A sample, since each level is measured twice. The indices run 6, 103, 200 and so on, so a
    // file of 1000 levels gives 11 of them, the last at 976.
    for (size_t i = 6; i < levels.size(); i += 97) {
        SCOPED_TRACE("level " + std::to_string(i + 1));
        const LevelStats slow = LevelStatistics::Measure(levels[i], exact);
        const LevelStats fast = LevelStatistics::Measure(levels[i], quick);
        EXPECT_EQ(fast.EarlyPositions, slow.EarlyPositions);
        EXPECT_EQ(fast.Traps, slow.Traps);
        EXPECT_EQ(fast.UndecidedTraps, slow.UndecidedTraps);
        // The player's walks into traps read the same positions.
        EXPECT_EQ(fast.Player.Trapped, slow.Player.Trapped);
        EXPECT_EQ(fast.Score, slow.Score);
    }
}

// The tutorial turns off the collider of tower 1, so its level must be won without lifting a hoop
// off that tower.
TEST_F(ShippedLevelsTest, TutorialLevelIsWonWithoutLiftingTower1) {
    ASSERT_FALSE(File().Levels.empty());
    const LevelData& tutorial = File().Levels.front();
    // The loops below try towers 0 to 2 by literal bounds, so the search is right only for three
    // towers.
    ASSERT_EQ(tutorial.Towers.size(), 3u);

    constexpr int Frozen = 1;
    std::set<std::vector<std::vector<std::int32_t>>> seen{tutorial.Towers};
    std::vector<LevelData> frontier{tutorial};
    bool won = false;
    for (int moves = 1; moves <= LevelSolverOptions::DefaultMoveLimit && !won && !frontier.empty(); ++moves) {
        std::vector<LevelData> next;
        for (const LevelData& state : frontier) {
            for (int from = 0; from < 3; ++from) {
                for (int to = 0; to < 3; ++to) {
                    LevelData copy = state.Copy();
                    // The order of these tests matters. Tower 1 is barred as a source only and may
                    // still receive hoops; MoveItem changes the copy when the move is legal; and
                    // only then can the insert ask whether the resulting position is new.
                    // Inserting first would look up the position before the move, which is already
                    // in the set, and drop every move.
                    if (from == Frozen || from == to || !copy.MoveItem(from, to) ||
                        !seen.insert(copy.Towers).second) {
                        continue;
                    }
                    won = won || copy.IsLevelInWinState();
                    next.push_back(std::move(copy));
                }
            }
        }
        frontier = std::move(next);
    }
    EXPECT_TRUE(won);
}

TEST_F(ShippedLevelsTest, SmallLevelsGetTheSameVerdictFromTheGamesChecker) {
    // The game's checker keeps states in tower order in a list: quadratic, and soon slow. Levels
    // whose search passes a few states are left out.
    LevelSolverOptions options;
    options.Method = SolveMethod::BreadthFirst;
    // Keeps the comparison to small searches, as the checker's cost grows much faster than the
    // solver's. Raising it compares more levels but lengthens the test steeply.
    options.MaxStates = 150;
    const LevelSolver solver(options);
    int compared = 0;
    for (size_t i = 0; i < File().Levels.size(); ++i) {
        const LevelData& level = File().Levels[i];
        const LevelSolveResult result = solver.Solve(level);
        if (result.Verdict == SolveVerdict::StateLimitReached) {
            continue;
        }
        ++compared;
        EXPECT_EQ(LevelWinnableChecker::Check(level), result.IsWinnable()) << "level " << i;
    }
    // Guards against the skip above leaving out nearly everything, in which case the test would
    // pass without having compared anything.
    EXPECT_GE(compared, 8);
}

// A folder that lives as long as the object and is deleted with its contents. Copying is off
// because two objects holding one path would both remove it, the first while the other still used
// it.
class TempDir {
public:
    TempDir() {
        // The process id keeps test processes running at the same time apart, and the counter
        // keeps apart several folders within one process, such as the nested ones in the themes
        // test.
        _path = std::filesystem::temp_directory_path() /
                ("zolvane-levels-" + std::to_string(getpid()) + "-" + std::to_string(_next++));
        std::filesystem::create_directories(_path);
    }
    ~TempDir() {
        // The overload with an error code reports a failed removal there and does not throw, since
        // an exception leaving a destructor would end the whole test run.
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return _path; }

    // The name may hold subfolders, as in "Themes/def.json", which are made on the way. The stream
    // is a temporary that closes at the end of its statement, so the file is complete before its
    // path is returned. Binary mode keeps the bytes exact, which the case with a NUL in the text
    // needs.
    std::string Write(const std::string& name, const std::string& text) const {
        const auto path = _path / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

private:
    std::filesystem::path _path;
    static inline int _next = 0;
};

// A first level the tutorial can play (0->1, then 2->0), numbered `no`.
std::string TutorialLevel(int no) {
    // Won in two moves: 0->1 gives [1,1,0], [2,2,2], [1,0,0], and 2->0 then completes the first
    // tower. The table's "fewest moves 2" for level 7 rests on this layout.
    return R"({"no": )" + std::to_string(no) + R"(, "data": [[1,1,2],[2,2,0],[1,0,0]]})";
}

// The tutorial level, then `level`.
std::string AfterTutorial(const std::string& level) {
    // The level under test stands second, because the first is also held to the tutorial's rule.
    // That is why the cases number it 2 and expect messages about level 2.
    return std::string("[").append(TutorialLevel(1)).append(", ").append(level).append("]");
}

// Runs the check command on one small file per case. Expected texts are looked for as substrings,
// so output beyond them does not fail a case; the exit code must match exactly.
TEST(LevelToolTest, CheckExitCodeAndLines) {
    struct Case {
        const char* Name;
        std::string Text;
        std::vector<std::string> Options;
        int ExitCode;
        // Must appear in the output, or in the error stream.
        std::vector<std::string> Out;
        std::vector<std::string> Err;
    };
    // Needs three moves: 0->2 lifts the 2 off, 1->0 completes the ones, and 1->2 completes the
    // twos. A limit of 2 therefore falls one short, which the second case uses.
    const std::string unequal = R"({"no": 2, "data": [[1,2],[2,1],[0,0]]})";
    const std::vector<Case> cases = {
        {"winnable, named by number",
         "[" + TutorialLevel(7) + R"(, {"no": 8, "data": [[1,2],[2,1],[0,0]]}])",
         {},
         0,
         {"level 7: winnable within 50 moves, fewest moves 2, ",
          "level 8: winnable within 50 moves, fewest moves 3, ",
          "2 levels checked: 2 winnable within 50 moves, 0 not winnable, 0 undecided, 0 file errors"},
         {}},
        {"beyond the limit",
         AfterTutorial(unequal),
         {"--limit", "2"},
         1,
         {"level 2: not winnable within 2 moves", "1 winnable within 2 moves, 1 not winnable"},
         {}},
        {"kinds of ten and more",
         AfterTutorial(R"({"no": 2, "data": [[11,1,1,11],[11,1,11,1],[0,0,0,0]]})"),
         {},
         0,
         {"level 2: winnable within 50 moves, fewest moves 8, "},
         {}},
        {"no legal move",
         AfterTutorial(R"({"no": 2, "data": [[1,2],[2,1]]})"),
         {},
         1,
         {"1 levels checked"},
         {"Levels.json: level 2: has no legal move"}},
        {"won already",
         AfterTutorial(R"({"no": 2, "data": [[1,1],[0,0]]})"),
         {},
         1,
         {},
         {"Levels.json: level 2: is won before any move"}},
        {"taller than the themes' towers",
         AfterTutorial(R"({"no": 2, "data": [[1,2,1,2,1,2,1],[2,1,2,1,2,1,0],[0,0,0,0,0,0,0]]})"),
         {},
         1,
         {},
         {"Levels.json: level 2: its towers are 7 slots tall but the themes' towers hold at most 6"}},
        {"a kind above the themes'",
         AfterTutorial(R"({"no": 2, "data": [[13,1],[1,13],[0,0]]})"),
         {},
         1,
         {},
         {"Levels.json: level 2: tower 0 slot 0 holds kind 13 but the themes have 12 item kinds"}},
        {"the largest kind",
         AfterTutorial(R"({"no": 2, "data": [[2147483647,0],[0,0]]})"),
         {},
         1,
         {},
         {"Levels.json: level 2: tower 0 slot 0 holds kind 2147483647 but the themes have 12 item kinds"}},
        {"a first level the tutorial cannot play",
         R"([{"no": 1, "data": [[2,0,0],[1,2,0],[1,0,0]]}, )" + TutorialLevel(2) + "]",
         {},
         1,
         {"level 2: winnable within 50 moves"},
         {"Levels.json: level 1: the first level is the tutorial's, which never lets a hoop be lifted off "
          "tower "
          "1"}},
        {"not JSON", "[{\"no\": 1,", {}, 1, {"0 levels checked"}, {"Levels.json: not valid JSON"}},
        {"bytes after a NUL",
         AfterTutorial(unequal) + std::string(1, '\0') + "junk",
         {},
         1,
         {"0 levels checked"},
         {"Levels.json: not valid JSON: a NUL byte at byte "}},
        {"a key twice",
         AfterTutorial(R"({"no": 2, "data": [[1,2],[2,1],[0,0]], "no": 3})"),
         {},
         1,
         {},
         {R"(Levels.json: level 3: has the key "no" more than once)"}},
        {"a number twice",
         "[" + TutorialLevel(1) + ", " + TutorialLevel(1) + "]",
         {},
         0,
         {"2 levels checked: 2 winnable"},
         {"warning: Levels.json: level 1: entries 1 and 2 both have this number"}},
        {"empty array", "[]", {}, 1, {}, {"Levels.json: the array of levels is empty"}},
        {"a bad level among good ones",
         R"([{"no": 1, "data": [[1,0,2],[2,1,0]]}, )" + TutorialLevel(2) + "]",
         {},
         1,
         {"level 2: winnable within 50 moves", "1 levels checked: 1 winnable"},
         {"Levels.json: level 1: tower 0 has a hoop (kind 2) above an empty slot"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new folder for each case, while the file keeps the name Levels.json that the expected
        // error lines begin with.
        TempDir dir;
        std::vector<std::string> args = {"check", dir.Write("Levels.json", c.Text)};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const LevelToolRun run = RunLevelTool(args);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Out << run.Err;
        for (const auto& text : c.Out) {
            EXPECT_NE(run.Out.find(text), std::string::npos) << "missing '" << text << "' in\n" << run.Out;
        }
        for (const auto& text : c.Err) {
            EXPECT_NE(run.Err.find(text), std::string::npos) << "missing '" << text << "' in\n" << run.Err;
        }
    }

    const LevelToolRun missing = RunLevelTool({"check", "/nonexistent/Levels.json"});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(missing.Err.find("Levels.json: cannot be read"), std::string::npos) << missing.Err;
}

TEST(LevelToolTest, CheckHoldsLevelsToTheThemesOfTheAssetsFolder) {
    TempDir dir;
    const std::string levels =
        dir.Write("Levels.json", AfterTutorial(R"({"no": 2, "data": [[1,2,1,2],[2,1,2,1],[0,0,0,0]]})"));

    // The shipped themes hold six slots.
    const LevelToolRun shipped = RunLevelTool({"check", levels, "--assets", AssetsPath()});
    EXPECT_EQ(shipped.ExitCode, 0) << shipped.Out << shipped.Err;

    // A theme of four slots takes the four-tall level; one of three refuses it.
    std::ifstream in(AssetsPath() + "/Themes/def.json", std::ios::binary);
    std::stringstream record;
    record << in.rdbuf();
    const std::string text = record.str();
    // The position found here is used to edit the record, so it must exist: replacing at npos
    // would throw. Changing how the shipped theme writes its slot count breaks this search.
    const auto slots = text.find("\"SlotCount\": 6");
    ASSERT_NE(slots, std::string::npos);
    for (const int count : {4, 3}) {
        TempDir assets;
        std::string changed = text;
        // 14 is the length of the text searched for above, quotes, space and digit included. Each
        // pass edits a new copy of the record, so the position stays right for both counts.
        changed.replace(slots, 14, "\"SlotCount\": " + std::to_string(count));
        assets.Write("Themes/def.json", changed);
        const LevelToolRun run = RunLevelTool({"check", levels, "--assets", assets.Path().string()});
        SCOPED_TRACE(run.Err);
        EXPECT_EQ(run.ExitCode, count == 4 ? 0 : 1);
        // Compares "message found" with "three slots", so one line checks that the refusal appears
        // for 3 and also that it is absent for 4.
        EXPECT_EQ(
            run.Err.find("level 2: its towers are 4 slots tall but the themes' towers hold at most 3") !=
                std::string::npos,
            count == 3);
    }

    // Without themes the limits are unknown, which fails the check.
    TempDir empty;
    const std::string nowhere = empty.Path().string();
    const LevelToolRun run = RunLevelTool({"check", levels, "--assets", nowhere});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("the themes under " + nowhere + " cannot be read"), std::string::npos) << run.Err;
}

// The example in the README is the first thing an author copies: it must pass the tool.
TEST(LevelToolTest, TheReadmesExampleLevelPassesTheCheck) {
    // Found from the source tree and not through AssetsPath, so pointing the environment variable
    // at another assets folder does not change which README is read.
    std::ifstream in(std::filesystem::path(ZOLVANE_SOURCE_ASSETS).parent_path() / "README.md",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const auto start = readme.find("`{\"no\": ");
    ASSERT_NE(start, std::string::npos) << "the README shows no example level";
    const auto end = readme.find("}`", start);
    ASSERT_NE(end, std::string::npos);
    // Skips the opening backtick and keeps the closing brace. With the backtick at 10 and the
    // brace at 50, it takes 40 characters, from 11 to 50.
    std::string example = readme.substr(start + 1, end - start);
    // The README may wrap the example over several lines; the breaks are taken out so that the
    // level is checked as one line.
    std::erase(example, '\n');

    std::vector<std::string> themeErrors;
    CheckOptions options;
    options.Limits = zolvane::ReadLevelLimits(AssetsPath(), themeErrors);
    ASSERT_TRUE(themeErrors.empty()) << Joined(themeErrors);
    const CheckReport report = LevelTool::CheckText("[" + example + "]", "README.md", options);
    EXPECT_EQ(report.ExitCode(), 0) << example << "\n" << Joined(report.Errors);
    ASSERT_EQ(report.Levels.size(), 1u) << example;
    EXPECT_TRUE(report.Levels[0].Result.IsWinnable()) << example;
}

TEST(LevelToolTest, GenerateKeepsOnlyProvenLevelsInRange) {
    const LevelToolRun run =
        RunLevelTool({"generate", "--towers", "6", "--height", "4", "--kinds", "4", "--empty", "2", "--seed",
                      "7", "--count", "5", "--min-moves", "11", "--max-moves", "14", "--first-no", "3"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const LevelFileResult file = LevelFile::Parse(run.Out, "generated");
    ASSERT_TRUE(file.Errors.empty()) << Joined(file.FormatErrors());
    ASSERT_EQ(file.Levels.size(), 5u);
    std::set<std::vector<std::vector<std::int32_t>>> distinct;
    for (size_t i = 0; i < file.Levels.size(); ++i) {
        const LevelData& level = file.Levels[i];
        EXPECT_EQ(level.LevelNo, 3 + static_cast<int>(i));
        EXPECT_EQ(level.Towers.size(), 6u);
        // Solves each dealt level again with the default solver, so the range is proven from the
        // printed levels and does not rest on the generator's word.
        const LevelSolveResult result = LevelSolver().Solve(level);
        EXPECT_TRUE(result.IsWinnable());
        EXPECT_GE(result.FewestMoves, 11);
        EXPECT_LE(result.FewestMoves, 14);
        // Sorting the towers makes two deals that differ only in tower order count as one. Levels
        // that differ only in the names of their kinds would still count as two.
        auto sorted = level.Towers;
        std::sort(sorted.begin(), sorted.end());
        distinct.insert(sorted);
    }
    EXPECT_EQ(distinct.size(), 5u);

    // The same seed deals the same levels.
    EXPECT_EQ(
        RunLevelTool({"generate", "--towers", "6", "--height", "4", "--kinds", "4", "--empty", "2", "--seed",
                      "7", "--count", "5", "--min-moves", "11", "--max-moves", "14", "--first-no", "3"})
            .Out,
        run.Out);

    // Three towers of three never need 20 moves: the request fails and says so.
    const LevelToolRun impossible = RunLevelTool({"generate", "--towers", "3", "--height", "3", "--kinds",
                                                  "2", "--empty", "1", "--min-moves", "20", "--tries", "50"});
    EXPECT_EQ(impossible.ExitCode, 1);
    EXPECT_NE(impossible.Err.find("found 0 of 1 levels in 50 deals"), std::string::npos) << impossible.Err;
}

TEST(LevelToolTest, PlanKeepsItsOrderAndReportsItsMistakes) {
    TempDir dir;
    // One level written out and one line asking for two deals give three levels, with the comment
    // line adding none. The checks on entries 0 and 2 show that the plan's order is kept and the
    // numbers run on across its lines.
    const std::string plan = dir.Write("plan.txt",
                                       "# warm-up first\n"
                                       "level [[1,1,2],[2,2,0],[1,0,0]]\n"
                                       "towers=4 height=3 kinds=3 empty=1 seed=2 count=2 min=5 max=9\n");
    const LevelToolRun run = RunLevelTool({"generate", "--plan", plan});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const LevelFileResult file = LevelFile::Parse(run.Out, "generated");
    ASSERT_EQ(file.Levels.size(), 3u);
    EXPECT_EQ(file.Levels[0].Towers,
              (std::vector<std::vector<std::int32_t>>{{1, 1, 2}, {2, 2, 0}, {1, 0, 0}}));
    EXPECT_EQ(file.Levels[2].LevelNo, 3);

    const std::string bad = dir.Write("bad.txt",
                                      "towers=4 colour=3\n"
                                      "level [[1,2],[2,1]]\n"
                                      "towers=x\n");
    const LevelToolRun broken = RunLevelTool({"generate", "--plan", bad});
    EXPECT_EQ(broken.ExitCode, 1);
    for (const std::string text : {"bad.txt:1: unknown key 'colour'", "bad.txt:2: the level is not winnable",
                                   "bad.txt:3: 'towers=x' needs a whole number"}) {
        EXPECT_NE(broken.Err.find(text), std::string::npos) << "missing '" << text << "' in\n" << broken.Err;
    }
}

TEST(LevelToolTest, OutOfRangeNumbersAndFilesThatAreNoFilesAreRefused) {
    TempDir dir;
    const std::string plan = dir.Write("plan.txt", "level [[1,1,2],[2,2,0],[1,0,0]]\n");
    // One byte over the limit, 1048577 against 1048576, the two figures the expected message
    // spells out. A change to MaxPlanBytes needs that text changed too.
    const std::string bigPlan = dir.Write("big.txt", std::string(LevelTool::MaxPlanBytes + 1, '#'));
    const std::string levels =
        dir.Write("Levels.json", AfterTutorial(R"({"no": 2, "data": [[1,2],[2,1],[0,0]]})"));
    const std::string generate = "generate";
    // An empty Says marks a case that must succeed; otherwise it is text the error stream must
    // contain.
    struct Case {
        std::vector<std::string> Args;
        std::string Says;
    };
    const Case cases[] = {
        // The numbers would pass the largest 32-bit level number.
        {{generate, "--towers", "3", "--height", "3", "--kinds", "2", "--empty", "1", "--first-no",
          "2147483647", "--count", "3"},
         "3 levels from --first-no 2147483647 would pass the largest level number, 2147483647"},
        {{generate, "--plan", plan, "--first-no", "2147483647"}, ""},
        {{generate, "--first-no", "0"}, "--first-no"},
        {{generate, "--first-no", "-4"}, "--first-no"},
        {{"check", levels, "--threads", "-1"}, "--threads"},
        {{"stats", levels, "--threads", "100000"}, "--threads"},
        {{"check", levels, "--method", "dfs"}, "--method"},
        // Neither a device nor a folder nor an oversized plan is read.
        {{"check", "/dev/zero"}, "zero: is not a regular file (/dev/zero)"},
        {{"check", dir.Path().string()}, "is not a regular file"},
        {{generate, "--plan", "/dev/zero"}, "/dev/zero: cannot be read: not a regular file"},
        {{generate, "--plan", dir.Path().string()}, "cannot be read: not a regular file"},
        {{generate, "--plan", bigPlan},
         "cannot be read: it is 1048577 bytes; a plan may hold at most 1048576"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& arg : c.Args) {
            joined += arg + " ";
        }
        SCOPED_TRACE(joined);
        const LevelToolRun run = RunLevelTool(c.Args);
        // Numbering from 2147483647 leaves room for a single level, so the one-level plan passes
        // where the request for three, which would need two numbers beyond it, is refused.
        if (c.Says.empty()) {
            // One level from the largest number fits.
            EXPECT_EQ(run.ExitCode, 0) << run.Err;
            EXPECT_NE(run.Out.find("{\"no\": 2147483647, "), std::string::npos) << run.Out;
            continue;
        }
        EXPECT_NE(run.ExitCode, 0);
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
        // A level number that ran past the 32-bit range could come out negative, so a refused run
        // must not have printed one either.
        EXPECT_EQ(run.Out.find("\"no\": -"), std::string::npos) << run.Out;
    }
}

TEST(LevelToolTest, CheckPicksItsSearchAndSaysWhatTheThreadsDo) {
    TempDir dir;
    const std::string levels =
        dir.Write("Levels.json", AfterTutorial(R"({"no": 2, "data": [[1,2,1,2],[2,1,2,1],[0,0,0,0]]})"));
    const LevelToolRun informed = RunLevelTool({"check", levels});
    const LevelToolRun bfs = RunLevelTool({"check", levels, "--method", "bfs", "--threads", "2"});
    ASSERT_EQ(informed.ExitCode, 0) << informed.Err;
    ASSERT_EQ(bfs.ExitCode, 0) << bfs.Err;
    // The same verdicts and fewest moves; the breadth-first search stores more states.
    const auto verdicts = [](const std::string& out) {
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            // The phrase is 15 characters long, so adding 17 keeps two characters after it: "2,"
            // for a one-digit count, or both digits of a count such as 12. What follows is cut off
            // because the state counts differ between the searches. In a line without the phrase,
            // npos plus 17 wraps round to 16, so its first 16 characters are compared.
            lines.push_back(line.substr(0, line.find(", fewest moves ") + 17));
        }
        return lines;
    };
    EXPECT_EQ(verdicts(informed.Out), verdicts(bfs.Out));
    EXPECT_NE(informed.Out, bfs.Out) << "the breadth-first search counts its states apart";

    const LevelToolRun help = RunLevelTool({"check", "--help"});
    EXPECT_NE(help.Out.find("--method"), std::string::npos) << help.Out;
    EXPECT_NE(help.Out.find("the informed search runs on one"), std::string::npos) << help.Out;
}

// The tool and the game each have a reader for the themes, and both must arrive at the same four
// limits; otherwise the tool could pass a level that the game's limits refuse.
TEST(LevelToolTest, TheToolsThemeReaderFindsTheGamesLimits) {
    std::vector<std::string> gameErrors;
    const LevelLimits game = zolvane::ReadLevelLimits(AssetsPath(), gameErrors);
    std::vector<std::string> toolErrors;
    const LevelLimits tool = LevelTool::ReadThemeLimits(AssetsPath(), toolErrors);
    EXPECT_TRUE(gameErrors.empty()) << Joined(gameErrors);
    EXPECT_TRUE(toolErrors.empty()) << Joined(toolErrors);
    EXPECT_EQ(tool.KindCount, game.KindCount);
    EXPECT_EQ(tool.MaxHeight, game.MaxHeight);
    EXPECT_EQ(tool.RequireMove, game.RequireMove);
    EXPECT_EQ(tool.CheckTutorial, game.CheckTutorial);

    // A record without its two figures is named; the smallest of the good ones still counts.
    TempDir assets;
    assets.Write("Themes/Short.json", R"({"Tower": {"SlotCount": 4}, "TowerItemDatas": [{}, {}, {}]})");
    // Its 40 slots lie outside the range of 2 to 32, so the whole record is left out. Its single
    // item kind must not pull the kind count down to 1: the limits stay at the 3 kinds and 4 slots
    // of Short.json.
    assets.Write("Themes/Broken.json", R"({"Tower": {"SlotCount": 40}, "TowerItemDatas": [{}]})");
    assets.Write("Themes/Text.json", "not json");
    std::vector<std::string> errors;
    const LevelLimits limits = LevelTool::ReadThemeLimits(assets.Path(), errors);
    EXPECT_EQ(limits.KindCount, 3);
    EXPECT_EQ(limits.MaxHeight, 4);
    // The whole list is compared, so the number of messages, their wording and their order all
    // count, and Short.json must cause none.
    EXPECT_EQ(errors,
              (std::vector<std::string>{"Themes/Broken.json: Tower.SlotCount: expected an integer of 2 to 32",
                                        "Themes/Text.json: not a JSON object"}))
        << Joined(errors);
}

}  // namespace
