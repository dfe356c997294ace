/*
 * Sorts each URL it is given into a mail or an other list and reports success, so the calling code
 * goes on as if the URL had been opened.
 */
#include "engine/app/UrlRecorder.h"

#include <algorithm>
#include <cctype>

#include "engine/log/Logger.h"

namespace engine {

bool UrlRecorder::Open(std::string_view url) {
    constexpr std::string_view MailScheme = "mailto:";
    // The length test comes first because std::equal reads seven characters of url.
    const bool mail = url.size() >= MailScheme.size() &&
                      std::equal(MailScheme.begin(), MailScheme.end(), url.begin(), [](char a, char b) {
                          return a == std::tolower(static_cast<unsigned char>(b));
                      });
    (mail ? _mails : _urls).emplace_back(url);
    // The address itself stays out of the log: it usually comes from build settings.
    Log().Info(mail ? "Not opening a mail link in a run without a window; recorded"
                    : "Not opening a URL in a run without a window; recorded");
    return true;
}

Application::UrlOpener UrlRecorder::Opener(std::shared_ptr<UrlRecorder> recorder) {
    // The opener shares ownership, so the recorder lives at least as long.
    return [recorder = std::move(recorder)](std::string_view url) { return recorder->Open(url); };
}

}  // namespace engine
