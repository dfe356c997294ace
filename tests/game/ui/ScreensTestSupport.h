#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/prefs/Preferences.h"
#include "engine/scene/World.h"
#include "game/ads/VideoAdsMoPub.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/scenes/GameSession.h"
#include "game/ui/UIManager.h"
#include "tests/game/ui/UiTestSupport.h"

namespace zolvane {

// Failed comparisons of screens and game states name them instead of printing their bytes.
inline void PrintTo(UIScreens screen, std::ostream* out) {
    *out << ToString(screen);
}
inline void PrintTo(State state, std::ostream* out) {
    *out << ToString(state);
}

}  // namespace zolvane

namespace zolvane::testing {

// An ad controller that never shows an interstitial and offers a skip video when told to.
class ScreensAds : public VideoAdsMoPub {
public:
    bool SkipOffered = false;
    std::vector<RewardType> Requested;

    bool ShowInterstitial() override { return false; }
    bool ShouldOfferRewardedVideo(RewardType type) override {
        return type == RewardType::Skip && SkipOffered;
    }
    bool ShowRewarded(RewardType type) override {
        Requested.push_back(type);
        return false;
    }
};

struct ScreensGameOptions {
    // The stored level number before the game starts.
    int StoredLevel = 1;
    std::optional<int> RatedOnce;
    bool SkipOffered = false;
    int Width = 540;
    int Height = 960;
    bool Draw = false;
};

// The real game, boot scene to game scene, with in-memory player data, the test services of
// UiTestSupport.h and an ad controller the test steers.
class ScreensGame {
public:
    explicit ScreensGame(const ScreensGameOptions& options = {}) {
        SessionOptions session;
        session.DrawEachFrame = options.Draw;
        session.Seed = 11;
        session.Width = options.Width;
        session.Height = options.Height;
        Session = std::make_unique<GameSession>(session);
        engine::World& world = Session->World();
        Bridge = &InstallTestServices(world, TestSettings());
        world.GetPreferences().SetInt(LevelManager::LevelKey, options.StoredLevel);
        if (options.RatedOnce) {
            world.GetPreferences().SetInt(GameManager::RatedOnceKey, *options.RatedOnce);
        }
        GameManager* manager = GameManager::Instance();
        Ads = manager->GetGameObject().AddComponent<ScreensAds>();
        Ads->SkipOffered = options.SkipOffered;
        manager->Ads = Ads;
        if (!Session->StepUntil([&] { return Session->IsStarted(); }, 6.0f)) {
            ADD_FAILURE() << "the game did not start";
        }
        Session->Step();
    }

    engine::World& World() const { return Session->World(); }
    GameManager& Manager() const { return *GameManager::Instance(); }
    UIManager& Ui() const { return *GameManager::Instance()->UIManager; }
    void Step(int frames = 1) { Session->Step(frames); }
    void StepSeconds(float seconds) { Session->Step(static_cast<int>(seconds * 60.0f + 0.5f)); }
    std::vector<std::string> Switches() const { return LogLinesWith(World(), "Screen, Showing "); }
    // Wins the level being played and waits for the win screen.
    void WinAndWait() {
        Manager().OnLevelWin();
        StepSeconds(1.6f);
    }

    std::unique_ptr<GameSession> Session;
    sdk::android::DesktopJavaBridge* Bridge = nullptr;
    engine::Handle<ScreensAds> Ads;
};

// A point of the tap-to-start area away from every button: low in the middle of the screen.
constexpr glm::vec2 OpenSpace{270.0f, 935.0f};

inline ScreensGameOptions Stored(int level, std::optional<int> ratedOnce = std::nullopt) {
    ScreensGameOptions options;
    options.StoredLevel = level;
    options.RatedOnce = ratedOnce;
    return options;
}

}  // namespace zolvane::testing
