#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class BuildSettings;
}

namespace sdk::analytics {
class Outbox;
}

namespace sdk::attribution {

struct AttributionSettings {
    // 32 upper-case letters and digits; empty when missing or malformed (attribution is then off).
    std::string ApiKey;
    std::vector<std::string> Errors;
};

namespace keys {
inline constexpr std::string_view ApiKey = "AttributionKey";
}  // namespace keys

AttributionSettings ReadAttributionSettings(const engine::BuildSettings& settings,
                                            std::string_view sourceName);

// The SDK's handle for one API key.
class AttributionInstance {
public:
    explicit AttributionInstance(analytics::Outbox* outbox) : _outbox(outbox) {}

    // Reports an app open: a row "app_open" of the service "attribution" in the outbox.
    void Connect();
    int ConnectCount() const { return _connects; }

private:
    analytics::Outbox* _outbox;
    int _connects = 0;
};

// The install-attribution SDK stand-in. The key itself is never written anywhere.
class AttributionSdk {
public:
    static constexpr std::string_view Service = "attribution";
    static constexpr std::string_view AppOpenEvent = "app_open";

    // Without an outbox the app opens are only counted.
    explicit AttributionSdk(analytics::Outbox* outbox = nullptr) : _outbox(outbox) {}

    // The instance for `apiKey`, made on first use and kept; null, with an error in the log, for a
    // key that is not 32 upper-case letters and digits.
    AttributionInstance* GetInstance(std::string_view apiKey);

private:
    analytics::Outbox* _outbox;
    std::map<std::string, std::unique_ptr<AttributionInstance>, std::less<>> _instances;
};

}  // namespace sdk::attribution
