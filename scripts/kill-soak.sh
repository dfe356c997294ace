#!/usr/bin/env bash
# Kill-and-restart soak: starts the game headless on one data folder, lets the monkey or the
# autoplay bot play, and kills it with SIGKILL at a random moment; after each kill it checks the
# player's store as the next start would find it: it opens, it passes PRAGMA integrity_check, and the
# stored level never goes back, neither below the level of an earlier check nor below a win the
# bot had announced. The next start must not report damaged data either. Long: not part of CI.
#   scripts/kill-soak.sh [--runs N] [--seed S] [--build DIR] [--keep]
# Prints one line per run and the totals; exits 1 when any check failed.
set -uo pipefail
cd "$(dirname "$0")/.."

runs=300
seed=1
build=build/release
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "kill-soak: unknown argument $1" >&2; exit 2 ;;
  esac
done

game=$build/game/zolvane
check=$build/tools/soak/zolvane-store-check
for binary in "$game" "$check"; do
  if [ ! -x "$binary" ]; then
    echo "kill-soak: $binary is missing; build it first (cmake --build $build)" >&2
    exit 2
  fi
done

work=$(mktemp -d /tmp/zolvane-kill-soak-XXXXXX)
data=$work/data
if [ "$keep" -eq 0 ]; then
  trap 'rm -rf "$work"' EXIT
fi
RANDOM=$seed

kills=0 finished=0 failures=0 monkeyRuns=0 autoplayRuns=0 noStore=0 opened=0
stored=-1      # the highest level a check has seen
firstLevel=''  # the level at the first check with a store
start=$(date +%s)

fail() {
  echo "run $1: FAIL: $2"
  failures=$((failures + 1))
}

for ((run = 1; run <= runs; run++)); do
  look=def
  if [ $((RANDOM % 2)) -eq 1 ]; then look=Paper; fi
  if [ $((RANDOM % 2)) -eq 0 ]; then
    mode=monkey
    monkeyRuns=$((monkeyRuns + 1))
    args=(--monkey 1000000 --seed $((RANDOM * 32768 + RANDOM)))
  else
    mode=autoplay
    autoplayRuns=$((autoplayRuns + 1))
    args=(--autoplay 1000)
  fi
  # From the first moments of start-up (the store opening) to a few seconds into play.
  delay_ms=$((RANDOM % 4000))
  "$game" --headless --theme "$look" --data-dir "$data" "${args[@]}" >"$work/out" 2>"$work/err" &
  pid=$!
  sleep "$((delay_ms / 1000)).$(printf '%03d' $((delay_ms % 1000)))"
  if kill -KILL "$pid" 2>/dev/null; then
    kills=$((kills + 1))
  else
    finished=$((finished + 1))
  fi
  wait "$pid" 2>/dev/null
  status=$?

  # A start that found its data damaged says so on stderr before anything else it writes.
  if grep -q -e "damaged" -e "^zolvane: " "$work/err"; then
    fail "$run" "the game reported a problem: $(grep -m1 -e damaged -e '^zolvane: ' "$work/err")"
  fi
  if [ "$status" -ne 137 ] && [ "$status" -ne 0 ]; then
    fail "$run" "the game exited with $status before the kill"
  fi

  # The last win the bot announced: "level 4: ..." means level 4 was won, so 4 is stored (0-based).
  announced=$(grep -o '^level [0-9]*:' "$work/out" | tail -n 1 | tr -dc '0-9')
  if ! result=$("$check" "$data" 2>"$work/check"); then
    fail "$run" "store check: $(cat "$work/check")"
    continue
  fi
  if [ "$result" = "store: none" ]; then
    noStore=$((noStore + 1))
    if [ "$stored" -ge 0 ]; then
      fail "$run" "the store has gone"
    fi
    level=-1
  else
    opened=$((opened + 1))
    level=${result##* }
    if [ -z "$firstLevel" ]; then firstLevel=$level; fi
  fi
  if [ "$level" -lt "$stored" ]; then
    fail "$run" "the stored level went back from $stored to $level"
  fi
  if [ -n "$announced" ] && [ "$level" -lt "$announced" ]; then
    fail "$run" "level $announced was won, but the store holds level $level"
  fi
  if [ "$level" -gt "$stored" ]; then stored=$level; fi
  echo "run $run: $mode in $look, killed after ${delay_ms} ms (status $status): $result"
done

elapsed=$(($(date +%s) - start))
echo "kill-soak: $runs runs in ${elapsed} s ($monkeyRuns monkey, $autoplayRuns autoplay): $kills killed," \
     "$finished ended before the kill; store opened and passed its integrity check $opened times," \
     "absent $noStore times (killed before it was made); stored level from ${firstLevel:-none} to $stored;" \
     "$failures failures"
if [ "$keep" -eq 1 ]; then
  echo "kill-soak: data kept in $work"
fi
[ "$failures" -eq 0 ]
