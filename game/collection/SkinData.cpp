/*
 * Turns JSON skin records into skin objects and decides which of them get a place on the rarity
 * pages. LoadSkinRecords reads a folder, CollectSkinRecords parses its records in the order given,
 * and ParseSkinRecord checks a single one. Bad records do not stop the rest: each is dropped with
 * a message in the error list, which travels back beside the accepted skins. One named skin is
 * favoured, so its place is reserved before the others are counted.
 */
#include "game/collection/SkinData.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/resources/Resources.h"
#include "engine/scene/World.h"

namespace zolvane {

const char* ToString(SkinRarity rarity) {
    switch (rarity) {
        case SkinRarity::Common:
            return "Common";
        case SkinRarity::Rare:
            return "Rare";
        case SkinRarity::Legendary:
            return "Legendary";
        case SkinRarity::All:
            return "All";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

namespace {

constexpr int SkinsPerRarity = 6;

std::string Problem(std::string_view file, std::string_view place, std::string_view problem) {
    return std::string(file) + ": " + std::string(place) + ": " + std::string(problem);
}

}  // namespace

// Returns null exactly when it has added at least one message to `errors`. The look and the two
// state flags are left at their defaults for others to fill in.
SkinDataPtr ParseSkinRecord(std::string_view text, std::string_view file, std::vector<std::string>& errors) {
    // With exceptions switched off, malformed text comes back as a discarded value, which is
    // tested next.
    const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
    if (record.is_discarded()) {
        errors.push_back(Problem(file, "(top level)", "is not JSON"));
        return nullptr;
    }
    if (!record.is_object()) {
        errors.push_back(Problem(file, "(top level)", "expected an object"));
        return nullptr;
    }
    // A missing optional key yields the fallback, but a key that is present with a wrong type or
    // an empty text is an error even when optional. An empty result means the problem has already
    // been reported.
    const auto text_of = [&](const char* key, bool required,
                             std::string fallback) -> std::optional<std::string> {
        const auto it = record.find(key);
        if (it == record.end()) {
            if (required) {
                errors.push_back(Problem(file, key, "is missing"));
                return std::nullopt;
            }
            return fallback;
        }
        if (!it->is_string() || it->get<std::string>().empty()) {
            errors.push_back(Problem(file, key, "expected a non-empty text"));
            return std::nullopt;
        }
        return it->get<std::string>();
    };
    const std::optional<std::string> name = text_of("SkinName", true, "");
    const std::optional<std::string> rarity = text_of("Rarity", false, "Common");
    const std::optional<std::string> type = text_of("Type", false, "Hoop");
    // Tested only after all three keys were read, so one pass reports every faulty key of the
    // record.
    if (!name || !rarity || !type) {
        return nullptr;
    }
    auto skin = std::make_shared<HoopSkinData>();
    skin->SkinName = *name;
    if (*rarity == "Common") {
        skin->Rarity = SkinRarity::Common;
    } else if (*rarity == "Rare") {
        skin->Rarity = SkinRarity::Rare;
    } else if (*rarity == "Legendary") {
        skin->Rarity = SkinRarity::Legendary;
    } else {
        // "All" is refused as well: it is a query value, not a rarity a skin can have.
        errors.push_back(Problem(file, "Rarity", "expected \"Common\", \"Rare\" or \"Legendary\""));
        return nullptr;
    }
    if (*type != "Hoop") {
        errors.push_back(Problem(file, "Type", "expected \"Hoop\""));
        return nullptr;
    }
    return skin;
}

SkinRecordsResult CollectSkinRecords(const std::vector<engine::ResourceRecord>& records,
                                     std::string_view folder, std::string_view keep) {
    SkinRecordsResult result;
    std::vector<std::string> files;
    std::vector<SkinDataPtr> parsed;
    for (const engine::ResourceRecord& record : records) {
        // Both lists grow together, failed records included as null, so one index serves file name
        // and skin.
        files.push_back(std::string(folder) + "/" + record.Name + ".json");
        parsed.push_back(ParseSkinRecord(record.Text, files.back(), result.Errors));
    }
    // The kept skin's first record takes its page's place before any other is counted.
    const auto kept = std::find_if(parsed.begin(), parsed.end(),
                                   [&](const SkinDataPtr& skin) { return skin && skin->SkinName == keep; });
    // Copied out before the loop, because accepted skins are moved out of `parsed` and leave null
    // pointers behind.
    const std::optional<SkinRarity> keptRarity =
        kept != parsed.end() ? std::optional<SkinRarity>((*kept)->Rarity) : std::nullopt;
    bool keptPlaced = false;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        SkinDataPtr& skin = parsed[i];
        if (!skin) {
            continue;
        }
        const std::string& file = files[i];
        const auto same = [&](const SkinDataPtr& other) { return other->SkinName == skin->SkinName; };
        // Compares with accepted skins only, so a name whose earlier record was left out for a
        // full page can still be taken by a later one.
        if (std::any_of(result.Skins.begin(), result.Skins.end(), same)) {
            result.Errors.push_back(
                Problem(file, "SkinName",
                        "another skin is already called \"" + skin->SkinName + "\"; this one is left out"));
            continue;
        }
        // Compares positions, not names, so just the first record of that name counts as kept. If
        // there is none, the right side equals the list's size and no index matches.
        const bool isKept = static_cast<std::ptrdiff_t>(i) == kept - parsed.begin();
        // The skin screen has one page of six cells per rarity.
        auto ofRarity =
            std::count_if(result.Skins.begin(), result.Skins.end(),
                          [&](const SkinDataPtr& other) { return other->Rarity == skin->Rarity; });
        // Until the kept skin is placed, its page counts one skin more. With seven Common records
        // and the kept one last, the first five pass at counts 1 to 5, the sixth reaches 5 + 1 = 6
        // and is left out, and the kept one enters at 5.
        if (!isKept && !keptPlaced && keptRarity == skin->Rarity) {
            ++ofRarity;
        }
        if (ofRarity >= SkinsPerRarity) {
            result.Errors.push_back(Problem(file, "Rarity",
                                            std::string("the ") + ToString(skin->Rarity) +
                                                " page already holds " + std::to_string(SkinsPerRarity) +
                                                " skins; this one is left out"));
            continue;
        }
        keptPlaced = keptPlaced || isKept;
        result.Skins.push_back(std::move(skin));
    }
    return result;
}

SkinRecordsResult LoadSkinRecords(engine::World& world, std::string_view folder, std::string_view keep) {
    const engine::ResourceFolder records = world.GetResources().LoadAll(folder);
    // An unreadable folder gives no skins and a single error, in the same form as bad records, so
    // callers handle both alike.
    if (!records.Ok()) {
        SkinRecordsResult result;
        result.Errors.push_back(records.Error);
        return result;
    }
    return CollectSkinRecords(records.Records, folder, keep);
}

}  // namespace zolvane
