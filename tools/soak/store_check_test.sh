#!/bin/sh
# zolvane-store-check on the stores it must tell apart: none, one the game wrote after two won
# levels, and the same store with a damaged page.
#   store_check_test.sh ZOLVANE_BINARY STORE_CHECK_BINARY
set -u
game=$1
check=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failed=0
expect() {
  if [ "$1" != "$2" ]; then
    echo "store_check_test: $3: got \"$1\", expected \"$2\"" >&2
    failed=1
  fi
}

mkdir "$work/empty"
expect "$("$check" "$work/empty")" "store: none" "a folder without a store"

if ! "$game" --headless --autoplay 2 --data-dir "$work/data" >"$work/out" 2>"$work/err"; then
  echo "store_check_test: the game failed to play two levels" >&2
  tail -n 20 "$work/err" >&2
  exit 1
fi
expect "$("$check" "$work/data")" "store: ok, LevelKey 2" "the store after two wins"

# Overwrite the second page (the table) with junk: the check must name the file and fail.
head -c 4096 /dev/urandom >"$work/junk"
dd if="$work/junk" of="$work/data/prefs.sqlite" bs=4096 seek=1 conv=notrunc 2>/dev/null
rm -f "$work/data/prefs.sqlite-wal" "$work/data/prefs.sqlite-shm"
if "$check" "$work/data" >"$work/out" 2>"$work/err"; then
  echo "store_check_test: a damaged store passed: $(cat "$work/out")" >&2
  failed=1
elif ! grep -q "prefs.sqlite: " "$work/err"; then
  echo "store_check_test: the error does not name the store: $(cat "$work/err")" >&2
  failed=1
fi
exit $failed
