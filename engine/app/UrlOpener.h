#pragma once

#include <sys/types.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Whether a URL may be handed to the platform: a well-formed address of one of the schemes the game
// uses, percent-encoded, printable ASCII only.
//   http, https, market, itms-apps: "scheme://host[:port]" (a DNS name or an [address], no user
//     name), then path, query and fragment of RFC 3986 characters and %XX escapes;
//   mailto: "mailto:name@domain" (the '@' may be %40), then "?name=value&..." header fields whose
//     '&', '=', '?' and '#' inside a value are escaped.
// URLs come from settings and remote text, so anything else is refused rather than given to a
// launcher that might read it another way.
bool IsOpenableUrl(std::string_view url);
// Why IsOpenableUrl refuses the URL; empty when it does not.
std::string UrlProblem(std::string_view url);

// Starts `program` (searched in PATH) with exactly these arguments, without a shell, stdin on
// /dev/null. Returns the child's id, or nothing when it could not be started; the caller reaps it.
std::optional<pid_t> SpawnProgram(const std::string& program, const std::vector<std::string>& args);

// The desktop opener: runs "xdg-open <url>" and reaps it in the background.
bool OpenUrlWithXdgOpen(std::string_view url);

class UrlOpening;

// A started program whose exit status answers whether it did its work: exit 0 is yes, any other
// end is no. A program still running after `patience` seconds (a browser keeping xdg-open waiting)
// counts as yes and is reaped in the background. Asking never blocks.
std::shared_ptr<UrlOpening> WatchProgram(const std::string& program, const std::vector<std::string>& args,
                                         float patience = 10.0f);
// "xdg-open <url>", watched.
std::shared_ptr<UrlOpening> WatchUrlWithXdgOpen(std::string_view url);

}  // namespace engine
