/*
 * Runs the game as a repeating cycle once the game scene is in: build a board, play it, win or
 * retry, build again. OnGameSceneLoaded looks up the scene's managers and must succeed before the
 * level flows run, because they use LevelManager without a check. OnCreateLevel and OnLevelRetry
 * give an interstitial the first chance, so CreateLevel runs either at once or from
 * OnInterstitialFinished. The shared game state guards the win path: only Playing accepts a win,
 * which keeps the level number from advancing twice for one round. Gems, gift progress and the
 * rating flag live in the preferences store, not in this object.
 */
#include "game/flow/GameManager.h"

#include <cassert>
#include <limits>
#include <string>

#include "engine/app/Application.h"
#include "engine/input/Input.h"
#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"
#include "game/ads/Analytics.h"
#include "game/ads/VideoAdsMoPub.h"
#include "game/board/Level.h"
#include "game/board/PlayHelper.h"
#include "game/board/ThemeManager.h"
#include "game/collection/GiftManager.h"
#include "game/collection/SkinManager.h"
#include "game/flow/LevelManager.h"
#include "game/framework/KestroAB.h"
#include "game/framework/KestroCoroutine.h"
#include "game/framework/native/TapticManager.h"
#include "game/ui/UIManager.h"

namespace zolvane {

namespace {

// Class-level state, kept per world.
struct GameManagerStatics {
    engine::Handle<GameManager> Instance;
    State GameState = State::WaitingToStart;
};

GameManagerStatics& Statics() {
    return engine::World::Current().Statics<GameManagerStatics>();
}

engine::Preferences& Prefs() {
    return engine::World::Current().GetPreferences();
}

// The levels after whose win the player is asked for a rating (numbers already advanced).
constexpr int RatePopupLevels[] = {4, 25, 100};

}  // namespace

GameManager* GameManager::Instance() {
    return Statics().Instance.Get();
}

State GameManager::GameState() {
    return Statics().GameState;
}

void GameManager::SetGameState(State state) {
    Statics().GameState = state;
}

EconomyConstants GameManager::Economy() {
    GameManager* instance = Instance();
    return instance ? instance->_economy : EconomyConstants{};
}

void GameManager::Awake() {
    GameManagerStatics& statics = Statics();
    // The first instance to wake takes the slot. A later one destroys its whole game object, so
    // whatever else is attached to that object goes with it.
    if (!statics.Instance) {
        statics.Instance = this;
    } else if (statics.Instance.Get() != this) {
        engine::Object::Destroy(&GetGameObject());
    }
    engine::Time::SetTargetFrameRate(60);
}

int GameManager::CollectedGemCount() const {
    // The limits are applied on reading, with 0 for an absent key; the setter stores its argument
    // unchecked.
    return Prefs().GetIntInRange(GemKey, 0, 0, std::numeric_limits<int>::max());
}

void GameManager::SetCollectedGemCount(int count) {
    Prefs().SetInt(GemKey, count);
}

int GameManager::CurrentGiftProgress() const {
    return Prefs().GetIntInRange(GiftProgressKey, 0, 0, MaxGiftProgress);
}

void GameManager::SetCurrentGiftProgress(int progress) {
    Prefs().SetInt(GiftProgressKey, progress);
}

void GameManager::OnGameSceneLoaded() {
    // Set ahead of the early returns below, so a caller must also look at StartupError to learn
    // whether the start succeeded.
    _gameSceneLoaded = true;
    SetGameState(State::WaitingToStart);

    // The handle members have the same names as their classes and hide them in class scope, so the
    // template arguments need the namespace qualifier.
    Analytics = FindObjectOfType<zolvane::Analytics>();
    SkinManager = FindObjectOfType<zolvane::SkinManager>();
    ThemeManager = FindObjectOfType<zolvane::ThemeManager>();
    UIManager = FindObjectOfType<zolvane::UIManager>();
    Ab = FindObjectOfType<Kestro::KestroAB>();
    GiftManager = FindObjectOfType<zolvane::GiftManager>();
    // The level catalogue lives in the game scene, which this boot-scene component cannot
    // reference before it loads.
    if (!LevelManager) {
        LevelManager = FindObjectOfType<zolvane::LevelManager>();
    }

    // Without Ab the ad rules and the sorting flag keep the values they already have.
    if (Ab) {
        // The order of reading is part of the contract: a braced list is read in its written order.
        const PacingRules pacing{
            .InterstitialInterval = Ab->GetInt("interstitial_delay"),
            .RewardedInterval = Ab->GetInt("after_rewarded_delay"),
            .InterstitialGameCount = Ab->GetInt("game_count"),
            .SessionFirstInterstitialDelay = Ab->GetInt("first_session_delay"),
            .FirstInterstitialDelay = Ab->GetInt("session_delay"),
            .LevelDelay = Ab->GetInt("session_level"),
        };
        if (Ads) {
            Ads->Rules().SetRules(pacing);
        }
        IsSortingWithTypeCheck = Ab->GetBool("sort_with_type_check");
    }

    if (SkinManager) {
        SkinManager->Init();
    }
    if (Analytics) {
        Analytics->Init();
    }
    if (!LevelManager) {
        _startupError = "The game scene has no level catalogue";
        engine::Log().Error(_startupError);
        return;
    }
    // A missing ThemeManager is accepted; one that is present but has no themes is not. This comes
    // before LevelManager's Init, which takes its level limits from the theme sizes through this
    // instance, so the ThemeManager handle must already be set by then.
    if (ThemeManager && ThemeManager->ThemeCount() == 0) {
        _startupError = "No theme could be read from the Themes folder of the assets";
        engine::Log().Error(_startupError);
        return;
    }
    if (!LevelManager->Init()) {
        // Without a playable level there is nothing to show; the app reports the reason.
        _startupError = LevelManager->LoadError();
        return;
    }
    // Drops the message of an earlier failed run.
    _startupError.clear();
    if (UIManager) {
        UIManager->Init();
        UIManager->SetBannerHeight(_bannerHeight);
    }
    if (ThemeManager) {
        ThemeManager->Init();
    }
    if (GiftManager) {
        GiftManager->Init();
    }
    // Comes last because it may build the board and change the screen within this very call, when
    // the managers above must already be initialised.
    OnCreateLevel();
}

void GameManager::OnCreateLevel() {
    // A true result means the ad has taken over and OnInterstitialFinished will build the board.
    // Building here as well would create the board twice.
    if (!Ads || !Ads->ShowInterstitial()) {
        CreateLevel();
    }
}

// Leaves the game state alone. After a win it stays Won through the start screen until StartLevel
// sets Playing, and until then OnLevelWin and OnLevelRetry return early.
void GameManager::CreateLevel() {
    assert(LevelManager && "levels are built only once the game has started");
    LevelManager->CreateLevel();
    const int level = GetCurrentLevel();
    if (UIManager && UIManager->GameScreen) {
        UIManager->GameScreen->ShowLevelNumber(level);
    }
    // Level 0 skips the start screen and goes straight into play, where LevelManager sets up the
    // tutorial.
    if (level != 0) {
        if (UIManager) {
            UIManager->ChangeScreen(UIScreens::Start);
        }
    } else {
        StartLevel();
    }
}

void GameManager::OnStartLevel() {
    StartLevel();
}

void GameManager::StartLevel() {
    SetGameState(State::Playing);
    if (UIManager) {
        UIManager->ChangeScreen(UIScreens::Game);
    }
    // Before a scope operator, name lookup considers only namespaces, types and templates of
    // types, so this is the class and not the handle member. The static call is made even when
    // that handle is null.
    Analytics::OnLevelStarted(GetCurrentLevel());
    RefreshRewardedAdButtons();
    LevelManager->StartLevel();
}

void GameManager::OnLevelWin() {
    // Play, and so a level catalogue, begins only once the game has started.
    if (GameState() != State::Playing) {
        return;
    }
    // The number advances at once, not after the animation, and later steps rely on that. Winning
    // level 3 stores 4; ShowWinScreen then reports 4 - 1 = 3 as passed, and the rating check
    // matches 4. At the int maximum the number stays put instead of overflowing.
    LevelManager->SetCurrentLevelNo(engine::SaturatingAdd(LevelManager->CurrentLevelNo(), 1));
    SetGameState(State::Won);
    LevelManager->AnimateTowers();
    // Both delays count from this moment, so the confetti at 0.5 comes 1.0 ahead of the win screen
    // at 1.5. The handles are tested when the callback runs, not when it is scheduled.
    Kestro::KestroCoroutine::RunDelayed(this, ConfettiDelay, [this] {
        if (UIManager && UIManager->WinScreen) {
            UIManager->WinScreen->PopConfetti();
        }
    });
    Kestro::KestroCoroutine::RunDelayed(this, WinScreenDelay, [this] { ShowWinScreen(); });
}

void GameManager::ShowWinScreen() {
    if (UIManager) {
        UIManager->ChangeScreen(UIScreens::Win);
    }
    if (Ads) {
        Ads->GameEnded(true);
    }
    Analytics::OnLevelPassed(GetCurrentLevel() - 1);
    CheckForRatePopup();
    KestroNative::TapticManager::Impact(KestroNative::ImpactFeedback::Heavy);
}

void GameManager::OnLevelFail() {}

void GameManager::OnLevelRetry() {
    // The retry button stays on screen until the win screen comes; a level already won (its number
    // already advanced) cannot be retried, nor reported as failed.
    if (GameState() == State::Won) {
        return;
    }
    Analytics::OnLevelFailed(GetCurrentLevel(), true);
    // The level number has not changed, so the same level is built again, by the same two routes
    // as in OnCreateLevel.
    if (!Ads || !Ads->ShowInterstitial()) {
        CreateLevel();
    }
}

// Takes the full win path: a skipped level advances the number and is reported as passed. Outside
// Playing it does nothing.
void GameManager::SkipLevel() {
    OnLevelWin();
}

void GameManager::ShowRewarded(RewardType rewardType) {
    if (Ads) {
        Ads->ShowRewarded(rewardType);
    }
}

void GameManager::RefreshRewardedAdButtons() {
    if (!UIManager) {
        return;
    }
    // Without Ads each offer is false, so the buttons are withdrawn instead of keeping an old
    // state.
    const bool skipOffered = Ads && Ads->ShouldOfferRewardedVideo(RewardType::Skip);
    const bool hintOffered = Ads && Ads->ShouldOfferRewardedVideo(RewardType::Hint);
    if (UIManager->GameScreen) {
        // Skip is withheld on level 0, the tutorial level, even when a video is ready.
        UIManager->GameScreen->SetSkipOffered(skipOffered && GetCurrentLevel() != 0);
        UIManager->GameScreen->SetHintOffered(hintOffered);
    }
    const bool gemOffered = Ads && Ads->ShouldOfferRewardedVideo(RewardType::Gem);
    if (UIManager->SkinScreen) {
        UIManager->SkinScreen->UpdateWatchButtonState(gemOffered);
    }
}

bool GameManager::CheckForRatePopup() {
    if (Prefs().GetInt(RatedOnceKey, -1) == 1) {
        return false;
    }
    const int level = GetCurrentLevel();
    // The match is exact, not "at least": a player who does not rate at 4 is asked next at 25 and
    // then at 100. True means a prompt is due at this level, even with no UIManager to show it.
    for (const int rateLevel : RatePopupLevels) {
        if (level == rateLevel) {
            if (UIManager) {
                UIManager->ShowRatePopup(false);
            }
            return true;
        }
    }
    return false;
}

void GameManager::OnRatedOnce() {
    Prefs().SetInt(RatedOnceKey, 1);
}

int GameManager::GetCurrentLevel() {
    // Before the game scene is in (the boot steps ask), the catalogue is not found yet; the stored
    // level is the same number it would give.
    return LevelManager ? LevelManager->CurrentLevelNo() : zolvane::LevelManager::StoredLevelNo();
}

void GameManager::OnAdsLoadingFinished() {}

void GameManager::OnInterstitialFinished() {
    CreateLevel();
}

void GameManager::OnRewardedFinished(RewardType type) {
    switch (type) {
        case RewardType::Skip:
            // OnLevelWin checks the state itself, so a video that ends after the level is already
            // won does not advance the number again.
            OnLevelWin();
            break;
        case RewardType::Gem: {
            // With the default prize of 250, a count of 600 becomes 850; near the int maximum the
            // sum stops there. The screens are updated after the store, since they show the count
            // read back from it.
            SetCollectedGemCount(engine::SaturatingAdd(CollectedGemCount(), _economy.VideoWatchGemPrize));
            if (UIManager && UIManager->StartScreen) {
                UIManager->StartScreen->ShowGems(CollectedGemCount());
            }
            if (UIManager && UIManager->SkinScreen) {
                UIManager->SkinScreen->UpdateUnlockButtonState();
            }
            break;
        }
        case RewardType::RewardGift:
        case RewardType::RewardSkin:
            if (GiftManager) {
                GiftManager->ClaimGift();
            }
            break;
        case RewardType::Hint:
            if (Level* board = LevelManager ? LevelManager->CurrentLevel() : nullptr) {
                // LevelManager's CreateLevel adds the helper to the board's own game object, so
                // the hint goes to the board now on screen.
                if (auto* helper = board->GetGameObject().GetComponent<PlayHelper>()) {
                    helper->OnHintPaid();
                }
            }
            break;
        case RewardType::Unknown:
            break;
    }
}

void GameManager::OnRewardedReady(const std::string& adId) {
    (void)adId;
    // Every offer is asked for afresh, so it does not matter which ad became ready.
    RefreshRewardedAdButtons();
}

void GameManager::OnRewardedExpired(RewardType type) {
    (void)type;
    RefreshRewardedAdButtons();
}

void GameManager::OnRewardedShown() {
    RefreshRewardedAdButtons();
}

void GameManager::OnBannerShown(float height) {
    _bannerHeight = height;
    if (UIManager) {
        UIManager->SetBannerHeight(height);
    }
}

void GameManager::OnBannerHid() {
    // Cleared here too, so that a banner hidden before the screens exist reserves no room when
    // OnGameSceneLoaded passes the height on.
    _bannerHeight = 0.0f;
    if (UIManager) {
        UIManager->SetBannerHeight(0.0f);
    }
}

bool GameManager::IsDebug() {
    return false;
}

void GameManager::Update() {
    // The win key is a developer's shortcut; a player's keyboard must not skip levels.
    if (GetWorld().GetApplication().IsDeveloperBuild() &&
        engine::Input::Of(GetWorld()).GetKeyDown(engine::Key::Space)) {
        OnLevelWin();
    }
}

}  // namespace zolvane
