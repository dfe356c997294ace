/*
 * Decides what the next gift is, pays it out and picks the one after it. Init settles the kind
 * from the current level and the number of locked skins, and for a skin gift makes sure that a
 * skin name is stored in the preferences. ClaimGift spends the progress, pays the gift and tells
 * the gift screen what was won, while LoseGift drops the chosen skin. Both end in Init, so
 * CurrentGiftType and the stored name then describe the following gift; whatever needs the old
 * values must read them before that.
 */
#include "game/collection/GiftManager.h"

#include <vector>

#include "engine/app/Random.h"
#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/World.h"
#include "game/ads/Analytics.h"
#include "game/collection/SkinManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/framework/CollectionExtensions.h"
#include "game/ui/UIManager.h"

namespace zolvane {

// Gives the name under which a gem outcome goes to analytics. A value outside the enumerators
// falls out of the switch and yields "?".
const char* ToString(RandomGiftTypes type) {
    switch (type) {
        case RandomGiftTypes::SkinCommon:
            return "SkinCommon";
        case RandomGiftTypes::SkinRare:
            return "SkinRare";
        case RandomGiftTypes::SkinLegendary:
            return "SkinLegendary";
        case RandomGiftTypes::Gem500:
            return "Gem500";
        case RandomGiftTypes::Gem1000:
            return "Gem1000";
    }
    return "?";
}

namespace {

engine::Preferences& Prefs() {
    return engine::World::Current().GetPreferences();
}

// Null without a game manager or while its handle is empty; callers treat both as "no skins".
SkinManager* Skins() {
    GameManager* manager = GameManager::Instance();
    return manager ? manager->SkinManager.Get() : nullptr;
}

int CurrentLevel() {
    GameManager* manager = GameManager::Instance();
    return manager ? manager->GetCurrentLevel() : 0;
}

UIManager* Screens() {
    GameManager* manager = GameManager::Instance();
    return manager ? manager->UIManager.Get() : nullptr;
}

GiftScreen* TheGiftScreen() {
    UIManager* ui = Screens();
    return ui ? ui->GiftScreen.Get() : nullptr;
}

}  // namespace

std::string GiftManager::CurrentSelectedSkinGiftName() const {
    return Prefs().GetString(SelectedSkinKey, "");
}

void GiftManager::SetCurrentSelectedSkinGiftName(const std::string& name) {
    Prefs().SetString(SelectedSkinKey, name);
}

// The last digit of level + 1 selects the kind: 0 to 4 is a skin, 5 to 9 a surprise. Level 3 gives
// 4 and so a skin, level 4 gives 5 and so a surprise, level 9 gives 0 and a skin again. With no
// skin locked it is a surprise at every level. Besides returning the kind, it sets
// ProgressAmountForGift.
GiftType GiftManager::GetGiftType() {
    const int level = CurrentLevel();
    SkinManager* skins = Skins();
    const int locked = skins ? skins->GetLockedSkinCountOf() : 0;
    // Wide arithmetic: a stored level at the top of the int range must not overflow.
    if ((static_cast<long long>(level) + 1) % 10 > 4 || locked <= 0) {
        // With skins left to win, a step of 20 fills an empty bar in five wins; with none left, a
        // step of 10 takes ten.
        ProgressAmountForGift = locked > 0 ? 20 : 10;
        return GiftType::Random;
    }
    ProgressAmountForGift = 20;
    return GiftType::Skin;
}

// Can be called repeatedly: a stored skin name that the catalogue knows is kept, so the promised
// skin stays the same from one call to the next. The random case returns before it touches the
// stored name.
void GiftManager::Init() {
    CurrentGiftType = GetGiftType();
    if (CurrentGiftType == GiftType::Random) {
        engine::Log().Info("Gift Name = Random");
        return;
    }
    SkinManager* skins = Skins();
    const std::string stored = CurrentSelectedSkinGiftName();
    // A stored name that no record carries (a skin taken out in an update) would promise a gift
    // that cannot be paid: choose again, or make it a random gift when no skin is left to choose.
    if (!stored.empty() && (!skins || !skins->GetSkinWithName(stored))) {
        const std::vector<SkinDataPtr> locked =
            skins ? skins->GetAllLockedSkinsOf() : std::vector<SkinDataPtr>{};
        if (locked.empty()) {
            engine::Log().Warning("[GiftManager] The gift skin " + stored +
                                  " is not in the catalogue and no skin is left locked; the gift is random");
            SetCurrentSelectedSkinGiftName("");
            CurrentGiftType = GiftType::Random;
            engine::Log().Info("Gift Name = Random");
            return;
        }
        engine::Log().Warning("[GiftManager] The gift skin " + stored +
                              " is not in the catalogue; another locked skin is chosen");
        SetCurrentSelectedSkinGiftName("");
    }
    // Reached with an empty name either because none was chosen yet or because the unknown one was
    // just cleared above.
    if (CurrentSelectedSkinGiftName().empty() && skins) {
        const std::vector<SkinDataPtr> locked = skins->GetAllLockedSkinsOf();
        if (const SkinDataPtr* picked = Kestro::CollectionExtensions::PickRandom(locked)) {
            SetCurrentSelectedSkinGiftName((*picked)->SkinName);
        }
    }
    engine::Log().Info("Gift Name = " + CurrentSelectedSkinGiftName());
}

void GiftManager::ClaimGift() {
    SkinManager* skins = Skins();
    GameManager* manager = GameManager::Instance();
    // The offer kept the progress full so that a game closed at the offer keeps its gift; the
    // claim, written in the same frame as what it pays, spends it.
    if (manager) {
        manager->SetCurrentGiftProgress(0);
    }
    if (CurrentGiftType == GiftType::Random) {
        // Works as a bag of tickets: each outcome is inserted as often as its weight. With all
        // three rarities still locked there are 4 + 2 + 1 + 2 + 1 = 10 tickets, so a common skin
        // has 4 chances in 10. Once no common skin is locked, 6 remain and 500 gems rises from 2
        // in 10 to 2 in 6.
        std::vector<RandomGiftTypes> outcomes;
        const auto add = [&](RandomGiftTypes type, int count) {
            outcomes.insert(outcomes.end(), count, type);
        };
        if (skins && skins->GetLockedSkinCountOf(SkinRarity::Common) > 0) {
            add(RandomGiftTypes::SkinCommon, 4);
        }
        if (skins && skins->GetLockedSkinCountOf(SkinRarity::Rare) > 0) {
            add(RandomGiftTypes::SkinRare, 2);
        }
        if (skins && skins->GetLockedSkinCountOf(SkinRarity::Legendary) > 0) {
            add(RandomGiftTypes::SkinLegendary, 1);
        }
        // The gem tickets go in without a condition, so the bag holds at least three entries and
        // the draw below has something to index.
        add(RandomGiftTypes::Gem500, 2);
        add(RandomGiftTypes::Gem1000, 1);
        engine::Random& random = GetWorld().GetRandom();
        const RandomGiftTypes outcome =
            outcomes[static_cast<std::size_t>(random.Range(0, static_cast<int>(outcomes.size())))];
        if (outcome == RandomGiftTypes::Gem500 || outcome == RandomGiftTypes::Gem1000) {
            const int amount = outcome == RandomGiftTypes::Gem500 ? 500 : 1000;
            if (manager) {
                // Paid before the screen is told, because GemBurst reads the new total and counts
                // up to it from total minus amount.
                manager->SetCollectedGemCount(engine::SaturatingAdd(manager->CollectedGemCount(), amount));
            }
            if (GiftScreen* screen = TheGiftScreen()) {
                screen->OnGemGiftClaimed(amount);
            }
            Analytics::OnWinRewardClaim("Gift", ToString(outcome), CurrentLevel());
        } else {
            const SkinRarity rarity = outcome == RandomGiftTypes::SkinCommon ? SkinRarity::Common
                                      : outcome == RandomGiftTypes::SkinRare ? SkinRarity::Rare
                                                                             : SkinRarity::Legendary;
            // A skin outcome is in the bag only if skins was set and its rarity had a locked skin,
            // which is why neither the pointer nor an empty list is checked here.
            const std::vector<SkinDataPtr> locked = skins->GetAllLockedSkinsOf(rarity);
            const SkinDataPtr skin =
                locked[static_cast<std::size_t>(random.Range(0, static_cast<int>(locked.size())))];
            UnlockSkin(skin->SkinName);
            if (GiftScreen* screen = TheGiftScreen()) {
                screen->OnSkinGiftClaimed(skin->SkinName);
            }
            Analytics::OnWinRewardClaim("Gift", skin->SkinName, CurrentLevel());
            Analytics::OnSkinUnlock("WinRewardGift", skin->SkinName, CurrentLevel());
        }
    } else {
        // Copied to a local because the stored name is cleared below, after the unlock, the screen
        // and analytics have used it.
        const std::string name = CurrentSelectedSkinGiftName();
        UnlockSkin(name);
        if (GiftScreen* screen = TheGiftScreen()) {
            screen->OnSkinGiftClaimed(name);
        }
        Analytics::OnWinRewardClaim("Skin", name, CurrentLevel());
        Analytics::OnSkinUnlock("WinRewardSkin", name, CurrentLevel());
        SetCurrentSelectedSkinGiftName("");
    }
    // Must stay last: it draws from the skins still locked after the unlock, and it stores a new
    // name that a later clearing would wipe out.
    Init();
}

// Forgets the chosen skin but does not lock it away: Init draws from all locked skins and may pick
// the same one again. The progress is left alone here; the gift screen resets it.
void GiftManager::LoseGift() {
    if (CurrentGiftType != GiftType::Random) {
        SetCurrentSelectedSkinGiftName("");
    }
    Init();
}

void GiftManager::UpdateGift() {
    Init();
}

// An unknown name is logged and changes nothing. After an unlock the skin screen's pages are
// refreshed, if that screen exists.
void GiftManager::UnlockSkin(const std::string& skinName) {
    SkinManager* skins = Skins();
    if (!skins) {
        return;
    }
    const SkinDataPtr skin = skins->GetSkinWithName(skinName);
    if (!skin) {
        engine::Log().Error("[GiftManager] No skin is called " + skinName + "; nothing is unlocked");
        return;
    }
    skins->UnlockSkin(skin);
    if (UIManager* ui = Screens(); ui && ui->SkinScreen) {
        ui->SkinScreen->UpdateAllPages();
    }
}

}  // namespace zolvane
