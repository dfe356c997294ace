/*
 * Drives pointer input through a scripted touch and checks what the UI makes of it: clicks, visual
 * states, value changes, trigger events and raycast hits. A test builds a small canvas in a
 * UiTestWorld, queues touch phases with the Script calls (or Tap), and steps the world so the
 * event system consumes them before anything is asserted. ButtonFixture shares one button, its
 * parent group and a click counter among the button tests, while the others build their own scene.
 * Touch points are screen pixels with y down, whereas anchored positions are canvas units with y
 * up, so the two run in opposite directions.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "tests/engine/ui/UiTestWorld.h"

namespace engine::ui {
namespace {

using test::UiTestWorld;

// The exact centre of the 1080x1920 screen, so it also hits the toggle, slider, popup and panels
// that other tests leave at their default centred position.
constexpr glm::vec2 OnButton{540.0f, 960.0f};
// 380 pixels below the button's lower edge at y = 1020. The panel there carries no graphic, so
// nothing catches a touch at this point.
constexpr glm::vec2 OffButton{540.0f, 1400.0f};

// A 300x120 button in the middle of a 1080x1920 screen: pixels (390, 900) to (690, 1020).
class ButtonFixture : public testing::Test {
protected:
    // The CanvasGroup sits on the button's parent, not on the button, so a test can disable the
    // button from above without touching the button's own flag.
    ButtonFixture() {
        canvas = ui.MakeCanvas();
        panel = CreateUiObject("Panel", &canvas->GetTransform(), {1080, 1920});
        group = panel->GetGameObject().AddComponent<CanvasGroup>();
        Image* image = UiTestWorld::MakeImage(*panel, "Button", {300, 120});
        button = image->GetGameObject().AddComponent<Button>();
        button->OnClick.AddListener([this] { ++clicks; });
    }

    UiTestWorld ui;
    Canvas* canvas = nullptr;
    RectTransform* panel = nullptr;
    CanvasGroup* group = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

// One tap and the clicks it should give. Interactable is the button's own flag and
// GroupInteractable that of the group above it; both must be true for a click.
struct ClickCase {
    const char* Name;
    glm::vec2 Press;
    glm::vec2 Release;
    bool Interactable;
    bool GroupInteractable;
    int Clicks;
};

// The second case releases at (680, 1010), 10 pixels inside the button's far corner: a click needs
// both ends on the button, not the same point twice.
TEST_F(ButtonFixture, ClicksOnlyWhenPressedAndReleasedOnAnInteractableButton) {
    const ClickCase cases[] = {
        {"press and release on it", OnButton, OnButton, true, true, 1},
        {"release elsewhere on it", OnButton, {680.0f, 1010.0f}, true, true, 1},
        {"release outside", OnButton, OffButton, true, true, 0},
        {"press outside, release on it", OffButton, OnButton, true, true, 0},
        {"not interactable", OnButton, OnButton, false, true, 0},
        {"group not interactable", OnButton, OnButton, true, false, 0},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one button, so the counter and both flags are set again on each pass;
        // otherwise a disabled case would leak into the one after it.
        clicks = 0;
        button->SetInteractable(c.Interactable);
        group->SetInteractable(c.GroupInteractable);
        ui.Tap(c.Press, c.Release);
        EXPECT_EQ(clicks, c.Clicks);
    }
}

TEST_F(ButtonFixture, HeldButtonShrinksAndTintsUntilReleasedOrLeft) {
    Graphic* target = button->TargetGraphic();
    // Fatal on purpose: target is dereferenced below, and a null here would crash the run instead
    // of failing the test.
    ASSERT_NE(target, nullptr);
    // A scripted phase is only queued here; the button's state is checked after the Step that
    // delivers it.
    ui.Touch().ScriptPress(0, OnButton);
    ui.World.Step();
    EXPECT_EQ(button->CurrentState(), SelectionState::Pressed);
    EXPECT_FLOAT_EQ(button->DrawScale(), 0.95f);
    EXPECT_EQ(target->StateColor(), button->Colors().PressedColor);

    // Sliding off lets it go visually; the press is still the button's.
    ui.Touch().ScriptMove(0, OffButton);
    ui.World.Step();
    EXPECT_EQ(button->CurrentState(), SelectionState::Normal);
    EXPECT_FLOAT_EQ(button->DrawScale(), 1.0f);
    ui.Touch().ScriptMove(0, OnButton);
    ui.World.Step();
    EXPECT_EQ(button->CurrentState(), SelectionState::Pressed);
    // The finger left the button and came back before release, and this still counts as one click,
    // because leaving changes the look but does not give up the press.
    ui.Touch().ScriptRelease(0, OnButton);
    ui.World.Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(target->StateColor(), button->Colors().NormalColor);

    // Disabling the parent group is enough to give the button its disabled tint. The tint is read
    // after a Step, once the world has had a chance to update the state.
    group->SetInteractable(false);
    ui.World.Step();
    EXPECT_EQ(target->StateColor(), button->Colors().DisabledColor);
    // The game's own colour on the graphic is kept under the tint.
    target->SetColor(engine::Color{1.0f, 0.5f, 0.0f, 1.0f});
    // GetColor returns the graphic's own colour while StateColor holds the tint, so a change of
    // state never has to overwrite what the game set.
    EXPECT_EQ(target->GetColor(), (engine::Color{1.0f, 0.5f, 0.0f, 1.0f}));
}

TEST_F(ButtonFixture, CancelledTouchAndAListenerRemovedDuringTheClickDoNotClick) {
    ui.Touch().ScriptPress(0, OnButton);
    ui.World.Step();
    // A cancel ends the touch over the button without a release, so it must not count as a click.
    // The extra step afterwards would show a click that came one frame late.
    ui.Touch().ScriptCancel(0);
    ui.World.Step();
    ui.World.Step();
    EXPECT_EQ(clicks, 0);

    // The remover captures secondId by reference because it is registered before the id exists; it
    // reads the value at click time, when the later AddListener has filled it in.
    int second = 0;
    int secondId = 0;
    button->OnClick.AddListener([&] { button->OnClick.RemoveListener(secondId); });
    secondId = button->OnClick.AddListener([&] { ++second; });
    // Listeners run in the order they were added: the fixture's counter, the remover, then the
    // removed one. Removal takes effect within the same click, so second stays 0 while clicks
    // still reaches 1.
    ui.Tap(OnButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(second, 0);
}

TEST(ToggleTest, ClicksFlipTheValueAndRaiseTheChangeOnlyOnChange) {
    UiTestWorld ui;
    Canvas* canvas = ui.MakeCanvas();
    Image* background = UiTestWorld::MakeImage(canvas->GetTransform(), "Toggle", {200, 100});
    auto* toggle = background->GetGameObject().AddComponent<Toggle>();
    Image* check = UiTestWorld::MakeImage(background->GetTransform(), "Check", {80, 80});
    // The check covers the centre of the toggle, which is where the taps land. Taking it out of
    // raycasts leaves the background as the graphic that is hit.
    check->SetRaycastTarget(false);
    toggle->SetCheckGraphic(check);
    std::vector<bool> changes;
    toggle->OnValueChanged.AddListener([&](bool on) { changes.push_back(on); });

    // The check stays enabled and is hidden through its effective alpha, so an off toggle is
    // recognised by 0 and an on one by 1.
    EXPECT_FLOAT_EQ(check->EffectiveColor().A, 0.0f);
    ui.Tap(OnButton);
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_FLOAT_EQ(check->EffectiveColor().A, 1.0f);
    ui.Tap(OnButton);
    EXPECT_FALSE(toggle->IsOn());

    // The toggle is already off, so this call reports nothing. The silent switch to on adds no
    // entry either, and the next SetIsOn(false) is a real change: two taps plus that call give
    // true, false, false.
    toggle->SetIsOn(false);
    toggle->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(toggle->IsOn());
    toggle->SetIsOn(false);
    EXPECT_EQ(changes, (std::vector<bool>{true, false, false}));

    toggle->SetInteractable(false);
    ui.Tap(OnButton);
    EXPECT_FALSE(toggle->IsOn());
}

// Value is what Set becomes after clamping and rounding. FillEnd is (Value - Min) / (Max - Min),
// so 75 in the range 50 to 150 gives 25 / 100 = 0.25.
struct SliderCase {
    const char* Name;
    float Min;
    float Max;
    bool Whole;
    float Set;
    float Value;
    float FillEnd;  // right edge of the fill, as a fraction of the bar
};

TEST(SliderTest, ValueIsClampedAndRoundedAndTheFillFollowsIt) {
    const SliderCase cases[] = {
        {"inside the range", 0.0f, 100.0f, false, 40.0f, 40.0f, 0.4f},
        {"below the minimum", 0.0f, 100.0f, false, -5.0f, 0.0f, 0.0f},
        {"above the maximum", 0.0f, 100.0f, false, 250.0f, 100.0f, 1.0f},
        {"whole numbers", 0.0f, 10.0f, true, 3.6f, 4.0f, 0.4f},
        {"offset range", 50.0f, 150.0f, false, 75.0f, 75.0f, 0.25f},
    };
    for (const SliderCase& c : cases) {
        SCOPED_TRACE(c.Name);
        UiTestWorld ui;
        Canvas* canvas = ui.MakeCanvas();
        Image* bar = UiTestWorld::MakeImage(canvas->GetTransform(), "Bar", {500, 50});
        auto* slider = bar->GetGameObject().AddComponent<Slider>();
        RectTransform* fill = CreateUiObject("Fill", &bar->GetTransform());
        fill->Stretch();
        slider->SetFillRect(fill);
        slider->SetRange(c.Min, c.Max);
        slider->SetWholeNumbers(c.Whole);
        std::vector<float> changes;
        // Attached after the range and rounding are set, so an adjustment of the starting value to
        // a new minimum is not counted as a change.
        slider->OnValueChanged.AddListener([&](float v) { changes.push_back(v); });
        slider->SetValue(c.Set);
        // The second identical call must be silent, which is why at most one change is expected
        // below.
        slider->SetValue(c.Set);
        EXPECT_FLOAT_EQ(slider->Value(), c.Value);
        // After SetRange the slider already rests at its minimum, so a value that clamps to it,
        // such as -5 to 0, is no change and raises nothing.
        EXPECT_EQ(changes.size(), c.Value == slider->MinValue() ? 0u : 1u);
        // The bar is 500 units wide and centred on 1080, so its left edge is (1080 - 500) / 2 =
        // 290. The fill keeps that edge and only its width follows the value: 0.4 gives 200.
        EXPECT_NEAR(fill->RectInCanvas().Size.x, 500.0f * c.FillEnd, 1e-3f);
        EXPECT_NEAR(fill->RectInCanvas().Min.x, 290.0f, 1e-3f);
    }

    // Pressing the bar sets the value under the finger: pixel 415 is a quarter along (290 to 790).
    UiTestWorld ui;
    Canvas* canvas = ui.MakeCanvas();
    Image* bar = UiTestWorld::MakeImage(canvas->GetTransform(), "Bar", {500, 50});
    auto* slider = bar->GetGameObject().AddComponent<Slider>();
    ui.Touch().ScriptPress(0, {415.0f, 960.0f});
    ui.World.Step();
    EXPECT_NEAR(slider->Value(), 0.25f, 1e-4f);
    // Dragging keeps setting the value: (690 - 290) / 500 = 0.8. No range was set here, so the
    // slider works on its default of 0 to 1.
    ui.Touch().ScriptMove(0, {690.0f, 970.0f});
    ui.World.Step();
    EXPECT_NEAR(slider->Value(), 0.8f, 1e-4f);
}

TEST(EventTriggerTest, PointerDownFiresOnThePressItselfThenUpAndClickOnRelease) {
    UiTestWorld ui;
    Canvas* canvas = ui.MakeCanvas();
    RectTransform* area = CreateUiObject("TapToStart", &canvas->GetTransform());
    area->Stretch();
    // The image is fully transparent but still a raycast target, which lets the whole area receive
    // touches without drawing over anything.
    area->GetGameObject().AddComponent<Image>()->SetColor(engine::Color::Clear());
    auto* trigger = area->GetGameObject().AddComponent<EventTrigger>();
    std::vector<std::string> seen;
    trigger->AddListener(EventTriggerType::PointerDown, [&](PointerEventData& data) {
        seen.push_back("down " + std::to_string(static_cast<int>(data.Position.x)));
    });
    trigger->AddListener(EventTriggerType::PointerUp, [&](PointerEventData&) { seen.push_back("up"); });
    trigger->AddListener(EventTriggerType::PointerClick, [&](PointerEventData&) { seen.push_back("click"); });

    ui.Touch().ScriptPress(0, {100.0f, 1800.0f});
    ui.World.Step();
    // The press alone has already fired, before any release exists. Up and click then arrive
    // together in the release step, in that order.
    EXPECT_EQ(seen, (std::vector<std::string>{"down 100"}));
    ui.Touch().ScriptRelease(0, {100.0f, 1800.0f});
    ui.World.Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"down 100", "up", "click"}));

    // A press that a panel above catches never reaches the area.
    UiTestWorld::MakeImage(canvas->GetTransform(), "Popup", {400, 400});
    seen.clear();
    ui.Tap(OnButton);
    EXPECT_TRUE(seen.empty());
}

// A press that went down before the interface changed under it belongs to what was there: it
// clicks nothing, and the touch is marked used so the world behind the interface leaves it alone
// too. A press on an element is used; one on empty space is not.
TEST_F(ButtonFixture, PressesFromBeforeAChangeReachNothingAndPressesOnTheInterfaceAreUsed) {
    Input& input = ui.Touch();
    EventSystem& events = UiSystem::Of(ui.World).Events();
    ui.World.Step();

    // Press, release and the next press arrive together; the change comes while the first
    // release is seen.
    button->OnClick.AddListener([&] { events.IgnorePressesUpTo(input.FrameCount()); });
    // The four phases are queued at once but delivered one per step: press, release with the
    // click, stale press, stale release.
    input.ScriptPress(0, OnButton);
    input.ScriptRelease(0, OnButton);
    input.ScriptPress(0, OnButton);
    input.ScriptRelease(0, OnButton);
    ui.World.Step();
    EXPECT_TRUE(input.FindTouch(0)->Used) << "down on the button";
    ui.World.Step();
    EXPECT_EQ(clicks, 1);
    ui.World.Step();
    ASSERT_NE(input.FindTouch(0), nullptr);
    EXPECT_EQ(input.FindTouch(0)->Phase, TouchPhase::Began);
    EXPECT_TRUE(input.FindTouch(0)->Used) << "a stale press is nobody's";
    // The stale press is visible as a touch in phase Began, yet the event system does not take it
    // as a pointer going down, so its release has nothing to click.
    EXPECT_FALSE(events.IsPointerDown());
    ui.World.Step();
    ui.World.Step();
    EXPECT_EQ(clicks, 1) << "the second press went down before the change";

    // A press after the change is the button's again.
    ui.Tap(OnButton);
    // The handler ran again during this click, but it only covers presses up to its own frame, so
    // a later tap is not affected by an earlier call.
    EXPECT_EQ(clicks, 2);

    // Off every element the press is left to the world.
    input.ScriptPress(0, {20.0f, 20.0f});
    ui.World.Step();
    ASSERT_NE(input.FindTouch(0), nullptr);
    EXPECT_FALSE(input.FindTouch(0)->Used);
    input.ScriptRelease(0);
    ui.World.Step();
}

// Point is in screen pixels; Over is the answer expected from both queries made in the loop.
struct OverCase {
    const char* Name;
    glm::vec2 Point;
    bool Over;
};

TEST(PointerOverUiTest, TrueOnlyOverARaycastTargetOfABlockingGroup) {
    UiTestWorld ui;
    Canvas* canvas = ui.MakeCanvas();
    // Button at (390, 900)-(690, 1020); clear image at the top; a pass-through group at the bottom.
    Image* buttonImage = UiTestWorld::MakeImage(canvas->GetTransform(), "Button", {300, 120});
    buttonImage->GetGameObject().AddComponent<Button>();
    // An offset of 700 up from the centre lands at screen y = 960 - 700 = 260, the point its case
    // presses. The other offsets convert the same way: 400 to 560, -400 to 1360 and -700 to 1660.
    UiTestWorld::MakeImage(canvas->GetTransform(), "Clear", {300, 120}, {0, 700})
        ->SetColor(engine::Color::Clear());
    UiTestWorld::MakeImage(canvas->GetTransform(), "Label", {300, 120}, {0, 400})->SetRaycastTarget(false);
    RectTransform* hud = CreateUiObject("Hud", &canvas->GetTransform(), {1080, 300});
    hud->SetAnchoredPosition({0, -700});
    auto* hudGroup = hud->GetGameObject().AddComponent<CanvasGroup>();
    hudGroup->SetBlocksRaycasts(false);
    // The hint is an ordinary raycast target that fills the group, so only the group's setting
    // lets the pointer through at its point.
    UiTestWorld::MakeImage(*hud, "Hint", {1080, 300});
    Image* hidden = UiTestWorld::MakeImage(canvas->GetTransform(), "Hidden", {300, 120}, {0, -400});
    hidden->GetGameObject().SetActive(false);

    const OverCase cases[] = {
        {"over a button", OnButton, true},
        {"over empty space", {100.0f, 600.0f}, false},
        {"over a clear image", {540.0f, 260.0f}, true},
        {"over an image that is not a raycast target", {540.0f, 560.0f}, false},
        {"over a group that does not block raycasts", {540.0f, 1660.0f}, false},
        {"over an inactive image", {540.0f, 1360.0f}, false},
    };
    for (const OverCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ui.Touch().ScriptPress(0, c.Point);
        ui.World.Step();
        // The input answers by touch id and the UI system by screen point; the two must agree
        // while the touch is down.
        EXPECT_EQ(ui.Touch().IsPointerOverUI(0), c.Over);
        EXPECT_EQ(UiSystem::Of(ui.World).IsPointerOverUI(c.Point), c.Over);
        // Lifts touch 0 so that the next case can press it afresh.
        ui.Touch().ScriptRelease(0);
        ui.World.Step();
    }
}

TEST(CanvasStackTest, TopCanvasBySortingOrderTakesThePointer) {
    UiTestWorld ui;
    Canvas* high = ui.MakeCanvas("High", 5);
    Canvas* low = ui.MakeCanvas("Low", 1);
    Image* highImage = UiTestWorld::MakeImage(high->GetTransform(), "HighPanel", {600, 600});
    Image* lowImage = UiTestWorld::MakeImage(low->GetTransform(), "LowPanel", {600, 600});
    UiSystem& system = UiSystem::Of(ui.World);
    EXPECT_EQ(system.RaycastGraphic(OnButton), highImage);

    // The raycasts here run without a Step in between, so a new sorting order has to count at
    // once.
    low->SetSortingOrder(10);
    EXPECT_EQ(system.RaycastGraphic(OnButton), lowImage);
    // Equal orders: the one enabled last is on top.
    high->SetSortingOrder(10);
    // High was made before low, so the order of creation does not settle this tie; high is the
    // canvas whose sorting order was set last.
    EXPECT_EQ(system.RaycastGraphic(OnButton), highImage);
    low->SetEnabled(false);
    low->SetEnabled(true);
    EXPECT_EQ(system.RaycastGraphic(OnButton), lowImage);
    // Within a canvas the later sibling is on top.
    Image* cover = UiTestWorld::MakeImage(low->GetTransform(), "Cover", {100, 100});
    EXPECT_EQ(system.RaycastGraphic(OnButton), cover);
    // Moving the cover to the first sibling slot puts it behind LowPanel, though both still
    // contain the point.
    cover->GetTransform().SetAsFirstSibling();
    EXPECT_EQ(system.RaycastGraphic(OnButton), lowImage);
}

}  // namespace
}  // namespace engine::ui
