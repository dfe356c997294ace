#pragma once

#include <cstdint>
#include <memory>

#include "game/core/LevelData.h"
#include "game/core/LevelSolver.h"

namespace zolvane {

namespace solver_detail {

// The best-first search behind SolveMethod::Informed, held between slices of work.
class InformedRun {
public:
    virtual ~InformedRun() = default;
    // Works on until the search ends or the slice does; the result once the search has ended, kept
    // for later calls, else null.
    virtual const LevelSolveResult* Work(const SolveSlice& slice) = 0;
    // States expanded so far.
    virtual std::uint64_t Expansions() const = 0;
};

// For levels FindUnsupported accepts and that are not won. The run keeps its own copies of both.
std::unique_ptr<InformedRun> StartInformed(const LevelData& level, const LevelSolverOptions& options);

// The whole search in one slice.
LevelSolveResult SolveInformed(const LevelData& level, const LevelSolverOptions& options);

}  // namespace solver_detail

}  // namespace zolvane
