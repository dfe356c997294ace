#include "engine/app/UrlOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <thread>

extern char** environ;

namespace engine {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsOpenableUrl(std::string_view url) {
    return UrlProblem(url).empty();
}

std::string UrlProblem(std::string_view url) {
    static constexpr std::array<std::string_view, 5> Schemes{"http://", "https://", "mailto:", "market://",
                                                             "itms-apps://"};
    bool knownScheme = false;
    for (std::string_view scheme : Schemes) {
        if (StartsWithNoCase(url, scheme) && url.size() > scheme.size()) {
            knownScheme = true;
            break;
        }
    }
    if (!knownScheme) {
        return "it does not start with http://, https://, mailto:, market:// or itms-apps:// and an address";
    }
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) {
            return "it contains a space or a control character";
        }
    }
    return {};
}

std::optional<pid_t> SpawnProgram(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return std::nullopt;
    }
    return pid;
}

bool OpenUrlWithXdgOpen(std::string_view url) {
    const std::optional<pid_t> pid = SpawnProgram("xdg-open", {std::string(url)});
    if (!pid) {
        return false;
    }
    // A browser may keep xdg-open waiting; the game must not, and must not leave a zombie.
    std::thread([child = *pid] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace engine
