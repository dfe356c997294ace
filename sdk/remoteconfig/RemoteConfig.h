#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/routine/Task.h"

namespace engine {
class BuildSettings;
}

#ifdef __EMSCRIPTEN__
struct emscripten_fetch_t;
#endif

namespace sdk::remoteconfig {

// Where the document comes from and how long a fetch may take.
struct RemoteConfigSettings {
    // A resource path in the assets folder ("RemoteConfig" is assets/RemoteConfig.json), an absolute
    // file path, a file:// URL, or an http:// or https:// URL.
    std::string Source = "RemoteConfig";
    double ConnectTimeout = 5.0;  // seconds to reach the server
    double TotalTimeout = 10.0;   // seconds for the whole fetch
    std::uint64_t MaxBytes = 262144;
    std::vector<std::string> Errors;
};

namespace keys {
inline constexpr std::string_view Source = "RemoteConfigSource";
inline constexpr std::string_view ConnectTimeout = "RemoteConfigConnectTimeout";
inline constexpr std::string_view TotalTimeout = "RemoteConfigTimeout";
inline constexpr std::string_view MaxBytes = "RemoteConfigMaxBytes";
}  // namespace keys

RemoteConfigSettings ReadRemoteConfigSettings(const engine::BuildSettings& settings,
                                              std::string_view sourceName);

enum class SourceKind { Resource, File, Http };

struct SourceAddress {
    SourceKind Kind = SourceKind::Resource;
    std::string Location;
    // Why the address cannot be used; empty when it can.
    std::string Problem;
};

// Sorts an address into the three kinds; any other scheme is refused.
SourceAddress ClassifySource(std::string_view address);

struct FetchResult {
    bool Ok = false;
    std::string Text;
    std::string Error;
};

// Reads the document, blocking: the worker thread's part. `cancel` stops a transfer early.
FetchResult FetchText(const SourceAddress& source, const RemoteConfigSettings& settings,
                      const std::filesystem::path& resourceRoot, const std::atomic<bool>& cancel);

// The remote-configuration service stand-in: fetch (off the main thread, the result posted back to
// it), activate, read a value by key as text. The activated values are kept in CacheFileName in the
// data folder, so a start without a good fetch has the values of the last one. Everything but the
// transfer runs on the main thread.
class RemoteConfig {
public:
    // Hands work to the main thread (World::Post); may be called from the worker.
    using Poster = std::function<void(std::function<void()>)>;
    using WallClock = std::function<std::chrono::system_clock::time_point()>;
    using Values = std::map<std::string, std::string, std::less<>>;
    static constexpr std::string_view CacheFileName = "remote_config.json";
    // How the document is named in log lines: the address is a setting, and settings are not logged.
    static constexpr std::string_view DocumentName = "remote configuration (setting RemoteConfigSource)";

    // An empty dataFolder keeps the values in memory only.
    RemoteConfig(RemoteConfigSettings settings, std::filesystem::path resourceRoot,
                 std::filesystem::path dataFolder, Poster post);
    ~RemoteConfig();
    RemoteConfig(const RemoteConfig&) = delete;
    RemoteConfig& operator=(const RemoteConfig&) = delete;

    // Completes (on the main thread) once values are fetched: at once when the last good fetch is
    // younger than cacheExpirationSeconds, else after a transfer. A transfer that fails, times out,
    // runs over the size limit or brings no usable document fails the task; the values stay.
    engine::Task<void> FetchAsync(double cacheExpirationSeconds);
    // The fetched values become the active ones and are stored; false when nothing new was fetched.
    bool Activate();
    // The active value of `key`; empty when there is none.
    std::string GetString(std::string_view key) const;
    const Values& ActiveValues() const;

    // Stops a running transfer and waits for its thread; nothing is posted afterwards. The owner
    // calls it before the world that runs the posted work goes.
    void Shutdown();
    void SetWallClock(WallClock clock);

private:
    struct Core;
#ifdef __EMSCRIPTEN__
    struct BrowserRequest;
    void StartBrowserFetch();
    static void OnBrowserFetchDone(::emscripten_fetch_t* fetch);
#endif
    std::shared_ptr<Core> _core;
};

}  // namespace sdk::remoteconfig
