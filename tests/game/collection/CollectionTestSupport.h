#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/prefs/Preferences.h"
#include "engine/scene/World.h"
#include "game/ads/VideoAdsMoPub.h"
#include "game/board/ThemeManager.h"
#include "game/collection/GiftManager.h"
#include "game/collection/SkinManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/scenes/GameSession.h"
#include "game/ui/UIManager.h"
#include "tests/game/ui/UiTestSupport.h"

namespace zolvane::testing {

// An ad controller without interstitials whose rewarded videos are all ready and all watched to
// the end, the reward arriving on the frame after the request (as a network's callback would).
class CompletingAds : public VideoAdsMoPub {
public:
    bool Ready = true;
    std::vector<RewardType> Shown;

    bool ShowInterstitial() override { return false; }
    bool ShouldOfferRewardedVideo(RewardType type) override {
        (void)type;
        return Ready;
    }
    // A refused request leaves no trace in Shown, so Shown holds accepted videos in the order they
    // were asked for and is not cleared when the rewards are paid.
    bool ShowRewarded(RewardType type) override {
        if (!Ready) {
            return false;
        }
        Shown.push_back(type);
        _pending.push_back(type);
        return true;
    }
    void Update() override {
        std::vector<RewardType> due;
        // The queue is emptied before the callbacks run: a video requested from inside
        // OnRewardedFinished lands in _pending for the next Update instead of changing the vector
        // being walked.
        due.swap(_pending);
        for (const RewardType type : due) {
            if (GameManager* manager = GameManager::Instance()) {
                manager->OnRewardedFinished(type);
            }
        }
    }

private:
    std::vector<RewardType> _pending;
};

struct CollectionOptions {
    int StoredLevel = 1;
    // Written into the store before the game scene loads.
    std::function<void(engine::Preferences&)> Prepare;
    std::filesystem::path DataFolder;
    bool AdsReady = true;
    int Width = 540;
    int Height = 960;
    bool Draw = false;
    unsigned Seed = 7;

    // Returning the object itself lets the setters chain on a temporary, which lives until the
    // CollectionGame constructor has returned.
    CollectionOptions& Level(int level) {
        StoredLevel = level;
        return *this;
    }
    // There is one slot, so a second call replaces the first; preparations that belong together
    // must run inside one function.
    CollectionOptions& Before(std::function<void(engine::Preferences&)> prepare) {
        Prepare = std::move(prepare);
        return *this;
    }
    CollectionOptions& In(std::filesystem::path folder) {
        DataFolder = std::move(folder);
        return *this;
    }
    CollectionOptions& Videos(bool ready) {
        AdsReady = ready;
        return *this;
    }
};

// The real game from the boot scene, with the test services, a seeded random generator and an ad
// controller that completes every video.
class CollectionGame {
public:
    explicit CollectionGame(const CollectionOptions& options = {}) {
        SessionOptions session;
        session.DrawEachFrame = options.Draw;
        session.Seed = options.Seed;
        session.Width = options.Width;
        session.Height = options.Height;
        session.DataFolder = options.DataFolder;
        Session = std::make_unique<GameSession>(session);
        engine::World& world = Session->World();
        Bridge = &InstallTestServices(world, TestSettings());
        world.GetPreferences().SetInt(LevelManager::LevelKey, options.StoredLevel);
        if (options.Prepare) {
            options.Prepare(world.GetPreferences());
        }
        GameManager* manager = GameManager::Instance();
        Ads = manager->GetGameObject().AddComponent<CompletingAds>();
        Ads->Ready = options.AdsReady;
        manager->Ads = Ads;
        if (!Session->StepUntil([&] { return Session->IsStarted(); }, 6.0f)) {
            ADD_FAILURE() << "the game did not start";
        }
        ThemesReadAtStart = ReadThemes();
        Session->Step();
    }

    engine::World& World() const { return Session->World(); }
    // Light haptics (vibrations of strength 1) so far.
    int LightHaptics() const {
        int count = 0;
        for (const auto& call : Bridge->CallsOf(sdk::android::JavaCallKind::CallMethod, "vibrate")) {
            count += std::get<int>(call.Args.at(0)) == 1 ? 1 : 0;
        }
        return count;
    }
    engine::Preferences& Prefs() const { return World().GetPreferences(); }
    GameManager& Manager() const { return *GameManager::Instance(); }
    UIManager& Ui() const { return *Manager().UIManager; }
    SkinManager& Skins() const { return *Manager().SkinManager; }
    GiftManager& Gifts() const { return *Manager().GiftManager; }
    SkinScreen& SkinPage() const { return *Ui().SkinScreen; }
    GiftScreen& Gift() const { return *Ui().GiftScreen; }
    void Step(int frames = 1) { Session->Step(frames); }
    void StepSeconds(float seconds) { Session->Step(static_cast<int>(seconds * 60.0f + 0.5f)); }
    void Tap(const engine::GameObject& object) { testing::Tap(World(), object); }
    template <class T>
    void Tap(const engine::Handle<T>& component) {
        testing::Tap(World(), component->GetGameObject());
    }
    // Opens the skin screen from the start screen and waits for its panel to slide in.
    void OpenSkins() {
        Tap(Ui().StartScreen->HoopSkins);
        StepSeconds(0.6f);
    }
    // Wins the level on the board and waits for the win screen.
    void WinAndWait() {
        if (GameManager::GameState() != State::Playing) {
            Manager().StartLevel();
        }
        Manager().OnLevelWin();
        StepSeconds(1.6f);
    }
    // The names of the skins whose unlock key holds 1.
    std::vector<std::string> StoredUnlocks() const {
        std::vector<std::string> names;
        for (const SkinDataPtr& skin : Skins().AllSkins()) {
            if (Prefs().GetInt(SkinManager::GetUnlockPrefix(*skin), -1) == 1) {
                names.push_back(skin->SkinName);
            }
        }
        return names;
    }

    // The themes read so far, in content order.
    std::vector<std::string> ReadThemes() const {
        std::vector<std::string> read;
        for (const std::string& name : Manager().ThemeManager->ThemeNames()) {
            if (Manager().ThemeManager->IsThemeRead(name)) {
                read.push_back(name);
            }
        }
        return read;
    }

    std::unique_ptr<GameSession> Session;
    // ReadThemes() on the frame the game scene came in.
    std::vector<std::string> ThemesReadAtStart;
    engine::Handle<CompletingAds> Ads;
    sdk::android::DesktopJavaBridge* Bridge = nullptr;
};

inline bool Active(const engine::Behaviour* component) {
    return component && component->GetGameObject().ActiveInHierarchy();
}
template <class T>
bool Active(const engine::Handle<T>& handle) {
    // A GameObject handle is asked directly and a component through its object; the branch not
    // taken is discarded at compile time. A null handle counts as inactive.
    if constexpr (std::is_same_v<T, engine::GameObject>) {
        return handle && handle->ActiveInHierarchy();
    } else {
        return handle && handle->GetGameObject().ActiveInHierarchy();
    }
}

// Every skin of a rarity but `keepLocked` of them unlocked.
inline std::function<void(engine::Preferences&)> UnlockAllBut(const std::vector<std::string>& locked) {
    // The list is copied into the function, which outlives a temporary argument such as {"Prism"}.
    return [locked](engine::Preferences& prefs) {
        for (const char* name :
             {"def", "Paper", "Meadow", "Pebble", "Chalk", "Denim", "Coral", "Glacier", "Velvet", "Citrus",
              "Ember", "Origami", "Aurora", "Nebula", "Gilded", "Prism", "Obsidian", "Lantern"}) {
            if (std::find(locked.begin(), locked.end(), name) == locked.end()) {
                prefs.SetInt(std::string(SkinManager::UnlockPrefix) + name, 1);
            }
        }
    };
}

}  // namespace zolvane::testing
