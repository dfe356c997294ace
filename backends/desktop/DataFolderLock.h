#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace desktop {

// Keeps a second game off a data folder: an exclusive flock on LockFileName in the folder, held
// for the life of this object. The kernel drops it when the process ends in any way, so a killed
// game never leaves a stale lock behind.
class DataFolderLock {
public:
    static constexpr const char* LockFileName = "zolvane.lock";

    enum class Outcome { Locked, HeldByAnother, Unavailable };
    struct Result {
        Outcome Status = Outcome::Unavailable;
        // Names the folder and the problem unless locked.
        std::string Message;
    };

    // Takes the lock without waiting; `folder` must exist.
    static std::optional<DataFolderLock> Acquire(const std::filesystem::path& folder, Result& result);

    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&& other) noexcept;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();

private:
    explicit DataFolderLock(int fd) : _fd(fd) {}
    int _fd = -1;
};

// Shows an error in a window of its own when there is a display; does nothing otherwise.
void ShowErrorWindow(const std::string& title, const std::string& text);

}  // namespace desktop
