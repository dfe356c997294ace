// Undo, the hint and the rewind through the game screen's buttons in the real game, with the win
// screen's moves line and the analytics events they raise: a hint is bought with a "Hint" video and
// paid once, a level solved in its fewest moves is a perfect solve (and one with a move taken back
// is not), and the stuck notice's rewind takes the board back to a winnable position.

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/Graphic.h"
#include "game/board/Level.h"
#include "game/board/PlayHelper.h"
#include "game/board/StuckWatcher.h"
#include "game/board/Tower.h"
#include "game/core/BackgroundSolver.h"
#include "game/core/LevelFile.h"
#include "game/core/LevelSolver.h"
#include "game/ui/Screens.h"
#include "game/ui/UIManager.h"
#include "tests/game/flow/FlowTestSupport.h"

namespace zolvane {
namespace {

using testing::FlowGame;
using testing::FlowOptions;

// Won in two moves: tower 0's 2 onto tower 1, then tower 0's 1 onto tower 2.
constexpr const char* TwoMoveLevels = R"([{"no":1,"data":[[1,2,0],[2,2,0],[1,1,0]]},)"
                                      R"({"no":2,"data":[[1,2,0],[2,2,0],[1,1,0]]}])";
// Dead after tower 2's top hoop moves onto the empty tower 1.
constexpr const char* DeadEndLevels = R"([{"no":1,"data":[[3,3,3,1],[0,0,0,0],[2,2,3,2],[1,2,1,1]]},)"
                                      R"({"no":2,"data":[[3,3,3,1],[0,0,0,0],[2,2,3,2],[1,2,1,1]]}])";

// Shipped level 986, the shipped board whose hint costs the most states, as the second level of a file.
std::string HardestHintLevels() {
    const LevelFileResult file = LevelFile::ReadPath(std::string(ZOLVANE_SOURCE_ASSETS) + "/Levels.json");
    std::string data;
    for (const LevelData& level : file.Levels) {
        if (level.LevelNo != 986) {
            continue;
        }
        for (const auto& tower : level.Towers) {
            data += data.empty() ? "[[" : ",[";
            for (size_t s = 0; s < tower.size(); ++s) {
                data += (s == 0 ? "" : ",") + std::to_string(tower[s]);
            }
            data += "]";
        }
        data += "]";
    }
    // The first level stays small: the file's check of the tutorial level searches it whole.
    return R"([{"no":1,"data":[[1,2,0],[2,2,0],[1,1,0]]},{"no":2,"data":)" + data + "}]";
}

// The game's searches run this way while one lives; FrameSlices is how the browser runs them.
class SearchMode {
public:
    explicit SearchMode(BackgroundSolver::Mode mode) : _was(BackgroundSolver::DefaultMode()) {
        BackgroundSolver::SetDefaultMode(mode);
    }
    ~SearchMode() { BackgroundSolver::SetDefaultMode(_was); }
    SearchMode(const SearchMode&) = delete;
    SearchMode& operator=(const SearchMode&) = delete;

private:
    BackgroundSolver::Mode _was;
};

// Plays the videos it is asked for; the test pays them.
class HintAds : public testing::ScriptedAds {
public:
    std::vector<RewardType> Shown;

    bool ShowRewarded(RewardType type) override {
        if (!RewardedReady) {
            return false;
        }
        Shown.push_back(type);
        return true;
    }
};

class PlayHelpFlow : public ::testing::Test {
protected:
    // The second level of `levels`, started, with videos ready or not.
    void Play(const std::string& levels, bool videos) {
        _game = std::make_unique<FlowGame>(FlowOptions().Levels(levels).Stored(1));
        GameManager& manager = _game->Manager();
        _ads = manager.GetGameObject().AddComponent<HintAds>();
        _ads->RewardedReady = videos;
        manager.Ads = _ads;
        _game->Start();
        Ui().StartScreen->OnTapToStartButtonClicked();
        _game->Step();
        ASSERT_EQ(GameManager::GameState(), State::Playing);
    }

    UIManager& Ui() const { return *_game->Manager().UIManager; }
    GameScreen& Screen() const { return *Ui().GameScreen; }
    Level& Board() const { return *_game->Levels().CurrentLevel(); }
    PlayHelper& Helper() const { return *Board().GetGameObject().GetComponent<PlayHelper>(); }

    void Move(int from, int to) {
        Board().TowerClicked(Board().Towers()[static_cast<std::size_t>(from)].Get());
        Board().TowerClicked(Board().Towers()[static_cast<std::size_t>(to)].Get());
        _game->StepSeconds(1.0f);
    }

    // Frames until `done`: the searches run on a worker in real time.
    bool Await(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            _game->Step();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    int Events(const std::string& name) const {
        const auto lines = _game->LogLines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.rfind("Sending Analytics: " + name + ",", 0) == 0;
        }));
    }

    std::unique_ptr<FlowGame> _game;
    engine::Handle<HintAds> _ads;
};

TEST_F(PlayHelpFlow, AHintIsBoughtWithAHintVideoPaidOnceAndShownUntilTheMove) {
    Play(TwoMoveLevels, true);
    _game->Manager().RefreshRewardedAdButtons();
    _game->Step();
    ASSERT_TRUE(Screen().Hint->GetGameObject().ActiveInHierarchy());
    EXPECT_EQ(Screen().HintText->GetText(), GameScreen::HintCaption);
    EXPECT_TRUE(Screen().Hint->Interactable());

    Screen().OnHintButtonClicked();
    ASSERT_TRUE(Await([&] { return !_ads->Shown.empty(); }))
        << "the video is asked for once the hint is known";
    EXPECT_EQ(_ads->Shown, std::vector<RewardType>{RewardType::Hint});
    EXPECT_EQ(Helper().Stage(), PlayHelper::HintStage::AwaitingVideo);
    EXPECT_EQ(Helper().HintHand(), nullptr) << "nothing shows before the video pays";
    EXPECT_EQ(Events("HintPurchased"), 0);

    _game->Manager().OnRewardedFinished(RewardType::Hint);
    _game->Step();
    ASSERT_EQ(Helper().Stage(), PlayHelper::HintStage::Shown);
    ASSERT_NE(Helper().HintHand(), nullptr);
    const PlayMove hint = *Helper().ShownHint();
    LevelData after = ReadBoardPosition(Board());
    ASSERT_TRUE(after.MoveItem(hint.first, hint.second));
    LevelSolverOptions reference;
    reference.Method = SolveMethod::BreadthFirst;
    EXPECT_EQ(LevelSolver(reference).Solve(after).FewestMoves, 1) << "the first move of the two-move win";
    EXPECT_FALSE(Screen().Hint->Interactable()) << "one hint at a time";
    // A repeated reward pays nothing more.
    _game->Manager().OnRewardedFinished(RewardType::Hint);
    _game->Step();
    EXPECT_EQ(Events("HintPurchased"), 1);
    EXPECT_EQ(Events("HintShown"), 1);

    Move(hint.first, hint.second);
    EXPECT_EQ(Helper().Stage(), PlayHelper::HintStage::None) << "the marks go with the move";
    EXPECT_EQ(Helper().HintHand(), nullptr);
}

// Without threads the searches run a slice of each frame on the main thread; on the biggest shipped
// board they take many slices, and the hint and the fewest moves still come.
TEST_F(PlayHelpFlow, WithFrameSlicedSearchesTheHardestShippedBoardGetsItsHint) {
    const SearchMode sliced(BackgroundSolver::Mode::FrameSlices);
    Play(HardestHintLevels(), true);
    const LevelData start = ReadBoardPosition(Board());
    LevelSolverOptions unlimited;
    unlimited.MoveLimit = std::numeric_limits<int>::max();
    const int fewest = LevelSolver(unlimited).Solve(start).FewestMoves;
    ASSERT_GT(fewest, 1);

    Screen().OnHintButtonClicked();
    ASSERT_TRUE(Await([&] { return Helper().Stage() != PlayHelper::HintStage::Searching; }));
    ASSERT_EQ(Helper().Stage(), PlayHelper::HintStage::AwaitingVideo) << "a hint, not \"No hint\"";
    EXPECT_EQ(_ads->Shown, std::vector<RewardType>{RewardType::Hint});
    _game->Manager().OnRewardedFinished(RewardType::Hint);
    _game->Step();
    ASSERT_EQ(Helper().Stage(), PlayHelper::HintStage::Shown);
    LevelData after = start.Copy();
    ASSERT_TRUE(after.MoveItem(Helper().ShownHint()->first, Helper().ShownHint()->second));
    EXPECT_EQ(LevelSolver(unlimited).Solve(after).FewestMoves, fewest - 1)
        << "a first move of a shortest win";

    ASSERT_TRUE(Await([&] { return Helper().FewestMoves().has_value(); }));
    EXPECT_EQ(Helper().FewestMoves(), fewest);
}

TEST_F(PlayHelpFlow, WithoutAVideoTheHintButtonSaysSoAndAsksForNone) {
    Play(TwoMoveLevels, false);
    _game->Manager().RefreshRewardedAdButtons();
    _game->Step();
    EXPECT_EQ(Screen().HintText->GetText(), GameScreen::NoVideoCaption);
    EXPECT_FALSE(Screen().Hint->Interactable());
}

TEST_F(PlayHelpFlow, UndoIsFreeAndCountsAndOnlyTheFewestMovesArePerfect) {
    for (const bool undo : {false, true}) {
        SCOPED_TRACE(undo ? "with an undo" : "straight");
        Play(TwoMoveLevels, false);
        ASSERT_TRUE(Await([&] { return Helper().FewestMoves().has_value(); }));
        EXPECT_EQ(Helper().FewestMoves(), 2);
        EXPECT_FALSE(Screen().Undo->Interactable()) << "nothing to take back yet";
        Screen().OnUndoButtonClicked();
        EXPECT_EQ(Events("Undo"), 0);
        Move(0, 1);
        if (undo) {
            _game->Step();
            EXPECT_TRUE(Screen().Undo->Interactable());
            Screen().OnUndoButtonClicked();
            _game->Step();
            EXPECT_FALSE(Screen().Undo->Interactable()) << "while the hoop flies back";
            _game->StepSeconds(1.0f);
            EXPECT_TRUE(Board().History().IsEmpty());
            EXPECT_EQ(Events("Undo"), 1);
            Move(0, 1);
        }
        Move(0, 2);
        _game->StepSeconds(2.0f);
        ASSERT_EQ(Ui().CurrentScreen(), UIScreens::Win);
        EXPECT_FALSE(Screen().Undo->Interactable()) << "not on the win";
        const std::string line = Ui().WinScreen->MovesText->GetText();
        EXPECT_EQ(line, undo ? "Solved in 3 moves" : "Solved in 2 moves: a perfect solve!");
    }
}

TEST_F(PlayHelpFlow, TheStuckNoticeOffersTheWayBackToTheLastWinnablePosition) {
    for (const auto mode : {BackgroundSolver::Mode::Thread, BackgroundSolver::Mode::FrameSlices}) {
        SCOPED_TRACE(mode == BackgroundSolver::Mode::Thread ? "searches on a thread"
                                                            : "searches in frame slices");
        const SearchMode searches(mode);
        Play(DeadEndLevels, false);
        const LevelData start = ReadBoardPosition(Board());
        Move(2, 1);
        _game->StepSeconds(StuckWatcher::SettleSeconds);
        ASSERT_TRUE(Screen().IsRetryPulsing());
        ASSERT_TRUE(Screen().Rewind->GetGameObject().ActiveSelf());
        EXPECT_FALSE(Screen().Hint->GetGameObject().ActiveSelf()) << "the rewind takes the hint's place";

        Screen().OnRewindButtonClicked();
        ASSERT_TRUE(Await([&] { return ReadBoardPosition(Board()) == start; }));
        _game->StepSeconds(1.0f);
        EXPECT_EQ(Events("Rewind"), 1);
        EXPECT_FALSE(Screen().IsRetryPulsing()) << "the notice goes with the lost position";
        EXPECT_FALSE(Screen().Rewind->GetGameObject().ActiveSelf());
        EXPECT_TRUE(Screen().Hint->GetGameObject().ActiveSelf());
        EXPECT_EQ(Board().History().MovesMade(), 1) << "the move taken back still counts";
    }
}

}  // namespace
}  // namespace zolvane
