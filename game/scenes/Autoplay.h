#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/scene/GameObject.h"
#include "game/core/LevelData.h"

namespace sdk::ads {
class AdMediation;
}

namespace zolvane {

class GameSession;
class Level;

struct AutoplayLevelReport {
    // The stored level number the level was played at (shown to the player plus one).
    int LevelNo = 0;
    int Moves = 0;
    // Game seconds from the start of play to the win.
    double Seconds = 0.0;
    // Won through the skip button's video rather than by moves.
    bool Skipped = false;
};

struct AutoplayResult {
    bool Ok = true;
    // What stopped the bot, naming the level and the step.
    std::string Problem;
    std::vector<AutoplayLevelReport> Levels;
    // Rewarded videos the bot asked for that came on screen, by the button that asked.
    int SkipVideos = 0;
    int GemVideos = 0;
    // Presses of the undo button and rewinds from the stuck notice (see Autoplay::HelpShare).
    int Undos = 0;
    int Rewinds = 0;
};

// Plays the game as a player would: real touches, scripted through the engine's input, on the
// "tap to start" area, on the towers, on the close button of a rating prompt in the way, and on
// the "next level" button or, from the fifth win on, the gift screen's "Continue" (or, with the
// gift on offer, its give-up or its claim). Each move is
// one the solver finds from the board's current stacks; moves alternate between a drag and two
// taps (a tap is used only where both towers can be touched). A full-screen ad stops it: it waits
// while the ad plays and closes it through its close button as soon as the ad lets it (sooner when
// the network closes its ads itself); the time an ad stays up counts against no step.
class Autoplay {
public:
    // Longest the bot waits for the game at any one step, in game seconds.
    static constexpr float StepTimeout = 10.0f;
    // Moves after which a level counts as stuck.
    static constexpr int MaxMovesPerLevel = 400;

    explicit Autoplay(GameSession& session) : _session(session) {}

    // Offered gifts are claimed (through a rewarded video) instead of given up; a won skin is then
    // used at once when UseWonSkins is set.
    bool ClaimGifts = false;
    bool UseWonSkins = false;
    // Every SkipEvery-th level (0: none) is skipped through the game screen's skip button when it
    // shows; a video that does not play, or pays nothing, leaves the level to be played.
    int SkipEvery = 0;
    // Before every GemVideoEvery-th level (0: none) the bot opens the skin screen from the start
    // screen, presses its watch-for-gems button when a video is offered, and closes the screen.
    int GemVideoEvery = 0;
    // In this share of its levels, picked by a generator seeded with HelpSeed, the bot takes its
    // first move back with the undo button and, where one of the moves then open loses the board,
    // makes it, waits for the stuck notice and takes its rewind; then it wins the level as usual.
    float HelpShare = 0.0f;
    unsigned HelpSeed = 0;
    // Beyond a search's own budget: its thread's start and its answer's way to the main thread.
    static constexpr double SearchSlackSeconds = 2.0;
    // Longest a full-screen ad may take to become closable, beyond its own countdown.
    static constexpr float AdTimeout = 10.0f;

    // Plays `levels` levels from the one the game is at (from its win screen: the next one); stops
    // at the first problem.
    AutoplayResult Play(int levels, const std::function<void(const AutoplayLevelReport&)>& onLevel = {});

    // Waits while a full-screen ad is up and closes it through its close button once it may be
    // closed; false (with the reason) when it will not go.
    bool GetPastAd(std::string& problem);

    // On a board that the stuck notice says can't be won any more, once that notice shows: presses
    // its rewind and waits until the board is back at rest on the position the rewind chose.
    bool TakeRewind(std::string& problem);

    // The board's stacks as level data, each hoop type a kind (numbered by rank of the type).
    static LevelData BoardState(const Level& level);

private:
    bool PlayLevel(AutoplayLevelReport& report, std::string& problem);
    // Steps until `done` (asked only while no full-screen ad is up), or until `seconds` of game time
    // without an ad and `realSeconds` of real time have both passed; an ad that will not go fails
    // the wait.
    bool Until(const std::function<bool()>& done, float seconds, double realSeconds = 0.0);
    bool AdShowing() const;
    sdk::ads::AdMediation* Network() const;
    bool TrySkip(AutoplayLevelReport& report, std::string& problem);
    bool WatchGemVideo(std::string& problem);
    bool WaitForPlay(std::string& problem);
    bool WaitForBoardAtRest(std::string& problem);
    // After a win: closes a rating prompt, then presses whichever button leads on.
    bool LeadOn(std::string& problem);
    bool CloseRatePopup(std::string& problem);
    bool PutBackSelectedHoop(std::string& problem);
    void TapCentre(const engine::GameObject& object);
    bool Drag(int from, int to, std::string& problem);
    bool TapMove(int from, int to, std::string& problem);
    void Tap(glm::vec2 point, int holdFrames);
    bool BoardAtRest() const;
    // The undo and the rewind of a level the help share picked.
    bool UseUndoAndRewind(std::string& problem);

    GameSession& _session;
    int _moveCount = 0;
    int _levelsBegun = 0;
    std::mt19937 _helpRandom;
    bool _helpSeeded = false;
    std::string _adProblem;
    AutoplayResult* _result = nullptr;
};

}  // namespace zolvane
