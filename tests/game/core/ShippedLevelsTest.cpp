#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "game/core/LevelFile.h"
#include "game/core/LevelSolver.h"
#include "game/core/LevelWinnableChecker.h"
#include "tools/levels/LevelStats.h"
#include "tools/levels/LevelTool.h"

namespace {

constexpr int ThemeKinds = 12;

std::string LevelsPath() {
    const char* assets = std::getenv("ZOLVANE_ASSETS");
    return std::string(assets != nullptr && *assets != '\0' ? assets : ZOLVANE_SOURCE_ASSETS) +
           "/Levels.json";
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    return text;
}

class ShippedLevelsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { _file = new LevelFileResult(LevelFile::ReadPath(LevelsPath())); }
    static void TearDownTestSuite() {
        delete _file;
        _file = nullptr;
    }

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
    ASSERT_GE(report.Levels.size(), 1000u);
    for (const LevelCheck& check : report.Levels) {
        EXPECT_TRUE(check.Result.IsWinnable())
            << LevelTool::FormatCheck(check, LevelSolverOptions::DefaultMoveLimit);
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
    LevelFileResult limited = file;
    LevelFile::CheckKindLimit(limited, ThemeKinds);
    EXPECT_TRUE(limited.Errors.empty()) << Joined(limited.FormatErrors());

    std::set<size_t> heights;
    size_t mostTowers = 0;
    for (size_t i = 0; i < file.Levels.size(); ++i) {
        const LevelData& level = file.Levels[i];
        SCOPED_TRACE("level " + std::to_string(i));
        EXPECT_EQ(level.LevelNo, static_cast<int>(i) + 1);
        EXPECT_GE(level.Towers.size(), 2u);
        EXPECT_LE(level.Towers.size(), 14u);
        const size_t height = level.Towers.front().size();
        EXPECT_GE(height, 3u);
        EXPECT_LE(height, 6u);
        heights.insert(height);
        mostTowers = std::max(mostTowers, level.Towers.size());
        EXPECT_FALSE(level.IsLevelInWinState());
        EXPECT_TRUE(level.IsThereAvailableAnyMove());
    }
    // The curve reaches the whole range.
    EXPECT_EQ(heights, (std::set<size_t>{3, 4, 5, 6}));
    EXPECT_EQ(mostTowers, 14u);
    EXPECT_LE(file.Levels[1].Towers.size(), 3u);
    EXPECT_LE(file.Levels[2].Towers.size(), 3u);
}

TEST_F(ShippedLevelsTest, NoPuzzleAppearsTwiceUpToTowerOrderAndKindNames) {
    std::map<std::string, size_t> seen;
    for (size_t i = 0; i < File().Levels.size(); ++i) {
        const auto [at, added] = seen.emplace(LevelStatistics::CanonicalPuzzle(File().Levels[i]), i);
        EXPECT_TRUE(added) << "level " << i << " is level " << at->second << " again";
    }
}

// The tutorial turns off the collider of tower 1, so its level must be won without lifting a hoop
// off that tower.
TEST_F(ShippedLevelsTest, TutorialLevelIsWonWithoutLiftingTower1) {
    ASSERT_FALSE(File().Levels.empty());
    const LevelData& tutorial = File().Levels.front();
    ASSERT_EQ(tutorial.Towers.size(), 3u);

    constexpr int Frozen = 1;
    std::set<std::vector<std::vector<int32_t>>> seen{tutorial.Towers};
    std::vector<LevelData> frontier{tutorial};
    bool won = false;
    for (int moves = 1; moves <= LevelSolverOptions::DefaultMoveLimit && !won && !frontier.empty(); ++moves) {
        std::vector<LevelData> next;
        for (const LevelData& state : frontier) {
            for (int from = 0; from < 3; ++from) {
                for (int to = 0; to < 3; ++to) {
                    LevelData copy = state.Copy();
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
    EXPECT_GE(compared, 8);
}

class TempDir {
public:
    TempDir() {
        _path = std::filesystem::temp_directory_path() /
                ("zolvane-levels-" + std::to_string(getpid()) + "-" + std::to_string(_next++));
        std::filesystem::create_directories(_path);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Write(const std::string& name, const std::string& text) const {
        const auto path = _path / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

private:
    std::filesystem::path _path;
    static inline int _next = 0;
};

struct RunResult {
    int ExitCode;
    std::string Out;
    std::string Err;
};

RunResult RunTool(std::vector<std::string> args) {
    args.insert(args.begin(), "zolvane-levels");
    std::vector<const char*> argv;
    for (const auto& arg : args) {
        argv.push_back(arg.c_str());
    }
    std::ostringstream out;
    std::ostringstream err;
    const int code = LevelTool::Run(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, out.str(), err.str()};
}

TEST(LevelToolTest, CheckExitCodeAndLines) {
    struct Case {
        const char* Name;
        const char* Text;
        std::vector<std::string> Options;
        int ExitCode;
        // Must appear in the output, or in the error stream.
        std::vector<std::string> Out;
        std::vector<std::string> Err;
    };
    const std::vector<Case> cases = {
        {"winnable",
         R"([{"no": 1, "data": [[1,2],[2,1],[0,0]]}, {"no": 2, "data": [[1,1,2],[2,2,0],[1,0,0]]}])",
         {},
         0,
         {"level 0: winnable within 50 moves, fewest moves 3, ",
          "level 1: winnable within 50 moves, fewest moves 2, ",
          "2 levels checked: 2 winnable within 50 moves, 0 not winnable, 0 undecided, 0 file errors"},
         {}},
        {"no move",
         R"([{"no": 1, "data": [[1,2],[2,1]]}])",
         {},
         1,
         {"level 0: not winnable within 50 moves, 1 states"},
         {}},
        {"beyond the limit",
         R"([{"no": 1, "data": [[1,2],[2,1],[0,0]]}])",
         {"--limit", "2"},
         1,
         {"level 0: not winnable within 2 moves", "0 winnable within 2 moves, 1 not winnable"},
         {}},
        {"kinds of ten and more",
         R"([{"no": 1, "data": [[11,1,1,11],[11,1,11,1],[0,0,0,0]]}])",
         {},
         0,
         {"level 0: winnable within 50 moves, fewest moves 8, "},
         {}},
        {"not JSON", "[{\"no\": 1,", {}, 1, {"0 levels checked"}, {"Levels.json: not valid JSON"}},
        {"empty array", "[]", {}, 1, {}, {"Levels.json: the array of levels is empty"}},
        {"a bad level among good ones",
         R"([{"no": 1, "data": [[1,0,2],[2,1,0]]}, {"no": 2, "data": [[1,2],[2,1],[0,0]]}])",
         {},
         1,
         {"level 1: winnable within 50 moves", "1 levels checked: 1 winnable"},
         {"Levels.json: level 0: tower 0 has a hoop (kind 2) above an empty slot"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        std::vector<std::string> args = {"check", dir.Write("Levels.json", c.Text)};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const RunResult run = RunTool(args);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Out << run.Err;
        for (const auto& text : c.Out) {
            EXPECT_NE(run.Out.find(text), std::string::npos) << "missing '" << text << "' in\n" << run.Out;
        }
        for (const auto& text : c.Err) {
            EXPECT_NE(run.Err.find(text), std::string::npos) << "missing '" << text << "' in\n" << run.Err;
        }
    }

    const RunResult missing = RunTool({"check", "/nonexistent/Levels.json"});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(missing.Err.find("Levels.json: cannot be read"), std::string::npos) << missing.Err;
}

TEST(LevelToolTest, GenerateKeepsOnlyProvenLevelsInRange) {
    const RunResult run =
        RunTool({"generate", "--towers", "6", "--height", "4", "--kinds", "4", "--empty", "2", "--seed", "7",
                 "--count", "5", "--min-moves", "11", "--max-moves", "14", "--first-no", "3"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const LevelFileResult file = LevelFile::Parse(run.Out, "generated");
    ASSERT_TRUE(file.Errors.empty()) << Joined(file.FormatErrors());
    ASSERT_EQ(file.Levels.size(), 5u);
    std::set<std::vector<std::vector<int32_t>>> distinct;
    for (size_t i = 0; i < file.Levels.size(); ++i) {
        const LevelData& level = file.Levels[i];
        EXPECT_EQ(level.LevelNo, 3 + static_cast<int>(i));
        EXPECT_EQ(level.Towers.size(), 6u);
        const LevelSolveResult result = LevelSolver().Solve(level);
        EXPECT_TRUE(result.IsWinnable());
        EXPECT_GE(result.FewestMoves, 11);
        EXPECT_LE(result.FewestMoves, 14);
        auto sorted = level.Towers;
        std::sort(sorted.begin(), sorted.end());
        distinct.insert(sorted);
    }
    EXPECT_EQ(distinct.size(), 5u);

    // The same seed deals the same levels.
    EXPECT_EQ(RunTool({"generate", "--towers", "6", "--height", "4", "--kinds", "4", "--empty", "2", "--seed",
                       "7", "--count", "5", "--min-moves", "11", "--max-moves", "14", "--first-no", "3"})
                  .Out,
              run.Out);

    // Three towers of three never need 20 moves: the request fails and says so.
    const RunResult impossible = RunTool({"generate", "--towers", "3", "--height", "3", "--kinds", "2",
                                          "--empty", "1", "--min-moves", "20", "--tries", "50"});
    EXPECT_EQ(impossible.ExitCode, 1);
    EXPECT_NE(impossible.Err.find("found 0 of 1 levels in 50 deals"), std::string::npos) << impossible.Err;
}

TEST(LevelToolTest, PlanKeepsItsOrderAndReportsItsMistakes) {
    TempDir dir;
    const std::string plan = dir.Write("plan.txt",
                                       "# warm-up first\n"
                                       "level [[1,1,2],[2,2,0],[1,0,0]]\n"
                                       "towers=4 height=3 kinds=3 empty=1 seed=2 count=2 min=5 max=9\n");
    const RunResult run = RunTool({"generate", "--plan", plan});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const LevelFileResult file = LevelFile::Parse(run.Out, "generated");
    ASSERT_EQ(file.Levels.size(), 3u);
    EXPECT_EQ(file.Levels[0].Towers, (std::vector<std::vector<int32_t>>{{1, 1, 2}, {2, 2, 0}, {1, 0, 0}}));
    EXPECT_EQ(file.Levels[2].LevelNo, 3);

    const std::string bad = dir.Write("bad.txt",
                                      "towers=4 colour=3\n"
                                      "level [[1,2],[2,1]]\n"
                                      "towers=x\n");
    const RunResult broken = RunTool({"generate", "--plan", bad});
    EXPECT_EQ(broken.ExitCode, 1);
    for (const std::string text : {"bad.txt:1: unknown key 'colour'", "bad.txt:2: the level is not winnable",
                                   "bad.txt:3: 'towers=x' needs a whole number"}) {
        EXPECT_NE(broken.Err.find(text), std::string::npos) << "missing '" << text << "' in\n" << broken.Err;
    }
}

}  // namespace
