/*
 * Checks how raw input becomes the per-frame state that a game reads. Actions arrive between
 * steps, either as script calls or as platform events passed to Feed, and world.Step turns them
 * into the touches, keys and text of the next frame. A touch or key shows at most one change per
 * frame, so quick actions are queued and later ones wait for following steps. Most tests therefore
 * alternate between queuing actions, stepping once and comparing what is visible.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/scene/World.h"

namespace {

using namespace engine;

enum class Act { Press, Move, Release, LoseFocus };

// Finger and Position have no meaning for LoseFocus, which ends the touches of all fingers.
struct Action {
    Act What;
    int Finger = 0;
    glm::vec2 Position{0.0f};
};

// Delta defaults to zero, so a row names it only where the finger has moved since the frame
// before.
struct Seen {
    int FingerId;
    TouchPhase Phase;
    glm::vec2 Position;
    glm::vec2 Delta{0.0f};
};

// What happens before a frame, and the touches that frame shows.
struct Frame {
    std::vector<Action> Before;
    std::vector<Seen> Touches;
};

// PlatformOnly marks a case that relies on ids handed out by Input, which scripted fingers do not
// use.
struct PhaseCase {
    const char* Name;
    std::vector<Frame> Frames;
    bool PlatformOnly = false;
};

// The same actions reach Input either as scripted calls or as the back end's events; finger 0 is
// the desktop mouse on the platform side, other fingers are touches with large platform ids.
enum class Driver { Scripted, Platform };

// Scripted actions are applied one by one in order, while the platform side gathers a frame's
// actions into a single batch. Pointers and lifecycle events travel in separate lists there, so
// their order relative to each other is lost; the case with a press and a focus loss in one frame
// expects the press to be taken first.
void Drive(Input& input, Driver driver, const std::vector<Action>& actions) {
    if (driver == Driver::Scripted) {
        for (const Action& a : actions) {
            switch (a.What) {
                case Act::Press:
                    input.ScriptPress(a.Finger, a.Position);
                    break;
                case Act::Move:
                    input.ScriptMove(a.Finger, a.Position);
                    break;
                case Act::Release:
                    input.ScriptRelease(a.Finger, a.Position);
                    break;
                case Act::LoseFocus:
                    input.CancelAllTouches();
                    break;
            }
        }
        return;
    }
    PlatformEvents events;
    for (const Action& a : actions) {
        // Finger 1 becomes platform id 7001. The large number makes sure that Input maps ids to
        // small finger numbers and does not pass them through.
        const std::int64_t id = a.Finger == 0 ? PointerEvent::MouseId : 7000 + a.Finger;
        switch (a.What) {
            case Act::Press:
                events.Pointers.push_back({id, PointerPhase::Began, a.Position});
                break;
            case Act::Move:
                events.Pointers.push_back({id, PointerPhase::Moved, a.Position});
                break;
            case Act::Release:
                events.Pointers.push_back({id, PointerPhase::Ended, a.Position});
                break;
            case Act::LoseFocus:
                events.Lifecycle.push_back(LifecycleEvent::FocusLost);
                break;
        }
    }
    // Feed is called even when the batch is empty, as for the frames in which a finger is only
    // held.
    input.Feed(events);
}

std::vector<PhaseCase> PhaseCases() {
    using P = TouchPhase;
    // The points differ in both axes, which exposes swapped coordinates: b - a is (30, 60) and c -
    // a is (200, -150).
    const glm::vec2 a{100, 200};
    const glm::vec2 b{130, 260};
    const glm::vec2 c{300, 50};
    // Deltas are measured from the position shown in the previous frame, not from the last move.
    // Two moves via (110, 210) to b therefore give b - a in one step. When press, moves and
    // release share a frame, the Began stays at a, and the Ended that follows carries the whole
    // way, c - a. A release followed by a new press needs two frames, so the Began waits behind
    // the Ended.
    return {
        {"press, hold, move, hold, release",
         {{{{Act::Press, 0, a}}, {{0, P::Began, a}}},
          {{}, {{0, P::Stationary, a}}},
          {{{Act::Move, 0, {110, 210}}, {Act::Move, 0, b}}, {{0, P::Moved, b, b - a}}},
          {{}, {{0, P::Stationary, b}}},
          {{{Act::Release, 0, b}}, {{0, P::Ended, b}}},
          {{}, {}}}},
        {"press and release in one frame",
         {{{{Act::Press, 0, a}, {Act::Release, 0, a}}, {{0, P::Began, a}}},
          {{}, {{0, P::Ended, a}}},
          {{}, {}}}},
        {"press, moves and release in one frame: the press where it happened, then the end",
         {{{{Act::Press, 0, a}, {Act::Move, 0, b}, {Act::Move, 0, c}, {Act::Release, 0, c}},
           {{0, P::Began, a}}},
          {{}, {{0, P::Ended, c, c - a}}},
          {{}, {}}}},
        {"release and a new press in one frame",
         {{{{Act::Press, 0, a}}, {{0, P::Began, a}}},
          {{{Act::Release, 0, a}, {Act::Press, 0, b}}, {{0, P::Ended, a}}},
          {{}, {{0, P::Began, b}}},
          {{}, {{0, P::Stationary, b}}}}},
        {"focus lost while held cancels, and the late release is ignored",
         {{{{Act::Press, 0, a}}, {{0, P::Began, a}}},
          {{{Act::LoseFocus}}, {{0, P::Canceled, a}}},
          {{{Act::Release, 0, a}}, {}},
          {{}, {}}}},
        {"focus lost in the frame of the press: a Began frame first",
         {{{{Act::Press, 0, a}, {Act::LoseFocus}}, {{0, P::Began, a}}},
          {{}, {{0, P::Canceled, a}}},
          {{}, {}}}},
        {"two fingers keep their own phases",
         {{{{Act::Press, 0, a}}, {{0, P::Began, a}}},
          {{{Act::Press, 1, c}, {Act::Move, 0, b}}, {{0, P::Moved, b, b - a}, {1, P::Began, c}}},
          {{{Act::Release, 0, b}}, {{0, P::Ended, b}, {1, P::Stationary, c}}},
          {{}, {{1, P::Stationary, c}}},
          {{{Act::LoseFocus}}, {{1, P::Canceled, c}}}}},
        {"moves and releases of a finger that is not down are dropped",
         {{{{Act::Move, 0, a}, {Act::Release, 0, a}}, {}}, {{{Act::Press, 0, b}}, {{0, P::Began, b}}}}},
        // A new platform finger takes the lowest free id, which the mouse freed.
        {"ids are reused once free",
         {{{{Act::Press, 0, a}, {Act::Press, 1, c}}, {{0, P::Began, a}, {1, P::Began, c}}},
          {{{Act::Release, 0, a}}, {{0, P::Ended, a}, {1, P::Stationary, c}}},
          {{{Act::Press, 2, b}}, {{1, P::Stationary, c}, {0, P::Began, b}}}},
         true},
    };
}

TEST(Input, TouchPhasesAdvanceOnePhaseChangePerFrame) {
    for (const Driver driver : {Driver::Scripted, Driver::Platform}) {
        for (const PhaseCase& c : PhaseCases()) {
            // A scripted finger keeps the id it asks for, so finger 2 would show as 2 and not as
            // the freed id 0.
            if (c.PlatformOnly && driver != Driver::Platform) {
                continue;
            }
            SCOPED_TRACE(std::string(driver == Driver::Scripted ? "scripted: " : "platform: ") + c.Name);
            World world;
            Input& input = Input::Of(world);
            for (std::size_t f = 0; f < c.Frames.size(); ++f) {
                SCOPED_TRACE("frame " + std::to_string(f));
                const Frame& frame = c.Frames[f];
                Drive(input, driver, frame.Before);
                world.Step();
                // The count is asserted, not just expected, because the loop below indexes the
                // touches by position. Their order is checked as well: touches are listed in the
                // order they went down.
                ASSERT_EQ(input.TouchCount(), static_cast<int>(frame.Touches.size()));
                // Remembers the row for finger 0, if there is one; null means the mouse queries
                // must all report nothing.
                const Seen* zero = nullptr;
                for (std::size_t i = 0; i < frame.Touches.size(); ++i) {
                    const Seen& want = frame.Touches[i];
                    const Touch& got = input.GetTouch(static_cast<int>(i));
                    EXPECT_EQ(got.FingerId, want.FingerId);
                    EXPECT_EQ(got.Phase, want.Phase);
                    EXPECT_EQ(got.Position, want.Position);
                    EXPECT_EQ(got.DeltaPosition, want.Delta);
                    if (want.FingerId == 0) {
                        zero = &want;
                    }
                }
                // The mouse queries mirror finger 0.
                EXPECT_EQ(input.GetMouseButtonDown(0), zero && zero->Phase == TouchPhase::Began);
                // Held covers the Began frame too, but not the frame of the release, so held and
                // up are never true together.
                EXPECT_EQ(input.GetMouseButton(0),
                          zero && (zero->Phase == TouchPhase::Began || zero->Phase == TouchPhase::Moved ||
                                   zero->Phase == TouchPhase::Stationary));
                // A cancelled touch counts as a button release as well, so code that waits for the
                // button to come up is not left hanging when focus is lost.
                EXPECT_EQ(input.GetMouseButtonUp(0),
                          zero && (zero->Phase == TouchPhase::Ended || zero->Phase == TouchPhase::Canceled));
                EXPECT_FALSE(input.GetMouseButton(1));
                // Without finger 0 the table gives no position to compare, although the mouse
                // still has one.
                if (zero) {
                    EXPECT_EQ(input.MousePosition(), zero->Position);
                }
            }
        }
    }
}

TEST(Input, ScriptedFingersKeepTheIdTheyAskFor) {
    World world;
    Input& input = Input::Of(world);
    input.ScriptPress(3, {10, 10});
    // Finger 0 is pressed second, which shows that the list follows the order of the presses and
    // not the ids.
    input.ScriptPress(0, {20, 20});
    world.Step();
    ASSERT_EQ(input.TouchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).FingerId, 3);
    EXPECT_EQ(input.GetTouch(1).FingerId, 0);
    ASSERT_NE(input.FindTouch(3), nullptr);
    EXPECT_EQ(input.FindTouch(3)->Position, glm::vec2(10, 10));
    // An id that is not down gives null, so callers have to test the pointer before using it.
    EXPECT_EQ(input.FindTouch(5), nullptr);
}

// Holds the key events that arrive before one frame and the state that frame must show; Text is
// the input string in UTF-8.
struct KeyFrame {
    std::vector<KeyEvent> Events;
    bool SpaceDown, Space, SpaceUp;
    bool EscapeDown;
    std::string Text;
};

TEST(Input, KeysShowDownHeldAndUpAndTheTypedText) {
    auto key = [](Key k, bool down, bool repeat = false) { return KeyEvent{k, 0, down, repeat}; };
    auto character = [](char32_t ch) { return KeyEvent{Key::Character, ch, true, false}; };
    // An auto-repeat is not a new press: the second row shows Space held but not down. It does
    // repeat its editing character, so a held Backspace adds another "\b". In the long text row
    // U+00E9 becomes the two bytes C3 A9, and Backspace and Enter are appended as "\b" and "\n".
    // Text lasts one frame, as the empty row at the end shows.
    const KeyFrame frames[] = {
        {{key(Key::Space, true)}, true, true, false, false, ""},
        {{key(Key::Space, true, true)}, false, true, false, false, ""},
        {{key(Key::Space, false), key(Key::Escape, true)}, false, false, true, true, ""},
        {{key(Key::Escape, false)}, false, false, false, false, ""},
        // Down and up within one frame still give a down frame and then an up frame.
        {{key(Key::Space, true), key(Key::Space, false)}, true, true, false, false, ""},
        {{}, false, false, true, false, ""},
        {{}, false, false, false, false, ""},
        {{character(U'h'), character(U'\u00e9'), key(Key::Backspace, true), key(Key::Enter, true)},
         false,
         false,
         false,
         false,
         "h\xC3\xA9\b\n"},
        {{key(Key::Backspace, true, true)}, false, false, false, false, "\b"},
        {{}, false, false, false, false, ""},
    };
    World world;
    Input& input = Input::Of(world);
    int index = 0;
    for (const KeyFrame& frame : frames) {
        SCOPED_TRACE("frame " + std::to_string(index++));
        PlatformEvents events;
        events.Keys = frame.Events;
        // One Feed and one Step make up a frame. Rows without events still need their step, since
        // that is when a held-back key-up appears.
        input.Feed(events);
        world.Step();
        EXPECT_EQ(input.GetKeyDown(Key::Space), frame.SpaceDown);
        EXPECT_EQ(input.GetKey(Key::Space), frame.Space);
        EXPECT_EQ(input.GetKeyUp(Key::Space), frame.SpaceUp);
        EXPECT_EQ(input.GetKeyDown(Key::Escape), frame.EscapeDown);
        EXPECT_EQ(input.InputString(), frame.Text);
    }

    // Scripted keys follow the same rules.
    input.ScriptKeyDown(Key::Escape);
    // The release is queued before any step, so the first step shows Escape down and the second
    // shows it up.
    input.ScriptKeyUp(Key::Escape);
    input.ScriptText("ok");
    world.Step();
    EXPECT_TRUE(input.GetKeyDown(Key::Escape));
    EXPECT_EQ(input.InputString(), "ok");
    world.Step();
    EXPECT_TRUE(input.GetKeyUp(Key::Escape));
    EXPECT_FALSE(input.GetKey(Key::Escape));
    EXPECT_EQ(input.InputString(), "");
}

TEST(Input, PlatformTextReplacesTheCharactersOfKeys) {
    World world;
    Input& input = Input::Of(world);
    PlatformEvents events;
    // The same stroke arrives twice, as the key character 'a' and as the text "A". With
    // DeliversText set the key's character is ignored, or the string would hold both letters;
    // Backspace has no counterpart in the text and still adds "\b".
    events.Keys = {KeyEvent{Key::Character, U'a', true, false}, KeyEvent{Key::Backspace, 0, true, false}};
    events.Text = "A";
    events.DeliversText = true;
    input.Feed(events);
    world.Step();
    // The shifted text counts once; control keys still edit.
    EXPECT_EQ(input.InputString(), "A\b");
}

TEST(Input, PointerOverUIAsksTheProviderWithThePointerPosition) {
    World world;
    Input& input = Input::Of(world);
    // With no provider installed there is no UI to be over, so the answer is false.
    EXPECT_FALSE(input.IsPointerOverUI());

    std::vector<std::pair<int, glm::vec2>> asked;
    // A panel over the left 100 pixels.
    input.SetPointerOverUIProvider([&](int pointer, glm::vec2 position) {
        asked.emplace_back(pointer, position);
        return position.x < 100.0f;
    });
    // Finger 0 at x = 50 lies on the panel and finger 1 at x = 300 beside it, so the two answers
    // must differ.
    input.ScriptPress(0, {50, 400});
    input.ScriptPress(1, {300, 400});
    world.Step();
    EXPECT_TRUE(input.IsPointerOverUI(0));
    EXPECT_FALSE(input.IsPointerOverUI(1));
    // No such pointer: not over anything, and the provider is not asked.
    asked.clear();
    EXPECT_FALSE(input.IsPointerOverUI(4));
    EXPECT_TRUE(asked.empty());

    // Pointer 0 after its release is asked about where the mouse last was.
    input.ScriptRelease(0, {150, 400});
    // The first step shows the finger as Ended and the second removes it. Pointer 0 also stands
    // for the mouse, which keeps a position without a touch, so it can still be asked about,
    // unlike the unknown pointer 4.
    world.Step();
    world.Step();
    EXPECT_EQ(input.FindTouch(0), nullptr);
    asked.clear();
    EXPECT_FALSE(input.IsPointerOverUI(0));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, glm::vec2(150, 400));

    // Passing null removes the provider. Its lambda refers to locals of this test, and queries
    // after this point no longer call it.
    input.SetPointerOverUIProvider(nullptr);
    EXPECT_FALSE(input.IsPointerOverUI(1));
}

// A press is stamped with the input frame it arrived for, even when the one-change-a-frame rule
// shows it a frame later; the following click of a double-click keeps the first click's frame, so
// whatever owned the first click owns the second.
TEST(Input, APressKeepsTheFrameItWentDownInAndADoubleClickKeepsItsFirst) {
    World world;
    Input& input = Input::Of(world);
    // The last argument is the platform's click count; 2 marks the second press of a double-click.
    auto mouse = [](PointerPhase phase, glm::vec2 at, int clicks = 1) {
        PlatformEvents events;
        events.Pointers.push_back({PointerEvent::MouseId, phase, at, clicks});
        return events;
    };
    // Two empty steps bring the count to 2, so input queued next belongs to frame 3 and its stamp
    // cannot be mistaken for a default of zero.
    world.Step();
    world.Step();
    ASSERT_EQ(input.FrameCount(), 2u);

    // Press, release and a second press all arrive before frame 3.
    input.ScriptPress(0, {10, 10});
    input.ScriptRelease(0, {10, 10});
    input.ScriptPress(0, {10, 10});
    // Three changes were queued at once, so they spread over three steps: Began in frame 3, Ended
    // in frame 4 and the second Began in frame 5. Both presses still carry the stamp 3.
    world.Step();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).Phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(0).PressFrame, 3u);
    world.Step();
    EXPECT_EQ(input.GetTouch(0).Phase, TouchPhase::Ended);
    world.Step();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).Phase, TouchPhase::Began) << "the held-back press, seen in frame 5";
    EXPECT_EQ(input.GetTouch(0).PressFrame, 3u) << "it went down before frame 3";
    input.ScriptRelease(0);
    // One step shows the release and a second clears the touch, so the platform clicks below start
    // with no finger down.
    world.Step();
    world.Step();

    // The platform's double-click: the second click is stamped with the frame of the first.
    input.Feed(mouse(PointerPhase::Began, {40, 40}));
    world.Step();
    // This press is seen in frame 8, the frame it arrived for, so stamp and frame count are equal
    // here.
    const std::uint64_t first = input.GetTouch(0).PressFrame;
    EXPECT_EQ(first, input.FrameCount());
    input.Feed(mouse(PointerPhase::Ended, {40, 40}));
    world.Step();
    world.Step();
    world.Step();
    // The second click shows in frame 12 but keeps the stamp 8, because its click count is 2.
    input.Feed(mouse(PointerPhase::Began, {40, 40}, 2));
    world.Step();
    EXPECT_EQ(input.GetTouch(0).PressFrame, first);
    input.Feed(mouse(PointerPhase::Ended, {40, 40}));
    world.Step();
    world.Step();
    // A single click later is a press of its own.
    input.Feed(mouse(PointerPhase::Began, {40, 40}));
    // Same place and same button, but a click count of 1, so the stamp is the present frame, 15,
    // and not 8 again.
    world.Step();
    EXPECT_EQ(input.GetTouch(0).PressFrame, input.FrameCount());
}

// A touch marked used stays used while it is held and moved; the next press starts fresh.
TEST(Input, AUsedTouchStaysUsedUntilItEnds) {
    World world;
    Input& input = Input::Of(world);
    input.ScriptPress(0, {10, 10});
    input.ScriptPress(1, {90, 90});
    world.Step();
    // The mark is set directly on the current touch without waiting for a step. It concerns finger
    // 0 alone; finger 1 stays down through the whole test to show that it is never affected.
    input.UseTouch(0);
    input.UseTouch(7);  // no such finger: nothing happens
    ASSERT_NE(input.FindTouch(0), nullptr);
    EXPECT_TRUE(input.FindTouch(0)->Used) << "at once, for readers later in the same frame";
    EXPECT_FALSE(input.FindTouch(1)->Used);
    input.ScriptMove(0, {20, 10});
    world.Step();
    EXPECT_TRUE(input.FindTouch(0)->Used);
    // A step without new input turns Moved into Stationary. The mark must survive this change of
    // phase as well.
    world.Step();
    EXPECT_EQ(input.FindTouch(0)->Phase, TouchPhase::Stationary);
    EXPECT_TRUE(input.FindTouch(0)->Used);
    input.ScriptRelease(0);
    world.Step();
    EXPECT_TRUE(input.FindTouch(0)->Used) << "its release too";
    // The finger number is the same, but the press is new. If the mark were kept by id and not by
    // press, this touch would start out used and nobody would answer it.
    input.ScriptPress(0, {10, 10});
    world.Step();
    ASSERT_NE(input.FindTouch(0), nullptr);
    EXPECT_EQ(input.FindTouch(0)->Phase, TouchPhase::Began);
    EXPECT_FALSE(input.FindTouch(0)->Used);
    EXPECT_FALSE(input.FindTouch(1)->Used);
}

}  // namespace
