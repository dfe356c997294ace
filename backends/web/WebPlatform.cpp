/*
 * Keeps a folder of Emscripten's in-memory file system backed by the browser's IndexedDB, and
 * wraps a few other browser calls. MountPersistentFolder starts the read into memory, and
 * zolvane_web_mounted later reports its result. After that, SyncIfCommitted has to be called
 * repeatedly: it starts a copy out when the store's commit count has moved, and zolvane_web_synced
 * ends it. Both directions share the one state behind Sync().
 */
#include "backends/web/WebPlatform.h"

#include <emscripten.h>

#include <memory>
#include <string>
#include <utility>

#include "engine/prefs/StoreCommits.h"

namespace backends::web {

namespace {

struct SyncState {
    // The commit count when the latest copy started, not when it ended.
    std::uint64_t CopiedCommits = 0;
    bool Running = false;
    std::string Problem;
    std::function<void(const std::string&)> Ready;
};

SyncState& Sync() {
    static SyncState state;
    return state;
}

}  // namespace

}  // namespace backends::web

extern "C" {

// Called by the page's script when IndexedDB has been read into the folder (or refused).
EMSCRIPTEN_KEEPALIVE void zolvane_web_mounted(const char* problem) {
    auto& sync = backends::web::Sync();
    // The callback is moved out before it runs, so it may set a new Ready without replacing the
    // function being executed.
    if (auto ready = std::move(sync.Ready)) {
        ready(problem ? std::string(problem) : std::string());
    }
}

// Called when a copy out to IndexedDB ended; `problem` is empty when it worked.
EMSCRIPTEN_KEEPALIVE void zolvane_web_synced(const char* problem) {
    auto& sync = backends::web::Sync();
    sync.Running = false;
    // A successful copy leaves an earlier problem in place until TakeSyncProblem collects it.
    if (problem && *problem) {
        sync.Problem = problem;
    }
}
}

namespace backends::web {

namespace {

// clang-format off
EM_JS(void, JsMount, (const char* folder), {
    const path = UTF8ToString(folder);
    const done = (problem) => {
        const text = problem ? String(problem) : "";
        const bytes = lengthBytesUTF8(text) + 1;
        const at = _malloc(bytes);
        stringToUTF8(text, at, bytes);
        _zolvane_web_mounted(at);
        _free(at);
    };
    try {
        // The mount point must exist before IDBFS can be mounted on it.
        FS.mkdirTree(path);
        FS.mount(IDBFS, {}, path);
    } catch (e) {
        done("the browser's storage cannot be used (" + e + ")");
        return;
    }
    if (typeof indexedDB === "undefined") {
        done("the browser offers no lasting storage here");
        return;
    }
    FS.syncfs(true, (error) => {
        done(error ? "the browser refused its storage (" + (error.message || error) + ")" : "");
    });
});

// Passing false copies memory out to IndexedDB, while true in JsMount reads it in. The message is
// freed right after the call, so zolvane_web_synced has to copy it.
EM_JS(void, JsSync, (), {
    FS.syncfs(false, (error) => {
        const text = error ? "the browser refused to save (" + (error.message || error) + ")" : "";
        const bytes = lengthBytesUTF8(text) + 1;
        const at = _malloc(bytes);
        stringToUTF8(text, at, bytes);
        _zolvane_web_synced(at);
        _free(at);
    });
});

EM_JS(int, JsOpenUrl, (const char* address), {
    const url = UTF8ToString(address);
    if (/^mailto:/i.test(url)) {
        window.location.href = url;
        return 1;
    }
    // With "noopener" the browser never hands back the new tab, so there is nothing to check.
    window.open(url, "_blank", "noopener");
    return 1;
});

EM_JS(int, JsVibrate, (unsigned milliseconds), {
    if (typeof navigator === "undefined" || typeof navigator.vibrate !== "function") {
        return 0;
    }
    return navigator.vibrate(milliseconds) ? 1 : 0;
});

// A repeated parameter gives its values joined by newlines: "?a=1&a=2" yields "1" and "2" on two
// lines. An absent one yields an empty string. The caller must free the buffer.
EM_JS(char*, JsQueryParameter, (const char* name), {
    const value = new URLSearchParams(window.location.search).getAll(UTF8ToString(name)).join("\n");
    const bytes = lengthBytesUTF8(value) + 1;
    const at = _malloc(bytes);
    stringToUTF8(value, at, bytes);
    return at;
});
// clang-format on

}  // namespace

void MountPersistentFolder(const std::string& folder, std::function<void(const std::string& problem)> ready) {
    // Stored before JsMount, which calls zolvane_web_mounted before returning when storage is
    // unavailable.
    Sync().Ready = std::move(ready);
    Sync().CopiedCommits = engine::StoreCommitCount().load();
    JsMount(folder.c_str());
}

void SyncIfCommitted() {
    SyncState& sync = Sync();
    const std::uint64_t commits = engine::StoreCommitCount().load();
    if (sync.Running || commits == sync.CopiedCommits) {
        return;
    }
    // Recorded before the copy starts: if commit 6 lands while 5 is being copied, the counts
    // differ and a call after the copy ends starts another.
    sync.CopiedCommits = commits;
    sync.Running = true;
    JsSync();
}

bool SyncPending() {
    return Sync().Running;
}

std::string TakeSyncProblem() {
    return std::exchange(Sync().Problem, std::string());
}

bool OpenUrl(std::string_view url) {
    // A string_view need not end in a null character, so it is copied into a string first.
    return JsOpenUrl(std::string(url).c_str()) != 0;
}

bool Vibrate(std::uint32_t milliseconds) {
    return JsVibrate(milliseconds) != 0;
}

std::string QueryParameter(const char* name) {
    std::unique_ptr<char, decltype(&free)> value(JsQueryParameter(name), &free);
    return value ? std::string(value.get()) : std::string();
}

}  // namespace backends::web
