/*
 * Builds the game that the flow tests drive and gives them control over its surroundings.
 * FlowOptions collects the settings, AssetCopy provides a private asset folder, and FlowGame puts
 * the session together from both and replaces the ad controller with ScriptedAds. The constructor
 * only prepares: files, stored numbers and ads are in place before the first frame, and Start then
 * runs the boot, so a test can still change files in between. Manager and Levels go through the
 * static GameManager instance, so a test keeps one FlowGame alive at a time.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/log/Logger.h"
#include "engine/resources/Resources.h"
#include "engine/scene/World.h"
#include "game/ads/VideoAdsMoPub.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/scenes/GameSession.h"
#include "sdk/android/DesktopJavaBridge.h"

namespace zolvane::testing {

// An ad controller whose answers a test sets.
class ScriptedAds : public VideoAdsMoPub {
public:
    bool InterstitialReady = false;
    bool RewardedReady = false;
    int InterstitialsShown = 0;

    bool ShowInterstitial() override {
        // Counts only requests that are answered with true. The end of the ad is not reported from
        // here; the test calls OnInterstitialFinished itself.
        InterstitialsShown += InterstitialReady ? 1 : 0;
        return InterstitialReady;
    }
    bool ShouldOfferRewardedVideo(RewardType) override { return RewardedReady; }
};

// A copy of the shipped assets in a folder of its own, so that a test can replace the level file.
class AssetCopy {
public:
    AssetCopy() {
        // The process id keeps test programs that run side by side apart, and the counter keeps
        // the copies within one process apart.
        static int counter = 0;
        _root = std::filesystem::temp_directory_path() /
                ("zolvane-flow-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        // A folder left by an earlier process with the same id would otherwise mix with the copy.
        std::filesystem::remove_all(_root);
        std::filesystem::copy(engine::Resources::DefaultRoot(), _root,
                              std::filesystem::copy_options::recursive);
    }
    ~AssetCopy() {
        // The overload with an error code does not throw on a failed removal, which would end the
        // program from inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(_root, ignored);
    }
    // The destructor deletes the folder, so a second owner would lose its files when the first one
    // goes.
    AssetCopy(const AssetCopy&) = delete;
    AssetCopy& operator=(const AssetCopy&) = delete;

    const std::filesystem::path& Root() const { return _root; }
    // Opening the stream empties the existing file, and the temporary stream closes at the end of
    // the statement, so the text is on disk when the call returns.
    void WriteLevels(const std::string& text) const { std::ofstream(_root / "Levels.json") << text; }
    void RemoveLevels() const { std::filesystem::remove(_root / "Levels.json"); }

private:
    std::filesystem::path _root;
};

// The setters return the object itself, so options can be chained on a temporary. FlowGame reads
// them in its constructor and keeps no reference.
struct FlowOptions {
    std::optional<std::string> LevelsText;
    // The stored level number before the game starts.
    std::optional<int> StoredLevel;
    std::string Theme;
    bool DeveloperBuild = false;
    bool InterstitialReady = false;
    bool RewardedReady = false;

    FlowOptions& Levels(std::optional<std::string> text) {
        LevelsText = std::move(text);
        return *this;
    }
    FlowOptions& Stored(int level) {
        StoredLevel = level;
        return *this;
    }
    FlowOptions& WithTheme(std::string theme) {
        Theme = std::move(theme);
        return *this;
    }
    FlowOptions& Developer(bool developer) {
        DeveloperBuild = developer;
        return *this;
    }
    FlowOptions& Interstitial() {
        InterstitialReady = true;
        return *this;
    }
    FlowOptions& Rewarded() {
        RewardedReady = true;
        return *this;
    }
};

// The real game, boot scene to game scene, with in-memory player data, its log captured and an ad
// controller the test can steer.
class FlowGame {
public:
    explicit FlowGame(const FlowOptions& options = {}) {
        SessionOptions session;
        session.DeveloperBuild = options.DeveloperBuild;
        session.DrawEachFrame = false;
        // A fixed seed keeps runs repeatable.
        session.Seed = 7;
        session.Theme = options.Theme;
        session.MakeJavaBridge = [this](engine::World& world, const engine::BuildSettings& settings) {
            auto bridge = sdk::android::MakeDesktopJavaBridge(world.GetApplication(), settings);
            // The session gets the owning pointer and Bridge only observes it, so Bridge is valid
            // no longer than the session keeps the bridge. The captured this stays valid because
            // AssetCopy cannot be copied or moved, and so neither can FlowGame.
            Bridge = bridge.get();
            return std::shared_ptr<sdk::android::IJavaBridge>(bridge);
        };
        Session = std::make_unique<GameSession>(session);
        engine::World& world = Session->World();
        world.GetLogger().SetEcho(false);
        world.GetLogger().SetCapture(true);
        if (options.LevelsText) {
            Assets.WriteLevels(*options.LevelsText);
        }
        world.GetResources().SetRoot(Assets.Root());
        if (options.StoredLevel) {
            world.GetPreferences().SetInt(LevelManager::LevelKey, *options.StoredLevel);
        }
        GameManager* manager = GameManager::Instance();
        Ads = manager->GetGameObject().AddComponent<ScriptedAds>();
        Ads->InterstitialReady = options.InterstitialReady;
        Ads->RewardedReady = options.RewardedReady;
        manager->Ads = Ads;
    }

    // Runs frames until the boot scene has handed over.
    void Start() {
        // Gives up after five seconds of game time. ASSERT macros need a void function, and a
        // failure here leaves Start but not the test that called it.
        ASSERT_TRUE(Session->StepUntil([&] { return Session->IsStarted(); }, 5.0f));
    }

    GameManager& Manager() const { return *GameManager::Instance(); }
    LevelManager& Levels() const { return *GameManager::Instance()->LevelManager; }
    engine::World& World() const { return Session->World(); }
    void Step(int frames = 1) { Session->Step(frames); }
    // Converts at 60 frames a second and rounds to the nearest frame: 1.6 s gives 96.
    void StepSeconds(float seconds) { Session->Step(static_cast<int>(seconds * 60.0f + 0.5f)); }

    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        for (const engine::LogEntry& entry : World().GetLogger().Captured()) {
            lines.push_back(entry.Text);
        }
        return lines;
    }
    bool Logged(const std::string& part) const {
        for (const std::string& line : LogLines()) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Declared before Session and so destroyed after it, which keeps the asset folder in place for
    // as long as the game exists.
    AssetCopy Assets;
    std::unique_ptr<GameSession> Session;
    // The recording desktop bridge the session installed.
    sdk::android::DesktopJavaBridge* Bridge = nullptr;
    engine::Handle<ScriptedAds> Ads;
};

}  // namespace zolvane::testing
