#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/routine/Routine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/collection/PreviewSkin.h"
#include "game/ui/UIScreen.h"

namespace zolvane {

// Lies over the win screen from the fifth win on: the gift being worked towards, the progress bar
// growing by one step, then the way on or, with the bar full, the claim (a rewarded video) and
// after a moment a faint give-up; then the reward, a skin to use at once or a burst of gems.
class GiftScreen : public UIScreen {
public:
    static constexpr float ProgressSeconds = 1.5f;
    static constexpr float FillWidth = 550.0f;
    static constexpr float FillHeight = 87.0f;
    static constexpr float LabelFadeSeconds = 0.4f;
    static constexpr float LoseGiftAlpha = 0.3f;
    static constexpr float GemBurstDelay = 1.0f;
    static constexpr float GemCountSeconds = 1.0f;
    static constexpr float NextLevelDelay = 1.2f;
    static constexpr float GemBurstRadius = 200.0f;
    // The content is laid out from the screen's centre: how far down the continue button reaches,
    // and how far up the gift's card does, in units of the 1080x1920 layout.
    static constexpr float ContentExtent = 830.0f + 85.0f;
    static constexpr float CardTop = 50.0f;

    engine::Handle<engine::ui::Button> GetMoreProgress;
    engine::Handle<engine::ui::Button> LoseGift;
    engine::Handle<engine::ui::Button> Claim;
    engine::Handle<engine::ui::Button> TapToContinue;
    engine::Handle<engine::ui::Button> TapToContinueWithOutUsingSkin;
    engine::Handle<engine::ui::Button> UseSkin;
    engine::Handle<engine::ui::Text> AddProgressAmount;
    engine::Handle<engine::Transform> GiftPreviewEnvironment;
    // Lower-case by design: the scene wiring knows these fields by these names.
    engine::Handle<engine::GameObject> skinPreview;
    engine::Handle<engine::GameObject> randomGiftPreview;
    engine::Handle<engine::Transform> progressBarPivot;
    engine::Handle<engine::GameObject> GiftGem500Wrapper;
    engine::Handle<engine::GameObject> GiftGem1000Wrapper;
    std::vector<engine::Handle<engine::GameObject>> FloatingGems;
    engine::Handle<engine::Transform> GemLerpPosition;
    engine::Handle<engine::Transform> GemSpawnPosition;
    engine::Handle<engine::ui::Image> FillImage;
    engine::Handle<engine::ui::Text> ProgressAmount;
    engine::Handle<zolvane::PreviewSkin> PreviewSkin;

    void Init() override;
    void Show() override;
    void Hide() override;
    void OnSkinGiftClaimed(const std::string& skinName);
    void OnGemGiftClaimed(int amount);
    void AddMoreProgressForGift();
    void OnLoseGiftButtonClicked();
    void OnTapToContinueButtonClicked();

    // The progress the bar shows now, while it runs.
    int ShownProgress() const { return _shownProgress; }

private:
    void OnClaimButtonClicked();
    void UpdateProgressBar(int updateAmount, std::function<void()> onComplete);
    void ShowProgress(int value);
    void OnAddingNormalProgressCompleted();
    void OnAddingMoreProgressCompleted();
    void ShowClaimUI();
    void StopLoseGiftActivator();
    void GemBurst(int amount);

    float _noThanksDelay = 1.5f;
    engine::Handle<engine::ui::CanvasGroup> _canvasGroup;
    engine::Coroutine _loseGiftButtonActivater;
    int _shownProgress = 0;
    int _useSkinBinding = 0;
};

}  // namespace zolvane
