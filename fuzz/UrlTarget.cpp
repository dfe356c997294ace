/*
 * Checks the URL filter and the mail link builder against each other. The whole input is first
 * tried as an address, and CheckAccepted tests an accepted one with its own simple parsing. The
 * input is then split at NUL bytes into address, subject and body, built into a mail link and
 * taken apart again with Decode, which must return what went in. Last, the input is
 * percent-encoded into a web address that must pass.
 */
#include <string>

#include "engine/app/UrlOpener.h"
#include "fuzz/FuzzTargets.h"
#include "sdk/android/MailtoUrl.h"

namespace {

constexpr std::string_view Target = "URL check";

void Require(bool condition, std::string_view what) {
    fuzz::Require(condition, Target, what);
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Expects a character that IsHex accepted. Digits sort before letters in ASCII, and setting bit
// 0x20 lowers a letter: 'F' becomes 'f', which gives 15.
int HexValue(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Makes a single pass, so "%2541" gives "%41" and not "A". A '%' without two hex digits after it
// is copied as it stands.
std::string Decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            // The loop's own step passes the '%', and this passes the two digits.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// What every accepted address holds, checked without the opener's own parsing.
void CheckAccepted(std::string_view url) {
    std::string lower;
    for (const char c : url.substr(0, 12)) {
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    Require(lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("mailto:") ||
                lower.starts_with("market://") || lower.starts_with("itms-apps://"),
            "an accepted address has a known scheme");
    for (std::size_t i = 0; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        Require(c > 0x20 && c < 0x7F, "an accepted address is printable ASCII");
        Require(std::string_view("\"<>\\^`{|} ").find(static_cast<char>(c)) == std::string_view::npos,
                "an accepted address has no character that must be escaped");
        if (c == '%') {
            Require(i + 2 < url.size() && IsHex(url[i + 1]) && IsHex(url[i + 2]),
                    "every '%' starts an escape");
        }
    }
    const std::size_t hash = url.find('#');
    Require(hash == std::string_view::npos || url.find('#', hash + 1) == std::string_view::npos,
            "an accepted address has at most one '#'");
    if (lower.starts_with("mailto:")) {
        // The address lies between the 7 characters of "mailto:" and the first '?', or the end. It
        // is decoded first because its '@' may be written as %40.
        const std::string address = Decode(url.substr(
            7, url.find('?') == std::string_view::npos ? std::string_view::npos : url.find('?') - 7));
        Require(address.find('@') != std::string::npos, "an accepted mail link has an address");
    } else {
        const std::string_view afterScheme = url.substr(url.find("://") + 3);
        // The host part ends at the first '/', '?' or '#', so an '@' later in the path or query is
        // allowed.
        const std::string_view authority = afterScheme.substr(0, afterScheme.find_first_of("/?#"));
        Require(!authority.empty() && authority.find('@') == std::string_view::npos,
                "an accepted web address has a host and no user name");
    }
}

}  // namespace

int FuzzUrls(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string problem = engine::UrlProblem(text);
    Require(engine::IsOpenableUrl(text) == problem.empty(), "the check and its reason agree");
    if (problem.empty()) {
        CheckAccepted(text);
    }

    // Whatever the player typed, a mail link carries it exactly and passes the check whenever
    // the address has the shape of one.
    const std::vector<std::string_view> pieces = fuzz::SplitAtNul(text);
    const std::string address(pieces[0]);
    // Pieces the input does not have get defaults, so even an input without a NUL builds a full
    // mail link.
    const std::string subject(pieces.size() > 1 ? pieces[1] : "Feedback");
    const std::string body(pieces.size() > 2 ? pieces[2] : "");
    const std::string url = sdk::android::BuildMailtoUrl(address, subject, body);
    const std::size_t at = address.find('@');
    // Something must stand on both sides of the first '@': "a@b" has the shape, "@b" and "a@" do
    // not.
    const bool addressShaped = at != std::string::npos && at > 0 && at + 1 < address.size();
    Require(engine::IsOpenableUrl(url) == addressShaped, "a built mail link passes when its address does");
    if (addressShaped) {
        CheckAccepted(url);
    }
    const std::size_t question = url.find('?');
    const std::size_t amp = url.find("&body=");
    Require(question != std::string::npos && amp != std::string::npos && amp > question,
            "a mail link has its subject and body fields");
    // Searching for the first '?' only works if the builder escapes one inside the address;
    // otherwise the cut would come too early and this comparison would fail.
    Require(Decode(url.substr(7, question - 7)) == address, "the address comes back exactly");
    Require(url.compare(question, 9, "?subject=") == 0 &&
                Decode(url.substr(question + 9, amp - question - 9)) == subject,
            "the subject comes back exactly");
    // The expected body turns CR LF, a lone CR and a lone LF into one CR LF each: "a\nb\r\r\n"
    // becomes "a\r\nb\r\n\r\n".
    std::string crlf;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\r' || body[i] == '\n') {
            if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') {
                ++i;
            }
            crlf += "\r\n";
        } else {
            crlf += body[i];
        }
    }
    // The 6 skipped characters are "&body=", and the body runs to the end of the link.
    Require(Decode(url.substr(amp + 6)) == crlf, "the body comes back with CR LF line breaks");

    const std::string web = "https://example.com/" + sdk::android::PercentEncode(text) +
                            "?q=" + sdk::android::PercentEncode(text);
    Require(engine::IsOpenableUrl(web), "percent-encoded text always makes a good path and query");
    return 0;
}
