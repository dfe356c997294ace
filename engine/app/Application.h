#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AppInstallMode { Unknown, Store, DeveloperBuild, Adhoc, Enterprise };

// A URL being handed to the platform, whose launcher may tell only later whether anything took it
// (a desktop's xdg-open exits non-zero when no program opens the link).
class UrlOpening {
public:
    virtual ~UrlOpening() = default;
    // Nothing while the launcher has not answered; then whether the URL was handed over. Asked once
    // a frame, it never waits.
    virtual std::optional<bool> Result() = 0;
};

// What the game may ask about the running app, and the URL opener.
class Application {
public:
    // Opens a URL on the platform; returns whether it was handed over.
    using UrlOpener = std::function<bool(std::string_view url)>;
    using WatchedUrlOpener = std::function<std::shared_ptr<UrlOpening>(std::string_view url)>;

    Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The version string of the build (ZOLVANE_VERSION).
    const std::string& Version() const { return _version; }

    const std::string& Platform() const { return _platform; }
    void SetPlatform(std::string platform) { _platform = std::move(platform); }

    bool IsDeveloperBuild() const { return _developerBuild; }
    void SetDeveloperBuild(bool developerBuild) { _developerBuild = developerBuild; }

    const std::string& DeviceModel() const { return _deviceModel; }
    void SetDeviceModel(std::string deviceModel) { _deviceModel = std::move(deviceModel); }

    // DeveloperBuild for developer builds and Store otherwise, unless set.
    AppInstallMode InstallMode() const;
    void SetInstallMode(AppInstallMode mode);

    // Refuses URLs that IsOpenableUrl rejects (with an error in the log), else passes the URL to
    // the current opener.
    bool OpenURL(std::string_view url);
    // The same, for a caller that wants to know whether the platform could open it at all: the
    // answer comes later (never null). With an opener of SetUrlOpener the answer is its own, at once.
    std::shared_ptr<UrlOpening> OpenURLWatched(std::string_view url);
    // The platform's opener (the window build sets the desktop's); nullptr restores the default,
    // which opens nothing and only records, so that no run without a window starts a browser.
    void SetUrlOpener(UrlOpener opener);
    // Replaces the watched opening as well (for tests and platforms whose launcher answers later).
    void SetWatchedUrlOpener(WatchedUrlOpener opener) { _watchedOpener = std::move(opener); }
    // Replaces the opener with one that only records; RecordedUrls() lists what it was given.
    void RecordUrls();
    const std::vector<std::string>& RecordedUrls() const { return _recordedUrls; }

private:
    std::string _version;
    std::string _platform;
    bool _developerBuild = false;
    std::string _deviceModel;
    bool _installModeSet = false;
    AppInstallMode _installMode = AppInstallMode::Unknown;
    UrlOpener _urlOpener;
    // Set while the platform's own opener is in use, which can also be watched.
    WatchedUrlOpener _watchedOpener;
    std::vector<std::string> _recordedUrls;
};

}  // namespace engine
