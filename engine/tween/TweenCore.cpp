/*
 * Turns an absolute time into a tween's state. Goto starts the tween once its delay is over, works
 * out the loop, the time within it and the eased fraction, passes them to Apply and then runs
 * callbacks. For a sequence, Apply moves along the timeline through MoveTo, which calls Goto on
 * the nested tweens in turn. A callback may kill the tween that is running it, so Killed is tested
 * again before work goes on.
 */
#include "engine/tween/TweenCore.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/log/Logger.h"

namespace engine::detail {

int TweenCore::PlayedLoops() const {
    return Loops < 0 ? 1 : std::max(1, Loops);
}

// A 0.5-second delay and three 2-second loops take 6.5 seconds; an endless tween counts one loop,
// which keeps the sequence finite.
double TweenCore::NestedLength() const {
    return Delay + std::max(0.0, LoopDuration) * PlayedLoops();
}

void TweenCore::Goto(double t, bool ownCallbacks, bool nestedCallbacks) {
    if (Killed) {
        return;
    }
    if (!Started) {
        if (t < Delay) {
            return;
        }
        Started = true;
        Startup();
        // Needs Startup first, since the distance depends on the start value. A speed of 5 over a
        // distance of 20 gives 4 seconds; a speed of 0 ends the tween at this step.
        if (SpeedBased && Parent == nullptr && !IsSequence()) {
            const double speed = LoopDuration;
            LoopDuration = speed > 0.0 ? Distance() / speed : 0.0;
        }
        if (ownCallbacks && StartCallback) {
            StartCallback();
            if (Killed) {
                return;
            }
        }
    }

    const bool endless = Loops < 0 && Parent == nullptr;
    const int loops = PlayedLoops();
    const double played = std::max(0.0, t - Delay);
    // Zero duration is done even when endless, which also keeps the division below from a zero
    // divisor.
    const bool done = LoopDuration <= 0.0 || (!endless && played >= LoopDuration * loops);
    int loop = 0;
    double time = 0.0;
    const double length = std::max(0.0, LoopDuration);
    if (done) {
        loop = loops - 1;
        time = length;
        Position = length * loops;
    } else {
        // With 2-second loops and 5 seconds played, whole is 2 and time is 1, so the third pass is
        // halfway.
        const double whole = std::floor(played / LoopDuration);
        loop = whole >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                             : static_cast<int>(whole);
        time = std::clamp(played - whole * LoopDuration, 0.0, LoopDuration);
        Position = played;
        Completed = false;
    }
    // Odd passes run in reverse: 0.5 seconds into a 2-second pass becomes 1.5. Two yoyo loops
    // therefore finish at the start value.
    const bool backwards = Loop == LoopType::Yoyo && loop % 2 == 1;
    if (backwards) {
        time = length - time;
    }
    LoopTime = time;
    const double fraction = length > 0.0 ? time / length : (backwards ? 0.0 : 1.0);
    const double eased = EaseType == Ease::Linear
                             ? fraction
                             : static_cast<double>(EaseValue(EaseType, static_cast<float>(fraction)));

    const int loopsBefore = CompletedLoops;
    CompletedLoops = done ? loops : loop;
    Apply(eased, loop, nestedCallbacks);
    if (Killed) {
        return;
    }
    if (ownCallbacks) {
        if (UpdateCallback) {
            UpdateCallback();
            if (Killed) {
                return;
            }
        }
        if (StepCompleteCallback) {
            // One long step can pass several loops: going from 1 to 3 runs the callback twice, and
            // moving backwards runs none.
            for (int i = loopsBefore; i < CompletedLoops; ++i) {
                StepCompleteCallback();
                if (Killed) {
                    return;
                }
            }
        }
    }
    if (done && !Completed) {
        Completed = true;
        if (ownCallbacks && CompleteCallback) {
            CompleteCallback();
        }
    }
}

bool TweenCore::CompleteNow(bool nestedCallbacks) {
    if (Killed || (Loops < 0 && Parent == nullptr)) {
        return false;
    }
    Goto(std::numeric_limits<double>::infinity(), true, nestedCallbacks);
    return true;
}

void TweenCore::KillNow(bool silent) {
    if (Killed) {
        return;
    }
    // Set before any callback, so a Kill made from inside one returns at once.
    Killed = true;
    KillNested(silent);
    if (!silent && KillCallback) {
        KillCallback();
    }
}

// Started stays true, so a replay keeps the start values taken the first time and does not run
// StartCallback again.
void TweenCore::Rewind() {
    if (!Started || Killed) {
        return;
    }
    RewindState();
    Completed = false;
    CompletedLoops = 0;
    Position = 0.0;
}

void TweenCore::RewindState() {
    if (LoopDuration > 0.0) {
        LoopTime = 0.0;
        Apply(0.0, 0, false);
    }
}

// Sequences.

bool SequenceCore::CanEdit() const {
    if (Killed) {
        return false;
    }
    if (Started) {
        Log().Warning("Tween sequence: elements added after it started are ignored");
        return false;
    }
    return true;
}

bool SequenceCore::Accepts(const std::shared_ptr<TweenCore>& tween) const {
    if (!CanEdit()) {
        return false;
    }
    if (!tween || tween->Killed) {
        return false;
    }
    if (tween->Parent != nullptr || tween->Started) {
        Log().Warning("Tween sequence: a tween that already plays or sits in a sequence cannot be added");
        return false;
    }
    // A cycle would make ForEachNested recurse without end, so the search covers everything nested
    // in the tween.
    bool containsThis = tween.get() == this;
    tween->ForEachNested([&](TweenCore& nested) { containsThis = containsThis || &nested == this; });
    if (containsThis) {
        Log().Warning("Tween sequence: a sequence cannot be added to itself");
        return false;
    }
    return true;
}

// Call only after Accepts. The tween's length is measured here, once: a 4-second tween at 2 grows
// a Length of 3 to 6.
void SequenceCore::AddTween(double at, std::shared_ptr<TweenCore> tween) {
    at = std::max(0.0, at);
    tween->Parent = this;
    Length = std::max(Length, at + tween->NestedLength());
    LastInsert = at;
    LoopDuration = Length;
    _items.push_back({at, std::move(tween), {}});
}

void SequenceCore::AddCallback(double at, TweenCallback callback) {
    at = std::max(0.0, at);
    Length = std::max(Length, at);
    LastInsert = at;
    LoopDuration = Length;
    _items.push_back({at, nullptr, std::move(callback)});
}

void SequenceCore::Shift(double by) {
    by = std::max(0.0, by);
    for (Item& item : _items) {
        item.At += by;
    }
    Length += by;
    LastInsert = 0.0;
    LoopDuration = Length;
}

void SequenceCore::ForEachNested(const std::function<void(TweenCore&)>& visit) {
    for (Item& item : _items) {
        if (item.Tween) {
            visit(*item.Tween);
            item.Tween->ForEachNested(visit);
        }
    }
}

void SequenceCore::Startup() {
    // Later elements win where two touch the same value, so play them in timeline order.
    std::stable_sort(_items.begin(), _items.end(), [](const Item& a, const Item& b) { return a.At < b.At; });
    LoopDuration = Length;
}

void SequenceCore::Apply(double eased, int loop, bool nestedCallbacks) {
    // Linear timelines go by the time itself, so elements meet their exact start times.
    const double position = EaseType == Ease::Linear ? LoopTime : std::clamp(eased, 0.0, 1.0) * Length;
    // A new pass first plays the old one out, then rewinds. With Length 2, going from 1.5 to 0.5
    // of the next loop moves to 2, rewinds, then moves to 0.5, so the last half second is not
    // skipped. Yoyo turns back by position alone.
    if (loop != _previousLoop && Loop != LoopType::Yoyo) {
        if (loop > _previousLoop) {
            MoveTo(Length, nestedCallbacks);
            if (Killed) {
                return;
            }
        }
        RewindState();
    }
    _previousLoop = loop;
    MoveTo(position, nestedCallbacks);
}

void SequenceCore::MoveTo(double position, bool nestedCallbacks) {
    const double from = _previous;
    _previous = position;
    // The timeline is locked once started, so callbacks can kill but never reshape _items.
    if (position >= from) {
        for (size_t i = 0; i < _items.size() && !Killed; ++i) {
            Item& item = _items[i];
            if (!item.Tween) {
                // The open lower bound runs a callback at 1.0 just once over the steps 0.9, 1.0
                // and 1.1: on the second.
                if (nestedCallbacks && item.Callback && from < item.At && item.At <= position) {
                    item.Callback();
                }
                continue;
            }
            TweenCore& tween = *item.Tween;
            if (tween.Killed) {
                continue;
            }
            if (tween.LinkDead()) {
                tween.KillNow(true);
                continue;
            }
            const double local = position - item.At;
            // A finished tween is skipped so that it stops overwriting values that later elements
            // now drive; until Completed is set, a step past its end still goes through.
            if (local < 0.0 || (tween.Completed && local >= tween.NestedLength())) {
                continue;
            }
            tween.Goto(local, nestedCallbacks, nestedCallbacks);
        }
        return;
    }
    // Walks from last to first so that the earliest element writes last and its value stands.
    // Inserted callbacks do not run in this direction.
    for (size_t i = _items.size(); i-- > 0 && !Killed;) {
        Item& item = _items[i];
        if (!item.Tween || item.Tween->Killed || !item.Tween->Started) {
            continue;
        }
        TweenCore& tween = *item.Tween;
        if (tween.LinkDead()) {
            tween.KillNow(true);
            continue;
        }
        const double local = position - item.At;
        const double fromLocal = from - item.At;
        const double length = tween.NestedLength();
        // Skips tweens the move did not cross. For one spanning 1 to 2, going from 3 to 2.5 is
        // skipped, while 3 to 0.5 gives local -0.5, clamped to 0, its start.
        if ((local < 0.0 && fromLocal < 0.0) || (local >= length && fromLocal >= length)) {
            continue;
        }
        tween.Goto(std::max(0.0, local), nestedCallbacks, nestedCallbacks);
    }
}

void SequenceCore::RewindState() {
    for (size_t i = _items.size(); i-- > 0;) {
        Item& item = _items[i];
        if (item.Tween && !item.Tween->LinkDead()) {
            item.Tween->Rewind();
        }
    }
    // Below 0, so that a callback at time 0 passes the from < item.At test on the next pass.
    _previous = -1.0;
    _previousLoop = 0;
}

void SequenceCore::KillNested(bool silent) {
    for (Item& item : _items) {
        if (item.Tween) {
            // A nested tween whose object is gone is killed silently even when the sequence is
            // not.
            item.Tween->KillNow(silent || item.Tween->LinkDead());
        }
    }
}

}  // namespace engine::detail
