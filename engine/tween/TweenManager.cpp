/*
 * Builds tweens for values, rotations, paths, punches and shakes, and drives them frame by frame.
 * Each kind is a TweenCore subclass that reads its start value through the getter in Startup and
 * writes through the setter in Apply, which receives an eased fraction and a loop index. The
 * factory methods append cores to one list; Update advances the clock of each top-level core that
 * is neither paused nor killed and hands it to Goto. Killed cores, and those that joined a
 * sequence, stay listed until Sweep runs at the end of Update, so the other methods have to skip
 * them.
 */
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "engine/scene/Euler.h"
#include "engine/tween/TweenCore.h"

namespace engine {

using detail::SequenceCore;
using detail::TweenCore;

namespace {

// The Magnitude overloads measure a change in the value's own units, so that ValueCore can report
// one distance for scalars and vectors: from (0, 0) to (3, 4) is 5.
float Magnitude(float v) {
    return std::abs(v);
}
float Magnitude(int v) {
    return static_cast<float>(std::abs(v));
}
template <int N>
float Magnitude(const glm::vec<N, float>& v) {
    return glm::length(v);
}

// The fraction is not clamped here, so one above 1 carries the value past its end; incremental
// loops depend on that.
float Mix(float start, float change, float f) {
    return start + change * f;
}
// Works in double and rounds to the nearest integer, halves away from zero: start 0, change 5,
// fraction 0.5 gives 2.5 and so 3. Truncating would reach each whole value late, and the end only
// at the full fraction.
int Mix(int start, int change, float f) {
    return static_cast<int>(std::lround(static_cast<double>(start) + static_cast<double>(change) * f));
}
template <int N>
glm::vec<N, float> Mix(const glm::vec<N, float>& start, const glm::vec<N, float>& change, float f) {
    return start + change * f;
}

// Incremental loops carry on from where the last pass ended.
float LoopFraction(const TweenCore& core, float eased, int loop) {
    // With start 10 and change 4, a quarter of the way into loop 2 gives 2.25, so the value is 10
    // + 4 * 2.25 = 19.
    return core.Loop == LoopType::Incremental ? eased + static_cast<float>(loop) : eased;
}

template <class T>
class ValueCore final : public TweenCore {
public:
    ValueCore(std::function<T()> getter, std::function<void(T)> setter, T end)
        : _getter(std::move(getter)), _setter(std::move(setter)), _end(end) {}

protected:
    void Startup() override {
        // A relative end can only be resolved now, as the start value is not known earlier. From
        // here on _end is absolute, and Distance and Apply both work from _end - _start.
        _start = _getter();
        if (Relative) {
            _end = _start + _end;
        }
    }
    double Distance() const override { return Magnitude(_end - _start); }
    void Apply(double easedFraction, int loop, bool) override {
        const float eased = static_cast<float>(easedFraction);
        _setter(Mix(_start, static_cast<T>(_end - _start), LoopFraction(*this, eased, loop)));
    }

private:
    std::function<T()> _getter;
    std::function<void(T)> _setter;
    T _start{};
    T _end{};
};

// The mode decides which fields matter: Fast uses _turn and _axis, FastBeyond360 uses the two
// angle triples, and the axis-add modes scale _angles directly.
class RotateCore final : public TweenCore {
public:
    RotateCore(std::function<glm::quat()> getter, std::function<void(glm::quat)> setter, glm::vec3 end,
               RotateMode mode)
        : _getter(std::move(getter)), _setter(std::move(setter)), _angles(end), _mode(mode) {}

protected:
    void Startup() override {
        // The acos below gives half the turn only for unit quaternions, so the start is normalized
        // first.
        _start = glm::normalize(_getter());
        switch (_mode) {
            case RotateMode::Fast: {
                const glm::vec3 target = Relative ? QuatToEuler(_start) + _angles : _angles;
                glm::quat end = EulerToQuat(target);
                // A quaternion and its negative are the same rotation, but a negative dot product
                // means the turn between them goes the long way round. For an end 270 degrees
                // about y from identity, w is about -0.707; negated it is 0.707, which gives a 90
                // degree turn the other way.
                if (glm::dot(_start, end) < 0.0f) {
                    end = -end;
                }
                const glm::quat delta = glm::normalize(end * glm::inverse(_start));
                // Rounding can leave w slightly above 1, where acos returns NaN.
                _turn = 2.0f * std::acos(std::clamp(delta.w, -1.0f, 1.0f));
                const glm::vec3 axis(delta.x, delta.y, delta.z);
                // When start and end coincide the vector part is close to zero and cannot be
                // normalized. The turn is then close to zero too, so any unit axis will do.
                _axis = glm::length(axis) > 1e-7f ? glm::normalize(axis) : glm::vec3(0, 1, 0);
                break;
            }
            case RotateMode::FastBeyond360:
                _startAngles = QuatToEuler(_start);
                _endAngles = Relative ? _startAngles + _angles : _angles;
                break;
            // Nothing to prepare: _angles is already the whole change, and Apply multiplies it
            // onto _start.
            case RotateMode::WorldAxisAdd:
            case RotateMode::LocalAxisAdd:
                break;
        }
    }
    // Degrees in each mode, so _turn, kept in radians, is converted. Valid only after Startup has
    // filled the fields.
    double Distance() const override {
        switch (_mode) {
            case RotateMode::Fast:
                return glm::degrees(_turn);
            case RotateMode::FastBeyond360:
                return glm::length(_endAngles - _startAngles);
            case RotateMode::WorldAxisAdd:
            case RotateMode::LocalAxisAdd:
                return glm::length(_angles);
        }
        return 0.0;
    }
    void Apply(double easedFraction, int loop, bool) override {
        const float eased = static_cast<float>(easedFraction);
        const float f = LoopFraction(*this, eased, loop);
        switch (_mode) {
            case RotateMode::Fast:
                // The delta was built as end * inverse(start), so it must be multiplied on the
                // left: at fraction 1 the product is then the end rotation.
                _setter(glm::angleAxis(_turn * f, _axis) * _start);
                break;
            case RotateMode::FastBeyond360:
                _setter(EulerToQuat(_startAngles + (_endAngles - _startAngles) * f));
                break;
            case RotateMode::WorldAxisAdd:
                // Left multiplication turns about the world axes, right multiplication (below)
                // about the object's own. The angles are scaled before conversion, so (0, 720, 0)
                // at half way is a full 360 degrees instead of being folded into a short turn.
                _setter(EulerToQuat(_angles * f) * _start);
                break;
            case RotateMode::LocalAxisAdd:
                _setter(_start * EulerToQuat(_angles * f));
                break;
        }
    }

private:
    std::function<glm::quat()> _getter;
    std::function<void(glm::quat)> _setter;
    glm::vec3 _angles;
    RotateMode _mode;
    glm::quat _start{1, 0, 0, 0};
    float _turn = 0.0f;
    glm::vec3 _axis{0, 1, 0};
    glm::vec3 _startAngles{0.0f};
    glm::vec3 _endAngles{0.0f};
};

class PathCore final : public TweenCore {
public:
    PathCore(std::function<glm::vec3()> getter, std::function<void(glm::vec3)> setter,
             std::vector<glm::vec3> waypoints, PathType type, int subdivisions)
        : _getter(std::move(getter)),
          _setter(std::move(setter)),
          _waypoints(std::move(waypoints)),
          _type(type),
          _subdivisions(subdivisions) {}

protected:
    // The path starts at the current value, so it can be built only when the tween starts.
    void Startup() override {
        const glm::vec3 start = _getter();
        std::vector<glm::vec3> points;
        points.reserve(_waypoints.size() + 1);
        points.push_back(start);
        for (const glm::vec3& w : _waypoints) {
            // Relative waypoints are offsets from the start, not from each other: start 1 with
            // waypoints 2 and 3 gives 3 and 4.
            points.push_back(Relative ? start + w : w);
        }
        _path = TweenPath(std::move(points), _type, _subdivisions);
        _waypoints.clear();
        // points has been moved from, so the ends are read back from the path. Their difference is
        // what one incremental loop adds; it is zero for fewer than two points or when the ends
        // meet.
        const auto& kept = _path.Points();
        _change = kept.size() >= 2 ? kept.back() - kept.front() : glm::vec3(0.0f);
    }
    double Distance() const override { return _path.Length(); }
    void Apply(double easedFraction, int loop, bool) override {
        const float eased = static_cast<float>(easedFraction);
        // Unlike LoopFraction, this keeps the loop index out of the fraction and shifts the whole
        // path instead: with a change of (5, 0, 0), loop 2 plays the same shape (10, 0, 0) further
        // on.
        const float pass = Loop == LoopType::Incremental ? static_cast<float>(loop) : 0.0f;
        _setter(_path.PointAt(eased) + _change * pass);
    }

private:
    std::function<glm::vec3()> _getter;
    std::function<void(glm::vec3)> _setter;
    std::vector<glm::vec3> _waypoints;
    PathType _type;
    int _subdivisions;
    TweenPath _path;
    glm::vec3 _change{0.0f};
};

// Offsets at evenly spaced moments, the first and last zero, joined by smooth half-swings.
class Swings {
public:
    explicit Swings(std::vector<glm::vec3> keys) : _keys(std::move(keys)) {}
    // Finds the segment and eases between its two keys with half a cosine wave, so the motion
    // slows to a stop at each key. With five keys, fraction 0.3 scales to 1.2: segment 1, local
    // 0.2, smoothed to about 0.095.
    glm::vec3 At(float fraction) const {
        const int segments = static_cast<int>(_keys.size()) - 1;
        if (segments < 1) {
            return glm::vec3(0.0f);
        }
        const float scaled = std::clamp(fraction, 0.0f, 1.0f) * static_cast<float>(segments);
        // At fraction 1 the scaled value equals the segment count, and the key after it would lie
        // past the end of the vector. Staying in the last segment gives local 1, which is the last
        // key.
        const int index = std::min(segments - 1, static_cast<int>(scaled));
        const float local = scaled - static_cast<float>(index);
        const float smooth = 0.5f - 0.5f * std::cos(local * glm::pi<float>());
        const glm::vec3& a = _keys[static_cast<size_t>(index)];
        const glm::vec3& b = _keys[static_cast<size_t>(index + 1)];
        return a + (b - a) * smooth;
    }

private:
    std::vector<glm::vec3> _keys;
};

// Returns the number of segments between keys: vibrato 10 over 0.5 seconds gives 10. The minimum
// of 2 leaves at least one key between the two resting ones, even for a zero or negative vibrato
// or duration.
int SwingCount(int vibrato, float duration) {
    // A swing out and one back per vibration.
    return std::max(2, static_cast<int>(std::lround(2.0f * static_cast<float>(std::max(0, vibrato)) *
                                                    std::max(0.0f, duration))));
}

// Strength of swing j of n (1..n-1), falling evenly from full to the last.
float Fade(int j, int n) {
    // For n = 5 the strengths are 1, 0.75, 0.5 and 0.25. With n = 2 there is a single swing, which
    // keeps full strength.
    return n <= 2 ? 1.0f : 1.0f - static_cast<float>(j - 1) / static_cast<float>(n - 1);
}

// Odd keys swing out and even keys swing back, the latter scaled by elasticity; at 0 they rest on
// the start instead of crossing it. Four segments with punch 1 and elasticity 0.5 give about 0, 1,
// -0.33, 0.33, 0.
std::vector<glm::vec3> PunchKeys(glm::vec3 punch, float duration, int vibrato, float elasticity) {
    const int n = SwingCount(vibrato, duration);
    const float back = std::clamp(elasticity, 0.0f, 1.0f);
    std::vector<glm::vec3> keys(static_cast<size_t>(n + 1), glm::vec3(0.0f));
    for (int j = 1; j < n; ++j) {
        const float side = j % 2 == 1 ? 1.0f : -back;
        keys[static_cast<size_t>(j)] = punch * (side * Fade(j, n));
    }
    return keys;
}

// Keeps the top 24 bits of the 32-bit draw and divides by 2 to the 24th. A float holds 24 bits
// exactly, so the result lies in 0..1 and cannot round up to 1.
float Uniform01(std::mt19937& random) {
    return static_cast<float>(random() >> 8) * (1.0f / 16777216.0f);
}

// dir turned by up to maxDegrees about a random axis across it.
glm::vec3 Perturb(const glm::vec3& dir, float maxDegrees, std::mt19937& random) {
    const float angle = glm::radians(std::clamp(maxDegrees, 0.0f, 180.0f)) * Uniform01(random);
    // Picks a random direction on the unit sphere and crosses it with dir to get an axis at right
    // angles. If the two are nearly parallel the cross product is too short to normalize, so it
    // draws again; after eight failures dir is returned unturned. The length test assumes dir is a
    // unit vector.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const float z = 2.0f * Uniform01(random) - 1.0f;
        const float phi = glm::two_pi<float>() * Uniform01(random);
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const glm::vec3 axis = glm::cross(dir, glm::vec3(r * std::cos(phi), r * std::sin(phi), z));
        if (glm::length(axis) > 1e-3f) {
            return glm::angleAxis(angle, glm::normalize(axis)) * dir;
        }
    }
    return dir;
}

std::vector<glm::vec3> ShakeKeys(glm::vec3 strength, float duration, int vibrato, float randomness,
                                 bool fadeOut, std::mt19937& random) {
    const int n = SwingCount(vibrato, duration);
    std::vector<glm::vec3> keys(static_cast<size_t>(n + 1), glm::vec3(0.0f));
    const float size = glm::length(strength);
    // Zero strength has no direction to divide out. The keys stay zero and nothing is drawn from
    // the generator.
    if (size <= 0.0f) {
        return keys;
    }
    const glm::vec3 axis = strength / size;
    // The sides alternate along the strength axis, each turned at random and scaled back to full
    // size: strength (3, 0, 4) has size 5 and axis (0.6, 0, 0.8). The first and last keys are
    // skipped, so they stay zero and the shake ends on its start value.
    for (int j = 1; j < n; ++j) {
        const glm::vec3 side = j % 2 == 1 ? axis : -axis;
        keys[static_cast<size_t>(j)] =
            Perturb(side, randomness, random) * (size * (fadeOut ? Fade(j, n) : 1.0f));
    }
    return keys;
}

// Plays prepared offsets around the start value, for both punch and shake. The loop index is
// ignored, so each loop repeats the same keys in place, even an incremental one.
class SwingCore final : public TweenCore {
public:
    SwingCore(std::function<glm::vec3()> getter, std::function<void(glm::vec3)> setter,
              std::vector<glm::vec3> keys)
        : _getter(std::move(getter)), _setter(std::move(setter)), _swings(std::move(keys)) {}

protected:
    void Startup() override { _start = _getter(); }
    void Apply(double eased, int, bool) override { _setter(_start + _swings.At(static_cast<float>(eased))); }

private:
    std::function<glm::vec3()> _getter;
    std::function<void(glm::vec3)> _setter;
    Swings _swings;
    glm::vec3 _start{0.0f};
};

// The rotation counterpart of SwingCore: offsets are read as Euler angles and multiplied on the
// right, so they turn about the object's own axes.
class RotationSwingCore final : public TweenCore {
public:
    RotationSwingCore(std::function<glm::quat()> getter, std::function<void(glm::quat)> setter,
                      std::vector<glm::vec3> keys)
        : _getter(std::move(getter)), _setter(std::move(setter)), _swings(std::move(keys)) {}

protected:
    void Startup() override { _start = _getter(); }
    void Apply(double eased, int, bool) override {
        _setter(_start * EulerToQuat(_swings.At(static_cast<float>(eased))));
    }

private:
    std::function<glm::quat()> _getter;
    std::function<void(glm::quat)> _setter;
    Swings _swings;
    glm::quat _start{1, 0, 0, 0};
};

// Not owned; null means that Tweens() falls back to its own static manager.
TweenManager* g_current = nullptr;

}  // namespace

// The manager.

TweenManager::TweenManager() : _random(5489u) {}

TweenManager::~TweenManager() {
    // Cores are shared, so one may outlive the manager; it is killed first, silently, so that no
    // callback runs during destruction.
    for (auto& core : _tweens) {
        core->KillNow(true);
    }
}

// Appending keeps the step order equal to the order of creation. It can also reallocate the
// vector, so loops that run callbacks go by index rather than by iterator.
template <class Core>
std::shared_ptr<Core> TweenManager::Add(std::shared_ptr<Core> core) {
    _tweens.push_back(core);
    return core;
}

void TweenManager::Update(float scaledDt, float unscaledDt) {
    // A callback may call Update again. Going on would advance the clocks twice and let the inner
    // Sweep free cores that the outer loop still points to.
    if (_updating) {
        return;
    }
    _updating = true;
    // A callback may throw (the frame loop reports it); the manager must still work next frame.
    struct EndOfUpdate {
        TweenManager& Manager;
        // Runs on normal return and when an exception unwinds. Tweens listed after the one that
        // threw are not stepped this frame, and their clocks do not advance.
        ~EndOfUpdate() {
            Manager._updating = false;
            Manager.Sweep();
        }
    } endOfUpdate{*this};
    // The count is taken once, so tweens added by callbacks wait for the next Update.
    const size_t count = _tweens.size();
    for (size_t i = 0; i < count; ++i) {
        // Callbacks may add tweens and move the vector, but nothing is freed before Sweep.
        TweenCore* const core = _tweens[i].get();
        // A core with a parent is moved by its sequence, so stepping it here as well would play it
        // twice.
        if (core->Killed || core->Parent != nullptr || core->Paused) {
            continue;
        }
        // Checked before the step, so that the setter is not called once the linked object is
        // gone.
        if (core->LinkDead()) {
            core->KillNow(true);
            continue;
        }
        // Goto takes an absolute time, not a step, so the clock adds up the frame times, delay
        // included.
        core->Clock += static_cast<double>(core->Unscaled ? unscaledDt : scaledDt);
        core->Goto(core->Clock, true, true);
        if (core->Completed) {
            core->KillNow(false);
        }
    }
}

// Dropping a core that joined a sequence only gives up the manager's share: the sequence's item
// holds its own shared pointer.
void TweenManager::Sweep() {
    std::erase_if(_tweens, [](const std::shared_ptr<TweenCore>& core) {
        return core->Killed || core->Parent != nullptr;
    });
}

// The five overloads differ only in the value type. A negative duration becomes zero; if the tween
// is speed-based, the same number is read as its speed.
Tween TweenManager::MakeValue(std::function<float()> getter, std::function<void(float)> setter, float end,
                              float duration) {
    auto core = Add(std::make_shared<ValueCore<float>>(std::move(getter), std::move(setter), end));
    core->LoopDuration = std::max(0.0f, duration);
    return Tween(core);
}

Tween TweenManager::MakeValue(std::function<int()> getter, std::function<void(int)> setter, int end,
                              float duration) {
    auto core = Add(std::make_shared<ValueCore<int>>(std::move(getter), std::move(setter), end));
    core->LoopDuration = std::max(0.0f, duration);
    return Tween(core);
}

Tween TweenManager::MakeValue(std::function<glm::vec2()> getter, std::function<void(glm::vec2)> setter,
                              glm::vec2 end, float duration) {
    auto core = Add(std::make_shared<ValueCore<glm::vec2>>(std::move(getter), std::move(setter), end));
    core->LoopDuration = std::max(0.0f, duration);
    return Tween(core);
}

Tween TweenManager::MakeValue(std::function<glm::vec3()> getter, std::function<void(glm::vec3)> setter,
                              glm::vec3 end, float duration) {
    auto core = Add(std::make_shared<ValueCore<glm::vec3>>(std::move(getter), std::move(setter), end));
    core->LoopDuration = std::max(0.0f, duration);
    return Tween(core);
}

Tween TweenManager::MakeValue(std::function<glm::vec4()> getter, std::function<void(glm::vec4)> setter,
                              glm::vec4 end, float duration) {
    auto core = Add(std::make_shared<ValueCore<glm::vec4>>(std::move(getter), std::move(setter), end));
    core->LoopDuration = std::max(0.0f, duration);
    return Tween(core);
}

// The getter returns a constant, so the tween starts from `from` however late it begins to play.
Tween TweenManager::Value(float from, float to, float duration, std::function<void(float)> onValue) {
    return MakeValue([from] { return from; }, std::move(onValue), to, duration);
}

Tween TweenManager::Value(int from, int to, float duration, std::function<void(int)> onValue) {
    return MakeValue([from] { return from; }, std::move(onValue), to, duration);
}

Tween TweenManager::Rotate(std::function<glm::quat()> getter, std::function<void(glm::quat)> setter,
                           glm::vec3 endDegrees, float duration, RotateMode mode) {
    auto core = Add(std::make_shared<RotateCore>(std::move(getter), std::move(setter), endDegrees, mode));
    core->LoopDuration = std::max(0.0f, duration);
    return Tween(core);
}

Tween TweenManager::Path(std::function<glm::vec3()> getter, std::function<void(glm::vec3)> setter,
                         std::vector<glm::vec3> waypoints, float duration, PathType type, int subdivisions) {
    auto core = Add(std::make_shared<PathCore>(std::move(getter), std::move(setter), std::move(waypoints),
                                               type, subdivisions));
    core->LoopDuration = std::max(0.0f, duration);
    return Tween(core);
}

// The number of swings is fixed here from the given duration. The keys are spaced by fraction, so
// a different loop length later would stretch the same swings rather than add more.
Tween TweenManager::Punch(std::function<glm::vec3()> getter, std::function<void(glm::vec3)> setter,
                          glm::vec3 punch, float duration, int vibrato, float elasticity) {
    auto core = Add(std::make_shared<SwingCore>(std::move(getter), std::move(setter),
                                                PunchKeys(punch, duration, vibrato, elasticity)));
    core->LoopDuration = std::max(0.0f, duration);
    return Tween(core);
}

Tween TweenManager::Shake(std::function<glm::vec3()> getter, std::function<void(glm::vec3)> setter,
                          float duration, glm::vec3 strength, int vibrato, float randomness, bool fadeOut) {
    // The random keys are drawn now, not when the tween starts, so the order of the calls that
    // make shakes decides which numbers each one gets.
    auto core = Add(
        std::make_shared<SwingCore>(std::move(getter), std::move(setter),
                                    ShakeKeys(strength, duration, vibrato, randomness, fadeOut, _random)));
    core->LoopDuration = std::max(0.0f, duration);
    return Tween(core);
}

Tween TweenManager::ShakeRotation(std::function<glm::quat()> getter, std::function<void(glm::quat)> setter,
                                  float duration, glm::vec3 strength, int vibrato, float randomness,
                                  bool fadeOut) {
    auto core = Add(std::make_shared<RotationSwingCore>(
        std::move(getter), std::move(setter),
        ShakeKeys(strength, duration, vibrato, randomness, fadeOut, _random)));
    core->LoopDuration = std::max(0.0f, duration);
    return Tween(core);
}

Sequence TweenManager::NewSequence() {
    return Sequence(Add(std::make_shared<SequenceCore>()));
}

int TweenManager::Kill(const void* target, bool complete) {
    // Tweens without a target hold null, so searching for null would match all of them.
    if (target == nullptr) {
        return 0;
    }
    int killed = 0;
    const size_t count = _tweens.size();
    for (size_t i = 0; i < count; ++i) {
        // A copy of the pointer, since a callback may add tweens and move the vector's storage
        // during the calls below.
        const std::shared_ptr<TweenCore> core = _tweens[i];
        if (core->Killed || core->Parent != nullptr) {
            continue;
        }
        // Dead links are cleared silently and not counted.
        if (core->LinkDead()) {
            core->KillNow(true);
            continue;
        }
        // A matching sequence is killed as a whole and counted once; its nested tweens are not
        // visited.
        if (core->Target == target) {
            if (complete) {
                // An endless tween cannot complete, so it is killed where it stands.
                core->CompleteNow(false);
            }
            core->KillNow(false);
            ++killed;
            continue;
        }
        core->ForEachNested([&](TweenCore& nested) {
            if (!nested.Killed && nested.Target == target) {
                if (nested.LinkDead()) {
                    nested.KillNow(true);
                    return;
                }
                // A nested tween that has not started is not jumped to its end, only killed.
                if (complete && nested.Started) {
                    nested.CompleteNow(false);
                }
                nested.KillNow(false);
                ++killed;
            }
        });
    }
    return killed;
}

// Nested tweens are not counted: a sequence holding three tweens adds one.
int TweenManager::KillAll(bool complete) {
    int killed = 0;
    const size_t count = _tweens.size();
    for (size_t i = 0; i < count; ++i) {
        const std::shared_ptr<TweenCore> core = _tweens[i];
        if (core->Killed || core->Parent != nullptr) {
            continue;
        }
        if (core->LinkDead()) {
            core->KillNow(true);
            continue;
        }
        if (complete) {
            core->CompleteNow(false);
        }
        core->KillNow(false);
        ++killed;
    }
    return killed;
}

// Looks at top-level targets only; unlike Kill, it does not search inside sequences.
int TweenManager::Complete(const void* target) {
    if (target == nullptr) {
        return 0;
    }
    int completed = 0;
    const size_t count = _tweens.size();
    for (size_t i = 0; i < count; ++i) {
        const std::shared_ptr<TweenCore> core = _tweens[i];
        if (core->Killed || core->Parent != nullptr || core->Target != target) {
            continue;
        }
        if (core->LinkDead()) {
            core->KillNow(true);
            continue;
        }
        // Endless tweens return false here and go on playing, uncounted.
        if (core->CompleteNow(false)) {
            core->KillNow(false);
            ++completed;
        }
    }
    return completed;
}

// A sequence and its nested tweens count separately: a matching sequence with two matching tweens
// gives 3. Links are not checked, so a tween whose link has died still counts until it is killed.
int TweenManager::TweensOf(const void* target) const {
    if (target == nullptr) {
        return 0;
    }
    int found = 0;
    for (const auto& core : _tweens) {
        if (core->Killed || core->Parent != nullptr) {
            continue;
        }
        if (core->Target == target) {
            ++found;
        }
        core->ForEachNested([&](TweenCore& nested) {
            if (!nested.Killed && nested.Target == target) {
                ++found;
            }
        });
    }
    return found;
}

int TweenManager::ActiveCount() const {
    return static_cast<int>(std::count_if(_tweens.begin(), _tweens.end(), [](const auto& core) {
        return !core->Killed && core->Parent == nullptr;
    }));
}

// Affects only shakes made afterwards; existing ones already hold their keys.
void TweenManager::SeedRandom(std::uint32_t seed) {
    _random.seed(seed);
}

TweenManager& Tweens() {
    // Built on the first call, even when a current manager is set.
    static TweenManager fallback;
    return g_current != nullptr ? *g_current : fallback;
}

// Only the pointer is stored, so the caller must replace or clear it before destroying that
// manager.
void SetCurrentTweenManager(TweenManager* manager) {
    g_current = manager;
}

}  // namespace engine
