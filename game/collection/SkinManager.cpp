/*
 * Holds the list of skins and answers which are unlocked, which one is worn and how they look.
 * Preferences store the unlocks and the worn skin's name; the IsUnlocked and IsActive flags on the
 * skins are copies that SetSkinStates refreshes after a change. Init has to run first, as it fills
 * the lists and settles the default skin that lookups fall back on. Previews and thumbnails are
 * filled in later from the themes, on demand or one thumbnail a frame.
 */
#include "game/collection/SkinManager.h"

#include <algorithm>

#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/World.h"
#include "game/board/ThemeManager.h"
#include "game/collection/SkinThumbnails.h"
#include "game/flow/GameManager.h"
#include "game/framework/CollectionExtensions.h"
#include "game/ui/UIManager.h"

namespace zolvane {

namespace {

engine::Preferences& Prefs() {
    return engine::World::Current().GetPreferences();
}

SkinScreen* OpenSkinScreen() {
    GameManager* manager = GameManager::Instance();
    return manager && manager->UIManager ? manager->UIManager->SkinScreen.Get() : nullptr;
}

}  // namespace

// The order matters: records first, then the combined list, then the default skin looked up in it,
// then its unlock, and last the flags that depend on all of these.
void SkinManager::Init() {
    SkinRecordsResult records = LoadSkinRecords(GetWorld(), RecordsFolder, DefaultRecordName);
    for (const std::string& error : records.Errors) {
        engine::Log().Error(error);
    }
    _hoopSkins = std::move(records.Skins);
    // Looks come from the themes of the same names (PrepareLook); the names are known before any
    // theme is read.
    if (const ThemeManager* themes = ThemeManager::Current()) {
        for (const SkinDataPtr& skin : _hoopSkins) {
            if (!themes->HasTheme(skin->SkinName)) {
                engine::Log().Warning("[SkinManager] No theme is called \"" + skin->SkinName +
                                      "\"; the skin wears the default theme");
            }
        }
    }
    _allSkins.clear();
    _allSkins.reserve(_hoopSkins.size());
    _allSkins.insert(_allSkins.end(), _hoopSkins.begin(), _hoopSkins.end());
    if (!DefaultHoopSkin) {
        DefaultHoopSkin = GetSkinWithName(DefaultRecordName);
    }
    if (!DefaultHoopSkin) {
        engine::Log().Error("[SkinManager] No skin record is called \"" + DefaultRecordName +
                            "\"; the default skin shows on no page");
        // This skin joins neither list, so no page query finds it, but lookups that fall back on
        // the default still get a usable object instead of null.
        auto fallback = std::make_shared<HoopSkinData>();
        fallback->SkinName = DefaultRecordName;
        DefaultHoopSkin = fallback;
    }
    // Written on every start and before the flags are computed, so the default skin never counts
    // as locked.
    Prefs().SetInt(GetUnlockPrefix(*DefaultHoopSkin), 1);
    SetSkinStates();
}

// Fills in only what is still unset, so repeated calls are cheap and keep an existing look.
// Without a theme it changes nothing, and a later call can try again.
void SkinManager::PrepareLook(SkinData& skin) const {
    const ThemeManager* themes = ThemeManager::Current();
    const ThemeDataPtr theme = themes ? themes->GetThemeData(skin.SkinName) : nullptr;
    if (!theme) {
        return;
    }
    // A hoop to turn on the preview stage and a thumbnail drawn from the theme's own colours.
    if (auto* hoop = dynamic_cast<HoopSkinData*>(&skin);
        hoop && !hoop->previewObject && !theme->TowerItemDatas.empty()) {
        // The theme's first tower item stands for the whole skin on the preview stage.
        hoop->previewObject = theme->TowerItemDatas.front().Visual;
    }
    if (!skin.Thumbnail) {
        skin.Thumbnail = MakeSkinThumbnail(*theme);
    }
}

void SkinManager::PrepareLooks() const {
    for (const SkinDataPtr& skin : _allSkins) {
        PrepareLook(*skin);
    }
}

void SkinManager::Update() {
    // After the themes, one thumbnail a frame while the game idles (as the theme manager reads).
    const ThemeManager* themes = ThemeManager::Current();
    // Thumbnails wait until every theme has been read, so drawing them does not compete with that
    // reading.
    if (!themes || !themes->MayReadAhead() || themes->ReadThemeCount() < themes->ThemeCount()) {
        return;
    }
    const auto next = std::find_if(_allSkins.begin(), _allSkins.end(),
                                   [](const SkinDataPtr& skin) { return !skin->Thumbnail; });
    if (next != _allSkins.end()) {
        PrepareLook(**next);
    }
}

SkinDataPtr SkinManager::CurrentHoopSkin() const {
    // With nothing stored yet, the default name is used, which leads straight to DefaultHoopSkin.
    return GetHoopSkinByName(Prefs().GetString(ActiveSkinKey, DefaultSkinName));
}

// Unlike GetSkinWithName, an unknown name is logged and answered with the default skin, so a
// stored name whose record has since gone still gives something to wear.
SkinDataPtr SkinManager::GetHoopSkinByName(const std::string& skinName) const {
    if (skinName == DefaultSkinName) {
        return DefaultHoopSkin;
    }
    for (const SkinDataPtr& skin : _hoopSkins) {
        if (skin->SkinName == skinName) {
            return skin;
        }
    }
    engine::Log().Error("[SkinManager] Can't find skin with name " + skinName + "!");
    return DefaultHoopSkin;
}

// Returns null without logging, which is how Init notices that the default record is absent.
SkinDataPtr SkinManager::GetSkinWithName(const std::string& skinName) const {
    for (const SkinDataPtr& skin : _allSkins) {
        if (skin->SkinName == skinName) {
            return skin;
        }
    }
    return nullptr;
}

std::string SkinManager::GetUnlockPrefix(const SkinData& skin) {
    return UnlockPrefix + skin.SkinName;
}

bool SkinManager::IsSkinUnlocked(const SkinData& skin) const {
    if (AllUnlocked) {
        return true;
    }
    // A key never written reads as -1 and so counts as locked. A skin in _unrevealed also counts
    // as locked although its preference already says 1.
    return Prefs().GetInt(GetUnlockPrefix(skin), -1) == 1 && !_unrevealed.contains(skin.SkinName);
}

bool SkinManager::IsSkinActive(const SkinData& skin) const {
    // Compares object identity, so a copy of the worn skin's data would not count as active.
    return CurrentHoopSkin().get() == &skin;
}

void SkinManager::SetSkinStates() {
    for (const SkinDataPtr& skin : _allSkins) {
        skin->IsActive = IsSkinActive(*skin);
        skin->IsUnlocked = IsSkinUnlocked(*skin);
    }
}

void SkinManager::SetSkinActive(const SkinDataPtr& skin) {
    if (skin) {
        Prefs().SetString(ActiveSkinKey, skin->SkinName);
    }
}

// Saves the unlock at once but keeps the skin looking locked until OnSkinUnlocked reveals it. The
// flags are not refreshed here.
void SkinManager::StoreUnlock(const SkinData& skin) {
    // Has to be asked before the preference is written; afterwards the skin would already read as
    // unlocked and never enter the set. A skin unlocked earlier is not hidden again.
    if (!IsSkinUnlocked(skin)) {
        _unrevealed.insert(skin.SkinName);
    }
    Prefs().SetInt(GetUnlockPrefix(skin), 1);
}

// Saves and reveals in one go. It works with or without an earlier StoreUnlock, since writing 1
// twice and erasing an absent name are both harmless.
void SkinManager::UnlockSkin(const SkinDataPtr& skin) {
    if (!skin) {
        return;
    }
    Prefs().SetInt(GetUnlockPrefix(*skin), 1);
    OnSkinUnlocked(skin);
}

void SkinManager::OnSkinUnlocked(const SkinDataPtr& unlockedSkin) {
    // Must precede SetSkinStates, or the refreshed flag would still say locked.
    _unrevealed.erase(unlockedSkin->SkinName);
    engine::Log().Info("[SkinManager] Skin Unlocked: " + unlockedSkin->SkinName);
    SetSkinStates();
}

void SkinManager::ActivateSkin(const SkinDataPtr& skin) {
    if (!skin) {
        return;
    }
    SetSkinActive(skin);
    OnSkinActivated(skin);
}

// The flags are refreshed before the screen redraws, so the pages can show the new choice.
void SkinManager::OnSkinActivated(const SkinDataPtr& activatedSkin) {
    engine::Log().Info("[SkinManager] Skin Activated: " + activatedSkin->SkinName);
    SetSkinStates();
    if (SkinScreen* screen = OpenSkinScreen()) {
        screen->UpdateAllPages();
    }
}

std::vector<SkinDataPtr> SkinManager::GetAllSkinsOf(SkinRarity rarity) const {
    std::vector<SkinDataPtr> skins;
    std::copy_if(_allSkins.begin(), _allSkins.end(), std::back_inserter(skins),
                 [&](const SkinDataPtr& skin) { return skin->Rarity == rarity; });
    return skins;
}

// The locked queries read the IsUnlocked flag, not the preferences, so they reflect the last
// SetSkinStates. A skin saved by StoreUnlock but not yet revealed is still listed.
std::vector<SkinDataPtr> SkinManager::GetAllLockedSkinsOf(SkinRarity rarity) const {
    std::vector<SkinDataPtr> skins;
    std::copy_if(_allSkins.begin(), _allSkins.end(), std::back_inserter(skins),
                 [&](const SkinDataPtr& skin) { return skin->Rarity == rarity && !skin->IsUnlocked; });
    return skins;
}

std::vector<SkinDataPtr> SkinManager::GetAllLockedSkinsOf() const {
    std::vector<SkinDataPtr> skins;
    std::copy_if(_allSkins.begin(), _allSkins.end(), std::back_inserter(skins),
                 [](const SkinDataPtr& skin) { return !skin->IsUnlocked; });
    return skins;
}

int SkinManager::GetLockedSkinCountOf(SkinRarity rarity) const {
    return static_cast<int>(GetAllLockedSkinsOf(rarity).size());
}

int SkinManager::GetLockedSkinCountOf() const {
    return static_cast<int>(GetAllLockedSkinsOf().size());
}

// Returns null when no skin fits, for example when the whole rarity is unlocked and unlocked skins
// are not wanted.
SkinDataPtr SkinManager::GetRandomSkin(SkinRarity rarity, bool includeUnlockedSkins) const {
    std::vector<SkinDataPtr> candidates;
    std::copy_if(_allSkins.begin(), _allSkins.end(), std::back_inserter(candidates),
                 [&](const SkinDataPtr& skin) {
                     return (includeUnlockedSkins || !skin->IsUnlocked) && skin->Rarity == rarity;
                 });
    const SkinDataPtr* picked = Kestro::CollectionExtensions::PickRandom(candidates);
    // The pick points into the local list, so the shared pointer is copied out before that list
    // goes away.
    return picked ? *picked : nullptr;
}

void SkinManager::UpdateSkinPreview() {
    SkinScreen* screen = OpenSkinScreen();
    if (screen && screen->PreviewSkin) {
        // If the worn skin is not a hoop, the cast gives null and ApplySkinPreview empties the
        // stage.
        screen->PreviewSkin->ApplySkinPreview(std::dynamic_pointer_cast<HoopSkinData>(CurrentHoopSkin()));
    }
}

}  // namespace zolvane
