#include "game/collection/GiftManager.h"

namespace zolvane {

void GiftManager::Init() {}

void GiftManager::ClaimGift() {}

}  // namespace zolvane
