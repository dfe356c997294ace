#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts Zolvane.
# Arguments are passed to the game, e.g. scripts/play.sh --headless --autoplay 10
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOLVANE_TESTS=OFF -DZOLVANE_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$jobs"

exec "$build/game/zolvane" "$@"
