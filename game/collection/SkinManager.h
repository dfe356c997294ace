#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "game/collection/SkinData.h"

namespace zolvane {

// The skin catalogue: the shipped skin records, which of them the player has unlocked and which
// one is active (both kept in the preferences store).
class SkinManager : public engine::Behaviour {
public:
    static constexpr const char* UnlockPrefix = "SkinUnlock_Hoop_";
    static constexpr const char* ActiveSkinKey = "ActiveSkin_Hoop";
    static constexpr const char* DefaultSkinName = "default";
    // Cells per rarity page of the skin screen.
    static constexpr int SkinPerPage = 6;

    // The skin in use while the player has chosen none; always unlocked. Set by Init to the
    // record named DefaultRecordName unless the scene set one.
    SkinDataPtr DefaultHoopSkin;
    std::string DefaultRecordName = "def";
    bool AllUnlocked = false;
    // Where the records come from; tests point it at a fixture folder.
    std::string RecordsFolder = std::string(SkinRecordsFolder);

    void Init();
    // Gives the skin its thumbnail and preview hoop from its theme, reading the theme if need be;
    // what the skin has already stays.
    void PrepareLook(SkinData& skin) const;
    // Every skin's look, as the skin screen shows them all.
    void PrepareLooks() const;
    // Paints the looks one a frame while the game idles, once every theme is read.
    void Update() override;

    SkinDataPtr CurrentHoopSkin() const;
    void SetCurrentHoopSkin(const SkinDataPtr& skin) { SetSkinActive(skin); }
    // "default" is the default skin; an unknown name logs an error and gives the default skin.
    SkinDataPtr GetHoopSkinByName(const std::string& skinName) const;
    // The record of that name, or null (no log).
    SkinDataPtr GetSkinWithName(const std::string& skinName) const;
    static std::string GetUnlockPrefix(const SkinData& skin);
    bool IsSkinUnlocked(const SkinData& skin) const;
    bool IsSkinActive(const SkinData& skin) const;
    void SetSkinStates();
    void SetSkinActive(const SkinDataPtr& skin);
    void UnlockSkin(const SkinDataPtr& skin);
    // Writes the unlock key only; the skin still counts as locked in this run until
    // OnSkinUnlocked reveals it. A purchase stores the unlock in the same commit as the price and
    // reveals it when its animation ends.
    void StoreUnlock(const SkinData& skin);
    void OnSkinUnlocked(const SkinDataPtr& unlockedSkin);
    void ActivateSkin(const SkinDataPtr& skin);
    void OnSkinActivated(const SkinDataPtr& activatedSkin);

    std::vector<SkinDataPtr> GetAllSkinsOf(SkinRarity rarity) const;
    std::vector<SkinDataPtr> GetAllLockedSkinsOf(SkinRarity rarity) const;
    std::vector<SkinDataPtr> GetAllLockedSkinsOf() const;
    int GetLockedSkinCountOf(SkinRarity rarity) const;
    int GetLockedSkinCountOf() const;
    // Uniform among the locked skins of that rarity (or all of it); null when there is none.
    SkinDataPtr GetRandomSkin(SkinRarity rarity, bool includeUnlockedSkins = false) const;
    void UpdateSkinPreview();

    const std::vector<SkinDataPtr>& AllSkins() const { return _allSkins; }

private:
    std::vector<SkinDataPtr> _hoopSkins;
    std::vector<SkinDataPtr> _allSkins;
    std::set<std::string, std::less<>> _unrevealed;
};

}  // namespace zolvane
