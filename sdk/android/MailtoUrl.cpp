/*
 * Builds mailto links by percent-encoding each part byte by byte, so '&', '?' or '=' inside a text
 * cannot be taken for the link's own separators.
 */
#include "sdk/android/MailtoUrl.h"

namespace sdk::android {
namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void AppendEncoded(std::string& out, unsigned char c) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    if (IsUnreserved(c)) {
        out += static_cast<char>(c);
        return;
    }
    // The high four bits give the first digit: a space (0x20) becomes "%20", and "é" in UTF-8
    // becomes "%C3%A9".
    out += '%';
    out += Hex[c >> 4];
    out += Hex[c & 0x0F];
}

}  // namespace

std::string PercentEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        AppendEncoded(out, static_cast<unsigned char>(c));
    }
    return out;
}

std::string BuildMailtoUrl(std::string_view address, std::string_view subject, std::string_view body) {
    std::string url = "mailto:" + PercentEncode(address) + "?subject=" + PercentEncode(subject) + "&body=";
    url.reserve(url.size() + body.size() * 3);
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '\r' || c == '\n') {
            // Skips the second half of a CR LF pair so it counts as one break: "a\r\nb" and "a\nb"
            // both give "a%0D%0Ab".
            if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') {
                ++i;
            }
            url += "%0D%0A";
            continue;
        }
        AppendEncoded(url, static_cast<unsigned char>(c));
    }
    return url;
}

}  // namespace sdk::android
