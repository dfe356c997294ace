/*
 * Answers Java calls on a desktop by matching the class, the method, the result type and mostly
 * the arguments against what it can play, and throws JavaException for the rest. Calls other than
 * a release first go into the history, then meet the injected failures, and only then have their
 * reference and arguments checked, so refused calls can be read back too. FindClass, NewObject and
 * GetStaticObjectField hand out references from one shared table, which later calls look up and
 * Release empties. Mail can finish after its call has returned: sendMail parks the pending opening
 * and TakeMessages polls it.
 */
#include "sdk/android/DesktopJavaBridge.h"

#include <algorithm>

#include "engine/app/Application.h"
#include "engine/log/Logger.h"
#include "engine/settings/BuildSettings.h"
#include "sdk/android/MailtoUrl.h"

namespace sdk::android {
namespace {

constexpr std::string_view ConstructorName = "<init>";

bool AreStrings(const std::vector<JavaValue>& args, std::size_t count) {
    return args.size() == count && std::all_of(args.begin(), args.end(), [](const JavaValue& v) {
               return std::holds_alternative<std::string>(v);
           });
}

}  // namespace

DesktopJavaBridge::DesktopJavaBridge() = default;

// The lambda looks the key up anew on each use, so a setting is read when the rating dialog is
// shown, not here. It replaces a lookup set earlier.
void DesktopJavaBridge::UseSettings(const engine::BuildSettings& settings) {
    _setting = [&settings](std::string_view key) { return settings.Get(key); };
}

// Defining a method also makes its class known to FindClass. A second definition of the same class
// and method replaces the first, result type included.
void DesktopJavaBridge::DefineStaticMethod(std::string className, std::string method, JavaType result,
                                           StaticMethod body) {
    _defined[std::move(className)].insert_or_assign(std::move(method),
                                                    DefinedMethod{result, std::move(body)});
}

void DesktopJavaBridge::FailNext(JavaCallKind kind, std::string className, std::string name, int times) {
    // A rule starting at 0 would count down to -1, never meet the zero test in ThrowIfFailing, and
    // so fail calls forever.
    if (times > 0) {
        _failRules.push_back(FailRule{kind, std::move(className), std::move(name), times});
    }
}

// Matches on kind and name but not on class, and includes calls that failed. The result is a copy,
// so it stays valid as the history rolls on.
std::vector<JavaCall> DesktopJavaBridge::CallsOf(JavaCallKind kind, std::string_view name) const {
    std::vector<JavaCall> found;
    for (const JavaCall& call : _calls) {
        if (call.Kind == kind && call.Name == name) {
            found.push_back(call);
        }
    }
    return found;
}

std::size_t DesktopJavaBridge::LiveClassRefs() const {
    return static_cast<std::size_t>(
        std::count_if(_refs.begin(), _refs.end(), [](const auto& entry) { return entry.second.IsClass; }));
}

std::optional<std::string> DesktopJavaBridge::ClassOf(JavaRef ref) const {
    auto it = _refs.find(ref.Id);
    if (it == _refs.end()) {
        return std::nullopt;
    }
    return it->second.ClassName;
}

namespace {

// Drops the oldest entry before one is added, so that the entry just added is never moved while
// the call it records runs.
template <typename T>
void MakeRoom(std::vector<T>& history) {
    // At 1024 entries the oldest goes before the new one arrives, so a history never exceeds the
    // limit.
    if (history.size() >= DesktopJavaBridge::HistoryLimit) {
        history.erase(history.begin());
    }
}

}  // namespace

// The returned reference points into _calls and holds only until that vector next changes. Failed
// starts false and is set by Throw.
JavaCall& DesktopJavaBridge::Record(JavaCallKind kind, std::string className, std::string_view name,
                                    const std::vector<JavaValue>& args) {
    MakeRoom(_calls);
    _calls.push_back(JavaCall{kind, std::move(className), std::string(name), args, false});
    return _calls.back();
}

void DesktopJavaBridge::Throw(JavaCall& call, std::string javaClass, const std::string& message) {
    call.Failed = true;
    throw JavaException(std::move(javaClass), message);
}

// The first matching rule in the order added is used up, one count per call. With times = 2, the
// first call takes Remaining to 1 and throws, the second takes it to 0, drops the rule and throws,
// and the third passes.
void DesktopJavaBridge::ThrowIfFailing(JavaCall& call) {
    for (auto it = _failRules.begin(); it != _failRules.end(); ++it) {
        if (it->Kind == call.Kind && it->ClassName == call.ClassName &&
            (it->Name.empty() || it->Name == call.Name)) {
            if (--it->Remaining == 0) {
                // Erasing invalidates the iterator, which is fine only because Throw never returns
                // to the loop.
                _failRules.erase(it);
            }
            Throw(call, "java.lang.RuntimeException",
                  "failure injected in " + call.ClassName + " " + call.Name);
        }
    }
}

// Ids count up from 1 and are not reused, so 0 stays null and a released id can't come to mean
// another object.
JavaRef DesktopJavaBridge::NewRef(std::string className, bool isClass) {
    const JavaRef ref{_nextId++};
    _refs.emplace(ref.Id, RefInfo{std::move(className), isClass});
    return ref;
}

// The activity class is not listed: it is reached through the player's static field, and FindClass
// on it throws unless a static method was defined for it.
bool DesktopJavaBridge::IsKnownClass(std::string_view className) const {
    return className == PlayerClassName || className == VibrationsClassName ||
           className == RatePopupClassName || className == MailPluginClassName ||
           _defined.find(className) != _defined.end();
}

void DesktopJavaBridge::OpenUrl(JavaCall& call, const std::string& url, bool failWhenRefused) {
    // The URL is kept before the opener is asked, so it shows in OpenedUrls even when refused or
    // when no opener is set. Having no opener does not count as a refusal.
    MakeRoom(_openedUrls);
    _openedUrls.push_back(url);
    if (_openUrl && !_openUrl(url) && failWhenRefused) {
        Throw(call, "android.content.ActivityNotFoundException",
              "no application can open the " + call.Name + " link");
    }
}

JavaRef DesktopJavaBridge::NewObject(std::string_view className, const std::vector<JavaValue>& args) {
    JavaCall& call = Record(JavaCallKind::NewObject, std::string(className), ConstructorName, args);
    ThrowIfFailing(call);
    if (!IsKnownClass(className)) {
        Throw(call, "java.lang.ClassNotFoundException", std::string(className));
    }
    // Known classes that offer only static members, including those added by DefineStaticMethod,
    // end here.
    if (className != VibrationsClassName && className != RatePopupClassName) {
        Throw(call, "java.lang.NoSuchMethodError", std::string(className) + " has no constructor to call");
    }
    const JavaRef* activity = args.size() == 1 ? std::get_if<JavaRef>(&args[0]) : nullptr;
    if (activity == nullptr) {
        Throw(call, "java.lang.NoSuchMethodError", std::string(className) + " is built from one activity");
    }
    if (activity->IsNull()) {
        Throw(call, "java.lang.NullPointerException", std::string(className) + " was given no activity");
    }
    // A released or unknown reference gives nullopt, which compares unequal to any string, so it
    // is refused along with live objects of another class.
    if (ClassOf(*activity) != std::string(ActivityClassName)) {
        Throw(call, "java.lang.IllegalArgumentException", std::string(className) + " needs a live activity");
    }
    return NewRef(std::string(className), false);
}

JavaValue DesktopJavaBridge::CallMethod(JavaRef object, std::string_view method,
                                        const std::vector<JavaValue>& args, JavaType result) {
    auto it = _refs.find(object.Id);
    // A null or stale reference is recorded under an empty class name, and injected failures are
    // matched against that name as well.
    const std::string className = it == _refs.end() ? std::string() : it->second.ClassName;
    JavaCall& call = Record(JavaCallKind::CallMethod, className, method, args);
    ThrowIfFailing(call);
    // Null is never in the table, so without this earlier test it would be reported as a stale
    // reference.
    if (object.IsNull()) {
        Throw(call, "java.lang.NullPointerException", "call of " + std::string(method) + " on null");
    }
    if (it == _refs.end() || it->second.IsClass) {
        Throw(call, "java.lang.IllegalStateException",
              "call of " + std::string(method) + " on a stale reference");
    }
    if (className == VibrationsClassName && method == "vibrate" && result == JavaType::Void &&
        args.size() == 1 && std::holds_alternative<int>(args[0])) {
        const int strength = std::get<int>(args[0]);
        // The device accepts amplitudes 1..255 only.
        if (strength < 1 || strength > 255) {
            Throw(call, "java.lang.IllegalArgumentException",
                  "vibrate strength " + std::to_string(strength) + " is outside 1..255");
        }
        // Strength 255 gives intensity 1.0 and 51 gives 0.2. Without a handler a valid call still
        // succeeds.
        if (_rumble) {
            _rumble(static_cast<float>(strength) / 255.0f, VibrateMilliseconds);
        }
        return {};
    }
    if (className == RatePopupClassName && method == "show" && result == JavaType::Void &&
        AreStrings(args, 1)) {
        // A desktop has no rating dialog; the store page is the nearest thing to it.
        const std::optional<std::string> url = _setting ? _setting(StorePageUrlSetting) : std::nullopt;
        // No lookup, a missing key and an empty value all end in a warning, and the call still
        // counts as a success.
        if (!url || url->empty()) {
            engine::Log().Warning("Rating dialog: no store page to open; \"StorePageUrl\" is not set");
            return {};
        }
        // A refused store page is not passed on as a Java exception, unlike a refused mail.
        OpenUrl(call, *url, false);
        return {};
    }
    // A known method asked for with other arguments or another result type also falls through to
    // here.
    Throw(call, "java.lang.NoSuchMethodError", className + " has no such method " + std::string(method));
}

JavaRef DesktopJavaBridge::FindClass(std::string_view className) {
    JavaCall& call = Record(JavaCallKind::FindClass, std::string(className), {}, {});
    ThrowIfFailing(call);
    if (!IsKnownClass(className)) {
        Throw(call, "java.lang.ClassNotFoundException", std::string(className));
    }
    // Each lookup makes a fresh reference, even for the same class, and each needs its own
    // Release.
    return NewRef(std::string(className), true);
}

JavaValue DesktopJavaBridge::CallStaticMethod(JavaRef javaClass, std::string_view method,
                                              const std::vector<JavaValue>& args, JavaType result) {
    auto it = _refs.find(javaClass.Id);
    const std::string className = it == _refs.end() ? std::string() : it->second.ClassName;
    JavaCall& call = Record(JavaCallKind::CallStatic, className, method, args);
    ThrowIfFailing(call);
    // An object reference is refused here like a stale one, as static calls need a reference from
    // FindClass.
    if (it == _refs.end() || !it->second.IsClass) {
        Throw(call, "java.lang.IllegalStateException",
              "static " + std::string(method) + " on a stale class reference");
    }
    if (className == MailPluginClassName && method == "sendMail" && result == JavaType::Void &&
        AreStrings(args, 4)) {
        // The fourth argument is the chooser's title; a desktop opens the mail program directly.
        const std::string url = BuildMailtoUrl(std::get<std::string>(args[0]), std::get<std::string>(args[1]),
                                               std::get<std::string>(args[2]));
        if (_openMail) {
            MakeRoom(_openedUrls);
            _openedUrls.push_back(url);
            std::shared_ptr<engine::UrlOpening> opening = _openMail(url);
            // An opener that refuses at once fails the call, as the plugin does without a mail app.
            if (!opening || opening->Result() == std::optional<bool>(false)) {
                Throw(call, "android.content.ActivityNotFoundException",
                      "no application can open the " + call.Name + " link");
            }
            // An opening with no answer yet, or one that already succeeded, is kept; TakeMessages
            // reports both.
            _mailsInFlight.push_back(std::move(opening));
            return {};
        }
        OpenUrl(call, url, true);
        return {};
    }
    if (auto cls = _defined.find(className); cls != _defined.end()) {
        // The result type must equal the defined one exactly, while the arguments reach the body
        // unchecked.
        if (auto m = cls->second.find(method); m != cls->second.end() && m->second.Result == result) {
            return m->second.Body(args);
        }
    }
    Throw(call, "java.lang.NoSuchMethodError",
          className + " has no such static method " + std::string(method));
}

JavaRef DesktopJavaBridge::GetStaticObjectField(JavaRef javaClass, std::string_view field) {
    auto it = _refs.find(javaClass.Id);
    const std::string className = it == _refs.end() ? std::string() : it->second.ClassName;
    JavaCall& call = Record(JavaCallKind::GetStaticField, className, field, {});
    ThrowIfFailing(call);
    if (it == _refs.end() || !it->second.IsClass) {
        Throw(call, "java.lang.IllegalStateException",
              "field " + std::string(field) + " of a stale class reference");
    }
    if (className == PlayerClassName && field == "currentActivity") {
        // Each read gives a new reference that the caller must release. It is the live activity
        // that NewObject asks for.
        return NewRef(std::string(ActivityClassName), false);
    }
    Throw(call, "java.lang.NoSuchFieldError", className + " has no static field " + std::string(field));
}

void DesktopJavaBridge::Release(JavaRef ref) noexcept {
    if (ref.IsNull()) {
        return;
    }
    std::string className;
    // The reference is dropped before the call is recorded, so it is gone even if recording runs
    // out of memory. An id released twice is missing the second time and counts as a bad release.
    if (auto it = _refs.find(ref.Id); it != _refs.end()) {
        className = std::move(it->second.ClassName);
        _refs.erase(it);
    } else {
        ++_badReleases;
    }
    try {
        MakeRoom(_calls);
        _calls.push_back(JavaCall{JavaCallKind::Release, std::move(className), std::string(), {}, false});
    } catch (...) {
        // Only an allocation can throw here; losing one record beats ending the program.
    }
}

// Messages follow the order the mails were sent, not the order their answers came. Unanswered
// mails stay for a later call, and an answered one is removed, so it is reported once.
std::vector<PluginMessage> DesktopJavaBridge::TakeMessages() {
    std::vector<PluginMessage> messages;
    for (auto it = _mailsInFlight.begin(); it != _mailsInFlight.end();) {
        const std::optional<bool> sent = *it ? (*it)->Result() : std::optional<bool>(false);
        if (!sent) {
            ++it;
            continue;
        }
        messages.push_back(PluginMessage{std::string(MailReceiver), std::string(MailFinishedMethod),
                                         *sent ? "sent" : "failed"});
        it = _mailsInFlight.erase(it);
    }
    return messages;
}

std::shared_ptr<DesktopJavaBridge> MakeDesktopJavaBridge(engine::Application& application,
                                                         const engine::BuildSettings& settings,
                                                         DesktopJavaBridge::RumbleHandler rumble) {
    auto bridge = std::make_shared<DesktopJavaBridge>();
    bridge->SetUrlOpener([&application](std::string_view url) { return application.OpenURL(url); });
    // With this opener set, sendMail no longer uses the plain one, which then serves only the
    // store page. It also makes DeliversPluginMessages true, so the game knows to expect a later
    // answer.
    bridge->SetMailOpener([&application](std::string_view url) { return application.OpenURLWatched(url); });
    bridge->UseSettings(settings);
    bridge->SetRumbleHandler(std::move(rumble));
    return bridge;
}

}  // namespace sdk::android
