#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/flow/GameTypes.h"

namespace Kestro {
class KestroAB;
}

namespace zolvane {

class LevelManager;
class VideoAdsMoPub;
class UIManager;
class Analytics;
class ThemeManager;
class SkinManager;
class GiftManager;

// The game's central component and its one global access point: the game state, the level cycle,
// the gem count and gift progress, the ad callbacks and the rating prompt.
class GameManager : public engine::Behaviour, public IKestroGameHooks {
public:
    static constexpr const char* GemKey = "GemKey";
    static constexpr const char* GiftProgressKey = "GiftProgress";
    // The gift progress is a percentage: a gift is ready at 100.
    static constexpr int MaxGiftProgress = 100;
    static constexpr const char* RatedOnceKey = "RatedOnce";
    static constexpr float ConfettiDelay = 0.5f;
    static constexpr float WinScreenDelay = 1.5f;

    // The registered instance of the running world, or null.
    static GameManager* Instance();
    static State GameState();
    static void SetGameState(State state);
    // A copy of the instance's economy values (the defaults when there is no instance).
    static EconomyConstants Economy();

    // The one member the game refuses to start without (OnGameSceneLoaded reports a start-up error
    // instead): once the game scene is in, every level flow may count on it.
    engine::Handle<zolvane::LevelManager> LevelManager;
    // The others may be missing, as in the tests and tools that build only part of the game;
    // each use checks.
    engine::Handle<zolvane::VideoAdsMoPub> Ads;
    engine::Handle<zolvane::UIManager> UIManager;
    engine::Handle<zolvane::Analytics> Analytics;
    engine::Handle<zolvane::ThemeManager> ThemeManager;
    engine::Handle<zolvane::SkinManager> SkinManager;
    engine::Handle<Kestro::KestroAB> Ab;
    engine::Handle<zolvane::GiftManager> GiftManager;
    bool IsSortingWithTypeCheck = true;

    int CollectedGemCount() const;
    void SetCollectedGemCount(int count);
    int CurrentGiftProgress() const;
    void SetCurrentGiftProgress(int progress);

    // Why the game could not start (the level file is unusable); empty while all is well.
    const std::string& StartupError() const { return _startupError; }
    // The hand-over from the boot scene has run (successfully or not).
    bool IsGameSceneLoaded() const { return _gameSceneLoaded; }

    void OnGameSceneLoaded();
    void OnCreateLevel();
    void CreateLevel();
    void OnStartLevel();
    void StartLevel();
    void OnLevelWin();
    void OnLevelFail();
    void OnLevelRetry();
    void SkipLevel();
    void ShowRewarded(RewardType rewardType);
    void RefreshRewardedAdButtons();
    bool CheckForRatePopup();
    void OnRatedOnce();

    // IKestroGameHooks
    int GetCurrentLevel() override;
    void OnAdsLoadingFinished() override;
    void OnInterstitialFinished() override;
    void OnRewardedFinished(RewardType type) override;
    void OnRewardedReady(const std::string& adId) override;
    void OnRewardedExpired(RewardType type) override;
    void OnRewardedShown() override;
    void OnBannerShown(float height) override;
    void OnBannerHid() override;
    bool IsDebug() override;

    void Awake() override;
    void Update() override;

private:
    void ShowWinScreen();

    EconomyConstants _economy;
    std::string _startupError;
    bool _gameSceneLoaded = false;
    // A banner that came before the screens did makes room once they are there.
    float _bannerHeight = 0.0f;
};

}  // namespace zolvane
