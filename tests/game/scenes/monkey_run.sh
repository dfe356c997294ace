#!/bin/sh
# Runs the headless monkey in a fresh data folder and passes when the game exits 0 with its report
# and the sanitizers have nothing to say.
#   monkey_run.sh ZOLVANE_BINARY THEME FRAMES SEED
set -u
game=$1
theme=$2
frames=$3
seed=$4
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
"$game" --headless --monkey "$frames" --seed "$seed" --theme "$theme" --data-dir "$work/data" \
  >"$work/out" 2>"$work/err"
status=$?
name=monkey_run
. "$(dirname "$0")/monkey_verdict.sh"
