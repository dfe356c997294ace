/*
 * Carries calls on a Tween or Sequence handle over to the shared core it points at. A method first
 * locks the weak pointer; when the core is gone, queries answer a default and other calls do
 * nothing. The lock is held until the method returns, so a callback that drops the last other
 * reference cannot free the core midway. Sequence methods also check that the timeline may still
 * be edited, then have SequenceCore place the element or adjust the length.
 */
#include "engine/tween/Tween.h"

#include <algorithm>

#include "engine/tween/TweenCore.h"

namespace engine {

using detail::SequenceCore;
using detail::TweenCore;

// Completed is cleared again when a sequence rewinds or moves back into a nested tween, so such a
// tween may turn active after it has read inactive.
template <class Self>
bool BasicTween<Self>::IsActive() const {
    const auto core = Lock();
    return core && !core->Killed && !core->Completed;
}

template <class Self>
bool BasicTween<Self>::IsPlaying() const {
    const auto core = Lock();
    return core && !core->Killed && !core->Completed && !core->Paused;
}

template <class Self>
bool BasicTween<Self>::IsStarted() const {
    const auto core = Lock();
    return core && core->Started;
}

// Excludes the delay. With 2-second loops and 3 repeats it answers 6, or 2 without loops; an
// endless tween inside a sequence counts one loop and answers 2.
template <class Self>
float BasicTween<Self>::Duration(bool includeLoops) const {
    const auto core = Lock();
    if (!core) {
        return 0.0f;
    }
    if (!includeLoops) {
        return static_cast<float>(core->LoopDuration);
    }
    if (core->Loops < 0 && core->Parent == nullptr) {
        return -1.0f;
    }
    return static_cast<float>(core->LoopDuration * core->PlayedLoops());
}

template <class Self>
float BasicTween<Self>::Elapsed() const {
    const auto core = Lock();
    return core ? static_cast<float>(core->Position) : 0.0f;
}

template <class Self>
int BasicTween<Self>::CompletedLoops() const {
    const auto core = Lock();
    return core ? core->CompletedLoops : 0;
}

template <class Self>
const void* BasicTween<Self>::Target() const {
    const auto core = Lock();
    return core ? core->Target : nullptr;
}

template <class Self>
Self& BasicTween<Self>::SetEase(Ease ease) {
    if (auto core = Lock()) {
        core->EaseType = ease;
    }
    return static_cast<Self&>(*this);
}

template <class Self>
Self& BasicTween<Self>::SetDelay(float seconds) {
    // AddTween measures delay and loops when the tween joins a sequence, so changing them
    // afterwards would no longer match the timeline's length and the places of later elements.
    if (auto core = Lock(); core && !core->Started && core->Parent == nullptr) {
        core->Delay = std::max(0.0f, seconds);
    }
    return static_cast<Self&>(*this);
}

template <class Self>
Self& BasicTween<Self>::SetLoops(int loops, LoopType type) {
    if (auto core = Lock(); core && !core->Started && core->Parent == nullptr) {
        // Any negative count becomes -1 and 0 becomes 1, so the core sees either endless or at
        // least one loop.
        core->Loops = loops < 0 ? -1 : std::max(1, loops);
        core->Loop = type;
    }
    return static_cast<Self&>(*this);
}

template <class Self>
Self& BasicTween<Self>::SetRelative(bool relative) {
    if (auto core = Lock(); core && !core->Started && core->Parent == nullptr) {
        core->Relative = relative;
    }
    return static_cast<Self&>(*this);
}

template <class Self>
Self& BasicTween<Self>::SetSpeedBased(bool speedBased) {
    if (auto core = Lock(); core && !core->Started && core->Parent == nullptr) {
        core->SpeedBased = speedBased;
    }
    return static_cast<Self&>(*this);
}

template <class Self>
Self& BasicTween<Self>::SetUpdate(bool independentOfTimeScale) {
    if (auto core = Lock()) {
        core->Unscaled = independentOfTimeScale;
    }
    return static_cast<Self&>(*this);
}

template <class Self>
Self& BasicTween<Self>::SetTarget(const void* target) {
    if (auto core = Lock()) {
        core->Target = target;
    }
    return static_cast<Self&>(*this);
}

template <class Self>
Self& BasicTween<Self>::SetLink(std::function<bool()> isAlive) {
    if (auto core = Lock()) {
        core->Link = std::move(isAlive);
    }
    return static_cast<Self&>(*this);
}

// Holds a single callback, so a second call replaces the first. Set after the start, it is stored
// but not run.
template <class Self>
Self& BasicTween<Self>::OnStart(TweenCallback callback) {
    if (auto core = Lock()) {
        core->StartCallback = std::move(callback);
    }
    return static_cast<Self&>(*this);
}

template <class Self>
Self& BasicTween<Self>::OnUpdate(TweenCallback callback) {
    if (auto core = Lock()) {
        core->UpdateCallback = std::move(callback);
    }
    return static_cast<Self&>(*this);
}

template <class Self>
Self& BasicTween<Self>::OnStepComplete(TweenCallback callback) {
    if (auto core = Lock()) {
        core->StepCompleteCallback = std::move(callback);
    }
    return static_cast<Self&>(*this);
}

template <class Self>
Self& BasicTween<Self>::OnComplete(TweenCallback callback) {
    if (auto core = Lock()) {
        core->CompleteCallback = std::move(callback);
    }
    return static_cast<Self&>(*this);
}

template <class Self>
Self& BasicTween<Self>::OnKill(TweenCallback callback) {
    if (auto core = Lock()) {
        core->KillCallback = std::move(callback);
    }
    return static_cast<Self&>(*this);
}

// Goto and MoveTo do not look at this flag, so a nested tween keeps following its sequence even
// when paused itself.
template <class Self>
Self& BasicTween<Self>::Pause() {
    if (auto core = Lock()) {
        core->Paused = true;
    }
    return static_cast<Self&>(*this);
}

template <class Self>
Self& BasicTween<Self>::Play() {
    if (auto core = Lock()) {
        core->Paused = false;
    }
    return static_cast<Self&>(*this);
}

template <class Self>
void BasicTween<Self>::Kill(bool complete) {
    const auto core = Lock();
    if (!core || core->Killed) {
        return;
    }
    // Comes before the jump to the end, which would write through the setter to an object that no
    // longer exists.
    if (core->LinkDead()) {
        core->KillNow(true);
        return;
    }
    if (complete) {
        core->CompleteNow(false);
    }
    core->KillNow(false);
}

template <class Self>
void BasicTween<Self>::Complete(bool withCallbacks) {
    const auto core = Lock();
    if (!core || core->Killed) {
        return;
    }
    if (core->LinkDead()) {
        core->KillNow(true);
        return;
    }
    // An endless tween makes CompleteNow answer false and goes on playing, whereas Kill(true)
    // still ends it.
    if (core->CompleteNow(withCallbacks)) {
        core->KillNow(false);
    }
}

// The member definitions live in this source file, so both handle types have to be instantiated
// here for other sources to link.
template class BasicTween<Tween>;
template class BasicTween<Sequence>;

Tween::Tween(const Sequence& sequence) : BasicTween(sequence._core) {}

namespace {

// The result borrows from core, so callers keep their locked pointer alive while using it.
SequenceCore* AsSequence(const std::shared_ptr<TweenCore>& core) {
    return core && core->IsSequence() ? static_cast<SequenceCore*>(core.get()) : nullptr;
}

}  // namespace

Sequence& Sequence::Append(const Tween& tween) {
    const auto core = Lock();
    SequenceCore* sequence = AsSequence(core);
    const auto added = tween.Lock();
    if (sequence && sequence->Accepts(added)) {
        sequence->AddTween(sequence->Length, added);
    }
    return *this;
}

// After appending 2 seconds and then 1 second, LastInsert is 2, so a joined tween starts at 2 as
// well, and further joins do the same.
Sequence& Sequence::Join(const Tween& tween) {
    const auto core = Lock();
    SequenceCore* sequence = AsSequence(core);
    const auto added = tween.Lock();
    if (sequence && sequence->Accepts(added)) {
        sequence->AddTween(sequence->LastInsert, added);
    }
    return *this;
}

Sequence& Sequence::Insert(float atPosition, const Tween& tween) {
    const auto core = Lock();
    SequenceCore* sequence = AsSequence(core);
    const auto added = tween.Lock();
    if (sequence && sequence->Accepts(added)) {
        sequence->AddTween(atPosition, added);
    }
    return *this;
}

Sequence& Sequence::Prepend(const Tween& tween) {
    const auto core = Lock();
    SequenceCore* sequence = AsSequence(core);
    const auto added = tween.Lock();
    if (sequence && sequence->Accepts(added)) {
        // Shift goes first so that the new tween is not moved itself. With Length 3 and a 2-second
        // tween, the old elements move by 2 and Length becomes 5, which AddTween then leaves as it
        // is.
        sequence->Shift(added->NestedLength());
        sequence->AddTween(0.0, added);
    }
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    const auto core = Lock();
    if (SequenceCore* sequence = AsSequence(core); sequence && sequence->CanEdit()) {
        // Taken before Length grows, so a Join after the pause starts with it: at Length 2, a
        // 1-second pause gives LastInsert 2 and Length 3.
        sequence->LastInsert = sequence->Length;
        sequence->Length += std::max(0.0f, seconds);
        sequence->LoopDuration = sequence->Length;
    }
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    const auto core = Lock();
    if (SequenceCore* sequence = AsSequence(core); sequence && sequence->CanEdit()) {
        sequence->Shift(seconds);
    }
    return *this;
}

Sequence& Sequence::AppendCallback(TweenCallback callback) {
    const auto core = Lock();
    if (SequenceCore* sequence = AsSequence(core); sequence && sequence->CanEdit()) {
        sequence->AddCallback(sequence->Length, std::move(callback));
    }
    return *this;
}

Sequence& Sequence::InsertCallback(float atPosition, TweenCallback callback) {
    const auto core = Lock();
    if (SequenceCore* sequence = AsSequence(core); sequence && sequence->CanEdit()) {
        // A time past the end stretches the timeline: at 5 with Length 2, Length becomes 5.
        sequence->AddCallback(atPosition, std::move(callback));
    }
    return *this;
}

}  // namespace engine
