#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Sprite.h"

namespace engine {
struct ResourceRecord;
class Template;
class World;
}  // namespace engine

namespace zolvane {

// Flag values; queries compare for equality, so All selects no skin.
enum class SkinRarity { Common = 1, Rare = 2, Legendary = 4, All = 7 };

enum class SkinType { Hoop = 0 };

const char* ToString(SkinRarity rarity);

// One skin record; its look is the theme of the same name. Content apart from the two flags.
struct SkinData {
    virtual ~SkinData() = default;

    std::string SkinName;
    std::shared_ptr<const engine::Sprite> Thumbnail;
    SkinRarity Rarity = SkinRarity::Common;
    SkinType Type = SkinType::Hoop;
    // Recomputed by SkinManager::SetSkinStates.
    bool IsUnlocked = false;
    bool IsActive = false;
};

struct HoopSkinData : SkinData {
    // What the preview stage shows: one hoop of the skin's theme.
    // Lower-case by design: the scene wiring knows this field by this name.
    const engine::Template* previewObject = nullptr;
};

using SkinDataPtr = std::shared_ptr<SkinData>;

inline constexpr std::string_view SkinRecordsFolder = "SkinData/Hoops";

struct SkinRecordsResult {
    std::vector<SkinDataPtr> Skins;
    std::vector<std::string> Errors;
};

// Parses one record ({"SkinName", "Rarity": "Common" | "Rare" | "Legendary", "Type": "Hoop"});
// null with a problem naming `file` and the place when it cannot be used.
SkinDataPtr ParseSkinRecord(std::string_view text, std::string_view file, std::vector<std::string>& errors);
inline constexpr std::string_view DefaultSkinRecord = "def";

// The skins of `records` (files of `folder`) in name order. Duplicates and records past a full
// page are left out, except the skin called `keep` (the default skin), which always keeps its
// place: a record that would push it off its page is left out instead.
SkinRecordsResult CollectSkinRecords(const std::vector<engine::ResourceRecord>& records,
                                     std::string_view folder, std::string_view keep = DefaultSkinRecord);
// CollectSkinRecords over every record of the folder.
SkinRecordsResult LoadSkinRecords(engine::World& world, std::string_view folder = SkinRecordsFolder,
                                  std::string_view keep = DefaultSkinRecord);

}  // namespace zolvane
