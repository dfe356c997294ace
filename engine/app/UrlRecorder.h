#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/Application.h"

namespace engine {

// The URL opener of runs no person watches (headless runs, tests): it keeps every address it is
// given, mail links apart from the rest, and opens nothing, so no browser or mail program of the
// host starts.
class UrlRecorder {
public:
    bool Open(std::string_view url);
    // The addresses given, in order, other than mail links.
    const std::vector<std::string>& Urls() const { return _urls; }
    // The "mailto:" links given, in order.
    const std::vector<std::string>& Mails() const { return _mails; }

    // An opener for Application::SetUrlOpener that records into `recorder`.
    static Application::UrlOpener Opener(std::shared_ptr<UrlRecorder> recorder);

private:
    std::vector<std::string> _urls;
    std::vector<std::string> _mails;
};

}  // namespace engine
