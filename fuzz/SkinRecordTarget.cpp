/*
 * Checks the reading of skin records, first one by one and then as a folder. The input is split at
 * NUL bytes; the first piece is parsed alone to compare the result with its error list, then all
 * pieces go through CollectSkinRecords together. The kept skins are checked for page size, unique
 * names and the presence of the default skin "def".
 */
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/resources/Resources.h"
#include "fuzz/FuzzTargets.h"
#include "game/collection/SkinData.h"

namespace {

constexpr std::string_view Target = "skin record";

void Require(bool condition, std::string_view what) {
    fuzz::Require(condition, Target, what);
}

}  // namespace

int FuzzSkinRecord(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> pieces = fuzz::SplitAtNul(text);

    std::vector<std::string> errors;
    const zolvane::SkinDataPtr skin =
        zolvane::ParseSkinRecord(pieces.front(), "SkinData/Hoops/fuzz.json", errors);
    Require((skin != nullptr) == errors.empty(), "a record is refused exactly when it has problems");
    Require(errors.size() <= 3, "a record has at most one problem per field");
    for (const std::string& error : errors) {
        Require(error.starts_with("SkinData/Hoops/fuzz.json: "), "every problem names the file");
    }
    if (skin) {
        Require(!skin->SkinName.empty(), "a skin has a name");
        Require(skin->Rarity == zolvane::SkinRarity::Common || skin->Rarity == zolvane::SkinRarity::Rare ||
                    skin->Rarity == zolvane::SkinRarity::Legendary,
                "a skin is of one of the three rarities");
    }

    // Every piece a record of one folder, in name order as the resources give them.
    std::vector<engine::ResourceRecord> records;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Numbering from 100 gives names of equal length, r100 to r999 for the first 900 pieces,
        // so text order matches piece order.
        records.push_back({"r" + std::to_string(100 + i), std::string(pieces[i])});
    }
    const zolvane::SkinRecordsResult result = zolvane::CollectSkinRecords(records, "SkinData/Hoops", "def");
    std::map<zolvane::SkinRarity, int> perPage;
    std::vector<std::string> names;
    for (const zolvane::SkinDataPtr& kept : result.Skins) {
        Require(kept != nullptr, "no empty skin is kept");
        // The count is raised before the comparison, so a seventh kept skin of one rarity fails.
        Require(++perPage[kept->Rarity] <= 6, "a page holds at most six skins");
        names.push_back(kept->SkinName);
    }
    // Sorting puts equal names side by side for adjacent_find, and the binary_search below needs
    // the same order.
    std::sort(names.begin(), names.end());
    Require(std::adjacent_find(names.begin(), names.end()) == names.end(), "no two kept skins share a name");
    // The default skin is kept whenever a usable record carries it.
    bool defaultRecord = false;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::vector<std::string> ignored;
        // Each piece is parsed again on its own, independently of what the collection decided, to
        // learn whether a usable "def" was offered.
        const zolvane::SkinDataPtr one = zolvane::ParseSkinRecord(pieces[i], "x", ignored);
        defaultRecord = defaultRecord || (one && one->SkinName == "def");
    }
    Require(!defaultRecord || std::binary_search(names.begin(), names.end(), "def"),
            "the default skin is always kept");
    // The sum may exceed the number of records, because one refused record can report several
    // problems.
    Require(result.Skins.size() + result.Errors.size() >= records.size(),
            "every record is kept or left out with a problem");
    return 0;
}
