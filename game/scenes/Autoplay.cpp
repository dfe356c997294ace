/*
 * Plays levels without a player by scripting touches and stepping the session frame by frame. For
 * each level, Play waits for the board, has it solved and played move by move, and then leads on
 * from the win screen. The board is read into a LevelData, the solver turns that into a list of
 * tower pairs, and each pair becomes a drag or two taps. Waiting goes through Until, which also
 * closes full-screen ads on the way. Methods that can fail return false with a reason in
 * `problem`, while ad trouble met during a wait is kept in _adProblem.
 */
#include "game/scenes/Autoplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>

#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/scene/World.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "engine/view/Camera.h"
#include "engine/view/Screen.h"
#include "game/ads/VideoAdsMoPub.h"
#include "game/board/Level.h"
#include "game/board/PlayHelper.h"
#include "game/board/StuckWatcher.h"
#include "game/board/Tower.h"
#include "game/board/TowerItem.h"
#include "game/board/TowerItemMover.h"
#include "game/collection/SkinScreen.h"
#include "game/core/LevelSolver.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/scenes/GameSession.h"
#include "game/ui/RatePopup.h"
#include "game/ui/Screens.h"
#include "game/ui/UIManager.h"
#include "sdk/ads/AdMediation.h"
#include "sdk/ads/AdOverlayPresenter.h"
#include "sdk/services/LocalServices.h"

namespace zolvane {

namespace {

// The scripted touches share this one finger index, so a gesture has to release it before the next
// one presses.
constexpr int Finger = 0;
// Frames a drag rests at its start (the hoop rises), travels, and rests over the target.
constexpr int DragLiftFrames = 4;
constexpr int DragTravelFrames = 8;
// Together with the press and release frames, a whole drag takes 1 + 4 + 8 + 10 + 1 = 24 frames.
constexpr int DragSettleFrames = 10;
// A tap is held this long: well under the switch to tap control, long enough for the hoop to rise.
constexpr int TapHoldFrames = 6;

// Looked up afresh on each call, because the level on the board can change whenever the session
// steps. Null while there is no manager or no level, so callers that may run between levels have
// to check.
Level* Board() {
    GameManager* manager = GameManager::Instance();
    return manager && manager->LevelManager ? manager->LevelManager->CurrentLevel() : nullptr;
}

TowerItemMover* Mover() {
    GameManager* manager = GameManager::Instance();
    return manager && manager->LevelManager ? manager->LevelManager->TowerItemMover.Get() : nullptr;
}

UIManager* Ui() {
    GameManager* manager = GameManager::Instance();
    return manager ? manager->UIManager.Get() : nullptr;
}

// The range is half open: on a screen 1080 wide, x = 0 is inside and x = 1080 is outside.
bool OnScreen(engine::World& world, glm::vec2 point) {
    const engine::Screen& screen = engine::Screen::Of(world);
    return point.x >= 0.0f && point.y >= 0.0f && point.x < static_cast<float>(screen.Width()) &&
           point.y < static_cast<float>(screen.Height());
}

bool Touchable(engine::World& world, glm::vec2 point) {
    return OnScreen(world, point) && !engine::ui::UiSystem::Of(world).IsPointerOverUI(point);
}

// A screen point where a touch picks `tower`: on its collider, hidden by no other tower and by no
// part of the interface. Nothing when the tower cannot be touched (a locked tower, say).
std::optional<glm::vec2> PickPoint(engine::World& world, const Tower& tower) {
    const engine::BoxCollider* collider = tower.Collider();
    engine::Camera* camera = engine::Camera::MainOf(world);
    if (!collider || !collider->IsActiveAndEnabled() || !camera) {
        return std::nullopt;
    }
    const engine::Bounds bounds = collider->WorldBounds();
    // Only the tower layer is tested, so colliders on other layers neither block the ray nor count
    // as a hit.
    const engine::LayerMask towers = engine::LayerMask::FromLayer(GameConstants::TowerLayer);
    // Fractions of the collider's height, tried in this order until one can be touched. With a
    // lowest y of 2 and a height of 4, the first try is at 2 + 0.7 * 4 = 4.8. Several heights are
    // needed because another tower or a part of the interface may cover some of them.
    for (const float height : {0.7f, 0.55f, 0.4f, 0.85f, 0.25f, 0.1f}) {
        const glm::vec3 world3{bounds.Center.x, bounds.Min().y + height * bounds.Size.y, bounds.Center.z};
        const glm::vec3 screen = camera->WorldToScreenPoint(world3);
        const glm::vec2 point{screen.x, screen.y};
        // A depth of 0 or less lies behind the camera, where the projected x and y mean nothing.
        if (screen.z <= 0.0f || !Touchable(world, point)) {
            continue;
        }
        const auto hit = engine::Physics::Raycast(world, camera->ScreenPointToRay(point),
                                                  engine::Physics::Infinity, towers);
        // The ray returns its first hit, so a tower standing in front of this one fails the
        // comparison and the next height is tried.
        if (hit && hit->HitCollider->GetComponentInParent<Tower>() == &tower) {
            return point;
        }
    }
    return std::nullopt;
}

std::string LevelName(int levelNo) {
    // Level numbers count from 0 in the code and from 1 in messages: 0 reads "level 1". The sum is
    // made in 64 bits so that the largest int does not overflow.
    return "level " + std::to_string(static_cast<std::int64_t>(levelNo) + 1);
}

}  // namespace

// Turns the live board into the solver's form, one list of slots per tower with 0 for an empty
// slot. PlayLevel compares two such readings to tell whether a move was taken, which works because
// moving hoops about does not change which types are present, and so not their ranks.
LevelData Autoplay::BoardState(const Level& level) {
    // Kinds are the ranks of the hoop types on the board: the same board always reads the same,
    // wherever its hoops stand.
    std::map<int, int> kinds;
    for (const auto& tower : level.Towers()) {
        for (int slot = 0; tower && slot < tower->ItemStack.Count(); ++slot) {
            if (const TowerItem* item = tower->ItemStack.AtSlot(slot)) {
                kinds.emplace(item->Type(), 0);
            }
        }
    }
    int rank = 0;
    // The map is ordered by type, so ranks follow the type numbers: hoops of types 7, 3 and 7 give
    // kind 1 to type 3 and kind 2 to type 7. Ranks start at 1 because 0 means an empty slot.
    for (auto& [type, kind] : kinds) {
        kind = ++rank;
    }
    LevelData state;
    for (const auto& tower : level.Towers()) {
        // A missing tower still adds an empty list. Tower indices in the result therefore match
        // those of level.Towers(), which Drag and TapMove rely on when they carry out the solver's
        // moves.
        std::vector<std::int32_t> slots(static_cast<std::size_t>(tower ? tower->Height : 0), 0);
        for (int slot = 0; tower && slot < tower->ItemStack.Count() && slot < tower->Height; ++slot) {
            const TowerItem* item = tower->ItemStack.AtSlot(slot);
            if (!item) {
                continue;
            }
            slots[static_cast<std::size_t>(slot)] = kinds[item->Type()];
        }
        state.Towers.push_back(std::move(slots));
    }
    return state;
}

AutoplayResult Autoplay::Play(int levels, const std::function<void(const AutoplayLevelReport&)>& onLevel) {
    AutoplayResult result;
    // Points at the local result so that the helpers can count videos, undos and rewinds. It must
    // be null again before each return, as the result does not outlive this call under that
    // address.
    _result = &result;
    _adProblem.clear();
    _session.World().MakeCurrent();
    // A game left on its win screen (by a player, or the monkey) is first led on to the next level.
    // The state stays Won on the next level's start screen, until it starts: the screen tells.
    if (levels > 0 && GameManager::GameState() == State::Won && Ui() &&
        Ui()->CurrentScreen() == UIScreens::Win) {
        if (std::string problem; !LeadOn(problem)) {
            result.Ok = false;
            result.Problem = "from the win screen: " + problem;
            if (!_adProblem.empty()) {
                result.Problem += " (" + _adProblem + ")";
            }
            _result = nullptr;
            return result;
        }
    }
    for (int i = 0; i < levels; ++i) {
        // Not reset here, so the count runs on from one Play call to the next. SkipEvery and
        // GemVideoEvery divide it: with SkipEvery at 3, the skip is tried when the count is 3, 6,
        // 9 and so on.
        ++_levelsBegun;
        AutoplayLevelReport report;
        std::string problem;
        // The order matters, since each step starts where the one before it left the game. After
        // the last level LeadOn is left out and the game stays on its win screen, which the block
        // above deals with when Play is called again.
        const bool won =
            WaitForPlay(problem) && PlayLevel(report, problem) && (i + 1 == levels || LeadOn(problem));
        // PlayLevel fills in Moves only once the level is won. A level that was played to its win
        // but could not be led on from is therefore still listed, though onLevel is not called for
        // it; a level that failed during play is not listed.
        if (report.Moves > 0 || won) {
            result.Levels.push_back(report);
            if (onLevel && won) {
                onLevel(report);
            }
        }
        if (!won) {
            result.Ok = false;
            result.Problem = problem;
            if (!_adProblem.empty()) {
                result.Problem += " (" + _adProblem + ")";
            }
            break;
        }
    }
    // Runs after success and failure alike, so no scripted touch stays down when the bot hands the
    // session back.
    engine::Input::Of(_session.World()).CancelAllTouches();
    _result = nullptr;
    return result;
}

sdk::ads::AdMediation* Autoplay::Network() const {
    sdk::LocalServices* services = _session.Services();
    return services ? &services->AdNetwork : nullptr;
}

bool Autoplay::AdShowing() const {
    const sdk::ads::AdMediation* network = Network();
    return network && network->IsShowingFullScreenAd();
}

// Waits out the ad's countdown, taps its close button and waits for it to go. True also when no ad
// is showing or when it goes away by itself. It steps the session directly and not through Until,
// which calls this method.
bool Autoplay::GetPastAd(std::string& problem) {
    sdk::ads::AdMediation* network = Network();
    if (!network || !network->IsShowingFullScreenAd()) {
        return true;
    }
    const double countdown = network->Showing()->Duration;
    // The limit is counted in frames of game time. For a countdown of 5 s, an AdTimeout of 10 s
    // and a step of 0.02 s it would be 15 / 0.02 + 1 = 751 frames.
    const int maxFrames = static_cast<int>((countdown + AdTimeout) / engine::World::DefaultStep) + 1;
    for (int i = 0; i < maxFrames && network->IsShowingFullScreenAd() && !network->CanClose(); ++i) {
        _session.Step();
    }
    if (!network->IsShowingFullScreenAd()) {
        return true;
    }
    if (!network->CanClose()) {
        problem = "a full-screen ad could not be closed " +
                  std::to_string(static_cast<int>(countdown + AdTimeout)) + " s after it came";
        return false;
    }
    const engine::Screen& screen = engine::Screen::Of(_session.World());
    const sdk::ads::AdOverlayPresenter presenter(*network);
    // The button's place is worked out from the presenter's own layout for the present screen size
    // and density, so the tap follows the layout on any screen.
    const engine::RectF close =
        presenter
            .LayoutFor({static_cast<float>(screen.Width()), static_cast<float>(screen.Height())},
                       screen.Dpi() / engine::Screen::DefaultDpi)
            .CloseButton;
    Tap({close.X + close.Width * 0.5f, close.Y + close.Height * 0.5f}, 0);
    for (int i = 0;
         i < static_cast<int>(StepTimeout / engine::World::DefaultStep) && network->IsShowingFullScreenAd();
         ++i) {
        _session.Step();
    }
    if (network->IsShowingFullScreenAd()) {
        problem = "the full-screen ad's close button did not close it";
        return false;
    }
    return true;
}

// Steps the session until `done` holds. It is asked before the first step, so a condition that
// already holds costs no frame. False means either that time ran out or that an ad could not be
// closed; only the second writes _adProblem, and callers use that to tell the two apart.
bool Autoplay::Until(const std::function<bool()>& done, float seconds, double realSeconds) {
    const int maxFrames = static_cast<int>(seconds / engine::World::DefaultStep) + 1;
    const auto realEnd =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(std::max(0.0, realSeconds)));
    int frames = 0;
    for (;;) {
        // While an ad shows, `done` is not asked and the frames spent on the ad do not count
        // towards the limit. The loop then starts over, since another ad may already have
        // followed.
        if (AdShowing()) {
            if (!GetPastAd(_adProblem)) {
                return false;
            }
            continue;
        }
        if (done()) {
            return true;
        }
        // Both limits must have passed before the wait gives up. With realSeconds at 0 only the
        // frames matter; with a longer real time the session keeps stepping beyond maxFrames until
        // the clock has caught up.
        if (frames >= maxFrames && std::chrono::steady_clock::now() >= realEnd) {
            return false;
        }
        ++frames;
        _session.Step();
    }
}

// Tries to win the level through the skip button's video. True does not mean skipped: it is also
// returned when the button is not on offer or no reward came, and PlayLevel then plays the level
// normally. Only an ad that could not be closed gives false.
bool Autoplay::TrySkip(AutoplayLevelReport& report, std::string& problem) {
    UIManager* ui = Ui();
    GameScreen* game = ui ? ui->GameScreen.Get() : nullptr;
    engine::ui::Button* skip = game ? game->Skip.Get() : nullptr;
    if (!skip || !skip->GetGameObject().ActiveInHierarchy() || !skip->Interactable()) {
        return true;
    }
    TapCentre(skip->GetGameObject());
    // The video comes on screen at the network's next frame.
    _session.Step(2);
    if (AdShowing() && _result) {
        ++_result->SkipVideos;
    }
    // A late reward comes a little after the close.
    constexpr float RewardWait = 4.0f;
    // The ad opened by the tap is closed inside this wait, and the reward time is counted only in
    // frames without an ad.
    const bool won = Until([] { return GameManager::GameState() == State::Won; }, RewardWait);
    if (!won && !_adProblem.empty()) {
        problem = "the skip video: " + _adProblem;
        return false;
    }
    report.Skipped = won;
    return true;
}

// Goes from the start screen to the skin screen, watches the gem video if one is offered, and
// closes the screen again. Without a skins button to press it returns true and changes nothing.
// Gems received are not checked.
bool Autoplay::WatchGemVideo(std::string& problem) {
    UIManager* ui = Ui();
    StartScreen* start = ui ? ui->StartScreen.Get() : nullptr;
    engine::ui::Button* skins = start ? start->HoopSkins.Get() : nullptr;
    if (!skins || !skins->GetGameObject().ActiveInHierarchy()) {
        return true;
    }
    TapCentre(skins->GetGameObject());
    const auto skinScreenUp = [] {
        return Ui() && Ui()->CurrentScreen() == UIScreens::Skins && Ui()->SkinScreen &&
               Ui()->SkinScreen->GetGameObject().ActiveInHierarchy();
    };
    if (!Until(skinScreenUp, StepTimeout)) {
        problem = "the skins button did not open the skin screen";
        return false;
    }
    // The panel slides in before its buttons can be pressed where they end up.
    constexpr int SlideFrames = 60;
    _session.Step(SlideFrames);
    // The wait above ended with the skin screen present, so the reference can be taken here
    // without another null check.
    SkinScreen& screen = *Ui()->SkinScreen;
    GameManager* manager = GameManager::Instance();
    if (screen.WatchButton && manager && manager->Ads &&
        manager->Ads->ShouldOfferRewardedVideo(RewardType::Gem)) {
        TapCentre(screen.WatchButton->GetGameObject());
        _session.Step(2);
        if (AdShowing() && _result) {
            ++_result->GemVideos;
        }
        // The condition holds at once, so this call serves only to get past the ad. It can fail
        // only when the ad does not close, and _adProblem is then set.
        if (!Until([] { return true; }, 0.0f)) {
            problem = "the gem video: " + _adProblem;
            return false;
        }
    }
    if (!screen.CloseButton) {
        problem = "the skin screen has no close button";
        return false;
    }
    TapCentre(screen.CloseButton->GetGameObject());
    // The panel slides away before the start screen takes touches again.
    const auto closed = [] {
        return Ui() && Ui()->CurrentScreen() == UIScreens::Start &&
               !(Ui()->SkinScreen && Ui()->SkinScreen->GetGameObject().ActiveInHierarchy());
    };
    if (!Until(closed, StepTimeout)) {
        problem = "the skin screen's close button did not close it";
        return false;
    }
    return true;
}

// The press needs at least one frame before the release, or the game would have no frame in which
// to see the finger down. A tap takes holdFrames + 2 frames in all: 2 for a hold of 0, 8 for
// TapHoldFrames.
void Autoplay::Tap(glm::vec2 point, int holdFrames) {
    engine::Input& input = engine::Input::Of(_session.World());
    input.ScriptPress(Finger, point);
    _session.Step(1 + holdFrames);
    input.ScriptRelease(Finger, point);
    _session.Step(1);
}

// Brings the game to the Playing state with a level on the board, whether it is already there or
// still on the start screen. PlayLevel depends on this: it uses the manager and the board without
// checking them for null.
bool Autoplay::WaitForPlay(std::string& problem) {
    auto startScreenUp = [] {
        UIManager* ui = Ui();
        return ui && ui->CurrentScreen() == UIScreens::Start && ui->StartScreen &&
               ui->StartScreen->GetGameObject().ActiveInHierarchy() &&
               GameManager::GameState() != State::Playing;
    };
    auto playing = [] { return GameManager::GameState() == State::Playing && Board(); };
    if (!Until([&] { return playing() || startScreenUp(); }, StepTimeout)) {
        problem = "neither play nor the start screen came up";
        return false;
    }
    // The skins button belongs to the start screen, so the detour is left out when play is already
    // running. The test for a value above 0 also keeps the modulo from dividing by zero.
    if (!playing() && GemVideoEvery > 0 && _levelsBegun % GemVideoEvery == 0) {
        if (!WatchGemVideo(problem)) {
            return false;
        }
        if (!Until([&] { return playing() || startScreenUp(); }, StepTimeout)) {
            problem = "the start screen did not come back after the skin screen";
            return false;
        }
    }
    if (!playing()) {
        // The whole screen starts the level; touch low, away from the towers, so that the touch
        // that goes on into play picks up no hoop.
        // A banner at the bottom takes its strip from the screen: the touch goes above it.
        const engine::Screen& screen = engine::Screen::Of(_session.World());
        const glm::vec2 size{static_cast<float>(screen.Width()), static_cast<float>(screen.Height())};
        float bottom = size.y;
        if (sdk::ads::AdMediation* network = Network()) {
            const engine::RectF banner = sdk::ads::AdOverlayPresenter(*network)
                                             .LayoutFor(size, screen.Dpi() / engine::Screen::DefaultDpi)
                                             .Banner;
            if (!banner.Empty()) {
                bottom = banner.Y;
            }
        }
        // The touch lies 4% of the screen height above the free bottom edge. On a 1080 x 1920
        // screen with a banner starting at y = 1800, that is (540, 1800 - 76.8) = (540, 1723.2).
        Tap({size.x * 0.5f, bottom - size.y * 0.04f}, 0);
        if (!Until(playing, StepTimeout)) {
            problem = "tapping the start screen did not start the level";
            return false;
        }
    }
    return true;
}

// At rest means that no tower is selected, no hoop is being dragged, no tower is animating and no
// hoop's transform has a running tween. Reading or touching the board earlier could catch a move
// halfway. Without a board the answer is false.
bool Autoplay::BoardAtRest() const {
    const Level* level = Board();
    if (!level || level->SelectedTower()) {
        return false;
    }
    if (const TowerItemMover* mover = Mover(); mover && mover->IsDragging()) {
        return false;
    }
    for (const auto& tower : level->Towers()) {
        if (!tower) {
            continue;
        }
        if (tower->IsAnimating) {
            return false;
        }
        for (int slot = 0; slot < tower->ItemStack.Count(); ++slot) {
            const TowerItem* item = tower->ItemStack.AtSlot(slot);
            if (item && engine::Tweens().IsTweening(engine::TweenTargetOf(item->GetTransform()))) {
                return false;
            }
        }
    }
    return true;
}

// A win ends the wait too, even if the board is still moving. Callers that go on to play must
// therefore look at the game state again, as PlayLevel does.
bool Autoplay::WaitForBoardAtRest(std::string& problem) {
    if (!Until([&] { return GameManager::GameState() == State::Won || BoardAtRest(); }, StepTimeout)) {
        problem = "the board did not come to rest";
        return false;
    }
    return true;
}

// Plays the current level to its win, by the skip video or by moves. Each pass waits for rest,
// compares the board with what the last move should have produced, solves again if they differ,
// and carries out the next planned move. A move the board refused is thus found on the following
// pass.
bool Autoplay::PlayLevel(AutoplayLevelReport& report, std::string& problem) {
    engine::World& world = _session.World();
    GameManager* manager = GameManager::Instance();
    report.LevelNo = manager->GetCurrentLevel();
    const double start = world.GetClock().GameTime();
    _moveCount = 0;
    int failures = 0;
    LevelSolverOptions options;
    options.WantSolution = true;
    options.MaxStates = 20'000'000;
    const LevelSolver solver(options);

    // This has to come first: a selected tower keeps BoardAtRest false, so the first wait in the
    // loop would run out.
    if (!PutBackSelectedHoop(problem)) {
        problem = LevelName(report.LevelNo) + ": " + problem;
        return false;
    }
    if (SkipEvery > 0 && _levelsBegun % SkipEvery == 0) {
        if (!TrySkip(report, problem)) {
            problem = LevelName(report.LevelNo) + ": " + problem;
            return false;
        }
        if (report.Skipped) {
            report.Seconds = world.GetClock().GameTime() - start;
            return true;
        }
    }
    // Seeded once and not per level, so the draws continue from level to level and the same seed
    // gives the same sequence of helped levels.
    if (!_helpSeeded) {
        _helpRandom.seed(HelpSeed);
        _helpSeeded = true;
    }
    // Decides once per level whether undo and rewind are used. A HelpShare of 0.25 picks about one
    // level in four; at 0 no number is drawn at all.
    bool help =
        HelpShare > 0.0f && std::uniform_real_distribution<float>(0.0f, 1.0f)(_helpRandom) < HelpShare;
    std::vector<Common::Collections::Pair<int, int>> plan;
    // The board expected after the moves made so far. It stays in step with `plan`, whose front is
    // the next move from exactly this board.
    LevelData planned;
    while (GameManager::GameState() != State::Won) {
        if (!WaitForBoardAtRest(problem)) {
            problem = LevelName(report.LevelNo) + ": " + problem;
            return false;
        }
        if (GameManager::GameState() == State::Won) {
            break;
        }
        // The second limit stops the level after three readings in a row that differ from the
        // expected board, which is what repeated refused moves look like.
        if (_moveCount >= MaxMovesPerLevel || failures >= 3) {
            problem = LevelName(report.LevelNo) + ": no win after " + std::to_string(_moveCount) + " moves";
            return false;
        }
        // Help comes right after the first move because UseUndoAndRewind expects the history to be
        // empty once one move has been taken back.
        if (help && _moveCount == 1) {
            help = false;
            if (!UseUndoAndRewind(problem)) {
                problem = LevelName(report.LevelNo) + ": " + problem;
                return false;
            }
            // The board is elsewhere now: plan afresh from it.
            plan.clear();
            planned = BoardState(*Board());
        }
        const LevelData state = BoardState(*Board());
        if (_moveCount > 0) {
            // A move the board did not take shows here as a board other than the planned one.
            failures = state == planned ? 0 : failures + 1;
        }
        // The solver runs only when there is no plan or the board left it. Otherwise one solution
        // serves for many moves.
        if (plan.empty() || !(state == planned)) {
            const LevelSolveResult solved = solver.Solve(state);
            if (!solved.IsWinnable() || solved.Solution.empty()) {
                problem = LevelName(report.LevelNo) + ": the solver finds no way on from this board (" +
                          (solved.Problem.empty() ? "not winnable" : solved.Problem) + ")";
                return false;
            }
            plan = solved.Solution;
            planned = state;
        }
        const auto [from, to] = std::pair{plan.front().first, plan.front().second};
        // Moves 0, 2, 4 are drags and moves 1, 3, 5 are taps, so a level of two or more moves goes
        // through both kinds of control.
        const bool tap = _moveCount % 2 == 1;
        if (!(tap ? TapMove(from, to, problem) : Drag(from, to, problem))) {
            problem = LevelName(report.LevelNo) + ": " + problem;
            return false;
        }
        ++_moveCount;
        // Carried out on the expected board whether or not the real one took the move; the
        // comparison on the next pass shows the difference.
        planned.MoveItem(from, to);
        plan.erase(plan.begin());
    }
    report.Moves = _moveCount;
    report.Seconds = world.GetClock().GameTime() - start;
    return true;
}

// Takes the last move back with the undo button, then looks for a move that loses the board, makes
// it and has the rewind button repair it. It returns true without doing anything when the buttons
// or a move to take back are missing. The caller must plan again afterwards, since the board has
// changed.
bool Autoplay::UseUndoAndRewind(std::string& problem) {
    GameScreen* screen = Ui() ? Ui()->GameScreen.Get() : nullptr;
    // The first level shows no undo beside its hand.
    if (!screen || !screen->Undo || !screen->Rewind || !screen->Undo->GetGameObject().ActiveInHierarchy()) {
        return true;
    }
    // The buttons read the board at their update: one frame for a board that has just come to rest.
    _session.Step();
    // A move that went astray left nothing to take back: no help on this level then.
    if (Board()->History().IsEmpty()) {
        return true;
    }
    const LevelData before = BoardState(*Board());
    if (!screen->Undo->Interactable()) {
        problem = "the undo button is not on offer after a move";
        return false;
    }
    TapCentre(screen->Undo->GetGameObject());
    if (!WaitForBoardAtRest(problem)) {
        return false;
    }
    // Both signs are needed: the history must have given up its move, and the hoops must stand
    // differently from before the tap.
    if (!Board()->History().IsEmpty() || BoardState(*Board()) == before) {
        problem = "the undo button took no move back";
        return false;
    }
    if (_result) {
        ++_result->Undos;
    }

    // A move that loses the board, as far as a small search can tell.
    LevelSolverOptions options;
    // The move limit is lifted so that a long way to a win is not mistaken for a lost board. The
    // cap on states keeps each search short, as one may run for each pair of towers: four towers
    // give up to 4 * 3 = 12.
    options.MoveLimit = std::numeric_limits<int>::max();
    options.MaxStates = 200'000;
    const LevelSolver solver(options);
    const LevelData state = BoardState(*Board());
    std::optional<std::pair<int, int>> losing;
    const int towers = static_cast<int>(state.Towers.size());
    for (int from = 0; from < towers && !losing; ++from) {
        for (int to = 0; to < towers && !losing; ++to) {
            LevelData after = state.Copy();
            // MoveItem returns false for a move that is not possible, and those pairs are passed
            // over. Only a NotWinnable verdict counts as losing; with any other the search goes on
            // to the next pair.
            if (from != to && after.MoveItem(from, to) &&
                solver.Solve(after).Verdict == SolveVerdict::NotWinnable) {
                losing = std::pair{from, to};
            }
        }
    }
    // No losing move was found, so the undo alone is the help for this level.
    if (!losing) {
        return true;
    }
    if (!Drag(losing->first, losing->second, problem) || !WaitForBoardAtRest(problem)) {
        return false;
    }
    // The losing move counts like the others, so it appears in the report and towards
    // MaxMovesPerLevel, even though the rewind takes it back.
    ++_moveCount;
    return TakeRewind(problem);
}

// Expects a board that can no longer be won. It waits for the stuck notice to offer the rewind,
// presses it, and waits until the button is gone and the board is at rest.
bool Autoplay::TakeRewind(std::string& problem) {
    GameScreen* screen = Ui() ? Ui()->GameScreen.Get() : nullptr;
    Level* board = Board();
    // Handles are used because the session steps many frames below, and a component could be
    // destroyed meanwhile; the last error message asks the handle again for that reason.
    const engine::Handle<StuckWatcher> watcher(board ? board->GetComponent<StuckWatcher>() : nullptr);
    const engine::Handle<PlayHelper> helper(board ? board->GetComponent<PlayHelper>() : nullptr);
    if (!screen || !screen->Rewind || !watcher || !helper) {
        problem = "the board has no stuck notice with its rewind";
        return false;
    }
    // The game bounds its searches in real seconds, and a search answers one step a frame at best,
    // while the bot's frames come many times faster than a player's: each wait on a search lasts
    // as long as the game may let that search run, however many frames go by meanwhile.
    if (!Until([&] { return screen->Rewind->GetGameObject().ActiveInHierarchy(); }, StepTimeout,
               watcher->MaxProofSeconds + SearchSlackSeconds)) {
        problem = "no stuck notice with its rewind after a move that loses the board";
        return false;
    }
    TapCentre(screen->Rewind->GetGameObject());
    // The two time limits are added because the wait has to cover both: 3 s and 2 s would give 5
    // s, plus the slack.
    const double rewindSeconds = helper->RewindMaxSeconds + helper->RewindBudget.MaxSeconds;
    if (!Until([&] { return !screen->Rewind->GetGameObject().ActiveInHierarchy() && BoardAtRest(); },
               StepTimeout, rewindSeconds + SearchSlackSeconds)) {
        problem = helper && helper->IsFindingRewindPoint() ? "the rewind's search ran past its budget"
                                                           : "the rewind did not take the board back";
        return false;
    }
    if (_result) {
        ++_result->Rewinds;
    }
    return true;
}

bool Autoplay::PutBackSelectedHoop(std::string& problem) {
    Level* level = Board();
    Tower* selected = level ? level->SelectedTower() : nullptr;
    if (!selected) {
        return true;
    }
    // Someone tapped a tower before the bot took over; a second tap on it puts its hoop back.
    const std::optional<glm::vec2> point = PickPoint(_session.World(), *selected);
    if (!point) {
        problem = "a tower is selected and cannot be touched to put its hoop back";
        return false;
    }
    Tap(*point, 0);
    // The release frame inside Tap has already passed, so the selection can be checked at once
    // without a further wait.
    if (Board() && Board()->SelectedTower()) {
        problem = "a second tap on the selected tower did not put its hoop back";
        return false;
    }
    return true;
}

// Moves a hoop with one continuous touch from tower to tower. Both indices must name existing
// towers of the current board. True means that the gesture was made, not that the board accepted
// it; PlayLevel finds that out from its next reading.
bool Autoplay::Drag(int from, int to, std::string& problem) {
    engine::World& world = _session.World();
    Level* level = Board();
    engine::Camera* camera = engine::Camera::MainOf(world);
    const auto& towers = level->Towers();
    Tower* source = towers[static_cast<std::size_t>(from)].Get();
    Tower* target = towers[static_cast<std::size_t>(to)].Get();
    const std::optional<glm::vec2> start = PickPoint(world, *source);
    if (!start || !camera) {
        problem = "tower " + std::to_string(from) + " cannot be touched";
        return false;
    }
    const engine::LayerMask ground = engine::LayerMask::FromLayer(GameConstants::GroundLayer);
    const auto firstHit =
        engine::Physics::Raycast(world, camera->ScreenPointToRay(*start), engine::Physics::Infinity, ground);
    const glm::vec3 firstGround = firstHit ? firstHit->Point : glm::vec3(0.0f);
    // The hoop keeps its offset from the finger, so the finger goes where the hoop hovers over
    // the target with that same offset.
    const glm::vec3 endGround = firstGround + (target->TopPosition() - source->TopPosition());
    const glm::vec3 endScreen = camera->WorldToScreenPoint(endGround);
    const glm::vec2 end{endScreen.x, endScreen.y};
    // Checked before the press, so a refused drag leaves no finger down and no hoop lifted.
    if (endScreen.z <= 0.0f || !Touchable(world, end)) {
        problem = "the drag from tower " + std::to_string(from) + " to tower " + std::to_string(to) +
                  " would end off the board";
        return false;
    }

    engine::Input& input = engine::Input::Of(world);
    input.ScriptPress(Finger, *start);
    _session.Step(1 + DragLiftFrames);
    for (int i = 1; i <= DragTravelFrames; ++i) {
        // Runs from 1/8 to 8/8, so the last step puts the finger exactly on the end point, where
        // it then rests before the release.
        const float t = static_cast<float>(i) / static_cast<float>(DragTravelFrames);
        input.ScriptMove(Finger, *start + (end - *start) * t);
        _session.Step(1);
    }
    _session.Step(DragSettleFrames);
    input.ScriptRelease(Finger, end);
    _session.Step(1);
    return true;
}

// Moves a hoop with two taps, the first selecting the source and the second naming the target. As
// with Drag, true says only that the touches were made.
bool Autoplay::TapMove(int from, int to, std::string& problem) {
    engine::World& world = _session.World();
    Level* level = Board();
    const auto& towers = level->Towers();
    Tower* source = towers[static_cast<std::size_t>(from)].Get();
    Tower* target = towers[static_cast<std::size_t>(to)].Get();
    // Both points are found before the first tap, so the switch to a drag happens while no tower
    // is selected.
    const std::optional<glm::vec2> first = PickPoint(world, *source);
    const std::optional<glm::vec2> second = PickPoint(world, *target);
    if (!first || !second) {
        // A tower that cannot be touched can still take a dragged hoop.
        return Drag(from, to, problem);
    }
    Tap(*first, TapHoldFrames);
    const TowerItemMover* mover = Mover();
    // If the touch did not select the source, the second tap would select the target instead of
    // moving a hoop to it, so the move stops here.
    if (!mover || mover->ControlType != ControlType::Tap || Board()->SelectedTower() != source) {
        problem = "a short touch on tower " + std::to_string(from) + " did not select it";
        return false;
    }
    _session.Step(2);
    Tap(*second, 0);
    return true;
}

void Autoplay::TapCentre(const engine::GameObject& object) {
    const engine::ui::RectTransform* rect = engine::ui::RectOf(object);
    const engine::RectF area = rect ? rect->ScreenRect() : engine::RectF{};
    // An area at (100, 40) that is 200 wide and 60 high is tapped at (200, 70), in the same screen
    // coordinates the scripted touches use.
    Tap({area.X + area.Width * 0.5f, area.Y + area.Height * 0.5f}, 0);
}

// Closes the rate popup if one is open; without one it returns true at once. LeadOn calls it
// before pressing the way on.
bool Autoplay::CloseRatePopup(std::string& problem) {
    UIManager* ui = Ui();
    RatePopup* popup = ui ? ui->OpenRatePopup() : nullptr;
    if (!popup) {
        return true;
    }
    if (!popup->CloseButton) {
        problem = "the rate popup has no close button";
        return false;
    }
    // As a player would, it waits until the prompt takes presses.
    const engine::Handle<RatePopup> shown(popup);
    if (!Until([&] { return !shown || shown->TakesPresses(); }, StepTimeout)) {
        problem = "the rate popup never took presses";
        return false;
    }
    // The popup may have gone away during the wait. The plain pointer must not be used then, which
    // is why the handle is asked first.
    if (!shown) {
        return true;
    }
    TapCentre(popup->CloseButton->GetGameObject());
    if (!Until([] { return !Ui() || !Ui()->OpenRatePopup(); }, StepTimeout)) {
        problem = "the rate popup's close button did not close it";
        return false;
    }
    return true;
}

bool Autoplay::LeadOn(std::string& problem) {
    // The next-level button for the first four wins, the gift screen's continue after the later
    // ones; with the gift on offer its claim (when the bot claims gifts) or else its give-up.
    const bool claim = ClaimGifts;
    // Finds the button that leads on at this moment, or null when the win screen is not current or
    // no candidate is active. It is asked again after each wait because the buttons come and go.
    // The first active one wins, so the gift's continue is taken before its claim or give-up.
    auto wayOn = [claim]() -> engine::ui::Button* {
        UIManager* ui = Ui();
        if (!ui || ui->CurrentScreen() != UIScreens::Win) {
            return nullptr;
        }
        engine::ui::Button* next = ui->WinScreen ? ui->WinScreen->NextLevel.Get() : nullptr;
        GiftScreen* gift = ui->GiftScreen.Get();
        engine::ui::Button* proceed = gift ? gift->TapToContinue.Get() : nullptr;
        engine::ui::Button* offer = gift ? (claim ? gift->Claim.Get() : gift->LoseGift.Get()) : nullptr;
        for (engine::ui::Button* button : {next, proceed, offer}) {
            if (button && button->GetGameObject().ActiveInHierarchy()) {
                return button;
            }
        }
        return nullptr;
    };
    if (!Until([&] { return wayOn() != nullptr; }, StepTimeout)) {
        problem = "neither the next-level button nor the gift screen's continue appeared";
        return false;
    }
    if (!CloseRatePopup(problem)) {
        return false;
    }
    // Closing the popup can take many frames, so the button found by the earlier wait may be gone
    // or replaced by another.
    engine::ui::Button* button = wayOn();
    if (!button) {
        problem = "the way on went away while the rate popup closed";
        return false;
    }
    const bool gift = Ui()->GiftScreen && button != Ui()->WinScreen->NextLevel.Get();
    const bool claiming = gift && button == Ui()->GiftScreen->Claim.Get();
    TapCentre(button->GetGameObject());
    // Either sign is enough, because the state stays Won on the next level's start screen and only
    // the current screen changes there.
    const auto ledOn = [] {
        return GameManager::GameState() != State::Won || !Ui() || Ui()->CurrentScreen() != UIScreens::Win;
    };
    if (claiming) {
        // A won skin waits for the player's choice; gems lead on by themselves.
        const auto skinShown = [] {
            return Ui() && Ui()->GiftScreen && Ui()->GiftScreen->UseSkin &&
                   Ui()->GiftScreen->UseSkin->GetGameObject().ActiveInHierarchy();
        };
        // Without a video to watch the claim does nothing: the bot tries again a few times, as
        // the network may load one meanwhile, and then gives the gift up.
        constexpr int ClaimTries = 3;
        constexpr float RewardWait = 4.0f;
        bool came = false;
        for (int attempt = 0; attempt < ClaimTries && !came; ++attempt) {
            engine::ui::Button* claimButton =
                Ui() && Ui()->GiftScreen ? Ui()->GiftScreen->Claim.Get() : nullptr;
            // The first attempt uses the tap already made above, so the claim is pressed at most
            // three times in all. A claim button that has gone away ends the attempts early.
            if (attempt > 0) {
                if (!claimButton || !claimButton->GetGameObject().ActiveInHierarchy()) {
                    break;
                }
                TapCentre(claimButton->GetGameObject());
            }
            _session.Step(2);
            // An ad opened by the claim is watched and closed inside this wait. The 4 s count only
            // frames without an ad, so three attempts wait about 12 s of game time at most besides
            // the ads.
            came = Until([&] { return ledOn() || skinShown(); }, RewardWait);
        }
        if (!came) {
            const auto giveUp = [] {
                GiftScreen* screen = Ui() ? Ui()->GiftScreen.Get() : nullptr;
                engine::ui::Button* lose = screen ? screen->LoseGift.Get() : nullptr;
                return lose && lose->GetGameObject().ActiveInHierarchy() ? lose : nullptr;
            };
            // A late gift still counts here, so the wait also ends when the game has led on or the
            // skin has appeared.
            if (!Until([&] { return ledOn() || skinShown() || giveUp() != nullptr; }, StepTimeout)) {
                problem = "the claimed gift never came, and it could not be given up";
                return false;
            }
            // Everything is asked once more before the tap, so a gift that arrived in the last
            // frame is not given up.
            if (engine::ui::Button* lose = giveUp(); lose && !ledOn() && !skinShown()) {
                TapCentre(lose->GetGameObject());
            }
        }
        // The skin waits for an answer: UseWonSkins puts it on, otherwise the continue button
        // leaves it unused. Either press should lead on, which the wait below checks.
        if (!ledOn() && skinShown()) {
            GiftScreen& screen = *Ui()->GiftScreen;
            TapCentre((UseWonSkins ? screen.UseSkin : screen.TapToContinue)->GetGameObject());
        }
    }
    // All the ways through the win screen meet here: next level, continue, claimed gift and
    // given-up gift. For those that have already led on, the wait returns without stepping unless
    // an ad is showing.
    if (!Until(ledOn, StepTimeout)) {
        problem =
            gift ? "the gift screen's continue did not lead on" : "the next-level button did not lead on";
        return false;
    }
    return true;
}

}  // namespace zolvane
