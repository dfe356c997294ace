/*
 * Takes an exclusive, non-blocking flock on a file in the data folder and reports why when it
 * cannot. Acquire opens the file and locks it, and the returned object owns the descriptor, so
 * closing that descriptor releases the lock. On both failure paths the caller gets nullopt and a
 * message fit for showing, for which ShowErrorWindow offers a window.
 */
#include "backends/desktop/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <SDL.h>

namespace desktop {

std::optional<DataFolderLock> DataFolderLock::Acquire(const std::filesystem::path& folder, Result& result) {
    const std::filesystem::path file = folder / LockFileName;
    // Close-on-exec: a browser started from the game must not inherit the lock and keep it.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        result = {Outcome::Unavailable,
                  "cannot lock the data folder " + folder.string() + " (" + std::strerror(errno) + ")"};
        return std::nullopt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close, which may overwrite errno and so turn a held lock into some other
        // failure.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            result = {Outcome::HeldByAnother, "the game is already running with the data folder " +
                                                  folder.string() +
                                                  "; close it first, or start this one "
                                                  "with another --data-dir"};
        } else {
            result = {Outcome::Unavailable,
                      "cannot lock the data folder " + folder.string() + " (" + std::strerror(error) + ")"};
        }
        return std::nullopt;
    }
    result = {Outcome::Locked, {}};
    return DataFolderLock(fd);
}

// The source is left with -1, so its destructor closes nothing and the lock stays with the new
// object.
DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
    if (this != &other) {
        // Assigning over a held lock releases it first; otherwise its descriptor would leak and
        // keep that folder locked.
        if (_fd >= 0) {
            ::close(_fd);
        }
        _fd = std::exchange(other._fd, -1);
    }
    return *this;
}

DataFolderLock::~DataFolderLock() {
    if (_fd >= 0) {
        ::close(_fd);
    }
}

void ShowErrorWindow(const std::string& title, const std::string& text) {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable set to an empty string counts as unset.
    if ((x == nullptr || *x == '\0') && (wayland == nullptr || *wayland == '\0')) {
        return;
    }
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

}  // namespace desktop
