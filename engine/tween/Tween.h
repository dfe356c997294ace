#pragma once

#include <functional>
#include <memory>

#include "engine/tween/Ease.h"

namespace engine {

namespace detail {
class TweenCore;
}

// How a tween with more than one loop repeats: from its start again, back and forth, or onward
// (each pass adds the change once more, so a 0->90 turn continues 90->180, 180->270 ...).
enum class LoopType { Restart, Yoyo, Incremental };

using TweenCallback = std::function<void()>;

// The handle of a tween or sequence. Cheap to copy, and safe to keep and call after the tween has
// finished, been killed or its manager is gone: it then reads inactive and every call does nothing.
// Setters return the handle so they chain; settings that shape the timeline (delay, loops, relative,
// speed-based) take effect only when made before the tween starts playing or joins a sequence.
// A tween of zero duration ends at its first step, looped or not.
template <class Self>
class BasicTween {
public:
    BasicTween() = default;

    // Alive: neither killed nor finished.
    bool IsActive() const;
    // Alive and not paused (a tween waiting out its delay is playing).
    bool IsPlaying() const;
    // Its delay is over and its start values have been taken.
    bool IsStarted() const;
    explicit operator bool() const { return IsActive(); }

    // One loop, or all loops (an endless tween answers -1). A speed-based tween knows its duration
    // only once it has started.
    float Duration(bool includeLoops = true) const;
    // Playing time since the end of the delay.
    float Elapsed() const;
    int CompletedLoops() const;
    const void* Target() const;

    Self& SetEase(Ease ease);
    Self& SetDelay(float seconds);
    // loops -1 repeats without end.
    Self& SetLoops(int loops, LoopType type = LoopType::Restart);
    // The end value is an offset from the start value, taken when the tween starts.
    Self& SetRelative(bool relative = true);
    // The duration given at creation is a speed in units per second; the duration becomes
    // distance / speed when the tween starts. Ignored inside a sequence.
    Self& SetSpeedBased(bool speedBased = true);
    // true: the tween runs on the unscaled clock. Ignored inside a sequence (it follows the sequence).
    Self& SetUpdate(bool independentOfTimeScale);
    // The identity used by TweenManager::Kill(target).
    Self& SetTarget(const void* target);
    // Asked before every step; once it answers false the tween is dropped without touching its target
    // again and without calling any of its callbacks, since they may belong to the dead object.
    Self& SetLink(std::function<bool()> isAlive);

    // When the delay is over and the start values have been taken.
    Self& OnStart(TweenCallback callback);
    // After every step that changed the value.
    Self& OnUpdate(TweenCallback callback);
    // At the end of each loop.
    Self& OnStepComplete(TweenCallback callback);
    // When the last loop ends (never for an endless tween), or on Complete / Kill(true).
    Self& OnComplete(TweenCallback callback);
    // When the tween goes away for any reason but a dead link: finished, killed, or its sequence killed.
    Self& OnKill(TweenCallback callback);

    Self& Pause();
    Self& Play();

    // Stops the tween. With complete, it first jumps to its end values and calls OnComplete.
    void Kill(bool complete = false);
    // Jumps to the end values, calls OnComplete and ends the tween. No effect on an endless tween.
    // For a sequence, withCallbacks also runs the nested tweens' callbacks and the inserted callbacks
    // that the jump passes over; the sequence's own callbacks run either way.
    void Complete(bool withCallbacks = false);

protected:
    explicit BasicTween(std::weak_ptr<detail::TweenCore> core) : _core(std::move(core)) {}
    std::shared_ptr<detail::TweenCore> Lock() const { return _core.lock(); }

    std::weak_ptr<detail::TweenCore> _core;

    friend class TweenManager;
    friend class Tween;
    friend class Sequence;
};

class Sequence;

class Tween : public BasicTween<Tween> {
public:
    Tween() = default;
    // A sequence is a tween too: it can be kept as one and nested in another sequence.
    Tween(const Sequence& sequence);  // NOLINT(google-explicit-constructor)

private:
    explicit Tween(std::weak_ptr<detail::TweenCore> core) : BasicTween(std::move(core)) {}
    friend class TweenManager;
    friend class Sequence;
};

// A timeline of tweens, pauses and callbacks played as one tween. Build it before it starts (in the
// frame it is made); additions after that are refused with a warning. A tween added here stops
// running on its own and follows the sequence's clock. Its delay counts as part of its place on the
// timeline; endless loops inside a sequence play once. The timeline itself runs linear unless
// SetEase says otherwise; incremental loops of a sequence restart it.
class Sequence : public BasicTween<Sequence> {
public:
    Sequence() = default;

    // At the current end of the timeline.
    Sequence& Append(const Tween& tween);
    // At the same time as the element added just before (tween, pause or callback).
    Sequence& Join(const Tween& tween);
    // At the given time from the start of the timeline.
    Sequence& Insert(float atPosition, const Tween& tween);
    // At the start, moving everything else later by the tween's length.
    Sequence& Prepend(const Tween& tween);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(TweenCallback callback);
    Sequence& InsertCallback(float atPosition, TweenCallback callback);

private:
    explicit Sequence(std::weak_ptr<detail::TweenCore> core) : BasicTween(std::move(core)) {}
    friend class TweenManager;
    friend class Tween;
};

}  // namespace engine
