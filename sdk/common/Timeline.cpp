#include "sdk/common/Timeline.h"

#include <utility>

namespace sdk {

Timeline::Timeline(Clock clock) : _clock(std::move(clock)) {}

void Timeline::After(double seconds, std::function<void()> call) {
    _queue.push(Entry{Now() + (seconds > 0.0 ? seconds : 0.0), _nextOrder++, std::move(call)});
}

void Timeline::Tick() {
    const double now = Now();
    while (!_queue.empty() && _queue.top().Due <= now) {
        // Moved out before running: the call may schedule more and so reorder the queue.
        std::function<void()> call = std::move(const_cast<Entry&>(_queue.top()).Call);
        _queue.pop();
        call();
    }
}

}  // namespace sdk
