#pragma once

#include <string>
#include <string_view>

namespace sdk::android {

// Keeps the unreserved characters of RFC 3986 (letters, digits, '-', '.', '_', '~') and writes every
// other byte as %XX, so a UTF-8 text becomes one safe URL component.
std::string PercentEncode(std::string_view text);

// "mailto:<address>?subject=<subject>&body=<body>", each part percent-encoded. Line breaks of the
// body, whatever their style, are sent as CR LF as mail requires.
std::string BuildMailtoUrl(std::string_view address, std::string_view subject, std::string_view body);

}  // namespace sdk::android
