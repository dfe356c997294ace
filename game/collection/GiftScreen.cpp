/*
 * Runs the gift screen from the filling bar to the next level. Show sets up the preview and adds
 * one step of progress; a full bar leads to the claim button and, after a delay, the button that
 * declines the gift. The claim button only requests a rewarded showing: the result arrives through
 * OnSkinGiftClaimed or OnGemGiftClaimed, which GiftManager::ClaimGift calls once the gift is paid.
 * Progress is stored in the game manager, and the bar merely animates towards the stored value.
 * The ways onward meet in NextLevel.
 */
#include "game/collection/GiftScreen.h"

#include <algorithm>
#include <string>

#include "engine/app/Random.h"
#include "engine/scene/World.h"
#include "engine/tween/Shortcuts.h"
#include "engine/tween/TweenManager.h"
#include "game/ads/RewardType.h"
#include "game/audio/GameSounds.h"
#include "game/board/ThemeManager.h"
#include "game/collection/GiftManager.h"
#include "game/collection/SkinManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/framework/KestroCoroutine.h"
#include "game/framework/native/TapticManager.h"
#include "game/ui/UIManager.h"

namespace zolvane {

namespace {

GameManager* Manager() {
    return GameManager::Instance();
}

GiftManager* Gifts() {
    GameManager* manager = Manager();
    return manager ? manager->GiftManager.Get() : nullptr;
}

SkinManager* Skins() {
    GameManager* manager = Manager();
    return manager ? manager->SkinManager.Get() : nullptr;
}

StartScreen* TheStartScreen() {
    GameManager* manager = Manager();
    return manager && manager->UIManager ? manager->UIManager->StartScreen.Get() : nullptr;
}

// Switches a game object itself, or the object that owns a component. An empty handle is ignored,
// so callers can list optional parts without checking them.
template <class T>
void SetActive(const engine::Handle<T>& handle, bool active) {
    if (!handle) {
        return;
    }
    if constexpr (std::is_same_v<T, engine::GameObject>) {
        handle->SetActive(active);
    } else {
        handle->GetGameObject().SetActive(active);
    }
}

// Looks for the text under the button's first child, not on the button itself; null if there is no
// button, child or text.
engine::ui::Text* LabelOf(const engine::Handle<engine::ui::Button>& button) {
    if (!button) {
        return nullptr;
    }
    engine::Transform* child = button->GetTransform().GetChild(0);
    return child ? child->GetGameObject().GetComponentInChildren<engine::ui::Text>(true) : nullptr;
}

// Shows the label of a button from clear up to `alpha`.
void FadeInLabel(const engine::Handle<engine::ui::Button>& button, float alpha, float seconds) {
    if (engine::ui::Text* label = LabelOf(button)) {
        // Ends a fade still running on this label; otherwise two tweens would write the same
        // colour.
        engine::DOKill(*label);
        label->SetColor(label->GetColor().WithAlpha(0.0f));
        engine::DOFade(*label, alpha, seconds);
    }
}

// The win screen under this one guards the way on, so that however many of this screen's buttons
// and delays lead on, one level is built.
void NextLevel() {
    GameManager* manager = Manager();
    if (manager && manager->UIManager && manager->UIManager->WinScreen) {
        manager->UIManager->WinScreen->RequestNextLevel();
    } else if (manager) {
        // Without a win screen there is no such guard, and the level is requested directly.
        manager->OnCreateLevel();
    }
}

// Null when the name is unknown and also when the skin is of another kind than a hoop skin; the
// preview is then given null.
std::shared_ptr<HoopSkinData> HoopSkinNamed(const std::string& name) {
    SkinManager* skins = Skins();
    return skins ? std::dynamic_pointer_cast<HoopSkinData>(skins->GetSkinWithName(name)) : nullptr;
}

}  // namespace

// Meant to run once, since each call would add another set of listeners. UseSkin gets none here,
// because its action depends on the skin that is won.
void GiftScreen::Init() {
    _canvasGroup = GetComponent<engine::ui::CanvasGroup>();
    // The stage's camera draws only while the screen shows.
    SetActive(GiftPreviewEnvironment, false);
    if (GetMoreProgress) {
        // The offer of extra progress has no way into this game's flow.
        GetMoreProgress->OnClick.AddListener([] {});
    }
    if (LoseGift) {
        LoseGift->OnClick.AddListener([this] { OnLoseGiftButtonClicked(); });
    }
    if (Claim) {
        Claim->OnClick.AddListener([this] { OnClaimButtonClicked(); });
    }
    if (TapToContinue) {
        TapToContinue->OnClick.AddListener([this] { OnTapToContinueButtonClicked(); });
    }
    if (TapToContinueWithOutUsingSkin) {
        TapToContinueWithOutUsingSkin->OnClick.AddListener([this] { OnTapToContinueButtonClicked(); });
    }
}

// Resets the whole screen before it decides what to offer, since the same objects serve every
// gift. It also advances the stored progress, so each call counts as one step unless the bar is
// already full or this is the first gift's level.
void GiftScreen::Show() {
    GameSounds::Play(Sound::Gift);
    GetGameObject().SetActive(true);
    SetActive(GiftPreviewEnvironment, true);
    if (PreviewSkin) {
        PreviewSkin->GetGameObject().SetActive(true);
    }
    GiftManager* gifts = Gifts();
    // A missing gift manager counts as random, so the else branch below can use gifts without a
    // check.
    const bool random = !gifts || gifts->CurrentGiftType == GiftType::Random;
    if (random) {
        if (PreviewSkin) {
            PreviewSkin->GetGameObject().SetActive(false);
        }
        SetActive(skinPreview, false);
        SetActive(randomGiftPreview, true);
    } else {
        SetActive(randomGiftPreview, false);
        SetActive(skinPreview, true);
        if (PreviewSkin) {
            PreviewSkin->ApplySkinPreview(HoopSkinNamed(gifts->CurrentSelectedSkinGiftName()));
        }
    }
    SetActive(GiftGem500Wrapper, false);
    SetActive(GiftGem1000Wrapper, false);
    SetActive(Claim, false);
    SetActive(UseSkin, false);
    SetActive(LoseGift, false);
    SetActive(GetMoreProgress, false);
    SetActive(TapToContinue, false);
    SetActive(TapToContinueWithOutUsingSkin, false);
    // A timer left from an earlier offer would otherwise bring the decline button up during this
    // one.
    StopLoseGiftActivator();

    GameManager* manager = Manager();
    int progress = manager ? manager->CurrentGiftProgress() : 0;
    ShowProgress(progress);
    if (FillImage) {
        FillImage->SetFillAmount(static_cast<float>(progress) / 100.0f);
    }
    const int level = manager && manager->LevelManager ? manager->LevelManager->CurrentLevelNo() : 0;
    if (level == WinScreen::FirstGiftLevel) {
        // The first gift comes at once, without a bar to fill.
        SetActive(progressBarPivot, false);
        progress = 100;
        // Stored full, as every offer is, so that a game closed at this offer meets it again.
        if (manager) {
            manager->SetCurrentGiftProgress(progress);
        }
    } else {
        SetActive(progressBarPivot, true);
    }
    // A stored 100 means an earlier offer was neither claimed nor declined, so it is made again at
    // once without adding a step.
    if (progress >= 100) {
        ShowClaimUI();
    } else {
        UpdateProgressBar(gifts ? gifts->ProgressAmountForGift : 20,
                          [this] { OnAddingNormalProgressCompleted(); });
    }
    if (_canvasGroup) {
        engine::DOKill(*_canvasGroup);
        // Hide leaves the group at alpha 0, so it has to be made opaque again here.
        _canvasGroup->SetAlpha(1.0f);
    }
}

void GiftScreen::Hide() {
    if (PreviewSkin) {
        PreviewSkin->GetGameObject().SetActive(false);
    }
    SetActive(GiftPreviewEnvironment, false);
    if (_canvasGroup) {
        engine::DOKill(*_canvasGroup);
        _canvasGroup->SetAlpha(0.0f);
    }
    // Reaches the tweens that TweenOf tied to this screen: the progress bar and the gem counter.
    // The flying gems' tweens belong to their own transforms and are not covered by this call.
    engine::DOKill(*this);
    GetGameObject().SetActive(false);
}

// Draws a value without storing it. The bar is resized in proportion, so 40 gives 0.4 of
// FillWidth, and the text puts the sign first: "%40".
void GiftScreen::ShowProgress(int value) {
    _shownProgress = value;
    if (FillImage) {
        if (auto* rect = engine::ui::RectOf(FillImage->GetGameObject())) {
            rect->SetSizeDelta({static_cast<float>(value) / 100.0f * FillWidth, FillHeight});
        }
    }
    if (ProgressAmount) {
        // Appended rather than concatenated: GCC 12 at -O3 warns falsely on "%" + to_string.
        std::string text = "%";
        text += std::to_string(value);
        ProgressAmount->SetText(text);
    }
}

void GiftScreen::UpdateProgressBar(int updateAmount, std::function<void()> onComplete) {
    GameManager* manager = Manager();
    const int from = manager ? manager->CurrentGiftProgress() : 0;
    // Progress beyond a full bar is dropped: 90 plus a step of 20 becomes 100, not 110.
    const int to = std::clamp(from + updateAmount, 0, 100);
    if (manager) {
        // Stored before the animation starts, so closing the game halfway through loses no
        // progress, and the completion callbacks already read the final value.
        manager->SetCurrentGiftProgress(to);
    }
    engine::Tween tween = engine::Tweens()
                              .Value(from, to, ProgressSeconds, [this](int value) { ShowProgress(value); })
                              .SetEase(engine::Ease::Linear)
                              .OnComplete(std::move(onComplete));
    // Ties the tween to this screen so that the DOKill in Hide can find it.
    engine::TweenOf(tween, *this);
}

// Judges by the stored progress, not the number on show. From 80 a step of 20 reaches 100 and
// opens the claim; from 60 it stops at 80 and only the continue button appears.
void GiftScreen::OnAddingNormalProgressCompleted() {
    GameManager* manager = Manager();
    if (manager && manager->CurrentGiftProgress() >= 100) {
        ShowClaimUI();
        return;
    }
    FadeInLabel(TapToContinue, 1.0f, LabelFadeSeconds);
    SetActive(TapToContinue, true);
}

// Adds a further step within the same visit. The button is hidden first so that it cannot be
// pressed again while the bar moves.
void GiftScreen::AddMoreProgressForGift() {
    SetActive(GetMoreProgress, false);
    GiftManager* gifts = Gifts();
    UpdateProgressBar(gifts ? gifts->ProgressAmountForGift : 20, [this] { OnAddingMoreProgressCompleted(); });
}

void GiftScreen::OnAddingMoreProgressCompleted() {
    GameManager* manager = Manager();
    if (manager && manager->CurrentGiftProgress() >= 100) {
        ShowClaimUI();
        return;
    }
    // Still short of full, the screen moves on by itself after a second instead of waiting for a
    // tap.
    Kestro::KestroCoroutine::RunDelayed(this, 1.0f, [] { NextLevel(); });
}

// Shows the claim button at once and the decline button only after _noThanksDelay. Any earlier
// timer is stopped first, so that a single one is pending.
void GiftScreen::ShowClaimUI() {
    SetActive(Claim, true);
    StopLoseGiftActivator();
    _loseGiftButtonActivater = Kestro::KestroCoroutine::RunDelayed(this, _noThanksDelay, [this] {
        FadeInLabel(LoseGift, LoseGiftAlpha, LabelFadeSeconds);
        SetActive(LoseGift, true);
    });
}

void GiftScreen::StopLoseGiftActivator() {
    if (_loseGiftButtonActivater) {
        StopCoroutine(_loseGiftButtonActivater);
    }
    // Clearing the handle makes a second call do nothing.
    _loseGiftButtonActivater = {};
}

// Pays nothing and leaves the progress full; GiftManager::ClaimGift does both the paying and the
// reset. The reward type only tells a chosen skin from a surprise.
void GiftScreen::OnClaimButtonClicked() {
    GiftManager* gifts = Gifts();
    GameManager* manager = Manager();
    if (!gifts || !manager) {
        return;
    }
    manager->ShowRewarded(gifts->CurrentGiftType == GiftType::Skin ? RewardType::RewardSkin
                                                                   : RewardType::RewardGift);
}

void GiftScreen::OnLoseGiftButtonClicked() {
    if (GiftManager* gifts = Gifts()) {
        gifts->LoseGift();
    }
    if (GameManager* manager = Manager()) {
        // GiftManager::LoseGift does not touch the progress. If it stayed at 100, the next Show
        // would offer a gift straight away.
        manager->SetCurrentGiftProgress(0);
    }
    NextLevel();
}

void GiftScreen::OnTapToContinueButtonClicked() {
    NextLevel();
}

// Serves a chosen skin as well as a surprise that turned out to be one. For a surprise, Show had
// hidden the skin preview, so it is switched on here. The skin comes in by name because the gift
// manager moves on to its next gift after this call.
void GiftScreen::OnSkinGiftClaimed(const std::string& skinName) {
    SetActive(progressBarPivot, false);
    if (PreviewSkin) {
        PreviewSkin->GetGameObject().SetActive(true);
    }
    SetActive(skinPreview, true);
    SetActive(UseSkin, true);
    SkinManager* skins = Skins();
    const SkinDataPtr skin = skins ? skins->GetSkinWithName(skinName) : nullptr;
    if (UseSkin) {
        // Only the latest reward's skin: a binding left from an earlier reward goes.
        UseSkin->OnClick.RemoveListener(_useSkinBinding);
        // The listener holds the skin record itself, so a later press applies the skin just won
        // even though the gift manager has by then chosen another. The skin manager is looked up
        // at the press.
        _useSkinBinding = UseSkin->OnClick.AddListener([skin] {
            SkinManager* catalogue = Skins();
            if (!skin || !catalogue) {
                return;
            }
            catalogue->ActivateSkin(skin);
            if (ThemeManager* themes = ThemeManager::Current()) {
                themes->SetTheme(skin->SkinName);
                themes->SetCurrentThemeName(skin->SkinName);
            }
            NextLevel();
        });
    }
    // Continuing this way keeps the skin unlocked without putting it on.
    SetActive(TapToContinue, true);
    SetActive(randomGiftPreview, false);
    SetActive(Claim, false);
    SetActive(LoseGift, false);
    // Without this, a decline button still waiting for its delay would appear over the reward.
    StopLoseGiftActivator();
    if (PreviewSkin) {
        PreviewSkin->ApplySkinPreview(std::dynamic_pointer_cast<HoopSkinData>(skin));
    }
}

// Called after the gems are already in the total. It borrows the start screen's gem panel by
// moving it under this screen, so the counter can be seen rising, then swaps the offer for the
// amount won and starts the burst after GemBurstDelay.
void GiftScreen::OnGemGiftClaimed(int amount) {
    if (StartScreen* start = TheStartScreen(); start && start->GemCountWrapper) {
        start->GemCountWrapper->GetTransform().SetParent(&GetTransform(), false);
        start->GemCountWrapper->SetActive(true);
    }
    SetActive(progressBarPivot, false);
    SetActive(randomGiftPreview, false);
    if (PreviewSkin) {
        PreviewSkin->GetGameObject().SetActive(false);
    }
    SetActive(skinPreview, false);
    SetActive(Claim, false);
    SetActive(LoseGift, false);
    StopLoseGiftActivator();
    SetActive(GiftGem500Wrapper, false);
    SetActive(GiftGem1000Wrapper, false);
    // Only 500 has its own test; any other amount shows the 1000 panel.
    SetActive(amount == 500 ? GiftGem500Wrapper : GiftGem1000Wrapper, true);
    Kestro::KestroCoroutine::RunDelayed(this, GemBurstDelay, [this, amount] { GemBurst(amount); });
}

// Throws the gems out around the spawn point, sends them to the target and counts the total up
// alongside. If either point is missing the gems are skipped, but the count still runs, because
// its completion is what leads to the next level.
void GiftScreen::GemBurst(int amount) {
    engine::Random& random = GetWorld().GetRandom();
    const engine::Transform* spawn = GemSpawnPosition.Get();
    const engine::Transform* target = GemLerpPosition.Get();
    for (const engine::Handle<engine::GameObject>& handle : FloatingGems) {
        engine::GameObject* gem = handle.Get();
        if (!gem || !spawn || !target) {
            continue;
        }
        engine::Transform& t = gem->GetTransform();
        // Stops what is left of an earlier burst, whose callbacks could otherwise move or hide the
        // gem in the middle of this one.
        engine::DOKill(t);
        t.SetLocalScale(glm::vec3(0.0f));
        const float scale = spawn->LossyScale().x;
        // The radius is multiplied by the spawn point's world scale, so the burst grows and
        // shrinks with the interface around it.
        const glm::vec2 offset = random.InsideUnitCircle() * GemBurstRadius * scale;
        const glm::vec3 from = spawn->Position();
        t.SetPosition({from.x + offset.x, from.y + offset.y, from.z});
        const glm::vec3 end = target->Position();
        // The callbacks run later, so they hold a handle and check it each time instead of keeping
        // the raw pointer.
        engine::Handle<engine::GameObject> live = handle;
        // Each gem waits up to a second, pops up in 0.3 seconds, then flies and shrinks for one
        // more. With a wait of 0.5 it starts flying at 0.8 and is switched off at 1.8; the latest
        // gem is done by about 2.3.
        engine::DOScale(t, glm::vec3(0.5f), 0.3f).SetDelay(random.Range(0.0f, 1.0f)).OnComplete([live, end] {
            engine::GameObject* flying = live.Get();
            if (!flying) {
                return;
            }
            KestroNative::TapticManager::Impact(KestroNative::ImpactFeedback::Light);
            engine::DOScale(flying->GetTransform(), glm::vec3(0.0f), 1.0f);
            engine::DOMove(flying->GetTransform(), end, 1.0f).OnComplete([live] {
                if (engine::GameObject* done = live.Get()) {
                    done->SetActive(false);
                }
            });
        });
        gem->SetActive(true);
    }
    GameManager* manager = Manager();
    // The total already includes the gift, so the counter starts below it: with 1200 stored after
    // a gift of 500 it runs from 700 to 1200. Without a game manager it runs from 0 to the amount.
    const int total = manager ? manager->CollectedGemCount() : amount;
    engine::Tween count =
        engine::Tweens()
            .Value(total - amount, total, GemCountSeconds,
                   [](int value) {
                       // Looked up at each step, so the count carries on without a display if the
                       // start screen or its text is gone.
                       if (StartScreen* start = TheStartScreen(); start && start->GemCountText) {
                           start->GemCountText->SetText(std::to_string(value));
                       }
                   })
            .SetEase(engine::Ease::Linear)
            .OnComplete(
                [this] { Kestro::KestroCoroutine::RunDelayed(this, NextLevelDelay, [] { NextLevel(); }); });
    engine::TweenOf(count, *this);
}

}  // namespace zolvane
