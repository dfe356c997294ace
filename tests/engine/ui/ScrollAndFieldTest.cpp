/*
 * Tests the paged scroll view and the text field, using scripted touches, text and keys that take
 * effect as the world steps. ScrollFixture builds three pages with a button on the first and
 * records each page the view reports at rest; its tests turn pages by call or by drag and wait for
 * the motion to settle. FieldFixture builds an input field with a label and a placeholder and
 * records the change and end-of-edit events. In both, listeners append to vectors, so the tests
 * can check the order and number of events as well as the final state.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PageScrollView.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "tests/engine/ui/UiTestWorld.h"

namespace engine::ui {
namespace {

using test::UiTestWorld;

// Lies inside the scroll view, inside the cell's button on page 0 and inside the input field, so
// the same point serves both fixtures.
constexpr glm::vec2 Centre{540.0f, 960.0f};

// Three pages in a 1000x600 view in the middle of the screen: pixels (40, 660) to (1040, 1260).
class ScrollFixture : public testing::Test {
protected:
    ScrollFixture() {
        Canvas* canvas = ui.MakeCanvas();
        Image* view = UiTestWorld::MakeImage(canvas->GetTransform(), "Scroll", {1000, 600});
        view->SetColor(engine::Color::Clear());
        view->GetGameObject().AddComponent<RectMask2D>();
        scroll = view->GetGameObject().AddComponent<PageScrollView>();
        content = CreateUiObject("Content", &view->GetTransform());
        for (int i = 0; i < 3; ++i) {
            // The 10x10 size is only a placeholder; the scroll view is expected to resize pages to
            // its viewport, and a page left alone would show up at once.
            pages.push_back(
                &UiTestWorld::MakeImage(*content, "Page" + std::to_string(i), {10, 10})->GetRectTransform());
        }
        scroll->SetContent(content);
        scroll->OnPageChanged.AddListener([this](int page) { rests.push_back(page); });
        // The cell covers the point where drags begin, so the drag tests also show that a button
        // under the finger does not keep the view from scrolling.
        Image* cell = UiTestWorld::MakeImage(*pages[0], "Cell", {200, 200});
        cell->GetGameObject().AddComponent<Button>()->OnClick.AddListener([this] { ++cellClicks; });
        ui.World.Step();
    }

    // Moves the finger by step pixels per frame, measured from the centre, then keeps it still for
    // holdFrames before lifting it. Holding lets the speed die away, so the page depends on
    // distance; with 0 the release keeps its speed and acts as a flick.
    void Drag(int moves, float step, int holdFrames) {
        ui.Touch().ScriptPress(0, Centre);
        ui.World.Step();
        for (int i = 1; i <= moves; ++i) {
            ui.Touch().ScriptMove(0, Centre + glm::vec2(step * static_cast<float>(i), 0.0f));
            ui.World.Step();
        }
        for (int i = 0; i < holdFrames; ++i) {
            ui.World.Step();
        }
        ui.Touch().ScriptRelease(0);
        ui.World.Step();
    }

    bool Settle() {
        return ui.World.RunUntil([this] { return !scroll->IsMoving(); }, 3.0f);
    }

    UiTestWorld ui;
    PageScrollView* scroll = nullptr;
    RectTransform* content = nullptr;
    std::vector<RectTransform*> pages;
    std::vector<int> rests;
    int cellClicks = 0;
};

TEST_F(ScrollFixture, PagesAreLaidOutSideBySideAtTheViewportSize) {
    EXPECT_EQ(scroll->PageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const UiRect r = pages[i]->RectInCanvas();
        // Pages sit one viewport width apart: 40, 1040 and 2040, so at rest only the first is
        // inside the view.
        EXPECT_NEAR(r.Min.x, 40.0f + 1000.0f * static_cast<float>(i), 0.01f);
        EXPECT_NEAR(r.Min.y, 660.0f, 0.01f);
        EXPECT_NEAR(r.Size.x, 1000.0f, 0.01f);
        EXPECT_NEAR(r.Size.y, 600.0f, 0.01f);
    }
}

TEST_F(ScrollFixture, GoToPageReportsThePageThatComesToRest) {
    scroll->GoToPage(2, true);
    // During an animated turn the current page stays the old one and only the target changes; the
    // event waits until the view has stopped.
    EXPECT_TRUE(rests.empty());
    EXPECT_EQ(scroll->CurrentPage(), 0);
    EXPECT_EQ(scroll->TargetPage(), 2);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(rests, (std::vector<int>{2}));
    EXPECT_EQ(scroll->CurrentPage(), 2);
    EXPECT_NEAR(pages[2]->RectInCanvas().Min.x, 40.0f, 0.01f);

    // Redirected on the way: only the page it ends on is reported.
    scroll->GoToPage(0, true);
    // A few frames are enough to have the view moving when the second request replaces the first.
    ui.World.RunFrames(3);
    scroll->GoToPage(1, true);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(rests, (std::vector<int>{2, 1}));

    // At once, and clamped to the pages there are; the current page is reported again too.
    scroll->GoToPage(7, false);
    scroll->GoToPage(2, false);
    scroll->GoToPage(-3, false);
    // 7 is clamped to 2 and -3 to 0. The second call for page 2 moves nothing and is still
    // reported, so listeners must expect repeats.
    EXPECT_EQ(rests, (std::vector<int>{2, 1, 2, 2, 0}));
    EXPECT_FLOAT_EQ(content->AnchoredPosition().x, 0.0f);
}

// Step is in pixels per frame, and a negative one pulls the next page in. Moves times Step is the
// travel: 30 * -20 = -600 is past half of the 1000 wide page, while 30 * -5 = -150 falls back. The
// 60 * -30 = -1800 case still turns only one page.
struct DragCase {
    const char* Name;
    int Moves;
    float Step;
    int HoldFrames;
    int Page;
};

TEST_F(ScrollFixture, ReleasedDragSnapsToThePageItWouldCoastTo) {
    const DragCase cases[] = {
        {"past half a page", 30, -20.0f, 20, 1}, {"a small slow drag", 30, -5.0f, 20, 0},
        {"a short flick", 5, -40.0f, 0, 1},      {"past the first page", 30, 20.0f, 20, 0},
        {"nearly two pages", 60, -30.0f, 20, 1},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.Name);
        scroll->GoToPage(0, false);
        // Cleared after the jump, because going to page 0 at once is itself reported.
        rests.clear();
        Drag(c.Moves, c.Step, c.HoldFrames);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(rests, (std::vector<int>{c.Page}));
        EXPECT_EQ(scroll->CurrentPage(), c.Page);
        EXPECT_NEAR(content->AnchoredPosition().x, -1000.0f * static_cast<float>(c.Page), 0.01f);
    }
    // Every drag started on the cell's button, and none of them clicked it.
    EXPECT_EQ(cellClicks, 0);
    // The last drag ended on page 1, so the view returns to page 0 to bring the cell back under
    // the tap.
    scroll->GoToPage(0, false);
    ui.Tap(Centre);
    EXPECT_EQ(cellClicks, 1);
}

TEST_F(ScrollFixture, DragFromTheMiddlePageTurnsEitherWay) {
    scroll->GoToPage(1, false);
    rests.clear();
    Drag(30, 20.0f, 20);
    ASSERT_TRUE(Settle());
    Drag(30, -20.0f, 20);
    ASSERT_TRUE(Settle());
    Drag(30, -20.0f, 20);
    ASSERT_TRUE(Settle());
    Drag(30, -20.0f, 20);
    ASSERT_TRUE(Settle());
    // The final drag pulls past the last page, returns to it, and reports 2 a second time.
    EXPECT_EQ(rests, (std::vector<int>{0, 1, 2, 2}));
}

class FieldFixture : public testing::Test {
protected:
    FieldFixture() {
        Canvas* canvas = ui.MakeCanvas();
        Image* box = UiTestWorld::MakeImage(canvas->GetTransform(), "Comment", {600, 100});
        field = box->GetGameObject().AddComponent<InputField>();
        RectTransform* labelRect = CreateUiObject("Text", &box->GetTransform());
        labelRect->Stretch(10.0f);
        label = labelRect->GetGameObject().AddComponent<Text>();
        RectTransform* hintRect = CreateUiObject("Placeholder", &box->GetTransform());
        hintRect->Stretch(10.0f);
        placeholder = hintRect->GetGameObject().AddComponent<Text>();
        placeholder->SetText("Tell us more");
        field->SetTextComponent(label);
        field->SetPlaceholder(placeholder);
        field->OnValueChanged.AddListener([this](const std::string& text) { changes.push_back(text); });
        field->OnEndEdit.AddListener([this](const std::string& text) { ended.push_back(text); });
    }

    // Sends the text as typed input, not to the field directly, so it only arrives if the field
    // has focus.
    void Type(const std::string& text) {
        ui.Touch().ScriptText(text);
        ui.World.Step();
    }

    UiTestWorld ui;
    InputField* field = nullptr;
    Text* label = nullptr;
    Text* placeholder = nullptr;
    std::vector<std::string> changes;
    std::vector<std::string> ended;
};

TEST_F(FieldFixture, TypingGoesToTheFocusedFieldUpToTheLimitInCharacters) {
    Type("ignored");
    EXPECT_EQ(field->GetText(), "");
    EXPECT_TRUE(placeholder->Enabled());

    ui.Tap(Centre);
    ASSERT_TRUE(field->IsFocused());
    EXPECT_TRUE(UiSystem::Of(ui.World).WantsTextInput());
    field->SetCharacterLimit(8);
    // Eleven characters are typed and the first eight kept, which take ten bytes; a limit counted
    // in bytes would stop earlier.
    Type("h\xC3\xA9llo w\xC3\xB6rld");  // héllo wörld: each accented letter is two bytes
    EXPECT_EQ(field->GetText(), "h\xC3\xA9llo w\xC3\xB6");
    EXPECT_EQ(label->GetText(), field->GetText());
    EXPECT_FALSE(placeholder->Enabled());

    // Backspace as a typed character removes the whole two-byte letter, not just its last byte.
    // The key press below has to do the same job by the other route.
    Type("\b");
    EXPECT_EQ(field->GetText(), "h\xC3\xA9llo w");
    ui.Touch().ScriptKeyDown(Key::Backspace);
    ui.World.Step();
    EXPECT_EQ(field->GetText(), "h\xC3\xA9llo ");
    // Control characters and broken sequences are not text.
    Type("\x01\xFF!");
    EXPECT_EQ(field->GetText(), "h\xC3\xA9llo !");
    // The four are the typed text, the two deletions and the exclamation mark. Text typed without
    // focus raised nothing, and the dropped bytes came in the same step as the exclamation mark.
    EXPECT_EQ(changes.size(), 4u);

    // A line break is not inserted: it ends editing, drops the focus and hands the final text to
    // OnEndEdit.
    Type("\n");
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"h\xC3\xA9llo !"}));
    Type("more");
    EXPECT_EQ(field->GetText(), "h\xC3\xA9llo !");
}

TEST_F(FieldFixture, PressElsewhereEndsEditingAndSetTextIsCutToTheLimit) {
    ui.Tap(Centre);
    ASSERT_TRUE(field->IsFocused());
    ui.Tap({540.0f, 200.0f});
    EXPECT_FALSE(field->IsFocused());
    // Leaving the field reports the end of editing even though nothing was typed.
    EXPECT_EQ(ended.size(), 1u);

    field->SetCharacterLimit(3);
    field->SetText("abcdef");
    EXPECT_EQ(field->GetText(), "abc");
    // The string has five bytes but three code points, the unit the character limit uses.
    EXPECT_EQ(CodePointCount("\xC3\xA9t\xC3\xA9"), 3);

    field->SetInteractable(false);
    ui.Tap(Centre);
    EXPECT_FALSE(field->IsFocused());
}

}  // namespace
}  // namespace engine::ui
