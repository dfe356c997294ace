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
failed=0
if [ "$status" -ne 0 ]; then
  echo "monkey_run: the game exited with $status" >&2
  failed=1
fi
if ! grep -q "^monkey: $frames frames, seed $seed:" "$work/out"; then
  echo "monkey_run: no monkey report on stdout" >&2
  failed=1
fi
if grep -q -e "Sanitizer" -e "runtime error" "$work/err"; then
  echo "monkey_run: the sanitizers reported a problem" >&2
  failed=1
fi
if [ "$failed" -ne 0 ]; then
  echo "--- stdout" >&2
  cat "$work/out" >&2
  echo "--- stderr (last 80 lines)" >&2
  tail -n 80 "$work/err" >&2
  exit 1
fi
cat "$work/out"
