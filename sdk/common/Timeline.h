#pragma once

#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

namespace sdk {

// The stand-ins' notion of "later": calls due at a time on a clock the owner supplies (the engine's
// unscaled clock in the game, a scripted one in tests). Nothing runs until Tick, so every SDK event
// reaches its listener on the caller's thread, inside a frame, as the real SDKs dispatch them.
class Timeline {
public:
    using Clock = std::function<double()>;

    explicit Timeline(Clock clock);

    double Now() const { return _clock(); }
    // Runs `call` at the first Tick at or after Now() + seconds; calls due at the same time run in
    // the order they were scheduled.
    void After(double seconds, std::function<void()> call);
    // Runs every call that is due, including those the calls themselves schedule for now.
    void Tick();
    bool HasPending() const { return !_queue.empty(); }

private:
    struct Entry {
        double Due;
        std::uint64_t Order;
        std::function<void()> Call;
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const {
            return a.Due != b.Due ? a.Due > b.Due : a.Order > b.Order;
        }
    };

    Clock _clock;
    std::uint64_t _nextOrder = 0;
    std::priority_queue<Entry, std::vector<Entry>, Later> _queue;
};

}  // namespace sdk
