/*
 * Fetches a JSON document of texts by key from a resource, a file or a web address, and keeps
 * fetched values apart from the active ones that readers see. FetchAsync answers from the last
 * good fetch while it is fresh; otherwise FetchText runs, at once for local documents and on a
 * worker thread for HTTP, and Core::Finish parses the result on the main thread and completes the
 * task. Activate then swaps the values in and writes the cache file, which the constructor reads
 * at the next start. In a browser the page's own fetch replaces the worker.
 */
#include "sdk/remoteconfig/RemoteConfig.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/fetch.h>
#else
#include <curl/curl.h>
#endif

#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/log/Logger.h"
#include "engine/prefs/StoreCommits.h"
#include "engine/resources/Resources.h"
#include "sdk/common/SettingValues.h"
#include "sdk/remoteconfig/RemoteDocument.h"

namespace sdk::remoteconfig {

namespace fs = std::filesystem;

// Starts from the struct's defaults and passes each along with the range asked for. An unusable
// source is refused by name, but Source keeps its text, and FetchText later fails on the same
// problem.
RemoteConfigSettings ReadRemoteConfigSettings(const engine::BuildSettings& settings,
                                              std::string_view sourceName) {
    SettingValues values(settings, std::string(sourceName));
    RemoteConfigSettings result;
    result.Source = values.Text(keys::Source, result.Source);
    result.ConnectTimeout = values.Number(keys::ConnectTimeout, result.ConnectTimeout, 0.05, 120.0);
    result.TotalTimeout = values.Number(keys::TotalTimeout, result.TotalTimeout, 0.05, 600.0);
    result.MaxBytes = static_cast<std::uint64_t>(
        values.Number(keys::MaxBytes, static_cast<double>(result.MaxBytes), 16.0, 16.0 * 1024 * 1024));
    if (const SourceAddress address = ClassifySource(result.Source); !address.Problem.empty()) {
        values.Refuse(keys::Source, address.Problem + "; no remote configuration is fetched");
    }
    result.Errors = values.Errors();
    return result;
}

// The order of the tests matters: known prefixes and a leading slash go first, so the search for
// "://" meets only what they left over. Problem texts are worded to follow "the address", as
// FetchText joins them.
SourceAddress ClassifySource(std::string_view address) {
    SourceAddress result;
    result.Location = std::string(address);
    const auto startsWith = [&](std::string_view prefix) {
        if (address.size() < prefix.size()) {
            return false;
        }
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            const char c = address[i];
            const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            if (lower != prefix[i]) {
                return false;
            }
        }
        return true;
    };
    if (address.empty()) {
        result.Problem = "is empty";
        return result;
    }
    if (startsWith("http://") || startsWith("https://")) {
        result.Kind = SourceKind::Http;
        return result;
    }
    if (startsWith("file://")) {
        result.Kind = SourceKind::File;
        result.Location = std::string(address.substr(7));
        if (result.Location.empty() || result.Location.front() != '/') {
            result.Problem = "is a file:// address without an absolute path";
        }
        return result;
    }
    if (address.front() == '/') {
        result.Kind = SourceKind::File;
        return result;
    }
    if (const auto colon = address.find("://"); colon != std::string_view::npos) {
        result.Problem = "has a scheme other than http, https or file";
        return result;
    }
    result.Kind = SourceKind::Resource;
    result.Problem = engine::Resources::PathProblem(address);
    return result;
}

namespace {

std::string Milliseconds(double seconds) {
    return std::to_string(static_cast<long long>(std::llround(seconds * 1000.0))) + " ms";
}

#ifndef __EMSCRIPTEN__
struct Transfer {
    std::string Body;
    std::uint64_t MaxBytes = 0;
    bool TooLarge = false;
    const std::atomic<bool>* Cancel = nullptr;
};

// Taking fewer bytes than offered makes curl abort, so returning 0 ends the transfer; TooLarge
// remembers why, as curl itself reports only a write error. With MaxBytes 262144 and 262000 bytes
// held, a piece of 144 still fits and one of 145 ends it.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer->Body.size() + bytes > transfer->MaxBytes) {
        transfer->TooLarge = true;
        return 0;
    }
    transfer->Body.append(data, bytes);
    return bytes;
}

// Any value but 0 makes curl stop with CURLE_ABORTED_BY_CALLBACK. This is how Shutdown ends a
// transfer that is still waiting for data.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<const Transfer*>(user);
    return transfer->Cancel->load() ? 1 : 0;
}

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

FetchResult FetchHttp(const std::string& url, const RemoteConfigSettings& settings,
                      const std::atomic<bool>& cancel) {
    FetchResult result;
    InitCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.Error = "the HTTP client could not be started";
        return result;
    }
    Transfer transfer;
    transfer.MaxBytes = settings.MaxBytes;
    transfer.Cancel = &cancel;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only the web's schemes, for the address and for every redirect it leads to.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.ConnectTimeout * 1000.0));
    // 10.0 seconds becomes 10000 here. ReadRemoteConfigSettings asks for at least 0.05, which is
    // 50; a value cut down to 0 would mean no limit to curl.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.TotalTimeout * 1000.0));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.MaxBytes));
    // Signals are the process's; a worker thread must not use them for its time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Without this a 404 page would arrive as a good body and go on to the parser.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Zolvane");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    if (code == CURLE_OK) {
        result.Ok = true;
        result.Text = std::move(transfer.Body);
        return result;
    }
    // Tested first: when OnBody refuses a piece the code is only a general write error, and the
    // last branch would hide the real reason.
    if (transfer.TooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.Error = "the document is larger than " + std::to_string(settings.MaxBytes) +
                       " bytes (setting RemoteConfigMaxBytes)";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        result.Error = "timed out (connect " + Milliseconds(settings.ConnectTimeout) + ", total " +
                       Milliseconds(settings.TotalTimeout) + ")";
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        result.Error = "stopped: the game is closing";
    } else if (code == CURLE_HTTP_RETURNED_ERROR) {
        result.Error = "the server answered with HTTP status " + std::to_string(status);
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        result.Error = "refused: an address or redirect with a scheme other than http or https";
    } else {
        // curl's own text can quote the address; its error name cannot.
        result.Error = std::string("transfer failed: ") + curl_easy_strerror(code);
    }
    (void)errorText;
    return result;
}
#endif

// Serves both file sources and the cache. The size is checked before reading, to keep a huge file
// out of memory, and again afterwards, since the file may have grown in between.
FetchResult FetchFile(const fs::path& path, std::uint64_t maxBytes) {
    FetchResult result;
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error) {
        result.Error = "the file cannot be read (" + error.message() + ")";
        return result;
    }
    if (size > maxBytes) {
        result.Error = "the document is larger than " + std::to_string(maxBytes) +
                       " bytes (setting RemoteConfigMaxBytes)";
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        result.Error = "the file cannot be read";
        return result;
    }
    result.Text = text.str();
    if (result.Text.size() > maxBytes) {
        result.Error = "the document is larger than " + std::to_string(maxBytes) +
                       " bytes (setting RemoteConfigMaxBytes)";
        result.Text.clear();
        return result;
    }
    result.Ok = true;
    return result;
}

}  // namespace

// Works only from its arguments, so it can run on the worker or on the main thread. Only the HTTP
// transfer looks at cancel; file and resource reads run to their end.
FetchResult FetchText(const SourceAddress& source, const RemoteConfigSettings& settings,
                      const fs::path& resourceRoot, const std::atomic<bool>& cancel) {
    if (!source.Problem.empty()) {
        return {false, {}, "the address " + source.Problem};
    }
    switch (source.Kind) {
        case SourceKind::Http:
#ifdef __EMSCRIPTEN__
            // The browser fetches only without blocking, in RemoteConfig::FetchAsync.
            (void)cancel;
            return {false, {}, "the browser has no blocking fetch"};
#else
            return FetchHttp(source.Location, settings, cancel);
#endif
        case SourceKind::File:
            return FetchFile(source.Location, settings.MaxBytes);
        case SourceKind::Resource: {
            engine::Resources resources;
            resources.SetRoot(resourceRoot);
            engine::TextResource text = resources.LoadText(source.Location, settings.MaxBytes);
            if (!text.Ok()) {
                return {false, {}, text.Error};
            }
            return {true, std::move(text.Text), {}};
        }
    }
    return {false, {}, "unknown address kind"};
}

// Shared with the posted completions, which hold it weakly: a completion that arrives after the
// stand-in is gone finds nothing and does nothing.
struct RemoteConfig::Core {
    RemoteConfigSettings Settings;
    SourceAddress Address;
    fs::path ResourceRoot;
    fs::path CacheFile;
    Poster Post;
    WallClock Clock = [] { return std::chrono::system_clock::now(); };

    Values Active;
    // Set by a good fetch or by a cached answer that is fresh enough, and emptied by Activate.
    std::optional<Values> Fetched;
    // The values and time of the last good fetch (stored with the active values).
    Values LastFetched;
    std::optional<std::int64_t> LastFetchTime;
    // Which address the stored fetch came from: a changed address is fetched afresh. A digest, since
    // the address itself is a setting and stays out of files a player may send us.
    std::uint64_t SourceDigest = 0;
    std::uint64_t LastFetchSource = 0;

    // Set on the main thread and read by the worker, hence atomic. Nothing sets it back, so a
    // stopped service starts no further transfer.
    std::atomic<bool> Cancel{false};
    std::thread Worker;
    // Holds a value from the start of a fetch until Finish takes it; meanwhile FetchAsync hands
    // its task to further callers.
    std::optional<engine::TaskSource<void>> Pending;

    std::int64_t Now() const {
        return std::chrono::duration_cast<std::chrono::seconds>(Clock().time_since_epoch()).count();
    }

    void JoinWorker() {
        if (Worker.joinable()) {
            Worker.join();
        }
    }

    // Fills the active values at start. A missing file is a normal first run and passes without a
    // log line; an unreadable or refused one is logged and leaves the values empty.
    void LoadCache() {
        if (CacheFile.empty()) {
            return;
        }
        std::error_code error;
        if (!fs::exists(CacheFile, error)) {
            return;
        }
        const std::string name = CacheFile.string();
        // The stored form adds its own members and indentation around the values, so it gets 4096
        // bytes beyond the fetch limit: 266240 with the default 262144.
        FetchResult read = FetchFile(CacheFile, Settings.MaxBytes + 4096);
        if (!read.Ok) {
            engine::Log().Error(name + ": " + read.Error + "; the stored remote configuration is not used");
            return;
        }
        ParsedCache stored = ParseCache(read.Text, name);
        for (const std::string& problem : stored.Document.Problems) {
            if (stored.Document.Values) {
                engine::Log().Warning(problem);
            } else {
                engine::Log().Error(problem);
            }
        }
        if (!stored.Document.Values) {
            engine::Log().Error(name + ": the stored remote configuration is not used; the defaults apply");
            return;
        }
        Active = std::move(*stored.Document.Values);
        LastFetched = Active;
        LastFetchTime = stored.FetchedAt;
        // Without a stored digest LastFetchSource stays 0, which does not match the address's
        // digest unless that is 0 too, so the next FetchAsync fetches.
        if (stored.Source) {
            LastFetchSource = *stored.Source;
        }
    }

    void StoreCache() {
        if (CacheFile.empty()) {
            return;
        }
        nlohmann::json stored = nlohmann::json::object();
        stored["values"] = nlohmann::json::object();
        for (const auto& [key, value] : Active) {
            stored["values"][key] = value;
        }
        if (LastFetchTime) {
            stored["fetched_at"] = *LastFetchTime;
            stored["source"] = LastFetchSource;
        }
        // Written aside and renamed over, so a killed game leaves the old file or the new one whole.
        const fs::path temporary = CacheFile.string() + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << stored.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
            // Forces the buffered text out, so that a full disk shows in the test below and not
            // only when the stream closes, where the error would be lost.
            out.flush();
            if (!out) {
                engine::Log().Error(temporary.string() +
                                    ": cannot be written; the remote configuration is kept in memory only");
                return;
            }
        }
        std::error_code error;
        fs::rename(temporary, CacheFile, error);
        if (error) {
            engine::Log().Error(CacheFile.string() + ": cannot be replaced (" + error.message() +
                                "); the remote configuration is kept in memory only");
            return;
        }
        engine::CountStoreCommit();
    }

    // For the browser, whose request Shutdown neither stops nor waits for: an answer that comes
    // after it is dropped, and the pending task is left uncompleted.
    void FinishUnlessStopped(FetchResult result) {
        if (!Cancel) {
            Finish(std::move(result));
        }
    }

    // Main thread: the worker's result.
    void Finish(FetchResult result) {
        // The worker posts as its last act, so this wait is short; for local and browser fetches
        // there is no thread and it does nothing.
        JoinWorker();
        // Taken out before the task completes, so code that runs on completion can start a new
        // fetch. A moved-from optional still counts as holding a value, hence the reset.
        std::optional<engine::TaskSource<void>> pending = std::move(Pending);
        Pending.reset();
        if (!pending) {
            return;
        }
        const std::string name(DocumentName);
        if (!result.Ok) {
            engine::Log().Error(name + ": fetch failed: " + result.Error + "; the stored values stay");
            pending->SetError(name + ": fetch failed: " + result.Error);
            return;
        }
        ParsedDocument parsed = ParseDocument(result.Text, name);
        for (const std::string& problem : parsed.Problems) {
            engine::Log().Error(problem);
        }
        if (!parsed.Values) {
            pending->SetError(parsed.Problems.empty() ? name + ": no usable document"
                                                      : parsed.Problems.front());
            return;
        }
        // Copied first and moved second: the other way round Fetched would get a moved-from map.
        // Active stays as it is until Activate.
        Fetched = *parsed.Values;
        LastFetched = std::move(*parsed.Values);
        LastFetchTime = Now();
        LastFetchSource = SourceDigest;
        pending->SetResult();
    }
};

// The order of the steps matters: LoadCache needs the size limit and the cache path, so it comes
// last. With an empty dataFolder the path stays empty, and both LoadCache and StoreCache return at
// once.
RemoteConfig::RemoteConfig(RemoteConfigSettings settings, fs::path resourceRoot, fs::path dataFolder,
                           Poster post)
    : _core(std::make_shared<Core>()) {
    _core->Settings = std::move(settings);
    _core->Address = ClassifySource(_core->Settings.Source);
    // FNV-1a: the same on every run and every machine, unlike std::hash.
    std::uint64_t digest = 14695981039346656037ull;
    // The cast keeps bytes above 127 from being sign-extended where char is signed, which would
    // give another digest than on machines where it is not.
    for (const char c : _core->Settings.Source) {
        digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    _core->SourceDigest = digest;
    _core->ResourceRoot = std::move(resourceRoot);
    if (!dataFolder.empty()) {
        _core->CacheFile = dataFolder / CacheFileName;
    }
    _core->Post = std::move(post);
    _core->LoadCache();
}

RemoteConfig::~RemoteConfig() {
    Shutdown();
}

// The flag must be set before the join, or the wait could last the whole time-out. A second call
// finds nothing to join, so the destructor may follow an explicit call.
void RemoteConfig::Shutdown() {
    _core->Cancel = true;
    _core->JoinWorker();
}

void RemoteConfig::SetWallClock(WallClock clock) {
    _core->Clock = std::move(clock);
}

engine::Task<void> RemoteConfig::FetchAsync(double cacheExpirationSeconds) {
    Core& core = *_core;
    // One fetch at a time: a call made meanwhile shares the running one's task, and its own
    // expiration is not looked at.
    if (core.Pending) {
        return core.Pending->GetTask();
    }
    const std::int64_t now = core.Now();
    // With a fetch at 1000 and an expiration of 3600, a call at 1500 is fresh (500 < 3600) and one
    // at 4600 is not. A clock set back before the stored time counts as stale, or old values could
    // pass as fresh for far too long.
    if (core.LastFetchTime && core.LastFetchSource == core.SourceDigest && now >= *core.LastFetchTime &&
        static_cast<double>(now - *core.LastFetchTime) < cacheExpirationSeconds) {
        // Offered again as fetched, so Activate returns true after a cached answer as well.
        core.Fetched = core.LastFetched;
        return engine::Task<void>::Completed();
    }
    // Tested after the cache, so a stopped service still answers from values it holds and refuses
    // only a transfer.
    if (core.Cancel) {
        return engine::Task<void>::FromError(std::string(DocumentName) +
                                             ": fetch refused: the service has stopped");
    }
    // Assigning to a thread object that is still joinable ends the process, so an earlier worker
    // is joined first.
    core.JoinWorker();
    core.Pending.emplace();
    engine::Task<void> task = core.Pending->GetTask();
    // A local document (size-limited) is read at once: no thread, and a run that repeats for a
    // seed sees it at the same frame every time. Only the network waits on a worker.
    if (core.Address.Kind != SourceKind::Http) {
        core.Finish(FetchText(core.Address, core.Settings, core.ResourceRoot, core.Cancel));
        return task;
    }
#ifdef __EMSCRIPTEN__
    StartBrowserFetch();
    return task;
#else
    std::weak_ptr<Core> weak = _core;
    // The worker gets copies only: it touches nothing the main thread owns.
    core.Worker = std::thread([weak, address = core.Address, settings = core.Settings,
                               root = core.ResourceRoot, post = core.Post, cancel = &core.Cancel]() mutable {
        // The flag is reached through a plain pointer into Core; that holds because the destructor
        // joins this thread before it lets go of Core.
        FetchResult result = FetchText(address, settings, root, *cancel);
        if (cancel->load()) {
            return;
        }
        post([weak, result = std::move(result)]() mutable {
            if (std::shared_ptr<Core> alive = weak.lock()) {
                alive->Finish(std::move(result));
            }
        });
    });
    return task;
#endif
}

#ifdef __EMSCRIPTEN__
// Travels through the C callback as a raw pointer: StartBrowserFetch allocates it and
// OnBrowserFetchDone frees it. The weak owner lets the service go while the request runs.
struct RemoteConfig::BrowserRequest {
    std::weak_ptr<Core> Owner;
    RemoteConfigSettings Settings;
};

void RemoteConfig::OnBrowserFetchDone(emscripten_fetch_t* fetch) {
    std::unique_ptr<BrowserRequest> request(static_cast<BrowserRequest*>(fetch->userData));
    FetchResult result;
    const std::uint64_t bytes = fetch->numBytes;
    // Only 2xx is a document, as with the desktop's FAILONERROR; status 0 is a time-out or a refusal.
    if (fetch->status == 0) {
        result.Error = "timed out or refused (total " + Milliseconds(request->Settings.TotalTimeout) + ")";
    } else if (fetch->status < 200 || fetch->status >= 300) {
        result.Error = "the server answered with HTTP status " + std::to_string(fetch->status);
    } else if (bytes > request->Settings.MaxBytes) {
        result.Error = "the document is larger than " + std::to_string(request->Settings.MaxBytes) +
                       " bytes (setting RemoteConfigMaxBytes)";
    } else {
        result.Ok = true;
        result.Text.assign(fetch->data, static_cast<std::size_t>(bytes));
    }
    emscripten_fetch_close(fetch);
    if (std::shared_ptr<Core> alive = request->Owner.lock()) {
        alive->FinishUnlessStopped(std::move(result));
    }
}

// The page's own fetch (same origin); its callbacks come on the main thread between frames. The
// desktop's rules hold: http(s) only (ClassifySource), the time-out and the size limit.
void RemoteConfig::StartBrowserFetch() {
    emscripten_fetch_attr_t attributes;
    emscripten_fetch_attr_init(&attributes);
    std::strcpy(attributes.requestMethod, "GET");
    attributes.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attributes.timeoutMSecs = static_cast<unsigned>(_core->Settings.TotalTimeout * 1000.0);
    attributes.userData = new BrowserRequest{_core, _core->Settings};
    attributes.onsuccess = OnBrowserFetchDone;
    attributes.onerror = OnBrowserFetchDone;
    emscripten_fetch(&attributes, _core->Address.Location.c_str());
}
#endif

// Returns false with nothing waiting, which leaves the active values and the file alone. The
// values become active even if storing them fails; StoreCache only logs that.
bool RemoteConfig::Activate() {
    Core& core = *_core;
    if (!core.Fetched) {
        return false;
    }
    core.Active = std::move(*core.Fetched);
    core.Fetched.reset();
    core.StoreCache();
    return true;
}

// A missing key and a key stored with an empty text give the same answer; ActiveValues can tell
// them apart.
std::string RemoteConfig::GetString(std::string_view key) const {
    const auto it = _core->Active.find(key);
    return it == _core->Active.end() ? std::string() : it->second;
}

const RemoteConfig::Values& RemoteConfig::ActiveValues() const {
    return _core->Active;
}

}  // namespace sdk::remoteconfig
