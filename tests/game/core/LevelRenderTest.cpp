// The level tool's pictures: a fixed level in both looks against committed references (reference/;
// ZOLVANE_UPDATE_REFERENCES=1 rewrites them), the layout of a contact sheet, and the refusals.

#include "tools/levels/LevelRender.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "backends/headless/Png.h"
#include "tests/game/core/LevelToolRun.h"

using namespace zolvane;

namespace {

// As in the screen pictures: pixels more than this far apart in a channel differ; at most this share may.
constexpr int ChannelThreshold = 16;
// At 270x480 there are 129600 pixels, so a share of 0.006 leaves room for 777 differing ones.
constexpr double MaxDifferingFraction = 0.006;

// Seven levels numbered from 2, of one and two rows of towers, a tall and a flat one among them.
const char* const SheetFile = R"([
{"no": 2, "data": [[1,2,1],[2,1,2],[0,0,0]]},
{"no": 3, "data": [[1,1,2,2],[2,2,1,1],[0,0,0,0]]},
{"no": 4, "data": [[1,2,3],[3,2,1],[2,3,1],[0,0,0]]},
{"no": 5, "data": [[1,2,3,4,5,6],[6,5,4,3,2,1],[2,1,4,3,6,5],[5,6,1,2,3,4],[3,4,5,6,1,2],[4,3,2,1,5,6],[0,0,0,0,0,0],[0,0,0,0,0,0]]},
{"no": 6, "data": [[1,2],[2,1],[0,0]]},
{"no": 7, "data": [[1,2,3,4],[4,3,2,1],[2,4,1,3],[3,1,4,2],[5,5,6,6],[6,6,5,5],[0,0,0,0]]},
{"no": 8, "data": [[1,1,1,2],[2,2,2,1],[0,0,0,0]]}
])";

// The process id in the name keeps test processes that run at the same time off each other's
// files. Nothing is created here, and the same name gives the same path again within one process.
std::filesystem::path TempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("zolvane-render-" + std::to_string(getpid()) + "-" + name);
}

// The stream is a temporary, so it is flushed and closed at the end of its statement, before the
// tool is given the path. Binary mode keeps the line ends as written. The caller removes the file.
std::string WriteTemp(const std::string& name, const std::string& text) {
    const std::filesystem::path path = TempPath(name);
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// A gtest ASSERT needs a function returning void, so a failed read is recorded with EXPECT and the
// test goes on with whatever the image then holds. Callers that depend on the picture check its
// size next.
engine::Image Read(const std::string& path) {
    engine::Image image;
    std::string error;
    EXPECT_TRUE(backends::ReadPngFile(path, image, error)) << error;
    return image;
}

// The rectangle is not clipped: the caller must keep x0 + width and y0 + height within the image.
engine::Image Crop(const engine::Image& image, int x0, int y0, int width, int height) {
    engine::Image part(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            part.Set(x, y, image.At(x0 + x, y0 + y));
        }
    }
    return part;
}

// Exact in four channels, alpha included, with no threshold; meant for flat background, where
// nothing should vary.
bool SameColour(engine::Rgba8 a, engine::Rgba8 b) {
    return a.R == b.R && a.G == b.G && a.B == b.B && a.A == b.A;
}

TEST(LevelRender, AFixedLevelLooksAsItDidInBothLooks) {
    const std::string file = WriteTemp("fixed.json", SheetFile);
    for (const char* theme : {"def", "Paper"}) {
        SCOPED_TRACE(theme);
        const std::string name = std::string("render_level7_") + theme + ".png";
        const std::string outDir = ZOLVANE_TEST_OUTPUT;
        // The tool does not create the folder of its --out path, as the refusal test below shows,
        // so it has to exist first. An existing folder is no error.
        std::filesystem::create_directories(outDir);
        const std::string actualPath = outDir + "/" + name;
        std::string out;
        std::string err;
        // Stops the test on failure, because what follows reads the picture this run should have
        // written.
        ASSERT_EQ(RunLevelTool({"render", file, "--level", "7", "--theme", theme, "--width", "270",
                                "--height", "480", "--out", actualPath},
                               out, err),
                  0)
            << err;
        EXPECT_EQ(out, actualPath + ": 270x480, level 7 in " + theme + "\n");
        const engine::Image actual = Read(actualPath);
        // The size is asserted before the update branch, so a picture of the wrong size cannot
        // replace a reference.
        ASSERT_EQ(actual.Width, 270);
        ASSERT_EQ(actual.Height, 480);

        const std::string reference = std::string(ZOLVANE_TEST_REFERENCES) + "/" + name;
        const char* update = std::getenv("ZOLVANE_UPDATE_REFERENCES");
        // Just the value "1" rewrites; unset or anything else compares. The continue below skips
        // the comparison, which after a rewrite would set the picture against itself.
        if (update && std::string(update) == "1") {
            std::string error;
            std::filesystem::create_directories(ZOLVANE_TEST_REFERENCES);
            ASSERT_TRUE(backends::WritePngFile(reference, actual, error)) << error;
            std::cout << "rewrote " << reference << "\n";
            continue;
        }
        const engine::Image expected = Read(reference);
        std::string report;
        std::string error;
        const bool same =
            backends::ImagesMatch(actual, expected, ChannelThreshold, MaxDifferingFraction, &report);
        // The difference picture is an aid for whoever looks at the failure. Its own write result
        // is ignored, so the mismatch reported below stays the finding.
        if (!same) {
            backends::WritePngFile(outDir + "/" + name + "_diff.png",
                                   backends::DifferenceImage(actual, expected, ChannelThreshold), error);
        }
        // EXPECT rather than ASSERT, so that a mismatch in the first look still lets the second be
        // drawn and compared.
        EXPECT_TRUE(same) << report << "; pictures in " << outDir;
    }
    std::filesystem::remove(file);
}

// Seven tiles in rows of three: each tile is the level drawn alone at the tile's size, apart from its
// number in the top left corner; the gaps and the two cells after the last tile stay background.
TEST(LevelRender, SheetTilesAreTheLevelsInRowsWithTheirNumbers) {
    const std::string file = WriteTemp("sheet.json", SheetFile);
    const std::string sheetPath = TempPath("sheet.png").string();
    std::string out;
    std::string err;
    ASSERT_EQ(RunLevelTool({"render", file, "--sheet", "2-8", "--columns", "3", "--width", "90", "--height",
                            "160", "--out", sheetPath},
                           out, err),
              0)
        << err;
    const engine::Image sheet = Read(sheetPath);
    // The layout is filled in by hand with the numbers of the command line above, so the test can
    // work out where the tool should have put each tile. Seven tiles in rows of three need three
    // rows, the last holding one.
    SheetLayout layout;
    layout.Count = 7;
    layout.Columns = 3;
    layout.TileWidth = 90;
    layout.TileHeight = 160;
    ASSERT_EQ(layout.Rows(), 3);
    // Gaps lie between the tiles and along both outer edges, hence four for three tiles. With the
    // gap of 6 that the refusal text "192x36924" further down implies, the sheet is 270 + 24 = 294
    // wide and 480 + 24 = 504 high.
    EXPECT_EQ(sheet.Width, 3 * 90 + 4 * layout.Gap);
    EXPECT_EQ(sheet.Height, 3 * 160 + 4 * layout.Gap);
    // Cells count from 0 along the rows, so cell 4 is the middle one: one tile and two gaps from
    // either edge, 6 + 90 + 6 = 102 across and 6 + 160 + 6 = 172 down.
    EXPECT_EQ(layout.TileX(4), layout.Gap + 90 + layout.Gap);
    EXPECT_EQ(layout.TileY(4), layout.Gap + 160 + layout.Gap);

    // The corner belongs to the outer gap, so it yields the background without the test knowing
    // the theme's colours.
    const engine::Rgba8 background = sheet.At(0, 0);
    // Nine cells make the full 3 by 3 grid; 7 and 8 lie past the last tile, yet their positions
    // still follow from the layout.
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        const int x = layout.TileX(i);
        const int y = layout.TileY(i);
        // The gap left of and above each cell.
        EXPECT_TRUE(SameColour(sheet.At(x - 1, y + 80), background));
        EXPECT_TRUE(SameColour(sheet.At(x + 45, y - 1), background));
        if (i >= 7) {
            EXPECT_TRUE(SameColour(sheet.At(x + 45, y + 80), background)) << "an empty cell";
            continue;
        }
        // The sheet starts at level 2, so cell 0 shows level 2 and cell 6 level 8.
        const int levelNo = 2 + i;
        const std::string alonePath = TempPath("alone.png").string();
        ASSERT_EQ(RunLevelTool({"render", file, "--level", std::to_string(levelNo), "--width", "90",
                                "--height", "160", "--out", alonePath},
                               out, err),
                  0)
            << err;
        engine::Image alone = Read(alonePath);
        // Removed at once, since the next cell uses the same path and must not read this cell's
        // picture.
        std::filesystem::remove(alonePath);
        // The number's box is the one difference the tile may show.
        engine::Image numbered = alone;
        // The number is drawn on a copy with the renderer's own routine, so the tile can be
        // compared whole instead of masking out the corner.
        LevelRender::Number(numbered, levelNo);
        std::string report;
        // A share of 0.0 lets no pixel differ by more than the channel threshold.
        EXPECT_TRUE(
            backends::ImagesMatch(Crop(sheet, x, y, 90, 160), numbered, ChannelThreshold, 0.0, &report))
            << report;
        // Guards the comparison above: if Number drew nothing, a sheet without numbers would pass
        // it. Threshold and share are both 0 here, so a single changed pixel is enough.
        EXPECT_FALSE(backends::ImagesMatch(numbered, alone, 0, 0.0)) << "the number shows";
    }
    // A sheet of one level is one tile wide, however many columns are asked for.
    ASSERT_EQ(RunLevelTool({"render", file, "--sheet", "4-4", "--out", sheetPath}, out, err), 0) << err;
    const engine::Image single = Read(sheetPath);
    // No --width or --height is given, so the tile takes its default size, with a gap on either
    // side.
    EXPECT_EQ(single.Width, RenderRequest::DefaultTileWidth + 2 * layout.Gap);
    EXPECT_EQ(single.Height, RenderRequest::DefaultTileHeight + 2 * layout.Gap);
    std::filesystem::remove(sheetPath);
    std::filesystem::remove(file);
}

TEST(LevelRender, BadRequestsAreRefusedWithTheirReason) {
    const std::string good = WriteTemp("good.json", SheetFile);
    const std::string notJson = WriteTemp("bad.json", "[{\"no\": 1, \"data\": [[1,2],[2,");
    // Level 3 has 13 kinds, more than any theme shows; level 2 is fine.
    const std::string tooMany = WriteTemp("kinds.json", R"([
{"no": 2, "data": [[1,2],[2,1],[0,0]]},
{"no": 3, "data": [[1,13],[13,1],[0,0]]}
])");
    // Nine small levels, enough for a sheet too tall in one column. The separator goes before each
    // entry but the first, which keeps the JSON free of a trailing comma.
    std::string manyText = "[";
    for (int no = 1; no <= 9; ++no) {
        manyText += (no > 1 ? ",\n" : "\n") + std::string("{\"no\": ") + std::to_string(no) +
                    ", \"data\": [[1,2],[2,1],[0,0]]}";
    }
    const std::string many = WriteTemp("many.json", manyText + "\n]");
    const std::string missing = TempPath("missing.json").string();
    const std::string outPath = TempPath("refused.png").string();
    // Args stand between the "render" command and the --out option added by the loop. Says is a
    // piece of the error text, not the whole of it.
    struct Case {
        std::vector<std::string> Args;
        std::string Says;
    };
    // The tall sheet's size follows from the layout: 180 + 2 * 6 = 192 wide, and nine tiles of
    // 4096 with ten gaps of 6 give 36864 + 60 = 36924 high. The shared file holds levels 2 to 8,
    // which is why 1 and 9 are missing from it.
    const Case cases[] = {
        {{good, "--level", "1"}, good + ": level 1: no such level to draw"},
        {{good, "--level", "7", "--theme", "NoSuchTheme"}, "unknown theme 'NoSuchTheme'; the themes are "},
        {{notJson, "--level", "1"}, "bad.json"},
        {{missing, "--level", "1"}, "missing.json"},
        {{tooMany, "--level", "3"}, "kinds.json: level 3: no such level to draw"},
        {{good, "--sheet", "5-2"}, "--sheet '5-2' is not FIRST-LAST"},
        {{good, "--sheet", "two-8"}, "--sheet 'two-8' is not FIRST-LAST"},
        {{good, "--sheet", "2-9"}, ": level 9: no such level to draw"},
        {{good, "--sheet", "1-5000"}, "holds more than 2000 levels"},
        {{many, "--sheet", "1-9", "--columns", "1", "--height", "4096"},
         "the sheet would be 192x36924 pixels, more than 32768 on a side"},
        {{good, "--level", "2", "--sheet", "2-3"}, "give either --level N or --sheet FIRST-LAST"},
        {{good}, "give either --level N or --sheet FIRST-LAST"},
        {{good, "--level", "2", "--width", "5"}, "must lie within 16-4096 pixels"},
        // A side of 0 or less is refused like any other too small, not taken for the default.
        {{good, "--level", "2", "--width", "0"}, "the size 0x960 and 5 columns must lie within 16-4096"},
        {{good, "--level", "2", "--width", "-5"}, "the size -5x960 and 5 columns must lie within"},
        {{good, "--sheet", "1-2", "--height", "0"}, "the size 180x0 and 5 columns must lie within"},
        {{good, "--level", "2", "--assets", TempPath("nowhere").string()}, "/Themes cannot be read"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"render"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        // The cases share one output path, so a picture left by a wrongly accepted request shows
        // in the check at the end of the pass.
        args.insert(args.end(), {"--out", outPath});
        std::string joined;
        for (const auto& arg : args) {
            joined += arg + " ";
        }
        SCOPED_TRACE(joined);
        std::string out;
        std::string err;
        EXPECT_EQ(RunLevelTool(args, out, err), 1);
        EXPECT_NE(err.find(c.Says), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(outPath)) << "nothing is written";
    }
    // The kinds file names why its level 3 is left out.
    std::string out;
    std::string err;
    RunLevelTool({"render", tooMany, "--level", "3", "--out", outPath}, out, err);
    EXPECT_NE(err.find("kinds.json: level 3:"), std::string::npos) << err;
    EXPECT_NE(err.find("13"), std::string::npos) << err;
    // The level itself can be drawn, so the folder that does not exist is what makes this run
    // fail, and the message has to name the path.
    const std::string nowhere = TempPath("no-such-folder").string() + "/x.png";
    EXPECT_EQ(RunLevelTool({"render", good, "--level", "2", "--out", nowhere}, out, err), 1);
    EXPECT_NE(err.find(nowhere), std::string::npos) << err;
    // A file with a broken level still draws its good ones.
    EXPECT_EQ(RunLevelTool({"render", tooMany, "--level", "2", "--out", outPath}, out, err), 0) << err;
    EXPECT_TRUE(std::filesystem::exists(outPath));
    // The missing file is left out of the list because it was never created.
    for (const auto& path : {good, notJson, tooMany, many, outPath}) {
        std::filesystem::remove(path);
    }
}

}  // namespace
