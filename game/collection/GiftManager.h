#pragma once

#include <string>

#include "engine/scene/Component.h"

namespace zolvane {

enum class GiftType : int { Skin = 0, Random = 1 };
enum class RandomGiftTypes : int { SkinCommon = 0, SkinRare = 1, SkinLegendary = 2, Gem500 = 3, Gem1000 = 4 };

const char* ToString(RandomGiftTypes type);

// Gift progression: what the next gift is (one chosen locked skin, or a surprise drawn at the
// claim), how much one win brings it closer, and what a claim or a loss does.
class GiftManager : public engine::Behaviour {
public:
    static constexpr const char* SelectedSkinKey = "CurrentSelectedSkinGiftName";

    int ProgressAmountForGift = 20;
    GiftType CurrentGiftType = GiftType::Random;

    // The skin the current skin gift unlocks; "" while none is chosen. Read and written in the
    // preferences store directly.
    std::string CurrentSelectedSkinGiftName() const;
    void SetCurrentSelectedSkinGiftName(const std::string& name);

    void Init();
    GiftType GetGiftType();
    // Virtual so that tests of the game manager can record claims.
    virtual void ClaimGift();
    void LoseGift();
    void UpdateGift();
    void UnlockSkin(const std::string& skinName);
};

}  // namespace zolvane
