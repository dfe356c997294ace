/*
 * Calls the static haptic, rate popup, mail and JNI helper functions against a DesktopJavaBridge
 * and checks what it recorded, along with the rumbles, the opened URLs and the log. Those
 * functions take no world or bridge argument, so a World must exist and a bridge must be installed
 * before the first call; the fixture's constructor does both. Tests that need a broken, second or
 * absent bridge build their own World, which then becomes the one the static functions use.
 * FailNext arms one failure, so the call after it shows how the code recovers.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "engine/app/Application.h"
#include "engine/log/Logger.h"
#include "engine/scene/World.h"
#include "engine/settings/BuildSettings.h"
#include "game/framework/native/JniUtil.h"
#include "game/framework/native/KestroAndroidVibrations.h"
#include "game/framework/native/KestroRatePopup.h"
#include "game/framework/native/Mail.h"
#include "game/framework/native/NativeServices.h"
#include "game/framework/native/TapticManager.h"
#include "sdk/android/DesktopJavaBridge.h"

namespace {

using KestroNative::ImpactFeedback;
using KestroNative::NotificationFeedback;
using KestroNative::TapticManager;
using Plugins::KestroNative::RatePopup::KestroAndroidVibrations;
using Plugins::KestroNative::RatePopup::KestroRatePopup;
using Plugins::KestroNative::Utils::JniUtil;
using sdk::android::DesktopJavaBridge;
using sdk::android::JavaCall;
using sdk::android::JavaCallKind;
using sdk::android::JavaException;
using sdk::android::JavaRef;
using sdk::android::JavaType;
using sdk::android::JavaValue;

// A fresh world with a recording desktop bridge; every test starts with the class-level state of
// the bridges at its defaults.
class NativeBridgesTest : public ::testing::Test {
protected:
    // The settings are filled before the bridge is made, because both the bridge and the product
    // name given to InstallJavaBridge come from them.
    NativeBridgesTest() {
        _world.GetLogger().SetEcho(false);
        _world.GetLogger().SetCapture(true);
        _world.GetApplication().RecordUrls();
        // Every environment lookup finds nothing, so variables set on the machine running the
        // tests cannot leak into the settings.
        _settings.SetEnvironmentLookup([](const std::string&) { return std::nullopt; });
        _settings.SetOverride("ProductName", "Zolvane");
        _settings.SetOverride("StorePageUrl",
                              "https://play.google.com/store/apps/details?id=com.corvellan.zolvane");
        // The callback stands in for a real vibration: it keeps the intensity and drops the second
        // argument.
        std::shared_ptr<DesktopJavaBridge> bridge = sdk::android::MakeDesktopJavaBridge(
            _world.GetApplication(), _settings,
            [this](float intensity, std::uint32_t) { _rumbles.push_back(intensity); });
        // The local shared_ptr ends with this constructor, so the installed reference is what
        // keeps the object behind this pointer alive.
        _bridge = bridge.get();
        KestroNative::InstallJavaBridge(bridge, _settings.Get("ProductName", ""));
    }

    // Strengths sent to the Java "vibrate" method since the last ClearCalls, in call order. A call
    // without arguments, or with a first argument that is not an int, throws here and fails the
    // test.
    std::vector<int> Vibrations() const {
        std::vector<int> strengths;
        for (const JavaCall& call : _bridge->CallsOf(JavaCallKind::CallMethod, "vibrate")) {
            strengths.push_back(std::get<int>(call.Args.at(0)));
        }
        return strengths;
    }
    // Counts constructor calls that succeeded for one class. The bridge records failed attempts
    // too, hence the check of Failed.
    std::size_t Created(std::string_view className) const {
        std::size_t count = 0;
        for (const JavaCall& call : _bridge->CallsOf(JavaCallKind::NewObject, "<init>")) {
            count += call.ClassName == className && !call.Failed ? 1 : 0;
        }
        return count;
    }
    std::size_t Warnings() {
        std::size_t count = 0;
        for (const auto& entry : _world.GetLogger().Captured()) {
            count += entry.Level == engine::LogLevel::Warning ? 1 : 0;
        }
        return count;
    }

    engine::World _world;
    engine::BuildSettings _settings;
    // Not owned; set once in the constructor.
    DesktopJavaBridge* _bridge = nullptr;
    // One entry per rumble, as a fraction of full strength: 255 arrives as 1.0.
    std::vector<float> _rumbles;
};

TEST_F(NativeBridgesTest, EveryHapticSendsItsStrength) {
    // One public haptic call and the strength it must put on the wire.
    struct Case {
        const char* Name;
        std::function<bool()> Call;
        int Strength;
    };
    const Case cases[] = {
        {"Impact(Light)", [] { return TapticManager::Impact(ImpactFeedback::Light); }, 1},
        {"Impact(Medium)", [] { return TapticManager::Impact(ImpactFeedback::Medium); }, 128},
        {"Impact(Heavy)", [] { return TapticManager::Impact(ImpactFeedback::Heavy); }, 255},
        {"Notification(Success)", [] { return TapticManager::Notification(NotificationFeedback::Success); },
         1},
        {"Notification(Warning)", [] { return TapticManager::Notification(NotificationFeedback::Warning); },
         128},
        {"Notification(Error)", [] { return TapticManager::Notification(NotificationFeedback::Error); }, 255},
        {"Selection()", [] { return TapticManager::Selection(); }, 1},
    };
    // Haptics start switched off in a new world, and a disabled call returns false without sending
    // anything.
    TapticManager::SetTapticEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both records are emptied so that each case sees only its own call; otherwise the exact
        // comparisons below would also find the strengths of earlier cases.
        _bridge->ClearCalls();
        _rumbles.clear();
        EXPECT_TRUE(c.Call());
        EXPECT_EQ(Vibrations(), std::vector<int>{c.Strength});
        ASSERT_EQ(_rumbles.size(), 1u);
        // The Java side takes 1 to 255 while the rumble takes a fraction, so 128 becomes about
        // 0.502.
        EXPECT_FLOAT_EQ(_rumbles[0], static_cast<float>(c.Strength) / 255.0f);
    }
    // Any intensity wraps to one of the three strengths, negative ones included.
    _bridge->ClearCalls();
    // The index is the non-negative remainder by three: 3 gives 0 and strength 1, 4 gives 1 and
    // 128, 5 gives 2 and 255. A plain C++ remainder would leave -1 negative; here it counts back
    // from the end to index 2 and 255, and -3 lands on 0.
    for (int intensity : {3, 4, 5, -1, -3}) {
        KestroAndroidVibrations::Vibrate(intensity);
    }
    EXPECT_EQ(Vibrations(), (std::vector<int>{1, 128, 255, 255, 1}));
    EXPECT_EQ(Warnings(), 0u);
}

TEST_F(NativeBridgesTest, VibrationObjectIsMadeOnceFromTheActivity) {
    TapticManager::SetTapticEnabled(true);
    TapticManager::Impact(ImpactFeedback::Medium);
    TapticManager::Notification(NotificationFeedback::Error);
    TapticManager::Selection();

    EXPECT_EQ(Created(KestroAndroidVibrations::ClassName), 1u);
    const auto creations = _bridge->CallsOf(JavaCallKind::NewObject, "<init>");
    // Fatal checks, since the lines after them index into these vectors.
    ASSERT_EQ(creations.size(), 1u);
    ASSERT_EQ(creations[0].Args.size(), 1u);
    EXPECT_FALSE(std::get<JavaRef>(creations[0].Args[0]).IsNull());
    // The activity is needed only to construct the vibration object, so three haptics read the
    // field once.
    EXPECT_EQ(_bridge->CallsOf(JavaCallKind::GetStaticField, "currentActivity").size(), 1u);
    EXPECT_EQ(Vibrations(), (std::vector<int>{128, 255, 1}));
    // Every class reference taken along the way has been given back.
    EXPECT_EQ(_bridge->LiveClassRefs(), 0u);
    EXPECT_EQ(_bridge->BadReleases(), 0);
}

TEST_F(NativeBridgesTest, FailedCreationIsTriedAgainAtTheNextHaptic) {
    struct Case {
        const char* Name;
        // Arms one failure on the bridge of the case being run.
        std::function<void(DesktopJavaBridge&)> Break;
    };
    const Case cases[] = {
        {"the plugin throws",
         [](DesktopJavaBridge& b) {
             b.FailNext(JavaCallKind::NewObject, std::string(KestroAndroidVibrations::ClassName));
         }},
        {"no activity (null reaches the plugin)",
         [](DesktopJavaBridge& b) {
             // Failing this field read makes CurrentActivity return null, so the constructor is
             // still called, but with a null argument, and fails there.
             b.FailNext(JavaCallKind::GetStaticField, std::string(JniUtil::PlayerClassName),
                        "currentActivity");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own world so that it starts with no vibration object; one left by an
        // earlier case would mean no creation to break.
        engine::World world;
        world.GetLogger().SetEcho(false);
        world.GetLogger().SetCapture(true);
        auto bridge = std::make_shared<DesktopJavaBridge>();
        KestroNative::InstallJavaBridge(bridge);
        TapticManager::SetTapticEnabled(true);
        c.Break(*bridge);

        // The failure comes back as false and does not escape as an exception.
        EXPECT_FALSE(TapticManager::Impact(ImpactFeedback::Heavy));
        EXPECT_TRUE(bridge->CallsOf(JavaCallKind::CallMethod, "vibrate").empty());
        // The armed failure is spent and no broken object was kept, so the same call now creates
        // the object and vibrates.
        EXPECT_TRUE(TapticManager::Impact(ImpactFeedback::Heavy));
        const auto vibrations = bridge->CallsOf(JavaCallKind::CallMethod, "vibrate");
        ASSERT_EQ(vibrations.size(), 1u);
        EXPECT_EQ(std::get<int>(vibrations[0].Args[0]), 255);
        EXPECT_TRUE(TapticManager::Impact(ImpactFeedback::Light));
        // Three haptics, two constructor calls: the third reuses the object made by the second.
        EXPECT_EQ(bridge->CallsOf(JavaCallKind::NewObject, "<init>").size(), 2u);  // one failed, one made
        EXPECT_EQ(bridge->LiveClassRefs(), 0u);
        // One warning for the failure, none for the later success.
        ASSERT_EQ(world.GetLogger().Captured().size(), 1u);
        EXPECT_EQ(world.GetLogger().Captured()[0].Level, engine::LogLevel::Warning);
    }
}

TEST_F(NativeBridgesTest, HapticsOffTouchNothingAndAFreshWorldStartsOff) {
    EXPECT_FALSE(TapticManager::TapticEnabled());
    EXPECT_FALSE(TapticManager::Impact(ImpactFeedback::Heavy));
    EXPECT_FALSE(TapticManager::Notification(NotificationFeedback::Error));
    EXPECT_FALSE(TapticManager::Selection());
    // The enabled flag is tested before any Java call, so even the class lookup is skipped.
    EXPECT_TRUE(_bridge->Calls().empty());

    TapticManager::SetTapticEnabled(true);
    EXPECT_TRUE(TapticManager::Impact(ImpactFeedback::Light));
    {
        // While this world lives, the static functions work on its state: the flag set in the
        // outer world is not seen here.
        engine::World next;
        auto bridge = std::make_shared<DesktopJavaBridge>();
        KestroNative::InstallJavaBridge(bridge);
        EXPECT_FALSE(TapticManager::TapticEnabled());
        TapticManager::SetTapticEnabled(true);
        EXPECT_TRUE(TapticManager::Impact(ImpactFeedback::Light));
        // The vibration object of the first world is not reused: this world makes its own.
        EXPECT_EQ(bridge->CallsOf(JavaCallKind::NewObject, "<init>").size(), 1u);
    }
    // With the inner world gone, the outer world's state is in force again, its flag still on.
    EXPECT_TRUE(TapticManager::TapticEnabled());
    TapticManager::SetTapticEnabled(false);
    EXPECT_FALSE(TapticManager::Impact(ImpactFeedback::Light));
    // Just the one haptic sent before the inner world; the inner one went to the other bridge and
    // the last was switched off.
    EXPECT_EQ(Vibrations().size(), 1u);
    EXPECT_EQ(Created(KestroAndroidVibrations::ClassName), 1u);
}

TEST_F(NativeBridgesTest, RatePopupIsMadeOnceAndShownEveryTime) {
    KestroRatePopup::ShowRatePopup();
    KestroRatePopup::ShowRatePopup();

    EXPECT_EQ(Created(KestroRatePopup::AndroidClassName), 1u);
    const auto shows = _bridge->CallsOf(JavaCallKind::CallMethod, "show");
    ASSERT_EQ(shows.size(), 2u);
    for (const JavaCall& show : shows) {
        EXPECT_EQ(show.ClassName, KestroRatePopup::AndroidClassName);
        // The argument is the product name handed to InstallJavaBridge by the fixture.
        EXPECT_EQ(show.Args, std::vector<JavaValue>{std::string("Zolvane")});
    }
    // On a desktop the dialog is the store page.
    EXPECT_EQ(
        _world.GetApplication().RecordedUrls(),
        std::vector<std::string>(2, "https://play.google.com/store/apps/details?id=com.corvellan.zolvane"));
}

TEST_F(NativeBridgesTest, StaticCallsOffAndroidTouchNothing) {
    // The methods are defined before the platform check, so the defaults returned below come from
    // the platform and not from a missing method.
    _bridge->DefineStaticMethod("com.corvellan.Device", "getApiLevel", JavaType::Int,
                                [](const std::vector<JavaValue>&) { return JavaValue{33}; });
    _bridge->DefineStaticMethod(
        "com.corvellan.Device", "getLocale", JavaType::String,
        [](const std::vector<JavaValue>&) { return JavaValue{std::string("pt-BR")}; });
    _bridge->DefineStaticMethod("com.corvellan.Device", "reset", JavaType::Void,
                                [](const std::vector<JavaValue>&) { return JavaValue{}; });
    ASSERT_NE(_world.GetApplication().Platform(), "Android");

    EXPECT_EQ(JniUtil::StaticCall<int>("getApiLevel", -1, "com.corvellan.Device"), -1);
    EXPECT_EQ(JniUtil::StaticCall<std::string>("getLocale", std::string("en"), "com.corvellan.Device"), "en");
    JniUtil::StaticCall("reset", "com.corvellan.Device");
    EXPECT_TRUE(_bridge->Calls().empty());

    // From here the same calls go through to the bridge, which shows that the platform name alone
    // made the difference.
    _world.GetApplication().SetPlatform("Android");
    EXPECT_EQ(JniUtil::StaticCall<int>("getApiLevel", -1, "com.corvellan.Device"), 33);
    EXPECT_EQ(JniUtil::StaticCall<std::string>("getLocale", std::string("en"), "com.corvellan.Device"),
              "pt-BR");
    // Failures of every kind become the default, or are swallowed.
    EXPECT_EQ(JniUtil::StaticCall<int>("getLocale", -1, "com.corvellan.Device"), -1);
    EXPECT_EQ(JniUtil::StaticCall<int>("getApiLevel", -1, "com.corvellan.Missing"), -1);
    _bridge->FailNext(JavaCallKind::CallStatic, "com.corvellan.Device", "getApiLevel");
    EXPECT_EQ(JniUtil::StaticCall<int>("getApiLevel", -1, "com.corvellan.Device"), -1);
    _bridge->FailNext(JavaCallKind::CallStatic, "com.corvellan.Device", "reset");
    EXPECT_NO_THROW(JniUtil::StaticCall("reset", "com.corvellan.Device"));
    EXPECT_NO_THROW(JniUtil::StaticCall("reset", "com.corvellan.Missing"));
    // Two resets were tried on Android: the armed failure is recorded as a static call, while the
    // missing class fails before one is made.
    EXPECT_EQ(_bridge->CallsOf(JavaCallKind::CallStatic, "reset").size(), 1u);
    EXPECT_EQ(_bridge->LiveClassRefs(), 0u);
}

TEST_F(NativeBridgesTest, CurrentActivityYieldsNullOnAnyFailure) {
    EXPECT_EQ(_bridge->ClassOf(JniUtil::CurrentActivity()),
              std::string(DesktopJavaBridge::ActivityClassName));
    _bridge->FailNext(JavaCallKind::FindClass, std::string(JniUtil::PlayerClassName));
    EXPECT_TRUE(JniUtil::CurrentActivity().IsNull());
    // Here the class has already been found when the field read fails, so its reference must be
    // released on the failure path as well.
    _bridge->FailNext(JavaCallKind::GetStaticField, std::string(JniUtil::PlayerClassName));
    EXPECT_TRUE(JniUtil::CurrentActivity().IsNull());
    EXPECT_EQ(_bridge->LiveClassRefs(), 0u);
}

TEST_F(NativeBridgesTest, SendMailPassesTheChooserTitleFourth) {
    struct Case {
        std::string Email, Subject, Body;
        // Whether the mail link opens; one without an address of the form name@domain is refused.
        bool Opens;
    };
    // The first case has different text in each field, so swapped arguments would show. The last
    // holds characters with a meaning in a URL, which must reach the plugin unescaped.
    const Case cases[] = {
        {"zolvane.support@corvellan.com", "Zolvane (TicketId: T10000001)",
         "too hard\n\n\n0-12.5-4\n3-0.1.0-Pixel 7\n", true},
        {"", "", "", false},
        {"Send via...", "Send via...", "Send via...", false},
        {"a@b.example", "&body=x", "100% ?#", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Subject);
        _bridge->ClearCalls();
        if (c.Opens) {
            Mail::SendMail(c.Email, c.Subject, c.Body);
        } else {
            EXPECT_THROW(Mail::SendMail(c.Email, c.Subject, c.Body), sdk::android::JavaException);
        }
        // A refused mail is recorded as well, so the arguments are checked for both outcomes.
        const auto sends = _bridge->CallsOf(JavaCallKind::CallStatic, "sendMail");
        ASSERT_EQ(sends.size(), 1u);
        EXPECT_EQ(sends[0].ClassName, Mail::PluginClassName);
        EXPECT_EQ(sends[0].Args,
                  (std::vector<JavaValue>{c.Email, c.Subject, c.Body, std::string("Send via...")}));
        EXPECT_EQ(_bridge->LiveClassRefs(), 0u);
    }

    // The plugin's result message changes nothing and calls nothing.
    _bridge->ClearCalls();
    Mail* mail = _world.CreateGameObject("Mail")->AddComponent<Mail>();
    mail->OnMailFinished("sent");
    mail->OnMailFinished("cancelled");
    EXPECT_TRUE(_bridge->Calls().empty());
}

TEST_F(NativeBridgesTest, SendMailFailureReachesTheCallerAndTheClassIsReleased) {
    _bridge->FailNext(JavaCallKind::CallStatic, std::string(Mail::PluginClassName), "sendMail");
    EXPECT_THROW(Mail::SendMail("a@b.example", "s", "b"), JavaException);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(_bridge->Calls().empty());
    // The release comes after the failed call, so the class reference is given up while the
    // exception is on its way to the caller.
    EXPECT_EQ(_bridge->Calls().back().Kind, JavaCallKind::Release);
    EXPECT_EQ(_bridge->Calls().back().ClassName, Mail::PluginClassName);

    // The opener refusing the mailto link (no mail program) is a failure too.
    _world.GetApplication().SetUrlOpener([](std::string_view) { return false; });
    // The address is well formed and no failure is armed, so the exception can come only from the
    // refusing opener.
    EXPECT_THROW(Mail::SendMail("a@b.example", "s", "b"), JavaException);
    EXPECT_EQ(_bridge->LiveClassRefs(), 0u);
    EXPECT_EQ(_bridge->BadReleases(), 0);
}

// Choosing the platform's bridge is the composition root's job: a world given none does not fall
// back to the desktop's, and says so once.
TEST(NativeServicesTest, WithoutAnInstalledBridgeNativeCallsFailAndSaySo) {
    // No fixture here, since its constructor would install a bridge.
    engine::World world;
    world.GetLogger().SetEcho(false);
    world.GetLogger().SetCapture(true);
    world.GetApplication().RecordUrls();

    try {
        Mail::SendMail("a@b.example", "s", "b");
        ADD_FAILURE() << "sending mail without a bridge did not fail";
    } catch (const JavaException& e) {
        EXPECT_NE(std::string(e.what()).find("no Java bridge was installed"), std::string::npos) << e.what();
    }
    // Switched on first: with haptics off, Impact would return false without ever needing a bridge
    // and prove nothing.
    TapticManager::SetTapticEnabled(true);
    EXPECT_FALSE(TapticManager::Impact(ImpactFeedback::Heavy));
    EXPECT_TRUE(world.GetApplication().RecordedUrls().empty());

    std::size_t errors = 0;
    for (const auto& entry : world.GetLogger().Captured()) {
        if (entry.Level == engine::LogLevel::Error) {
            ++errors;
            EXPECT_NE(entry.Text.find("no Java bridge was installed"), std::string::npos) << entry.Text;
        }
    }
    // Both the mail and the haptic ran into the missing bridge, yet the error is logged once.
    EXPECT_EQ(errors, 1u);
}

}  // namespace
