/*
 * Writes an impression as a JSON object whose keys are always present, with null for an optional
 * field that has no value.
 */
#include "sdk/ads/ImpressionData.h"

#include <nlohmann/json.hpp>

namespace sdk::ads {
namespace {

template <class T>
nlohmann::ordered_json OrNull(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

const char* FormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return "Banner";
        case AdFormat::Interstitial:
            return "Interstitial";
        case AdFormat::Rewarded:
            return "Rewarded Video";
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "Unknown";
}

std::string ImpressionData::JsonRepresentation() const {
    // The ordered variant keeps the keys in the order they are assigned; plain nlohmann::json
    // would sort them by name.
    nlohmann::ordered_json json;
    json["adunit_id"] = AdUnitId;
    json["adunit_format"] = FormatName(Format);
    json["id"] = ImpressionId;
    json["currency"] = Currency;
    json["publisher_revenue"] = OrNull(PublisherRevenue);
    json["network_name"] = OrNull(NetworkName);
    json["precision"] = OrNull(Precision);
    json["adgroup_name"] = OrNull(AdGroupName);
    return json.dump();
}

}  // namespace sdk::ads
