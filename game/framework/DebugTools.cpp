/*
 * Decides whether this device gets the debug console, sets the console up and carries out its
 * preference commands. Awake gathers the allowed identifiers, then adds the console at once in a
 * developer build, or else asks for the advertising identifier and adds it when the answer is on
 * the list. The commands are static and work on the current world's preferences, so they need no
 * instance.
 */
#include "game/framework/DebugTools.h"

#include "engine/app/Application.h"
#include "engine/console/DebugConsole.h"
#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/World.h"
#include "engine/settings/BuildSettings.h"
#include "engine/settings/ParseWhole.h"
#include "game/framework/DebugOptions.h"
#include "game/framework/Log.h"
#include "game/framework/WorldSettings.h"
#include "sdk/device/AdvertisingId.h"

namespace Kestro {

namespace {

engine::Preferences& Store() {
    return engine::World::Current().GetPreferences();
}

// Needs at least three words, because args[2] is read without a check; both callers test the count
// first.
void Refuse(const std::vector<std::string>& args, const char* kind) {
    engine::Log().Warning(args[0] + ": \"" + args[2] + "\" is not " + kind + "; \"" + args[1] +
                          "\" is unchanged");
}

}  // namespace

void DebugTools::InstallSettings(std::shared_ptr<const engine::BuildSettings> settings) {
    InstallWorldSettings(std::move(settings));
}

const engine::BuildSettings& DebugTools::Settings() {
    return WorldSettings();
}

// Runs of separators count as one, so "a, b,,c" gives a, b and c and never an empty identifier. An
// empty text gives an empty list.
std::vector<std::string> DebugTools::ParseIdList(std::string_view text) {
    std::vector<std::string> ids;
    std::size_t i = 0;
    const auto separator = [](char c) { return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < text.size()) {
        while (i < text.size() && separator(text[i])) {
            ++i;
        }
        std::size_t end = i;
        while (end < text.size() && !separator(text[end])) {
            ++end;
        }
        // This fails only when separators run to the end of the text, where i and end meet.
        if (end > i) {
            ids.emplace_back(text.substr(i, end - i));
        }
        i = end;
    }
    return ids;
}

void DebugTools::Awake() {
    for (std::string& id : ParseIdList(Settings().Get(AllowedIdsSetting, ""))) {
        AllowedIds.push_back(std::move(id));
    }
    const engine::Application& app = GetWorld().GetApplication();
    // Either sign of a developer build is enough, and the return below means that no advertising
    // identifier is requested there.
    if (app.IsDeveloperBuild() || app.InstallMode() == engine::AppInstallMode::DeveloperBuild) {
        AddDeviceConsole();
        Log::D(Tag, "This is developer build. Adding debug tools.");
        return;
    }
    // The answer may come after this component is gone. The callback therefore holds a handle
    // instead of this, and drops the answer when the handle is empty.
    engine::Handle<DebugTools> self(this);
    sdk::device::RequestAdvertisingIdentifier(GetWorld(), Settings(),
                                              [self](const sdk::device::AdvertisingIdAnswer& answer) {
                                                  if (DebugTools* tools = self.Get()) {
                                                      tools->OnAdvertisingId(answer);
                                                  }
                                              });
}

void DebugTools::OnAdvertisingId(const sdk::device::AdvertisingIdAnswer& answer) {
    // An empty identifier counts as a failure even without an error text, so it cannot match an
    // empty entry put into the public AllowedIds.
    if (!answer.Error.empty() || answer.Identifier.empty()) {
        Log::D(Tag, "Error getting adId: " + answer.Error);
        return;
    }
    for (const std::string& id : AllowedIds) {
        // The match is exact, letter case included.
        if (id == answer.Identifier) {
            AddDeviceConsole();
            Log::D(Tag, "Recognized adId, adding debug tools. " + answer.Identifier);
            return;
        }
    }
}

void DebugTools::AddDeviceConsole() {
    IsDebug = true;
    Log::SetIsDebug(true);
    engine::DebugConsole& console = engine::DebugConsole::Of(GetWorld());
    // The console belongs to the world and can already be running, so its options and commands are
    // registered only before the first start; a later call would add them twice.
    if (!console.IsStarted()) {
        console.AddOption(
            "Use test ads", [] { return DebugOptions::Current().IsUsingTestAds(); },
            [](bool on) { DebugOptions::Current().SetIsUsingTestAds(on); });
        console.AddCommand("pref-remove", "pref-remove KEY", [](const auto& words) { RemovePref(words); });
        console.AddCommand("pref-int", "pref-int KEY VALUE", [](const auto& words) { PrefChangeInt(words); });
        console.AddCommand("pref-string", "pref-string KEY VALUE",
                           [](const auto& words) { PrefChangeString(words); });
        console.AddCommand("pref-float", "pref-float KEY VALUE",
                           [](const auto& words) { PrefChangeFloat(words); });
        // The header callback captures the world instead of this component, so it does not depend
        // on the component's lifetime. The lines are built when the callback runs.
        engine::World* world = &GetWorld();
        console.SetReportHeader([world] { return LogReportHeader(world->GetApplication()); });
        console.Start();
    }
    engine::Log().Info("Added Device Console");
}

bool DebugTools::RemovePref(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        return false;
    }
    Store().DeleteKey(args[1]);
    return true;
}

bool DebugTools::PrefChangeInt(const std::vector<std::string>& args) {
    if (args.size() < 3) {
        return false;
    }
    int value = 0;
    if (!engine::ParseWhole(args[2], value)) {
        Refuse(args, "a whole number that fits an int");
        return false;
    }
    Store().SetInt(args[1], value);
    return true;
}

// There is no parsing, so only a missing word makes this fail; words after the third are ignored.
bool DebugTools::PrefChangeString(const std::vector<std::string>& args) {
    if (args.size() < 3) {
        return false;
    }
    Store().SetString(args[1], args[2]);
    return true;
}

bool DebugTools::PrefChangeFloat(const std::vector<std::string>& args) {
    if (args.size() < 3) {
        return false;
    }
    float value = 0.0f;
    if (!engine::ParseWhole(args[2], value)) {
        Refuse(args, "a finite number that fits a float");
        return false;
    }
    Store().SetFloat(args[1], value);
    return true;
}

std::vector<std::string> DebugTools::LogReportHeader(const engine::Application& app) {
    return {"[ ---- ]", "[ AppVersion: " + app.Version() + " ]", "[ Platform: " + app.Platform() + " ]",
            "[ ---- ]"};
}

}  // namespace Kestro
