#pragma once

#include "engine/ui/RectTransform.h"

namespace zolvane {

class SkinScreen;
class GiftScreen;
class StartScreen;

// Each preview stage stands this far from the board, out of the board camera's sight.
inline constexpr float SkinStageX = 1000.0f;
inline constexpr float GiftStageX = 2000.0f;

// The skin screen's pages, buttons and preview stage; it borrows the start screen's gem panel.
void BuildSkinScreen(SkinScreen& screen, engine::ui::RectTransform& root, StartScreen& start);
// The gift screen's bar, preview stage, claim buttons and gem burst.
void BuildGiftScreen(GiftScreen& screen, engine::ui::RectTransform& root);

}  // namespace zolvane
