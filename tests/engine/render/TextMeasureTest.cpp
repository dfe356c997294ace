/*
 * Checks line breaking and text measuring, first with a fake measurer whose widths are simple
 * multiples, then with the built-in estimate, and last with the fake installed. The installed
 * measurer is global state shared by the tests, so those that depend on it set or clear it
 * themselves.
 */
#include <gtest/gtest.h>

#include "engine/render/TextMeasure.h"

namespace {

using namespace engine;

// Every byte is 10 pixels at size 10, so line breaks are easy to predict.
class MonoMeasurer : public ITextMeasurer {
public:
    float LineWidth(std::string_view line, float pixelSize, bool) override {
        return static_cast<float>(line.size()) * pixelSize;
    }
    float LineHeight(float pixelSize, bool) override { return pixelSize * 2.0f; }
};

TEST(TextMeasure, BreakLinesWrapsAtSpacesHonoursNewlinesAndCutsLongWords) {
    MonoMeasurer mono;
    struct Case {
        const char* Text;
        float Wrap;
        std::vector<std::string> Lines;
    };
    // A wrap of 0 turns wrapping off. The limit is inclusive: "tap to" is 6 bytes, so 60 pixels,
    // and fits at 60 but not at 59.
    const Case cases[] = {
        {"tap to start", 0.0f, {"tap to start"}},
        {"tap to start", 60.0f, {"tap to", "start"}},
        {"tap to start", 59.0f, {"tap", "to", "start"}},
        {"one\ntwo three", 70.0f, {"one", "two", "three"}},
        {"abcdefghij", 40.0f, {"abcd", "efgh", "ij"}},
        {"", 50.0f, {""}},
        {"a\n\nb", 0.0f, {"a", "", "b"}},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 40.0f, {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}},  // never splits a character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(BreakLines(c.Text, c.Wrap, 10.0f, false, mono), c.Lines);
    }
}

TEST(TextMeasure, FallbackEstimateScalesWithSizeAndLength) {
    // Clears any installed measurer so that the estimate is what gets measured.
    SetTextMeasurer(nullptr);
    const glm::vec2 small = MeasureText("Level 12", 20.0f);
    const glm::vec2 large = MeasureText("Level 12", 40.0f);
    EXPECT_NEAR(large.x, small.x * 2.0f, 1e-3f);
    EXPECT_NEAR(large.y, small.y * 2.0f, 1e-3f);
    // Close to the real font: "Level 12" at 20 px is about 80 px wide and a line 23 px tall.
    EXPECT_GT(small.x, 60.0f);
    EXPECT_LT(small.x, 110.0f);
    EXPECT_NEAR(small.y, 23.4f, 0.5f);
    EXPECT_GT(MeasureText("WWWW", 20.0f).x, MeasureText("iiii", 20.0f).x);
    EXPECT_GT(MeasureText("Next", 20.0f, 0.0f, true).x, MeasureText("Next", 20.0f).x);
    const glm::vec2 wrapped = MeasureText("Move the top hoop onto a tower", 20.0f, 120.0f);
    EXPECT_LE(wrapped.x, 120.0f);
    EXPECT_GE(wrapped.y, small.y * 2.0f);
}

TEST(TextMeasure, TheInstalledMeasurerIsUsedUntilRemoved) {
    MonoMeasurer mono;
    SetTextMeasurer(&mono);
    // The text is 70 pixels wide and breaks into two lines of 30; two line heights of 20 give 40.
    EXPECT_EQ(MeasureText("abc def", 10.0f, 35.0f), glm::vec2(30.0f, 40.0f));
    // The measurer was installed by address, so it has to be removed before mono goes out of
    // scope.
    SetTextMeasurer(nullptr);
    EXPECT_NE(MeasureText("abc def", 10.0f, 35.0f), glm::vec2(30.0f, 40.0f));
}

}  // namespace
