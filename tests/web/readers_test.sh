#!/usr/bin/env bash
# Runs the readers' cases on the desktop and in the browser's build (node) and compares the outputs.
set -uo pipefail
native=$1
web=$2
if [ ! -f "$web" ]; then
  echo "readers test: skipped: no browser build of the cases at $web (scripts/web.sh --build-only)"
  exit 77
fi
desktop_out=$("$native") || { echo "the desktop's cases failed"; exit 1; }
web_out=$(node --no-experimental-fetch "$web") || { echo "the browser's cases failed"; exit 1; }
if [ "$desktop_out" != "$web_out" ]; then
  echo "the browser's readers answer otherwise than the desktop's:"
  diff <(printf '%s\n' "$desktop_out") <(printf '%s\n' "$web_out")
  exit 1
fi
printf '%s\n' "$desktop_out" | wc -l | sed 's/^/readers test: the same answers on both, lines: /'
