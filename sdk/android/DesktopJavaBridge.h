#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/android/IJavaBridge.h"

namespace engine {
class Application;
class UrlOpening;
class BuildSettings;
}  // namespace engine

namespace sdk::android {

enum class JavaCallKind { NewObject, CallMethod, FindClass, CallStatic, GetStaticField, Release };

// One call as it reached the bridge. ClassName is the class named, or the class of the object or
// class reference the call was made on; Name is the method or field ("" for FindClass and Release).
struct JavaCall {
    JavaCallKind Kind;
    std::string ClassName;
    std::string Name;
    std::vector<JavaValue> Args;
    bool Failed = false;
};

// The Java bridge on a desktop: it plays the few Java classes the game talks to with desktop
// features and records the latest calls, so tests can see exactly what a phone would have been sent.
// Unknown classes, methods and fields throw as they would on a device.
class DesktopJavaBridge final : public IJavaBridge {
public:
    static constexpr std::string_view PlayerClassName = "com.corvellan.engine.Player";
    static constexpr std::string_view ActivityClassName = "com.corvellan.engine.PlayerActivity";
    static constexpr std::string_view VibrationsClassName = "com.corvellan.kestronativeandroid.Vibrations";
    static constexpr std::string_view RatePopupClassName = "com.corvellan.kestronativeandroid.RatePopup";
    static constexpr std::string_view MailPluginClassName = "com.mycompany.mail.Plugin";
    static constexpr std::string_view StorePageUrlSetting = "StorePageUrl";
    // How long one "vibrate" rumbles; the plugin's own pulse is about as short.
    static constexpr std::uint32_t VibrateMilliseconds = 40;
    // Calls (and opened URLs) kept: plenty for a test to read back, and a bound on memory in a long
    // session, which makes a few calls on every move.
    static constexpr std::size_t HistoryLimit = 1024;

    using RumbleHandler = std::function<void(float intensity, std::uint32_t milliseconds)>;
    using UrlOpener = std::function<bool(std::string_view url)>;
    using WatchedUrlOpener = std::function<std::shared_ptr<engine::UrlOpening>(std::string_view url)>;
    using SettingLookup = std::function<std::optional<std::string>(std::string_view key)>;
    using StaticMethod = std::function<JavaValue(const std::vector<JavaValue>& args)>;

    DesktopJavaBridge();

    // Where "vibrate" goes: strength 1..255 becomes intensity strength / 255.
    void SetRumbleHandler(RumbleHandler handler) { _rumble = std::move(handler); }
    // Where "sendMail" (a mailto: URL) and the rating dialog's store page go. Without an opener the
    // URLs are only kept in OpenedUrls().
    void SetUrlOpener(UrlOpener opener) { _openUrl = std::move(opener); }
    // Where "sendMail" goes instead when set: the opener answers later whether anything took the
    // mail, and the bridge then reports "OnMailFinished" to "Mail" with "sent" or "failed", as the
    // phone's plugin does.
    void SetMailOpener(WatchedUrlOpener opener) { _openMail = std::move(opener); }
    void SetSettingLookup(SettingLookup lookup) { _setting = std::move(lookup); }
    // Reads settings from `settings`, which must outlive the bridge.
    void UseSettings(const engine::BuildSettings& settings);

    // Adds a static method (and its class) that the desktop plays, for calls the game makes to
    // classes this bridge does not know.
    void DefineStaticMethod(std::string className, std::string method, JavaType result, StaticMethod body);

    // The next `times` calls of `kind` on `className` (and on `name`, unless empty) throw a
    // JavaException, as a device without the plugin or with a failing plugin would.
    void FailNext(JavaCallKind kind, std::string className, std::string name = {}, int times = 1);

    // The latest HistoryLimit calls, oldest first.
    const std::vector<JavaCall>& Calls() const { return _calls; }
    std::vector<JavaCall> CallsOf(JavaCallKind kind, std::string_view name) const;
    void ClearCalls() { _calls.clear(); }
    // The latest HistoryLimit URLs handed to the opener (or that would have been), in order.
    const std::vector<std::string>& OpenedUrls() const { return _openedUrls; }
    // Class references not yet released: every FindClass needs its Release.
    std::size_t LiveClassRefs() const;
    // Release calls with a reference that was not live (a double release, a made-up id).
    int BadReleases() const { return _badReleases; }
    // The class of the object behind a live reference.
    std::optional<std::string> ClassOf(JavaRef ref) const;

    JavaRef NewObject(std::string_view className, const std::vector<JavaValue>& args) override;
    JavaValue CallMethod(JavaRef object, std::string_view method, const std::vector<JavaValue>& args,
                         JavaType result) override;
    JavaRef FindClass(std::string_view className) override;
    JavaValue CallStaticMethod(JavaRef javaClass, std::string_view method, const std::vector<JavaValue>& args,
                               JavaType result) override;
    JavaRef GetStaticObjectField(JavaRef javaClass, std::string_view field) override;
    void Release(JavaRef ref) noexcept override;
    bool DeliversPluginMessages() const override { return static_cast<bool>(_openMail); }
    std::vector<PluginMessage> TakeMessages() override;

    static constexpr std::string_view MailReceiver = "Mail";
    static constexpr std::string_view MailFinishedMethod = "OnMailFinished";

private:
    struct RefInfo {
        std::string ClassName;
        bool IsClass = false;
    };
    struct DefinedMethod {
        JavaType Result;
        StaticMethod Body;
    };
    struct FailRule {
        JavaCallKind Kind;
        std::string ClassName;
        std::string Name;
        int Remaining;
    };

    JavaCall& Record(JavaCallKind kind, std::string className, std::string_view name,
                     const std::vector<JavaValue>& args);
    void ThrowIfFailing(JavaCall& call);
    [[noreturn]] static void Throw(JavaCall& call, std::string javaClass, const std::string& message);
    JavaRef NewRef(std::string className, bool isClass);
    const RefInfo& Resolve(JavaRef ref, bool wantClass, JavaCallKind kind, std::string_view name,
                           const std::vector<JavaValue>& args);
    bool IsKnownClass(std::string_view className) const;
    void OpenUrl(JavaCall& call, const std::string& url, bool failWhenRefused);

    RumbleHandler _rumble;
    UrlOpener _openUrl;
    WatchedUrlOpener _openMail;
    std::vector<std::shared_ptr<engine::UrlOpening>> _mailsInFlight;
    SettingLookup _setting;
    std::map<std::string, std::map<std::string, DefinedMethod, std::less<>>, std::less<>> _defined;
    std::vector<FailRule> _failRules;
    std::map<std::uint64_t, RefInfo> _refs;
    std::uint64_t _nextId = 1;
    std::vector<JavaCall> _calls;
    std::vector<std::string> _openedUrls;
    int _badReleases = 0;
};

// The desktop's bridge as a platform installs it: URLs open through `application`, the store page
// and the like come from `settings` (both must outlive the bridge), vibrations go to `rumble`.
std::shared_ptr<DesktopJavaBridge> MakeDesktopJavaBridge(engine::Application& application,
                                                         const engine::BuildSettings& settings,
                                                         DesktopJavaBridge::RumbleHandler rumble = {});

}  // namespace sdk::android
