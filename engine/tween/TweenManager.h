#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <type_traits>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/tween/Tween.h"
#include "engine/tween/TweenPath.h"

namespace engine {

namespace detail {
class TweenCore;
}

template <class T>
concept TweenValueType = std::same_as<T, float> || std::same_as<T, int> || std::same_as<T, glm::vec2> ||
    std::same_as<T, glm::vec3> || std::same_as<T, glm::vec4>;

// How a rotation tween reads its end angles (Euler degrees).
enum class RotateMode {
    // To the end angles by the shortest way; never more than half a turn.
    Fast,
    // Angle by angle from the start angles, so (0, 720, 0) spins twice.
    FastBeyond360,
    // Adds the angles to the start rotation about the world axes (always relative).
    WorldAxisAdd,
    // Adds the angles to the start rotation about the object's own axes (always relative).
    LocalAxisAdd,
};

// Runs every tween and sequence. Owned by the World (one per world); a test can make its own.
// Tweens made during Update take their first step in the next Update. Start values are taken when a
// tween starts playing, after its delay, not when it is made. Tweens step in the order they were made.
// Destroying the manager drops every tween without calling any callback.
class TweenManager {
public:
    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Once per frame, by the frame loop.
    void Update(float scaledDt, float unscaledDt);

    // Tweens a value read and written through two functions, from its value at start to `end`. The
    // getter's type decides which: float, int, glm::vec2, glm::vec3 or glm::vec4 (colours: RGBA in
    // 0..1); `end` converts to it.
    template <class Getter, class Setter>
    requires TweenValueType<std::decay_t<std::invoke_result_t<Getter&>>> Tween
    To(Getter getter, Setter setter, std::type_identity_t<std::decay_t<std::invoke_result_t<Getter&>>> end,
       float duration) {
        using T = std::decay_t<std::invoke_result_t<Getter&>>;
        return MakeValue(std::function<T()>(std::move(getter)), std::function<void(T)>(std::move(setter)),
                         end, duration);
    }

    // A value from `from` to `to`, handed to `onValue` at every step (a counter, a progress bar).
    Tween Value(float from, float to, float duration, std::function<void(float)> onValue);
    Tween Value(int from, int to, float duration, std::function<void(int)> onValue);

    // A rotation to Euler angles `endDegrees`, read as `mode` says.
    Tween Rotate(std::function<glm::quat()> getter, std::function<void(glm::quat)> setter,
                 glm::vec3 endDegrees, float duration, RotateMode mode = RotateMode::Fast);

    // Along a path from the value at start through `waypoints`.
    Tween Path(std::function<glm::vec3()> getter, std::function<void(glm::vec3)> setter,
               std::vector<glm::vec3> waypoints, float duration, PathType type = PathType::CatmullRom,
               int subdivisions = 10);

    // Swings out by `punch` and back, `vibrato` swings a second, each weaker than the last, and rests
    // exactly on the start value at the end. `elasticity` (0..1) is how far it swings past the start.
    Tween Punch(std::function<glm::vec3()> getter, std::function<void(glm::vec3)> setter, glm::vec3 punch,
                float duration, int vibrato = 10, float elasticity = 1.0f);
    // Shakes a vector around its start value along `strength`; each shake turns up to `randomness`
    // degrees away from the straight back-and-forth. Rests exactly on the start value at the end.
    Tween Shake(std::function<glm::vec3()> getter, std::function<void(glm::vec3)> setter, float duration,
                glm::vec3 strength, int vibrato = 10, float randomness = 90.0f, bool fadeOut = true);
    // The same as a rotation, `strength` in Euler degrees about the object's own axes.
    Tween ShakeRotation(std::function<glm::quat()> getter, std::function<void(glm::quat)> setter,
                        float duration, glm::vec3 strength, int vibrato = 10, float randomness = 90.0f,
                        bool fadeOut = true);

    Sequence NewSequence();

    // Kills every tween with this target, nested ones included: a nested tween stops touching its
    // target while its sequence plays on. Returns how many were killed.
    int Kill(const void* target, bool complete = false);
    int KillAll(bool complete = false);
    // Jumps the target's tweens to their end (no effect on endless ones). Returns how many completed.
    int Complete(const void* target);
    // How many live tweens, nested ones included, have this target.
    int TweensOf(const void* target) const;
    bool IsTweening(const void* target) const { return TweensOf(target) > 0; }
    // Live top-level tweens and sequences.
    int ActiveCount() const;

    // Shakes draw their moves from this generator.
    void SeedRandom(std::uint32_t seed);
    std::mt19937& Random() { return _random; }

private:
    Tween MakeValue(std::function<float()> getter, std::function<void(float)> setter, float end,
                    float duration);
    Tween MakeValue(std::function<int()> getter, std::function<void(int)> setter, int end, float duration);
    Tween MakeValue(std::function<glm::vec2()> getter, std::function<void(glm::vec2)> setter, glm::vec2 end,
                    float duration);
    Tween MakeValue(std::function<glm::vec3()> getter, std::function<void(glm::vec3)> setter, glm::vec3 end,
                    float duration);
    Tween MakeValue(std::function<glm::vec4()> getter, std::function<void(glm::vec4)> setter, glm::vec4 end,
                    float duration);
    template <class Core>
    std::shared_ptr<Core> Add(std::shared_ptr<Core> core);
    void Sweep();

    std::vector<std::shared_ptr<detail::TweenCore>> _tweens;
    std::mt19937 _random;
    bool _updating = false;
};

// The manager of the running world (set by the World), else a process default.
TweenManager& Tweens();
// nullptr restores the process default.
void SetCurrentTweenManager(TweenManager* manager);

}  // namespace engine
