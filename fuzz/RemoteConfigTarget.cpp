
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/log/Logger.h"
#include "fuzz/FuzzTargets.h"
#include "sdk/remoteconfig/RemoteConfig.h"
#include "sdk/remoteconfig/RemoteDocument.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Target = "remote configuration";

void Require(bool condition, std::string_view what) {
    fuzz::Require(condition, Target, what);
}

using Values = sdk::remoteconfig::RemoteConfig::Values;

// What every reading of the document promises, whether it came from a fetch or the stored copy.
void CheckDocument(const sdk::remoteconfig::ParsedDocument& parsed, std::string_view source) {
    for (const std::string& problem : parsed.Problems) {
        Require(problem.starts_with(std::string(source) + ": "), "every problem names the document");
    }
    if (!parsed.Values) {
        Require(!parsed.Problems.empty(), "a refused document says why");
        return;
    }
    for (const auto& [key, value] : *parsed.Values) {
        Require(!key.empty() && key.size() <= sdk::remoteconfig::MaxKeyLength, "keys are 1 to 256 bytes");
    }
    // The values written down read back the same and without a problem: the stored copy of a
    // good fetch is always usable.
    const auto again =
        sdk::remoteconfig::ParseDocument(sdk::remoteconfig::FormatDocument(*parsed.Values), "again");
    Require(again.Values && again.Problems.empty(), "written values read back without a problem");
    Require(*again.Values == *parsed.Values, "written values read back the same");
}

const fs::path& Folder() {
    return fuzz::ScratchFolder("remote-config");
}

}  // namespace

int FuzzRemoteConfig(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::Logger quiet;
    quiet.SetEcho(false);
    engine::SetCurrentLogger(&quiet);

    CheckDocument(sdk::remoteconfig::ParseDocument(text, "fetched"), "fetched");
    const sdk::remoteconfig::ParsedCache cache = sdk::remoteconfig::ParseCache(text, "stored");
    CheckDocument(cache.Document, "stored");

    // The same text as the stored copy of a start: the game starts with its values or none.
    {
        std::ofstream out(Folder() / sdk::remoteconfig::RemoteConfig::CacheFileName,
                          std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    sdk::remoteconfig::RemoteConfigSettings settings;
    settings.Source = "RemoteConfig";
    sdk::remoteconfig::RemoteConfig config(settings, Folder(), Folder(), [](std::function<void()>) {});
    Require(config.ActiveValues() == cache.Document.Values.value_or(Values{}),
            "a start has the stored values when they are usable, else none");
    engine::SetCurrentLogger(nullptr);
    return 0;
}
