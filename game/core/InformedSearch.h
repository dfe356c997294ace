#pragma once

#include "game/core/LevelData.h"
#include "game/core/LevelSolver.h"

namespace zolvane {

namespace solver_detail {

// The best-first search behind SolveMethod::Informed, for levels FindUnsupported accepts and that
// are not won.
LevelSolveResult SolveInformed(const LevelData& level, const LevelSolverOptions& options);

}  // namespace solver_detail

}  // namespace zolvane
