/*
 * Holds the facts a game can ask about the running app and decides which opener a URL goes to.
 * Both ways of opening first run the URL through UrlProblem, so an opener sees only addresses that
 * passed it. The constructor installs the recording opener, and the setters swap in others without
 * leaving _urlOpener empty.
 */
#include "engine/app/Application.h"

#include <sys/utsname.h>

#include "engine/app/UrlOpener.h"
#include "engine/log/Logger.h"

#ifndef ZOLVANE_VERSION
#define ZOLVANE_VERSION "0.0.0"
#endif

namespace engine {

namespace {

std::string DesktopDeviceModel() {
    utsname name{};
    // A failed call or an empty machine field gives plain "Desktop"; a machine of "x86_64" gives
    // "x86_64 Desktop".
    if (uname(&name) != 0 || name.machine[0] == '\0') {
        return "Desktop";
    }
    return std::string(name.machine) + " Desktop";
}

}  // namespace

Application::Application()
    : _version(ZOLVANE_VERSION),
      _platform("Linux"),
#ifdef ZOLVANE_DEVELOPER_BUILD
      _developerBuild(true),
#endif
      _deviceModel(DesktopDeviceModel()) {
    RecordUrls();
}

AppInstallMode Application::InstallMode() const {
    if (_installModeSet) {
        return _installMode;
    }
    return _developerBuild ? AppInstallMode::DeveloperBuild : AppInstallMode::Store;
}

void Application::SetInstallMode(AppInstallMode mode) {
    _installMode = mode;
    // The separate flag lets a caller set Unknown explicitly and have InstallMode return it
    // instead of the default.
    _installModeSet = true;
}

bool Application::OpenURL(std::string_view url) {
    // The URL itself stays out of the log: it usually comes from build settings.
    const std::string problem = UrlProblem(url);
    if (!problem.empty()) {
        Log().Error("Refused to open a URL: " + problem);
        return false;
    }
    return _urlOpener(url);
}

void Application::SetUrlOpener(UrlOpener opener) {
    // An empty std::function throws when called, so a null opener is replaced by the recording
    // one.
    if (opener) {
        _urlOpener = std::move(opener);
    } else {
        RecordUrls();
    }
}

namespace {

class AnsweredOpening final : public UrlOpening {
public:
    explicit AnsweredOpening(bool handedOver) : _handedOver(handedOver) {}
    std::optional<bool> Result() override { return _handedOver; }

private:
    bool _handedOver;
};

}  // namespace

std::shared_ptr<UrlOpening> Application::OpenURLWatched(std::string_view url) {
    const std::string problem = UrlProblem(url);
    if (!problem.empty()) {
        Log().Error("Refused to open a URL: " + problem);
        return std::make_shared<AnsweredOpening>(false);
    }
    if (_watchedOpener) {
        std::shared_ptr<UrlOpening> opening = _watchedOpener(url);
        // Callers are promised a non-null opening, so a null one becomes an immediate "not handed
        // over".
        return opening ? opening : std::make_shared<AnsweredOpening>(false);
    }
    return std::make_shared<AnsweredOpening>(_urlOpener(url));
}

void Application::RecordUrls() {
    // The lambda holds a plain pointer to this object, which stays valid because Application
    // cannot be copied or moved.
    _urlOpener = [this](std::string_view url) {
        _recordedUrls.emplace_back(url);
        return true;
    };
}

}  // namespace engine
