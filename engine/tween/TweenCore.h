#pragma once

// Inside the tween library only: the state behind a Tween handle.

#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/Tween.h"

namespace engine::detail {

class SequenceCore;

class TweenCore {
public:
    virtual ~TweenCore() = default;

    Ease EaseType = DefaultEase;
    double Delay = 0.0;
    int Loops = 1;  // -1: endless
    LoopType Loop = LoopType::Restart;
    bool Relative = false;
    bool SpeedBased = false;
    bool Unscaled = false;
    const void* Target = nullptr;
    std::function<bool()> Link;
    TweenCallback StartCallback;
    TweenCallback UpdateCallback;
    TweenCallback StepCompleteCallback;
    TweenCallback CompleteCallback;
    TweenCallback KillCallback;
    // One loop in seconds; for a speed-based tween that has not started, the speed.
    double LoopDuration = 0.0;

    bool Started = false;
    bool Completed = false;
    bool Killed = false;
    bool Paused = false;
    SequenceCore* Parent = nullptr;
    // Own time since it was made, delay included; advanced by the manager for top-level tweens.
    double Clock = 0.0;
    double Position = 0.0;
    // Time into the current loop, running backwards on the way back of a yoyo.
    double LoopTime = 0.0;
    int CompletedLoops = 0;

    bool LinkDead() const { return Link && !Link(); }
    // Loops as played: endless ones play once inside a sequence.
    int PlayedLoops() const;
    // Length on a sequence's timeline: delay and every loop.
    double NestedLength() const;

    // Moves to time t of its own timeline (delay included), taking the start values on the way in.
    void Goto(double t, bool ownCallbacks, bool nestedCallbacks);
    // False for an endless top-level tween, which has no end to jump to.
    bool CompleteNow(bool nestedCallbacks);
    // silent: a dead link, so no callback may run.
    void KillNow(bool silent);
    // Back to the start values, as if not yet played (a sequence starting its next loop).
    void Rewind();

    virtual bool IsSequence() const { return false; }
    virtual void ForEachNested(const std::function<void(TweenCore&)>& visit) { (void)visit; }

protected:
    virtual void Startup() = 0;
    virtual double Distance() const { return 0.0; }
    // eased: the eased fraction of the loop; loop: the loop index (for incremental loops).
    virtual void Apply(double eased, int loop, bool nestedCallbacks) = 0;
    virtual void KillNested(bool silent) { (void)silent; }
    virtual void RewindState();
};

class SequenceCore final : public TweenCore {
public:
    SequenceCore() { EaseType = Ease::Linear; }

    struct Item {
        double At;
        std::shared_ptr<TweenCore> Tween;  // or
        TweenCallback Callback;
    };

    // False (with a warning) when the tween cannot join this timeline.
    bool Accepts(const std::shared_ptr<TweenCore>& tween) const;
    void AddTween(double at, std::shared_ptr<TweenCore> tween);
    void AddCallback(double at, TweenCallback callback);
    void Shift(double by);
    bool CanEdit() const;

    double Length = 0.0;
    double LastInsert = 0.0;

    bool IsSequence() const override { return true; }
    void ForEachNested(const std::function<void(TweenCore&)>& visit) override;

protected:
    void Startup() override;
    void Apply(double eased, int loop, bool nestedCallbacks) override;
    void KillNested(bool silent) override;
    void RewindState() override;

private:
    void MoveTo(double position, bool nestedCallbacks);

    std::vector<Item> _items;
    double _previous = -1.0;
    int _previousLoop = 0;
};

}  // namespace engine::detail
