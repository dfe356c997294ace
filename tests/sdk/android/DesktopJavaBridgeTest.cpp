#include "sdk/android/DesktopJavaBridge.h"

#include <gtest/gtest.h>

#include "engine/log/Logger.h"
#include "engine/settings/BuildSettings.h"

namespace sdk::android {
namespace {

using Bridge = DesktopJavaBridge;

// Replaces both outputs of the bridge with recorders, so no test moves a real gamepad or opens a
// browser.
class DesktopJavaBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log().SetEcho(false);
        engine::Log().SetCapture(true);
        engine::Log().ClearCaptured();
        _bridge.SetRumbleHandler([this](float intensity, std::uint32_t ms) {
            _rumbles.push_back(intensity);
            _rumbleMs = ms;
        });
        _bridge.SetUrlOpener([this](std::string_view url) {
            // A string_view does not own its text, so the URL is copied into a string before the
            // callback returns.
            _opened.emplace_back(url);
            return _openerAccepts;
        });
    }
    void TearDown() override {
        engine::Log().SetCapture(false);
        engine::Log().SetEcho(true);
    }

    // Reads the current activity the way plugin code does. The return value is made before the
    // scope's destructor runs, so the class reference is released after the read, also when the
    // read throws.
    JavaRef Activity() {
        JavaClassScope player(_bridge, Bridge::PlayerClassName);
        return _bridge.GetStaticObjectField(player.Ref(), "currentActivity");
    }

    // Turns an expected exception into a string that can be compared. If the call returns normally
    // the result is "nothing thrown", and an exception of another type passes through and fails
    // the test.
    static std::string JavaClassOfFailure(const std::function<void()>& call) {
        try {
            call();
        } catch (const JavaException& e) {
            return e.JavaClass();
        }
        return "nothing thrown";
    }

    Bridge _bridge;
    std::vector<float> _rumbles;
    std::uint32_t _rumbleMs = 0;
    std::vector<std::string> _opened;
    bool _openerAccepts = true;
};

TEST_F(DesktopJavaBridgeTest, VibrateStrengthBecomesRumbleIntensity) {
    const JavaRef vibrations = _bridge.NewObject(Bridge::VibrationsClassName, {Activity()});
    // Intensity is the strength divided by 255, so 1 gives about 0.004, 128 about 0.502 and 255
    // exactly 1.
    const std::pair<int, float> accepted[] = {{1, 1.0f / 255.0f}, {128, 128.0f / 255.0f}, {255, 1.0f}};
    for (const auto& [strength, intensity] : accepted) {
        _bridge.Call(vibrations, "vibrate", {strength});
        ASSERT_FALSE(_rumbles.empty());
        EXPECT_FLOAT_EQ(_rumbles.back(), intensity) << strength;
    }
    EXPECT_EQ(_rumbles.size(), 3u);
    EXPECT_EQ(_rumbleMs, Bridge::VibrateMilliseconds);

    // Amplitudes the device refuses, and calls that match no method, rumble nothing.
    for (int strength : {0, -126, 256}) {
        EXPECT_EQ(JavaClassOfFailure([&] { _bridge.Call(vibrations, "vibrate", {strength}); }),
                  "java.lang.IllegalArgumentException")
            << strength;
    }
    // A method is matched by name and argument types together: the text "1" is not converted to a
    // number, and fails just like an unknown name.
    EXPECT_EQ(JavaClassOfFailure([&] { _bridge.Call(vibrations, "vibrate", {std::string("1")}); }),
              "java.lang.NoSuchMethodError");
    EXPECT_EQ(JavaClassOfFailure([&] { _bridge.Call(vibrations, "buzz", {1}); }),
              "java.lang.NoSuchMethodError");
    EXPECT_EQ(JavaClassOfFailure([&] { _bridge.Call(JavaRef{}, "vibrate", {1}); }),
              "java.lang.NullPointerException");
    // Still the three rumbles from the accepted strengths, so the refused calls were stopped
    // before the handler.
    EXPECT_EQ(_rumbles.size(), 3u);
}

TEST_F(DesktopJavaBridgeTest, PluginObjectsNeedALiveActivity) {
    // A null activity matches the constructor and fails inside it, while leaving the argument out
    // matches no constructor. The two mistakes give different Java exceptions.
    EXPECT_EQ(JavaClassOfFailure([&] { _bridge.NewObject(Bridge::VibrationsClassName, {JavaRef{}}); }),
              "java.lang.NullPointerException");
    EXPECT_EQ(JavaClassOfFailure([&] { _bridge.NewObject(Bridge::RatePopupClassName, {}); }),
              "java.lang.NoSuchMethodError");
    EXPECT_EQ(JavaClassOfFailure([&] { _bridge.NewObject("com.corvellan.Missing", {Activity()}); }),
              "java.lang.ClassNotFoundException");
    const JavaRef popup = _bridge.NewObject(Bridge::RatePopupClassName, {Activity()});
    EXPECT_EQ(_bridge.ClassOf(popup), std::string(Bridge::RatePopupClassName));
}

TEST_F(DesktopJavaBridgeTest, SendMailOpensOneEncodedMailtoUrl) {
    {
        // The block ends the class scope before the count of live references is checked below.
        JavaClassScope mail(_bridge, Bridge::MailPluginClassName);
        _bridge.CallStatic(
            mail.Ref(), "sendMail",
            {std::string("zolvane.support@corvellan.com"), std::string("Zolvane (TicketId: T10000001)"),
             std::string("too hard & slow?\n1-3.5-4"), std::string("Send via...")});
    }
    ASSERT_EQ(_opened.size(), 1u);
    // Characters with a meaning in a URL are percent-encoded: "@" becomes %40, "&" becomes %26 and
    // a space %20, not "+". The line break becomes %0D%0A, the form mailto bodies need. The fourth
    // argument, the chooser title, is not part of the URL.
    EXPECT_EQ(_opened[0],
              "mailto:zolvane.support%40corvellan.com?subject=Zolvane%20%28TicketId%3A%20T10000001%29"
              "&body=too%20hard%20%26%20slow%3F%0D%0A1-3.5-4");
    EXPECT_EQ(_bridge.OpenedUrls(), _opened);
    EXPECT_EQ(_bridge.LiveClassRefs(), 0u);

    // No mail program: the failure reaches the caller, as a missing mail app does on a phone.
    _openerAccepts = false;
    JavaClassScope mail(_bridge, Bridge::MailPluginClassName);
    const std::vector<JavaValue> args{std::string("a@b.example"), std::string("s"), std::string("b"),
                                      std::string("Send via...")};
    EXPECT_EQ(JavaClassOfFailure([&] { _bridge.CallStatic(mail.Ref(), "sendMail", args); }),
              "android.content.ActivityNotFoundException");
    // A call that throws is still recorded, with its Failed mark set.
    EXPECT_TRUE(_bridge.Calls().back().Failed);
    // Three strings match no method of the plugin.
    EXPECT_EQ(JavaClassOfFailure([&] {
                  _bridge.CallStatic(mail.Ref(), "sendMail", {args[0], args[1], args[2]});
              }),
              "java.lang.NoSuchMethodError");
}

TEST_F(DesktopJavaBridgeTest, RatingDialogOpensTheStorePageFromSettings) {
    engine::BuildSettings settings;
    settings.SetEnvironmentLookup([](const std::string&) { return std::nullopt; });
    _bridge.UseSettings(settings);
    const JavaRef popup = _bridge.NewObject(Bridge::RatePopupClassName, {Activity()});

    _bridge.Call(popup, "show", {std::string("Zolvane")});
    EXPECT_TRUE(_opened.empty());
    // Without a store page the dialog opens nothing and throws nothing; one warning is the whole
    // effect.
    ASSERT_EQ(engine::Log().Captured().size(), 1u);
    EXPECT_EQ(engine::Log().Captured()[0].Level, engine::LogLevel::Warning);

    // The bridge was given the settings before this override and still sees it, so it looks the
    // address up when the dialog is shown. The settings object therefore has to stay alive as long
    // as the bridge may use it.
    settings.SetOverride("StorePageUrl",
                         "https://play.google.com/store/apps/details?id=com.corvellan.zolvane");
    _bridge.Call(popup, "show", {std::string("Zolvane")});
    EXPECT_EQ(_opened, std::vector<std::string>{
                           "https://play.google.com/store/apps/details?id=com.corvellan.zolvane"});
}

// A long session vibrates on every move: the bridge keeps only its latest calls and URLs, so its
// memory stays flat, and the call that fails right at the limit is still the one marked failed.
TEST_F(DesktopJavaBridgeTest, HistoryKeepsOnlyTheLatestCallsAndUrls) {
    engine::BuildSettings settings;
    settings.SetEnvironmentLookup([](const std::string&) { return std::nullopt; });
    settings.SetOverride("StorePageUrl", "https://example.com/zolvane");
    _bridge.UseSettings(settings);
    const JavaRef vibrations = _bridge.NewObject(Bridge::VibrationsClassName, {Activity()});
    const JavaRef popup = _bridge.NewObject(Bridge::RatePopupClassName, {Activity()});
    constexpr int Extra = 37;
    // Three times the limit forces trimming over and over, and the odd extra keeps the run from
    // ending on a multiple of the limit.
    const int total = static_cast<int>(Bridge::HistoryLimit) * 3 + Extra;
    for (int i = 0; i < total; ++i) {
        // 1 + i % 255 stays within 1 to 255, so none of these calls is refused.
        _bridge.Call(vibrations, "vibrate", {1 + i % 255});
        _bridge.Call(popup, "show", {std::string("Zolvane")});
    }
    ASSERT_EQ(_bridge.Calls().size(), Bridge::HistoryLimit);
    ASSERT_EQ(_bridge.OpenedUrls().size(), Bridge::HistoryLimit);
    // The handler was called for each round, so trimming shortens the record and not the effect.
    EXPECT_EQ(_rumbles.size(), static_cast<std::size_t>(total));
    // Oldest first: the history starts with the vibrate of the 512th pair from the end.
    const JavaCall& oldest = _bridge.Calls().front();
    EXPECT_EQ(oldest.Name, "vibrate");
    ASSERT_EQ(oldest.Args.size(), 1u);
    // One round adds two calls, so the history covers half as many rounds as its limit. With 512
    // rounds kept the total is 3 * 1024 + 37 = 3109, the oldest kept i is 2597, and its strength
    // is 1 + 2597 % 255 = 48.
    EXPECT_EQ(std::get<int>(oldest.Args[0]), 1 + (total - static_cast<int>(Bridge::HistoryLimit) / 2) % 255);
    EXPECT_EQ(_bridge.Calls().back().Name, "show");

    EXPECT_EQ(JavaClassOfFailure([&] { _bridge.Call(vibrations, "vibrate", {0}); }),
              "java.lang.IllegalArgumentException");
    ASSERT_EQ(_bridge.Calls().size(), Bridge::HistoryLimit);
    // Recording this call in a full history pushes out the oldest entry and shifts the others. The
    // Failed mark must still land on the new entry and not on a neighbour.
    EXPECT_TRUE(_bridge.Calls().back().Failed);
    EXPECT_EQ(std::get<int>(_bridge.Calls().back().Args[0]), 0);
    _bridge.Release(vibrations);
    EXPECT_EQ(_bridge.Calls().size(), Bridge::HistoryLimit);
    // A release is recorded as a call too, and takes the place of the oldest entry.
    EXPECT_EQ(_bridge.Calls().back().Kind, JavaCallKind::Release);
}

TEST_F(DesktopJavaBridgeTest, InjectedFailuresHitOnlyTheMatchingCallsAndRunOut) {
    // Two failures are ordered for this kind of call, class and member, so the first two reads
    // throw and the third succeeds.
    _bridge.FailNext(JavaCallKind::GetStaticField, std::string(Bridge::PlayerClassName), "currentActivity",
                     2);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(JavaClassOfFailure([&] { Activity(); }), "java.lang.RuntimeException");
    }
    const JavaRef activity = Activity();
    EXPECT_EQ(_bridge.ClassOf(activity), std::string(Bridge::ActivityClassName));
    // Every class reference taken for the reads was released, the failing ones included.
    EXPECT_EQ(_bridge.LiveClassRefs(), 0u);
    EXPECT_EQ(_bridge.BadReleases(), 0);

    // The filter leaves out the class lookups and releases that surround each read, so the three
    // attempts stand side by side.
    const auto reads = _bridge.CallsOf(JavaCallKind::GetStaticField, "currentActivity");
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_TRUE(reads[0].Failed);
    EXPECT_TRUE(reads[1].Failed);
    EXPECT_FALSE(reads[2].Failed);
    EXPECT_EQ(reads[2].ClassName, Bridge::PlayerClassName);

    // Without a count one failure is ordered. Creating an object of another class neither fails
    // nor uses it up, so it still hits the next matching call and is gone after that.
    _bridge.FailNext(JavaCallKind::NewObject, std::string(Bridge::VibrationsClassName));
    EXPECT_EQ(JavaClassOfFailure([&] { _bridge.NewObject(Bridge::RatePopupClassName, {activity}); }),
              "nothing thrown");
    EXPECT_EQ(JavaClassOfFailure([&] { _bridge.NewObject(Bridge::VibrationsClassName, {activity}); }),
              "java.lang.RuntimeException");
    EXPECT_EQ(JavaClassOfFailure([&] { _bridge.NewObject(Bridge::VibrationsClassName, {activity}); }),
              "nothing thrown");
}

TEST_F(DesktopJavaBridgeTest, TypedStaticResultsAndUnknownClasses) {
    // Defining the method also makes its class known: the scope below finds it, while a class with
    // no definition throws.
    _bridge.DefineStaticMethod("com.corvellan.Device", "getApiLevel", JavaType::Int,
                               [](const std::vector<JavaValue>&) { return JavaValue{33}; });
    JavaClassScope device(_bridge, "com.corvellan.Device");
    EXPECT_EQ(_bridge.CallStatic<int>(device.Ref(), "getApiLevel"), 33);
    // Asking for another type than the method returns matches no method, as in JNI.
    EXPECT_EQ(JavaClassOfFailure([&] { _bridge.CallStatic<std::string>(device.Ref(), "getApiLevel"); }),
              "java.lang.NoSuchMethodError");
    // The constructor of the scope throws, so its destructor does not run and there is no
    // reference to release.
    EXPECT_EQ(JavaClassOfFailure([&] { JavaClassScope missing(_bridge, "com.corvellan.Missing"); }),
              "java.lang.ClassNotFoundException");

    JavaRef released = _bridge.FindClass(Bridge::PlayerClassName);
    _bridge.Release(released);
    // Releasing a second time does not throw; it is counted, which lets a test find unbalanced
    // releases afterwards. Using the released reference for a read does throw.
    _bridge.Release(released);
    EXPECT_EQ(_bridge.BadReleases(), 1);
    EXPECT_EQ(JavaClassOfFailure([&] { _bridge.GetStaticObjectField(released, "currentActivity"); }),
              "java.lang.IllegalStateException");
}

}  // namespace
}  // namespace sdk::android
