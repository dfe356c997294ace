#pragma once

#include <optional>
#include <string>

namespace sdk::ads {

enum class AdFormat { Banner, Interstitial, Rewarded };

// "Banner", "Interstitial", "Rewarded Video": the format names impression records carry.
const char* FormatName(AdFormat format);

// What the network reports with each impression. Any field may be missing when the network that
// served the ad shares no data.
struct ImpressionData {
    std::string AdUnitId;
    AdFormat Format = AdFormat::Banner;
    std::string ImpressionId;
    std::optional<double> PublisherRevenue;  // in Currency, for this one impression
    std::string Currency = "USD";
    std::optional<std::string> NetworkName;
    std::optional<std::string> Precision;  // "exact", "estimated" or "publisher_defined"
    std::optional<std::string> AdGroupName;

    // The impression as the SDK hands it over in text form; missing fields are JSON nulls.
    std::string JsonRepresentation() const;
};

}  // namespace sdk::ads
