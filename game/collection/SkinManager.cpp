#include "game/collection/SkinManager.h"

namespace zolvane {

void SkinManager::Init() {}

}  // namespace zolvane
