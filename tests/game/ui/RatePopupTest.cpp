/*
 * Drives the rating prompt through scripted taps and typing, and checks what it leaves behind: the
 * stored answer, opened links, recorded mail calls and log lines. PopupWorld builds a world with
 * test services, optionally stores an earlier answer, opens the prompt and runs one frame; its tap
 * helpers then wait out the opening moment before the first press. Four or five stars lead to the
 * store page, fewer to the comment page, so tests of the mail path tap a low star, then the rate
 * button, then type and send. After an answer or a close the popup is gone, so tests ask the
 * handle, not the raw pointer, whether it lives.
 */
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Application.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/World.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/InputField.h"
#include "game/flow/GameManager.h"
#include "game/ui/RatePopup.h"
#include "tests/game/ui/UiTestSupport.h"

namespace zolvane {
namespace {

using sdk::android::JavaCallKind;

// The rating prompt alone in a world, on a 540x960 phone, with a recording bridge and URL opener.
class PopupWorld {
public:
    // An empty ratedOnce leaves the key out of the preferences altogether, which is a different
    // state from storing 0.
    explicit PopupWorld(std::optional<int> ratedOnce = std::nullopt) {
        // The 960 height is the limit the mail failure test later holds the notice's rectangle
        // against, so the two must change together.
        engine::Screen::Of(world).SetSize(540, 960);
        bridge = &testing::InstallTestServices(world, testing::TestSettings());
        // The earlier answer has to be in the preferences before Open runs, because Open decides
        // from it whether to make a popup.
        if (ratedOnce) {
            world.GetPreferences().SetInt(GameManager::RatedOnceKey, *ratedOnce);
        }
        popup = RatePopup::Open(RatePopupTemplate(world), false);
        // Open gives null when the player has already answered. The handle then stays empty and
        // root stays null, so Alive() is false, and the tap helpers, which dereference popup, must
        // not be called.
        if (popup) {
            handle = popup;
            root = &popup->GetGameObject();
        }
        world.Step();
    }

    bool Alive() const { return static_cast<bool>(handle); }
    // Tells a missing key from a stored value: nullopt means nothing was written, while a stored 0
    // comes back as 0.
    std::optional<int> RatedOnce() {
        if (!world.GetPreferences().HasKey(GameManager::RatedOnceKey)) {
            return std::nullopt;
        }
        return world.GetPreferences().GetInt(GameManager::RatedOnceKey);
    }
    // A prompt takes no press in its first moment; every tap of a test comes after it.
    void Ready() {
        // The wait happens once per PopupWorld, so a helper can call this before each tap without
        // adding more frames to the test.
        if (!_ready) {
            _ready = true;
            testing::WaitOutPressGuard(world);
        }
    }
    // The index counts from zero, so TapStar(3) chooses four stars. It must lie within
    // StarButtons, and the popup must still be alive.
    void TapStar(int index) {
        Ready();
        testing::Tap(world, popup->StarButtons[static_cast<std::size_t>(index)]->GetGameObject());
    }
    void TapRate() {
        Ready();
        testing::Tap(world, popup->RateButton->GetGameObject());
    }
    // Works only on the comment page, so a test first taps one of the three lowest stars and then
    // the rate button.
    void WriteComment(const std::string& text) {
        // The comment box is the label's parent; a tap focuses it for typing.
        Ready();
        testing::Tap(world, popup->CommentText->GetTransform().Parent()->GetGameObject());
        testing::Type(world, text);
    }
    void TapSend() {
        Ready();
        testing::Tap(world, popup->CommentSubmitButton->GetGameObject());
    }
    // Counts attempts, not deliveries: a sendMail call that was made to fail is still in this
    // list.
    std::vector<sdk::android::JavaCall> Mails() const {
        return bridge->CallsOf(JavaCallKind::CallStatic, "sendMail");
    }

    // Declared before the handle, so it is destroyed after it; members go in reverse order of
    // declaration.
    engine::World world;
    sdk::android::DesktopJavaBridge* bridge = nullptr;
    // Nothing resets this pointer when the popup is destroyed. Read through it only while Alive()
    // is true.
    RatePopup* popup = nullptr;
    engine::Handle<RatePopup> handle;
    engine::GameObject* root = nullptr;

private:
    bool _ready = false;
};

TEST(RatePopup, IsMadeOnlyUntilThePlayerHasAnswered) {
    struct Case {
        const char* Name;
        std::optional<int> RatedOnce;
        bool Shown;
    };
    const Case cases[] = {{"never answered", std::nullopt, true},
                          {"answered", 1, false},
                          {"any stored value counts as an answer", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PopupWorld w(c.RatedOnce);
        EXPECT_EQ(w.popup != nullptr, c.Shown);
        // Searching the world as well shows that a refused prompt leaves no popup object behind,
        // not merely that the caller got null.
        EXPECT_EQ(w.world.FindObjectOfType<RatePopup>() != nullptr, c.Shown);
    }
}

TEST(RatePopup, OpensWithFiveLitStarsOverADimmerThatFadesIn) {
    PopupWorld w;
    ASSERT_TRUE(w.popup);
    EXPECT_EQ(w.popup->SelectedStarCount(), 5);
    for (const auto& star : w.popup->StarButtons) {
        EXPECT_EQ(star->TargetGraphic()->GetColor(), w.popup->SelectedColor());
    }
    EXPECT_EQ(w.popup->SelectedColor(), engine::Color::FromHex(0xFFC55FFFu));
    EXPECT_EQ(w.popup->UnselectedColor(), engine::Color::FromHex(0xB8D8DDFFu));
    EXPECT_TRUE(w.popup->StarsPanel->ActiveSelf());
    EXPECT_FALSE(w.popup->CommentPanel->ActiveSelf());
    // Only the constructor's single frame has run by now, so the fade has barely begun. Thirty
    // more frames must bring it to its final alpha.
    EXPECT_LT(w.popup->Bg->GetColor().A, 0.2f);
    w.world.RunFrames(30);
    EXPECT_NEAR(w.popup->Bg->GetColor().A, RatePopup::BgAlpha, 1e-4f);
}

TEST(RatePopup, FourOrFiveStarsOpenTheStorePageAndOneToThreeAskForAComment) {
    struct Case {
        const char* Name;
        std::optional<int> Star;  // index tapped, none for the stars as they open
        int Count;
        bool Store;
    };
    const Case cases[] = {
        {"untouched stars rate five", std::nullopt, 5, true},
        {"four stars", 3, 4, true},
        {"three stars", 2, 3, false},
        {"one star", 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PopupWorld w;
        ASSERT_TRUE(w.popup);
        // Without a tap the rating stays at the five stars the popup opens with, so the rate
        // button alone is enough to reach the store.
        if (c.Star) {
            w.TapStar(*c.Star);
            for (int i = 0; i < RatePopup::StarCount; ++i) {
                // Stars light up from the first to the tapped one. With index 2, stars 0, 1 and 2
                // take the selected colour, 3 and 4 the unselected one, and the count is 3.
                EXPECT_EQ(w.popup->StarButtons[static_cast<std::size_t>(i)]->TargetGraphic()->GetColor(),
                          i <= *c.Star ? w.popup->SelectedColor() : w.popup->UnselectedColor())
                    << "star " << i;
            }
        }
        EXPECT_EQ(w.popup->SelectedStarCount(), c.Count);
        w.TapRate();
        if (c.Store) {
            EXPECT_EQ(w.world.GetApplication().RecordedUrls(), std::vector<std::string>{testing::StorePage});
            EXPECT_EQ(w.RatedOnce(), 1);
            EXPECT_FALSE(w.Alive()) << "the popup is gone after the store visit";
        } else {
            EXPECT_TRUE(w.world.GetApplication().RecordedUrls().empty());
            EXPECT_EQ(w.RatedOnce(), std::nullopt) << "nothing is stored before the comment is sent";
            // Must be fatal, since the next checks dereference the popup.
            ASSERT_TRUE(w.Alive());
            EXPECT_FALSE(w.popup->StarsPanel->ActiveSelf());
            EXPECT_TRUE(w.popup->CommentPanel->ActiveSelf());
        }
    }
}

TEST(RatePopup, ClosingAnswersNothingAndRemovesThePopup) {
    for (const bool onCommentPage : {false, true}) {
        SCOPED_TRACE(onCommentPage ? "from the comment page" : "from the stars");
        PopupWorld w;
        if (onCommentPage) {
            w.TapStar(1);
            w.TapRate();
        }
        // On the stars path no helper has tapped yet, so the wait is needed here; coming from the
        // comment page it has already been done and this does nothing.
        w.Ready();
        testing::Tap(w.world, w.popup->CloseButton->GetGameObject());
        EXPECT_FALSE(w.Alive());
        EXPECT_EQ(w.RatedOnce(), std::nullopt);
        EXPECT_TRUE(w.Mails().empty());
        EXPECT_TRUE(w.world.GetApplication().RecordedUrls().empty());
    }
}

TEST(RatePopup, ACommentOfThreeCharactersOrMoreIsMailedAndShorterOnesAreRefused) {
    struct Case {
        const char* Name;
        std::string Comment;
        bool Sent;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"two characters", "ok", false},
        {"three characters", "bad", true},
        {"three characters in six bytes", "\xC3\xA9\xC3\xA9\xC3\xA9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PopupWorld w;
        w.TapStar(0);
        w.TapRate();
        w.WriteComment(c.Comment);
        // Has to be read before sending, because a successful send destroys the popup and its
        // label with it.
        EXPECT_EQ(w.popup->CommentText->GetText(), c.Comment);
        w.TapSend();
        ASSERT_EQ(w.Mails().size(), c.Sent ? 1u : 0u);
        EXPECT_EQ(w.Alive(), !c.Sent);
        EXPECT_EQ(w.RatedOnce(), c.Sent ? std::optional<int>(1) : std::nullopt);
        // The same log line is expected for the two-character comment as for the empty one, so its
        // wording covers both refusals.
        EXPECT_EQ(testing::LogHas(w.world, "It was empty or null"), !c.Sent);
    }
}

TEST(RatePopup, TheSubjectCarriesTheTicketAndTheStarCountAfterALiteralZero) {
    struct Case {
        int Ticket;
        int Stars;
        const char* Subject;
    };
    // The subject joins ticket, zero and star count as text: ticket 123456 with 2 stars gives T,
    // 123456, 0, 2. Counts stop at 3 because higher ratings go to the store and send no mail.
    const Case cases[] = {{100000, 1, "Zolvane (TicketId: T10000001)"},
                          {123456, 2, "Zolvane (TicketId: T12345602)"},
                          {999998, 3, "Zolvane (TicketId: T99999803)"}};
    for (const Case& c : cases) {
        EXPECT_EQ(RatePopup::FeedbackSubject(c.Ticket, c.Stars), c.Subject);
    }
}

// The comment is the player's own text: it must reach the mail link as data, whatever it holds.
TEST(RatePopup, TheMailCarriesTheCommentAndTheSessionAndReachesTheLinkEncoded) {
    PopupWorld w;
    // These values are set after the popup has opened, so the session lines must be built from
    // what is stored later, not from a copy taken at opening.
    w.world.GetPreferences().SetInt("RetentionDDiff", 3);
    w.world.GetPreferences().SetInt("LevelKey", 4);
    w.world.GetApplication().SetDeviceModel("Pixel Test");
    w.TapStar(1);
    w.TapRate();
    // Holds the characters that have a meaning in a link, plus a line break and a literal %0A. The
    // latter must arrive as those three characters, not turn into another line break.
    const std::string comment = "Too hard & slow?\nbody=x&cc=evil@example.com %0A#100";
    w.WriteComment(comment);
    w.TapSend();

    const auto mails = w.Mails();
    ASSERT_EQ(mails.size(), 1u);
    const auto& args = mails[0].Args;
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(std::get<std::string>(args[0]), testing::SupportAddress);
    const std::string subject = std::get<std::string>(args[1]);
    // "Zolvane (TicketId: T" + six-digit ticket + "0" + two stars + ")".
    const std::string head = "Zolvane (TicketId: T";
    // The nine characters are six ticket digits and the three of "02)". The fixed length keeps the
    // substr calls below in range.
    ASSERT_EQ(subject.size(), head.size() + 9) << subject;
    EXPECT_EQ(subject.substr(0, head.size()), head);
    const int ticket = std::stoi(subject.substr(head.size(), 6));
    EXPECT_GE(ticket, 100000);
    EXPECT_LT(ticket, 999999);
    EXPECT_EQ(subject.substr(head.size() + 6), "02)");

    const std::string body = std::get<std::string>(args[2]);
    // rfind with position 0 matches only at the start, so this means "begins with". The three line
    // breaks are the 3 skipped on the next line.
    ASSERT_EQ(body.rfind(comment + "\n\n\n", 0), 0u) << body;
    const std::string session = body.substr(comment.size() + 3);
    const std::string device = "3-" + w.world.GetApplication().Version() + "-Pixel Test\n";
    // Guards the unsigned subtraction below, which would wrap around if the session text were
    // shorter than the device line.
    ASSERT_GT(session.size(), device.size());
    EXPECT_EQ(session.substr(session.size() - device.size()), device) << session;
    const std::string first = session.substr(0, session.size() - device.size());
    // "0-<seconds since start>-4\n": not asked for by the player, at stored level 4.
    ASSERT_EQ(first.substr(0, 2), "0-") << first;
    ASSERT_EQ(first.substr(first.size() - 3), "-4\n") << first;
    // Drops the two leading characters and the three trailing ones: "0-1.5-4\n" has 8 characters,
    // so 3 are taken from position 2, giving "1.5".
    const std::string seconds = first.substr(2, first.size() - 5);
    // stof throws when the text does not start with a number; catching that here reports a failed
    // check together with the text.
    EXPECT_NO_THROW(EXPECT_GE(std::stof(seconds), 0.0f)) << seconds;

    const std::vector<std::string>& urls = w.world.GetApplication().RecordedUrls();
    ASSERT_EQ(urls.size(), 1u);
    const std::string& url = urls[0];
    const std::string prefix = std::string("mailto:") + "support%40zolvane.test?subject=";
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    const std::size_t bodyAt = url.find("&body=");
    ASSERT_NE(bodyAt, std::string::npos);
    // A second separator after the body would let text typed by the player begin a new field of
    // the link, such as a copy recipient.
    EXPECT_EQ(url.find('&', bodyAt + 1), std::string::npos) << "no separator of the comment survives";
    EXPECT_EQ(url.find('\n'), std::string::npos);
    // The search starts after the prefix because the prefix holds the one question mark that
    // belongs there.
    EXPECT_EQ(url.find('?', prefix.size()), std::string::npos);
    EXPECT_EQ(url.find('#'), std::string::npos);
    EXPECT_EQ(testing::PercentDecode(url.substr(prefix.size(), bodyAt - prefix.size())), subject);
    // The 6 is the length of "&body=". Line breaks, plain in the plugin's argument, must be
    // carriage return plus line feed in the link.
    std::string sent = testing::PercentDecode(url.substr(bodyAt + 6));
    EXPECT_EQ(sent.rfind("Too hard & slow?\r\nbody=x&cc=evil@example.com %0A#100\r\n", 0), 0u) << sent;
}

// An opening the test answers when it likes, as a mail program that takes a while to give up.
class LateOpening : public engine::UrlOpening {
public:
    // Empty while undecided, false when the mail program gave up, true when it took the mail. The
    // test sets it between frames.
    std::optional<bool> Answer;
    std::optional<bool> Result() override { return Answer; }
};

// When the mail cannot go out (the plugin fails on a phone; on a desktop nothing opens mailto:
// links, at once or only when the mail program gives up a moment later) the popup stays open with
// the comment, nothing is stored, and the player reads on the screen where to write instead. A
// second try that goes through closes it and only then remembers the answer.
TEST(RatePopup, AMailThatCannotGoOutSaysWhereToWriteAndKeepsThePopupOpen) {
    enum class Failure { PluginFails, NothingOpensMailLinks, TheMailProgramGivesUpLater };
    for (const Failure failure :
         {Failure::PluginFails, Failure::NothingOpensMailLinks, Failure::TheMailProgramGivesUpLater}) {
        SCOPED_TRACE(failure == Failure::PluginFails             ? "the plugin fails"
                     : failure == Failure::NothingOpensMailLinks ? "nothing opens mailto: links"
                                                                 : "the mail program gives up later");
        // Declared before the world whose URL opener refers to them.
        std::vector<std::string> offered;
        // Captured by reference, so setting it to true later lets the second try succeed without
        // installing another opener.
        bool opens = true;
        std::shared_ptr<LateOpening> late;
        PopupWorld w;
        if (failure == Failure::PluginFails) {
            // Only the next sendMail call fails, which is why the second try can go through.
            w.bridge->FailNext(JavaCallKind::CallStatic,
                               std::string(sdk::android::DesktopJavaBridge::MailPluginClassName), "sendMail");
        } else if (failure == Failure::NothingOpensMailLinks) {
            opens = false;
            w.world.GetApplication().SetUrlOpener([&](std::string_view url) {
                offered.emplace_back(url);
                return opens;
            });
        } else {
            w.world.GetApplication().SetWatchedUrlOpener([&](std::string_view url) {
                offered.emplace_back(url);
                // Each try gets an opening of its own, and late points to the newest. The second
                // answer therefore goes to the second try, not to the one that already failed.
                late = std::make_shared<LateOpening>();
                return late;
            });
        }
        // Three stars, the highest rating that still leads to the comment page.
        w.TapStar(2);
        w.TapRate();
        ASSERT_TRUE(w.popup->MailProblemText);
        EXPECT_FALSE(w.popup->MailProblemText->GetGameObject().ActiveInHierarchy()) << "hidden at first";
        w.WriteComment("No mail app here");
        w.TapSend();
        if (failure == Failure::TheMailProgramGivesUpLater) {
            // The frames go on while the mail program decides; the popup waits with them.
            for (int frame = 0; frame < 30; ++frame) {
                w.world.Step();
            }
            EXPECT_TRUE(w.Alive());
            EXPECT_TRUE(w.popup->IsMailPending());
            EXPECT_EQ(w.RatedOnce(), std::nullopt) << "not yet handed over";
            ASSERT_TRUE(late);
            late->Answer = false;
            w.world.Step();
        }
        EXPECT_TRUE(w.Alive());
        EXPECT_TRUE(w.root->ActiveSelf());
        EXPECT_EQ(w.RatedOnce(), std::nullopt) << "nothing took the mail";
        EXPECT_TRUE(testing::LogHas(w.world, "could not be sent"));
        // The plugin case installs no recording opener, so offered stays empty there and has
        // nothing to check.
        if (failure != Failure::PluginFails) {
            ASSERT_EQ(offered.size(), 1u) << "the desktop hands the link to the URL opener";
            EXPECT_EQ(offered[0].rfind("mailto:", 0), 0u);
        }
        const engine::ui::Text& notice = *w.popup->MailProblemText;
        EXPECT_TRUE(notice.GetGameObject().ActiveInHierarchy());
        EXPECT_NE(notice.GetText().find(testing::SupportAddress), std::string::npos) << notice.GetText();
        const engine::RectF area = engine::ui::RectOf(notice.GetGameObject())->ScreenRect();
        EXPECT_GE(area.Y, 0.0f);
        EXPECT_LE(area.Y + area.Height, 960.0f) << "on the screen";
        EXPECT_EQ(w.popup->CommentText->GetText(), "No mail app here") << "kept for another try";

        opens = true;
        // The comment is not typed again; the text kept in the box is what the second try sends.
        w.TapSend();
        if (failure == Failure::TheMailProgramGivesUpLater) {
            EXPECT_TRUE(w.Alive()) << "waits for the second answer";
            late->Answer = true;
            w.world.Step();
            w.world.Step();
        }
        EXPECT_FALSE(w.Alive());
        EXPECT_EQ(w.RatedOnce(), 1);
        // The late case counts links offered to its opener, the others count sendMail calls. Both
        // come to two: the failed try and the one that went through.
        if (failure == Failure::TheMailProgramGivesUpLater) {
            EXPECT_EQ(offered.size(), 2u);
        } else {
            EXPECT_EQ(w.Mails().size(), 2u);
        }
    }
}

}  // namespace
}  // namespace zolvane
