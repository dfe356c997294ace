/*
 * Checks the strict reader of level files, which turns text into the kept levels, their positions
 * in the file's array and a list of errors. A problem with the whole file is fatal and yields no
 * levels, while a bad entry is dropped with its own error and its neighbours survive. If no entry
 * survives, a closing fatal error follows the individual ones. Optional LevelLimits add checks of
 * whether the game can play a level, including a search that applies to the first entry only. Most
 * messages are compared word for word, so a change of wording in the reader has to be repeated
 * here.
 */
#include "game/core/LevelFile.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zolvane;

namespace {

using Towers = std::vector<std::vector<std::int32_t>>;

// One broken input and the single error it must give. Index counts array positions from 0, whereas
// the "entry 2" in a message counts from 1, so a bad level in the middle of three has Index 1 and
// reads as entry 2.
struct ErrorCase {
    const char* Name;
    std::string Text;
    int Index;             // LevelFileError::NoIndex for a fatal problem of the whole file
    std::string Expected;  // the formatted error, or its start when ExactText is false
    bool ExactText = true;
};

// This text is 35 bytes long, and the two NUL cases depend on that: after "[" and these bytes a
// NUL sits at offset 36, and after the closing "]" at offset 37. Changing the text shifts the
// offsets in both expected messages.
const std::string Valid = R"({"no": 1, "data": [[1, 0], [1, 0]]})";

// The bad level is placed between two valid ones, so every case also shows that only it is dropped.
std::string Around(const std::string& level) {
    // Both neighbours carry number 1, so the cases also rely on repeated level numbers being
    // accepted.
    return "[" + Valid + ", " + level + ", " + Valid + "]";
}

// Messages name a level by its number once "no" has been read as a valid integer, and by its entry
// position otherwise. That is why a missing "data" is reported for "level 2" but a fractional "no"
// for "entry 2". Towers and slots are counted from 0 in the same messages.
TEST(LevelFileTest, EveryProblemGetsOneErrorNamingFileLevelAndProblem) {
    // The type of a number decides, not its value: 1.0 is refused as a slot although it is whole.
    // The 30-digit slot is reported as "not an integer" rather than out of range because the JSON
    // library stores integers too large for 64 bits as floating point. The size case holds the
    // limit of 4194304 spaces plus two brackets, which gives 4194306 bytes.
    const std::vector<ErrorCase> cases = {
        {"not JSON", R"([{"no": 1, "data": [[1, 0]]})", -1,
         "Levels.json: not valid JSON: parse error at line 1, column 29", false},
        {"trailing garbage", "[] x", -1, "Levels.json: not valid JSON: parse error at line 1, column 4",
         false},
        {"empty text", "", -1, "Levels.json: not valid JSON: parse error", false},
        {"not an array", R"({"no": 1, "data": [[1]]})", -1,
         "Levels.json: the top level is an object, not an array of levels"},
        {"a bare number", "12", -1, "Levels.json: the top level is 12, not an array of levels"},
        {"empty array", "[]", -1, "Levels.json: the array of levels is empty"},
        {"element is no object", Around("[1, 2]"), 1,
         "Levels.json: entry 2: is an array, not a level object"},
        {"element is a string", Around(R"("level")"), 1,
         "Levels.json: entry 2: is a string, not a level object"},
        {"missing data", Around(R"({"no": 2})"), 1, R"(Levels.json: level 2: has no "data" member)"},
        {"data not an array", Around(R"({"no": 2, "data": {"a": 1}})"), 1,
         R"(Levels.json: level 2: "data" is an object, not an array of towers)"},
        {"missing no", Around(R"({"data": [[1]]})"), 1, R"(Levels.json: entry 2: has no "no" member)"},
        {"no is a string", Around(R"({"no": "2", "data": [[1]]})"), 1,
         R"(Levels.json: entry 2: "no" is a string, not an integer)"},
        {"no is fractional", Around(R"({"no": 2.5, "data": [[1]]})"), 1,
         R"(Levels.json: entry 2: "no" is 2.5, not an integer)"},
        {"no too large", Around(R"({"no": 2147483648, "data": [[1]]})"), 1,
         R"(Levels.json: entry 2: "no" is 2147483648, outside the 32-bit integer range)"},
        {"no tower", Around(R"({"no": 2, "data": []})"), 1, R"(Levels.json: level 2: "data" holds no tower)"},
        {"tower is no array", Around(R"({"no": 2, "data": [[1], 1]})"), 1,
         "Levels.json: level 2: tower 1 is 1, not an array of integers"},
        {"tower of length 0", Around(R"({"no": 2, "data": [[1], []]})"), 1,
         "Levels.json: level 2: tower 1 has no slots"},
        {"fractional slot", Around(R"({"no": 2, "data": [[1, 1.5]]})"), 1,
         "Levels.json: level 2: tower 0 slot 1 is 1.5, not an integer"},
        {"whole-valued float slot", Around(R"({"no": 2, "data": [[1.0]]})"), 1,
         "Levels.json: level 2: tower 0 slot 0 is 1.0, not an integer"},
        {"boolean slot", Around(R"({"no": 2, "data": [[true]]})"), 1,
         "Levels.json: level 2: tower 0 slot 0 is true, not an integer"},
        {"null slot", Around(R"({"no": 2, "data": [[1, null]]})"), 1,
         "Levels.json: level 2: tower 0 slot 1 is null, not an integer"},
        {"slot above int32", Around(R"({"no": 2, "data": [[2147483648]]})"), 1,
         "Levels.json: level 2: tower 0 slot 0 is 2147483648, outside the 32-bit integer range"},
        {"slot below int32", Around(R"({"no": 2, "data": [[-2147483649]]})"), 1,
         "Levels.json: level 2: tower 0 slot 0 is -2147483649, outside the 32-bit integer range"},
        {"slot beyond 64 bits", Around(R"({"no": 2, "data": [[123456789012345678901234567890]]})"), 1,
         "Levels.json: level 2: tower 0 slot 0 is 1.2345678901234568e+29, not an integer"},
        {"negative slot", Around(R"({"no": 2, "data": [[1, -1]]})"), 1,
         "Levels.json: level 2: tower 0 slot 1 holds -1; a slot is 0 (empty) or a hoop kind of 1 or more"},
        {"unequal towers", Around(R"({"no": 2, "data": [[1, 0], [1, 0], [1]]})"), 1,
         "Levels.json: level 2: tower 2 has 1 slots but tower 0 has 2; all towers of a level have the same "
         "height"},
        {"hoop above a gap", Around(R"({"no": 2, "data": [[1, 0], [0, 4, 0]]})"), 1,
         "Levels.json: level 2: tower 1 has a hoop (kind 4) above an empty slot"},
        {"number beyond double", "[1e400]", -1,
         "Levels.json: not valid JSON: number overflow parsing '1e400' at byte 6"},
        {"nested too deep", std::string(100000, '[') + std::string(100000, ']'), -1,
         "Levels.json: not valid JSON: nested deeper than 64 levels"},
        {"bytes after a NUL", "[" + Valid + "]" + std::string(1, '\0') + "x", -1,
         "Levels.json: not valid JSON: a NUL byte at byte 37"},
        {"a NUL inside the array", "[" + Valid + std::string(1, '\0') + "]", -1,
         "Levels.json: not valid JSON: a NUL byte at byte 36"},
        {"a key twice", Around(R"({"no": 2, "data": [[1, 0]], "data": [[1, 0], [1, 0]]})"), 1,
         R"(Levels.json: level 2: has the key "data" more than once)"},
        {"a key twice in a nested object",
         Around(R"({"no": 2, "data": [[1, 0], [1, 0]], "x": {"a": 1, "a": 2}})"), 1,
         R"(Levels.json: level 2: has the key "a" more than once)"},
        {"above the size limit", std::string("[").append(LevelFile::MaxFileBytes, ' ').append("]"), -1,
         "Levels.json: is 4194306 bytes; a level file may hold at most 4194304 bytes (4 MiB)"},
    };
    for (const auto& c : cases) {
        const LevelFileResult result = LevelFile::Parse(c.Text, "Levels.json");
        // One error per case also fixes the order of the checks. The gap case has towers of 2 and
        // 3 slots as well as a hoop above an empty slot, and only the gap is reported. The
        // assertion must stop the test on a mismatch, since front() below needs an element.
        ASSERT_EQ(result.Errors.size(), 1u) << c.Name;
        const LevelFileError& error = result.Errors.front();
        EXPECT_EQ(error.File, "Levels.json") << c.Name;
        EXPECT_EQ(error.Index, c.Index) << c.Name;
        if (c.ExactText) {
            EXPECT_EQ(error.Format(), c.Expected) << c.Name;
        } else {
            // rfind with position 0 matches only at the start, so this is a prefix test. It is
            // used where the rest of the message is the JSON parser's own wording, which the test
            // leaves open.
            EXPECT_EQ(error.Format().rfind(c.Expected, 0), 0u) << c.Name << ": " << error.Format();
        }
        // The table writes -1 for whole-file problems, so those rows reach this branch only while
        // NoIndex is -1.
        if (c.Index == LevelFileError::NoIndex) {
            EXPECT_TRUE(result.Fatal) << c.Name;
            EXPECT_TRUE(result.Levels.empty()) << c.Name;
        } else {
            EXPECT_FALSE(result.Fatal) << c.Name;
            // Positions 0 and 2 are the valid neighbours. Kept levels retain their place in the
            // file and are not renumbered after the drop.
            EXPECT_EQ(result.Indices, (std::vector<int>{0, 2})) << c.Name;
        }
    }
}

// Levels and Indices run in parallel: Levels[1] is the level numbered 5 and Indices[1] is 2, its
// place in the array. The numbers run 10, 5, 10 among the kept levels, so the reader neither sorts
// by number nor refuses duplicates. An unknown member such as "comment" is ignored.
TEST(LevelFileTest, ValidLevelsKeepTheirOrderAndOriginalIndices) {
    const std::string text = R"([
        {"no": 10, "data": [[1, 2, 0], [2, 1, 0], [0, 0, 0]], "comment": "ignored"},
        {"no": 11},
        {"no": 5, "data": [[3]]},
        {"no": 12, "data": [[1, 0], [1, 1, 0]]},
        {"no": 10, "data": [[2, 2], [0, 0]]}
    ])";
    const LevelFileResult result = LevelFile::Parse(text, "Levels.json");
    EXPECT_FALSE(result.Fatal);
    ASSERT_EQ(result.Levels.size(), 3u);
    EXPECT_EQ(result.Indices, (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(result.Levels[0].LevelNo, 10);
    EXPECT_EQ(result.Levels[0].Towers, (Towers{{1, 2, 0}, {2, 1, 0}, {0, 0, 0}}));
    EXPECT_EQ(result.Levels[1].Towers, (Towers{{3}}));
    EXPECT_EQ(result.Levels[2].Towers, (Towers{{2, 2}, {0, 0}}));
    EXPECT_EQ(result.FormatErrors(), (std::vector<std::string>{
                                         R"(Levels.json: level 11: has no "data" member)",
                                         "Levels.json: level 12: tower 1 has 3 slots but tower 0 has 2; all "
                                         "towers of a level have the same height",
                                     }));
}

// The errors of the entries come first, in file order, and the fatal line comes last. The bare 3
// has no level number to quote, so it is named by its entry position.
TEST(LevelFileTest, NoValidLevelLeftIsFatal) {
    const LevelFileResult result = LevelFile::Parse(R"([{"no": 1}, 3])", "L.json");
    EXPECT_TRUE(result.Fatal);
    EXPECT_TRUE(result.Levels.empty());
    EXPECT_EQ(result.FormatErrors(), (std::vector<std::string>{
                                         R"(L.json: level 1: has no "data" member)",
                                         "L.json: entry 2: is 3, not a level object",
                                         "L.json: no valid level remains",
                                     }));
}

// The limits are tight so that a case can break one by a single step: towers of 5 slots against a
// height of 4, or kind 4 against 3 kinds.
LevelLimits GameLimits() {
    LevelLimits limits;
    limits.MaxHeight = 4;
    limits.KindCount = 3;
    limits.RequireMove = true;
    limits.CheckTutorial = true;
    return limits;
}

// A tutorial level that fits the limits: won by 0->1, then 2->0, never lifting tower 1.
const std::string Tutorial = R"({"no": 1, "data": [[1, 1, 2], [2, 2, 0], [1, 0, 0]]})";

TEST(LevelFileTest, LevelsTheGameCannotPlayAreDroppedWithTheirReason) {
    // Expected is the whole formatted error, so a case also fails if a different check refuses the
    // level first.
    struct Case {
        const char* Name;
        const char* Level;
        const char* Expected;  // empty when the level is kept
    };
    // The all-empty level has no legal move either, yet it is reported as won, so the win check
    // takes precedence. The case with kind 2147483647 covers the top of the 32-bit range, where
    // adding 1 to a kind would overflow.
    const Case cases[] = {
        {"fits", R"({"no": 2, "data": [[1, 2, 3, 0], [3, 2, 1, 0], [0, 0, 0, 0]]})", ""},
        {"taller than the themes' towers",
         R"({"no": 2, "data": [[1, 2, 1, 2, 0], [2, 1, 0, 0, 0], [0, 0, 0, 0, 0]]})",
         "Levels.json: level 2: its towers are 5 slots tall but the themes' towers hold at most 4"},
        {"a kind above the themes'", R"({"no": 2, "data": [[1, 4, 0], [4, 1, 0], [0, 0, 0]]})",
         "Levels.json: level 2: tower 0 slot 1 holds kind 4 but the themes have 3 item kinds"},
        {"the largest kind", R"({"no": 2, "data": [[2147483647, 1], [1, 0]]})",
         "Levels.json: level 2: tower 0 slot 0 holds kind 2147483647 but the themes have 3 item kinds"},
        {"won already", R"({"no": 2, "data": [[1, 1], [0, 0], [2, 2]]})",
         "Levels.json: level 2: is won before any move: every tower is empty or full of one kind"},
        {"all empty", R"({"no": 2, "data": [[0, 0], [0, 0]]})",
         "Levels.json: level 2: is won before any move: every tower is empty or full of one kind"},
        {"no legal move", R"({"no": 2, "data": [[1, 2], [2, 1]]})",
         "Levels.json: level 2: has no legal move"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The level under test sits between two playable ones. In second place it is judged as an
        // ordinary level, so the search for the tutorial's win cannot add an error to its case.
        const std::string text = "[" + Tutorial + ", " + c.Level + ", " + Tutorial + "]";
        const LevelFileResult result = LevelFile::Parse(text, "Levels.json", GameLimits());
        EXPECT_FALSE(result.Fatal);
        if (std::string(c.Expected).empty()) {
            // The streamed text is evaluated only when the expectation fails, and then there is at
            // least one error, so front() has an element to return.
            EXPECT_TRUE(result.Errors.empty()) << result.FormatErrors().front();
            EXPECT_EQ(result.Indices, (std::vector<int>{0, 1, 2}));
        } else {
            EXPECT_EQ(result.FormatErrors(), std::vector<std::string>{c.Expected});
            EXPECT_EQ(result.Indices, (std::vector<int>{0, 2}));
        }
        // Without limits the reader checks only the format.
        EXPECT_TRUE(LevelFile::Parse(text, "Levels.json").Errors.empty()) << c.Name;
    }

    // Limits that drop every level leave nothing to play.
    LevelLimits one;
    // The tutorial level contains kind 2, so one allowed kind is enough to drop it. The other
    // limits keep their defaults.
    one.KindCount = 1;
    const LevelFileResult none = LevelFile::Parse("[" + Tutorial + "]", "L.json", one);
    EXPECT_TRUE(none.Fatal);
    EXPECT_EQ(none.Errors.back().Format(), "L.json: no valid level remains");
}

// Tower 1 is the second tower, since towers are counted from 0. The search looks for a win that
// never takes a hoop from it, though hoops may still be put onto it, as the first move of the
// Tutorial level does.
TEST(LevelFileTest, TheFirstLevelMustBeWinnableWithoutLiftingTheTutorialsTower) {
    // Every win needs a hoop off tower 1: the 1 at its bottom is buried under a 2.
    const std::string locked = R"({"no": 1, "data": [[2, 0, 0], [1, 2, 0], [1, 0, 0]]})";
    const std::string second = R"({"no": 2, "data": [[1, 1, 2], [2, 2, 0], [1, 0, 0]]})";
    const std::string third = R"({"no": 3, "data": [[2, 0, 0], [1, 2, 0], [1, 0, 0]]})";
    const std::string rule =
        "the first level is the tutorial's, which never lets a hoop be lifted off tower 1, and it cannot be "
        "won "
        "within 50 moves without doing so; the levels after it are judged as ordinary levels";

    const LevelFileResult result =
        LevelFile::Parse("[" + locked + ", " + second + ", " + third + "]", "Levels.json", GameLimits());
    // Later levels may need tower 1.
    EXPECT_EQ(result.FormatErrors(), std::vector<std::string>{"Levels.json: level 1: " + rule});
    // The third level has the same towers as the refused first one and is kept, because the
    // tutorial's rule depends on the place in the file and not on the layout.
    EXPECT_EQ(result.Indices, (std::vector<int>{1, 2}));

    // A refused first level does not make the next one the first: levels that need tower 1 are
    // ordinary levels after it, not refused one after another.
    const std::string lockedToo = R"({"no": 2, "data": [[0, 0, 0], [1, 2, 2], [2, 1, 1]]})";
    // The middle level could not pass as a tutorial: its tower 1, {1, 2, 2}, is full and mixed, so
    // it can never hold one kind without a hoop being lifted off it. Keeping it shows that the
    // rule was not applied to it.
    const LevelFileResult refusedFirst =
        LevelFile::Parse("[" + locked + ", " + lockedToo + ", " + third + "]", "Levels.json", GameLimits());
    EXPECT_FALSE(refusedFirst.Fatal);
    EXPECT_EQ(refusedFirst.FormatErrors(), std::vector<std::string>{"Levels.json: level 1: " + rule});
    EXPECT_EQ(refusedFirst.Indices, (std::vector<int>{1, 2}));

    // A first level that is too big for the tutorial's search is refused rather than searched on.
    std::string big = R"({"no": 1, "data": [)";
    // Builds ten half-filled towers and two empty ones, all 4 slots tall. The kinds cycle with t:
    // tower 0 is [1, 2, 0, 0], tower 1 is [2, 3, 0, 0] and tower 2 is [3, 1, 0, 0]. Height and
    // kinds stay within GameLimits(), so the size of the search is what refuses the level.
    for (int t = 0; t < 12; ++t) {
        big += t == 0 ? "" : ", ";
        big += t < 10 ? std::string("[")
                            .append(std::to_string(t % 3 + 1))
                            .append(", ")
                            .append(std::to_string((t + 1) % 3 + 1))
                            .append(", 0, 0]")
                      : "[0, 0, 0, 0]";
    }
    big += "]}";
    const LevelFileResult large = LevelFile::Parse("[" + big + "]", "Levels.json", GameLimits());
    // The second error is the closing "no valid level remains", because this file holds no other
    // level.
    ASSERT_EQ(large.Errors.size(), 2u) << large.FormatErrors().front();
    // Only this part of the message is compared. It contains the limit of 20000 states, so
    // changing that limit in the reader means changing this text too.
    EXPECT_NE(large.Errors[0].Message.find("too big to prove winnable that way (over 20000 states)"),
              std::string::npos)
        << large.Errors[0].Message;

    // A single tower has nothing to lock (and no move, which is refused on its own).
    EXPECT_FALSE(LevelFile::TutorialProblem(LevelData{1, {{1, 0}}}).has_value());
}

TEST(LevelFileTest, HugeInputIsReportedNotFatal) {
    // Thousands of bad levels and one tall valid tower: every bad one gets its own line.
    std::string text = "[";
    // These entries take positions 0 to 19999, so the valid level that follows has index 20000.
    // The whole text comes to roughly 280 KB, well below the 4 MiB limit, which would otherwise
    // refuse the file before any entry was judged.
    for (int i = 0; i < 20000; ++i) {
        text += "1.5,";
    }
    text += R"({"no": 0, "data": [[)";
    for (int i = 0; i < 100000; ++i) {
        text += "1,";
    }
    // The last 0 takes the place after the final comma, which JSON does not allow to trail. With
    // it the tower has 100000 hoops and one empty slot, 100001 in all. No limits are passed, so
    // the height is not capped.
    text += "0]]}]";
    const LevelFileResult result = LevelFile::Parse(text, "Levels.json");
    EXPECT_FALSE(result.Fatal);
    ASSERT_EQ(result.Levels.size(), 1u);
    EXPECT_EQ(result.Indices, (std::vector<int>{20000}));
    EXPECT_EQ(result.Levels[0].Towers[0].size(), 100001u);
    ASSERT_EQ(result.Errors.size(), 20000u);
    EXPECT_EQ(result.Errors[19999].Index, 19999);
}

TEST(LevelFileTest, ReadPathNamesTheFileByItsName) {
    const std::string path = testing::TempDir() + "core_levels_test.json";
    {
        // The inner scope closes the stream, which flushes the text to disk before ReadPath opens
        // the file.
        std::ofstream out(path, std::ios::binary);
        out << R"([{"no": 1, "data": [[1, 1], [0, 0]]}, {"no": 2, "data": [[0, 1]]}])";
    }
    const LevelFileResult result = LevelFile::ReadPath(path);
    // The result is already in memory, so the file can go before the checks and is not left behind
    // when one of them fails.
    std::remove(path.c_str());
    EXPECT_EQ(result.Indices, (std::vector<int>{0}));
    // Errors carry the file name without its folder, which keeps the expected text independent of
    // where the temporary directory is.
    EXPECT_EQ(result.FormatErrors(),
              (std::vector<std::string>{
                  "core_levels_test.json: level 2: tower 0 has a hoop (kind 1) above an "
                  "empty slot",
              }));

    const LevelFileResult missing = LevelFile::ReadPath(testing::TempDir() + "no_such_levels.json");
    EXPECT_TRUE(missing.Fatal);
    ASSERT_EQ(missing.Errors.size(), 1u);
    // Only the start is compared; whatever follows "cannot be read" is left open.
    EXPECT_EQ(missing.Errors[0].Format().rfind("no_such_levels.json: cannot be read", 0), 0u);

    // Neither a device without end nor a folder is read: each is refused at once by name.
    for (const std::string& odd : {std::string("/dev/zero"), testing::TempDir()}) {
        SCOPED_TRACE(odd);
        // Reading /dev/zero never reaches an end of file, so a reader that took in the whole input
        // before checking its size would hang here. The kind of file has to be checked before its
        // content is read.
        const LevelFileResult refused = LevelFile::ReadPath(odd);
        EXPECT_TRUE(refused.Fatal);
        ASSERT_EQ(refused.Errors.size(), 1u);
        EXPECT_NE(refused.Errors[0].Message.find("is not a regular file"), std::string::npos)
            << refused.Errors[0].Message;
    }
}

}  // namespace
