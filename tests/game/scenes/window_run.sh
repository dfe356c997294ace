#!/bin/sh
# Runs the window build on a virtual X display for a few seconds of the monkey's seeded input, then
# lets it close its window as a player would. Passes when the game exits 0 with its report and the
# sanitizers (leaks included) have nothing to say.
#   window_run.sh ZOLVANE_BINARY LSAN_SUPPRESSIONS
set -u
game=$1
suppressions=$2
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v xauth >/dev/null 2>&1; then
  echo "window_run: xvfb-run and xauth are needed (scripts/install-deps.sh installs xvfb and xauth)" >&2
  exit 1
fi
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-strict_string_checks=1}:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}:halt_on_error=1"
frames=240

# xvfb-run -a picks a free display; another X server starting at the same moment can take it first,
# so only a server that failed to start is tried again.
attempt=1
while :; do
  xvfb-run -a -s "-screen 0 1280x1024x24" "$game" --monkey "$frames" --seed 5 --data-dir "$work/data" \
    >"$work/out" 2>"$work/err"
  status=$?
  if [ "$status" -ne 0 ] && [ "$attempt" -lt 3 ] && grep -q "Xvfb failed to start" "$work/err"; then
    attempt=$((attempt + 1))
    continue
  fi
  break
done

name=window_run
seed=5
. "$(dirname "$0")/monkey_verdict.sh"
