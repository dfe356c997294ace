#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts Zolvane.
# Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOLVANE_TESTS=OFF -DZOLVANE_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$jobs"

if [ -x "$build/game/zolvane" ]; then
  exec "$build/game/zolvane" "$@"
fi
echo "play: the game itself is not built yet; checking the shipped level file with the level tool instead"
exec "$build/tools/levels/zolvane-levels" check assets/Levels.json "$@"
