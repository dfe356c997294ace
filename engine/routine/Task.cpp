/*
 * Connects tasks to the scheduler of their world: wake-ups and callbacks are queued there, and
 * task frames are linked there so that shutdown can free them. Without a world, wake-ups and
 * callbacks run at once; if the world is gone, they are dropped.
 */
#include "engine/routine/Task.h"

#include <utility>

#include "engine/log/Logger.h"
#include "engine/routine/Scheduler.h"
#include "engine/scene/World.h"

namespace engine {

namespace detail {

void ScheduleResume(World* world, const TokenRef& token) {
    if (world && IsLiveWorld(world)) {
        world->Routines().MakeReady(token);
    } else if (!world) {
        if (ResumeTarget* target = token.Target()) {
            target->Resume();
        }
    }
}

void ScheduleCallback(World* world, std::function<void()> callback) {
    if (world && IsLiveWorld(world)) {
        world->Routines().AddCallback(std::move(callback));
    } else if (!world) {
        callback();
    }
}

std::string DescribeError(const std::exception_ptr& error) {
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

void ReportUnobservedFailure(World* world, const std::exception_ptr& error) {
    Logger& log = world && IsLiveWorld(world) ? world->GetLogger() : Log();
    log.Error("A task failed and nothing awaited it: " + DescribeError(error));
}

World* CurrentWorldOrNull() {
    return World::TryCurrent();
}

TaskFrame::TaskFrame() : FrameOwner(World::TryCurrent()) {
    if (FrameOwner) {
        FrameOwner->Routines().Link(*this);
    }
}

TaskFrame::~TaskFrame() {
    // The frame may outlive its world, so the stored pointer is used only after this check.
    if (FrameOwner && IsLiveWorld(FrameOwner)) {
        FrameOwner->Routines().Unlink(*this);
    }
}

}  // namespace detail

Task<void> WhenAll(std::vector<Task<void>> tasks) {
    for (const auto& task : tasks) {
        co_await Settle(task);
    }
    // Failures are looked at only after each task has been awaited above. The first failed task in
    // vector order is rethrown, whichever failed first in time.
    for (const auto& task : tasks) {
        if (auto error = task.Exception()) {
            std::rethrow_exception(error);
        }
    }
}

}  // namespace engine
