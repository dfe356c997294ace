/*
 * Checks URLs against a strict grammar and starts the desktop program that opens them. UrlProblem
 * screens the raw bytes, then the scheme, and passes the rest to MailProblem or to HostProblem and
 * WebTailProblem; each returns the first reason for refusal, or an empty string. The opening
 * functions do not check the URL themselves, so a caller runs UrlProblem first. A spawned child
 * must be reaped exactly once: OpenUrlWithXdgOpen leaves that to a detached thread, while
 * ProgramOpening polls and falls back to such a thread when it stops watching.
 */
#include "engine/app/UrlOpener.h"

#include <chrono>

#include "engine/app/Application.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <thread>

// POSIX leaves this declaration to the program. It stands outside the namespace so that it names
// the C library's variable.
extern char** environ;

namespace engine {

namespace {

bool IsAlpha(char c) {
    // Plain ASCII ranges, so the answer does not change with the locale as std::isalpha's may.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHex(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool IsUnreserved(char c) {
    return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool IsSubDelim(char c) {
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}
// The characters of a path segment, a query or a fragment besides '/' and '?'.
bool IsPathChar(char c) {
    return IsUnreserved(c) || IsSubDelim(c) || c == ':' || c == '@';
}
// The characters a mail link's address and header fields take as they are; '&', '=' and '?' there
// must be escaped, since they separate the fields.
bool IsMailChar(char c) {
    return IsUnreserved(c) || std::string_view("!$'()*+,;:@").find(c) != std::string_view::npos;
}

int HexValue(char c) {
    // Only valid after IsHex. Setting bit 0x20 turns an upper-case letter into lower case, so 'F'
    // becomes 'f' and gives 5 + 10 = 15.
    return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Checks that `text` holds only characters `allowed` takes and %XX escapes; appends the decoded
// bytes to `decoded` when given.
template <class Allowed>
bool IsEncoded(std::string_view text, Allowed allowed, std::string* decoded = nullptr) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%4" has size 2, so i + 2 reaches the end and
            // the escape is refused before anything is read past it.
            if (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2])) {
                return false;
            }
            if (decoded != nullptr) {
                // "%40" gives 4 * 16 + 0 = 64, the '@' that MailProblem looks for.
                decoded->push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            }
            // Together with the loop's own step this moves past all three characters of the
            // escape.
            i += 2;
            continue;
        }
        if (!allowed(c)) {
            return false;
        }
        if (decoded != nullptr) {
            decoded->push_back(c);
        }
    }
    return true;
}

std::string HostProblem(std::string_view authority) {
    if (authority.find('@') != std::string_view::npos) {
        return "it names a user before the host";
    }
    std::string_view host = authority;
    std::string_view port;
    if (host.starts_with('[')) {
        const std::size_t close = host.find(']');
        // close == 1 is "[]". For "[::1]" close is 4, and the loop below checks the three
        // characters "::1". Only the character set is checked, not whether they form a valid
        // address.
        if (close == std::string_view::npos || close == 1) {
            return "its host is an unclosed or empty [address]";
        }
        for (const char c : host.substr(1, close - 1)) {
            if (!IsHex(c) && c != ':' && c != '.') {
                return "its host [address] holds a character that is not hexadecimal, ':' or '.'";
            }
        }
        const std::string_view after = host.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) {
            return "its host [address] is followed by something other than a port";
        }
        port = after.empty() ? std::string_view() : after.substr(1);
        // A lone ':' leaves port empty, which the range check at the end would take for no port at
        // all.
        if (after.size() == 1) {
            return "it has a ':' after the host but no port";
        }
    } else {
        const std::size_t colon = host.find(':');
        if (colon != std::string_view::npos) {
            // Splitting at the first colon leaves any later one in the port, where the digit check
            // refuses it: "a:80:90" has the port "80:90".
            port = host.substr(colon + 1);
            host = host.substr(0, colon);
            if (port.empty()) {
                return "it has a ':' after the host but no port";
            }
        }
        if (host.empty()) {
            return "it has no host";
        }
        // Names as DNS spells them: letters, digits and inner hyphens, dot-separated; a name in
        // another script must come in its ASCII (xn--) form.
        std::size_t labelStart = 0;
        // Runs one step past the last character so that the final label, which no dot ends, is
        // checked too. A trailing dot therefore counts as an empty label, and "example.com." is
        // refused.
        for (std::size_t i = 0; i <= host.size(); ++i) {
            if (i < host.size() && host[i] != '.') {
                if (!IsAlpha(host[i]) && !IsDigit(host[i]) && host[i] != '-') {
                    return "its host holds a character other than letters, digits, '-' and '.'";
                }
                continue;
            }
            const std::string_view label = host.substr(labelStart, i - labelStart);
            if (label.empty() || label.size() > 63) {
                return "its host has an empty or overlong name between dots";
            }
            if (label.front() == '-' || label.back() == '-') {
                return "a name of its host starts or ends with '-'";
            }
            labelStart = i + 1;
        }
        if (host.size() > 253) {
            return "its host is longer than 253 characters";
        }
    }
    if (!port.empty()) {
        // The order matters: at most five characters, all of them digits, mean std::stoi can
        // neither throw nor overflow. "65535" passes and "65536" does not.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), IsDigit) ||
            std::stoi(std::string(port)) > 65535) {
            return "its port is not a number from 0 to 65535";
        }
    }
    return {};
}

// Path, query and fragment of a web address: "/a/b?x=1#part".
std::string WebTailProblem(std::string_view tail) {
    // The fragment is cut off first because a '?' after '#' belongs to the fragment. For
    // "/a?b=1#c", hash is 6, question is 2, the path is "/a" and the query "b=1". When a separator
    // is absent, its npos makes substr take everything that is left.
    const std::size_t hash = tail.find('#');
    const std::string_view beforeFragment = tail.substr(0, hash);
    const std::size_t question = beforeFragment.find('?');
    const std::string_view path = beforeFragment.substr(0, question);
    const auto pathChar = [](char c) { return IsPathChar(c) || c == '/'; };
    const auto queryChar = [](char c) { return IsPathChar(c) || c == '/' || c == '?'; };
    if (!IsEncoded(path, pathChar)) {
        return "its path holds a character that must be percent-encoded, or a bad '%' escape";
    }
    if (question != std::string_view::npos && !IsEncoded(beforeFragment.substr(question + 1), queryChar)) {
        return "its query holds a character that must be percent-encoded, or a bad '%' escape";
    }
    // queryChar does not take '#', so a second one in the fragment is refused.
    if (hash != std::string_view::npos && !IsEncoded(tail.substr(hash + 1), queryChar)) {
        return "its fragment holds a character that must be percent-encoded, or a bad '%' escape";
    }
    return {};
}

// "mailto:" is followed by addresses and, after '?', header fields "name=value" joined by '&'.
std::string MailProblem(std::string_view rest) {
    const std::size_t question = rest.find('?');
    const std::string_view to = rest.substr(0, question);
    std::string address;
    // The '@' is looked for in the decoded text, so "name%40domain" is accepted like
    // "name@domain".
    if (!IsEncoded(to, IsMailChar, &address)) {
        return "its address holds a character that must be percent-encoded, or a bad '%' escape";
    }
    const std::size_t at = address.find('@');
    // There must be text on both sides of the first '@': "@b" has it at 0, and "a@" has it at the
    // last position.
    if (at == std::string::npos || at == 0 || at + 1 == address.size()) {
        return "it has no mail address of the form name@domain";
    }
    if (question == std::string_view::npos) {
        return {};
    }
    std::string_view fields = rest.substr(question + 1);
    while (true) {
        const std::size_t amp = fields.find('&');
        const std::string_view field = fields.substr(0, amp);
        const std::size_t equals = field.find('=');
        // An empty name is refused but an empty value is not. A '?' with nothing after it, or a
        // trailing '&', leaves an empty field without '=' and is refused here as well.
        if (equals == 0 || equals == std::string_view::npos) {
            return "a header field after '?' is not of the form name=value";
        }
        if (!IsEncoded(field.substr(0, equals), IsMailChar) ||
            !IsEncoded(field.substr(equals + 1), IsMailChar)) {
            return "a header field holds a character that must be percent-encoded, or a bad '%' escape";
        }
        if (amp == std::string_view::npos) {
            return {};
        }
        fields = fields.substr(amp + 1);
    }
}

}  // namespace

bool IsOpenableUrl(std::string_view url) {
    return UrlProblem(url).empty();
}

std::string UrlProblem(std::string_view url) {
    for (const char c : url) {
        // char may be signed; without the cast, bytes from 0x80 up would be negative and be
        // reported as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) {
            return "it contains a space or a control character";
        }
        if (u >= 0x80) {
            return "it contains a character outside ASCII that is not percent-encoded";
        }
    }
    static constexpr std::array<std::string_view, 5> Schemes{"http", "https", "mailto", "market",
                                                             "itms-apps"};
    const std::size_t colon = url.find(':');
    // Without a colon the scheme stays empty and the test below refuses the URL, as it does an
    // empty one. Lower-casing makes "HTTPS:" match "https"; the URL itself is left unchanged.
    std::string scheme(url.substr(0, colon == std::string_view::npos ? 0 : colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (colon == std::string_view::npos ||
        std::find(Schemes.begin(), Schemes.end(), scheme) == Schemes.end()) {
        return "it does not start with http://, https://, mailto:, market:// or itms-apps:// and an address";
    }
    const std::string_view rest = url.substr(colon + 1);
    if (scheme == "mailto") {
        return MailProblem(rest);
    }
    if (!rest.starts_with("//")) {
        return "it has no '//' and host after the scheme";
    }
    const std::string_view afterSlashes = rest.substr(2);
    // The host ends at whichever separator comes first, so "a.com?x=1" splits into "a.com" and
    // "?x=1". The tail keeps its separator, which WebTailProblem needs to tell the parts apart.
    const std::size_t authorityEnd = afterSlashes.find_first_of("/?#");
    if (std::string problem = HostProblem(afterSlashes.substr(0, authorityEnd)); !problem.empty()) {
        return problem;
    }
    return authorityEnd == std::string_view::npos ? std::string()
                                                  : WebTailProblem(afterSlashes.substr(authorityEnd));
}

#ifdef __EMSCRIPTEN__
// A page starts no programs; the browser's back end installs its own opener.
std::optional<pid_t> SpawnProgram(const std::string&, const std::vector<std::string>&) {
    // WatchProgram turns this into an opening that answers false from the start.
    return std::nullopt;
}

bool OpenUrlWithXdgOpen(std::string_view) {
    return false;
}
#else
std::optional<pid_t> SpawnProgram(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // Two extra places: the program's own name in front and the null pointer that ends the list.
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        // The pointers refer to the caller's strings, which outlive the spawn call. The const_cast
        // only fits the C signature; posix_spawnp does not write to them.
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself instead of setting errno, so rc is what tells
    // whether it worked.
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
        // A signal can interrupt the wait; without the retry the child would stay a zombie once it
        // exits.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // True means only that xdg-open was started; whether a program took the link is what
    // WatchUrlWithXdgOpen finds out.
    return true;
}
#endif

namespace {

void ReapInBackground(pid_t child) {
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// Until _result is set, _pid holds a child that nobody has reaped; once it is set, this object
// must not wait for that id again, since the system may give it to another process.
class ProgramOpening final : public UrlOpening {
public:
    ProgramOpening(std::optional<pid_t> pid, float patience)
        : _pid(pid),
          _deadline(std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<float>(patience))) {
        // With no child there is nothing to wait for, and setting the answer here keeps Result
        // from dereferencing an empty _pid.
        if (!_pid) {
            _result = false;
        }
    }
    ~ProgramOpening() override {
        // Dropping the opening before it has an answer must not leave a zombie, so the child
        // passes to a background thread.
        if (!_result && _pid) {
            ReapInBackground(*_pid);
        }
    }

    std::optional<bool> Result() override {
        if (_result) {
            return _result;
        }
        int status = 0;
        pid_t done = 0;
        do {
            // WNOHANG returns 0 at once while the child runs, its id when it has ended, and a
            // negative value on error.
            done = waitpid(*_pid, &status, WNOHANG);
        } while (done < 0 && errno == EINTR);
        if (done == *_pid) {
            // A child ended by a signal did not exit normally, so it counts as a failure like a
            // non-zero exit status.
            _result = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        } else if (done < 0) {
            _result = false;
        } else if (std::chrono::steady_clock::now() >= _deadline) {
            ReapInBackground(*_pid);
            // Setting the answer also stops the destructor from starting a second wait for the
            // same child.
            _result = true;
        }
        return _result;
    }

private:
    std::optional<pid_t> _pid;
    std::chrono::steady_clock::time_point _deadline;
    std::optional<bool> _result;
};

}  // namespace

std::shared_ptr<UrlOpening> WatchProgram(const std::string& program, const std::vector<std::string>& args,
                                         float patience) {
    return std::make_shared<ProgramOpening>(SpawnProgram(program, args), patience);
}

std::shared_ptr<UrlOpening> WatchUrlWithXdgOpen(std::string_view url) {
    return WatchProgram("xdg-open", {std::string(url)});
}

}  // namespace engine
