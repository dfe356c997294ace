#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace backends::web {

// The browser's side of the platform. The page keeps the player's data folder in IndexedDB: the
// folder lives in memory while the game runs and is copied out after every frame that committed a
// store, so a closed tab or a killed browser keeps every commit that was copied.

// Mounts IndexedDB at `folder` and loads what it holds, then calls `ready` (between frames) with
// an empty string, or with the browser's reason when it refused the storage (private mode, quota):
// the folder then lives in memory only.
void MountPersistentFolder(const std::string& folder, std::function<void(const std::string& problem)> ready);

// Starts copying the folder out to IndexedDB when a store committed since the last copy. While a
// copy runs, SyncPending() is true: the page holds the next frame back until it ends, so one
// frame's commit is lasting before the next frame's commit starts.
void SyncIfCommitted();
bool SyncPending();
// The last copy's failure, once: empty when none failed since the last call.
std::string TakeSyncProblem();

// Opens a link: a web page in a new tab, a mailto: link in the mail handler.
bool OpenUrl(std::string_view url);

// navigator.vibrate where the browser has it; false where it has not.
bool Vibrate(std::uint32_t milliseconds);

// The query string's `set=KEY=VALUE` pairs (the page's --set), each "KEY=VALUE".
std::string QueryParameter(const char* name);

}  // namespace backends::web
