#!/usr/bin/env bash
# Every test of the build has a name that reads the same on every run, so `ctest -R` can select it:
# no printed object bytes (a parameter without a printer) and no addresses.
set -uo pipefail

build=$1
names=$(ctest --test-dir "$build" -N 2>&1) || {
  echo "FAIL: ctest -N failed: $names"
  exit 1
}
bad=$(grep -E 'Test +#' <<<"$names" | grep -E -- '-byte object <|0x[0-9a-fA-F]{6,}')
if [ -n "$bad" ]; then
  echo "FAIL: test names that print bytes or addresses (give the parameter a PrintTo and a name):"
  echo "$bad"
  exit 1
fi
echo "test names: all readable"
