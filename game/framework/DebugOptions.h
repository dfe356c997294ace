#pragma once

namespace engine {
class Preferences;
}

namespace Kestro {

// The game's options in the debug console's options panel, kept in the preferences store so that
// they hold across restarts. One per world, Current().
class DebugOptions {
public:
    static constexpr const char* IsUsingTestAdsKey = "_isUsingTestAds";

    static DebugOptions& Current();

    // Whether a developer build shows test ads: the stored int is 1 (absent: off).
    bool IsUsingTestAds() const;
    // Stores 1 or 0.
    void SetIsUsingTestAds(bool value);

private:
    static engine::Preferences& Store();
};

}  // namespace Kestro
