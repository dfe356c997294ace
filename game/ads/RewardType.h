#pragma once

namespace zolvane {

// What a rewarded video was shown for.
enum class RewardType : int { Unknown = 0, Skip = 1, Gem = 2, RewardGift = 3, RewardSkin = 4, Hint = 5 };

}  // namespace zolvane
