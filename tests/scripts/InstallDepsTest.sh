#!/usr/bin/env bash
# Runs scripts/install-deps.sh with stand-ins for dpkg-query, id and apt-get on PATH: every package
# is missing, we are root, and apt-get update finds the lists lock held for the first few tries.
set -uo pipefail

script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir -p "$bin"

cat >"$bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
exit 1
STUB
cat >"$bin/id" <<'STUB'
#!/usr/bin/env bash
echo 0
STUB
# FAKE_LOCKED_TRIES: updates refused for the lock before one succeeds; FAKE_UPDATE_ERROR: another
# failure instead.
cat >"$bin/apt-get" <<'STUB'
#!/usr/bin/env bash
if [ "$1" = update ]; then
  tries=$(( $(cat "$FAKE_DIR/tries" 2>/dev/null || echo 0) + 1 ))
  echo "$tries" >"$FAKE_DIR/tries"
  if [ -n "${FAKE_UPDATE_ERROR:-}" ]; then
    echo "E: Failed to fetch http://deb.example/dists/InRelease" >&2
    exit 100
  fi
  if [ "$tries" -le "$FAKE_LOCKED_TRIES" ]; then
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
    echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
    exit 100
  fi
  exit 0
fi
echo "$*" >"$FAKE_DIR/install"
exit 0
STUB
chmod +x "$bin"/*

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run NAME LOCKED_TRIES WAIT [extra env...]: runs the script, leaves its code and output behind.
run() {
  local name=$1 locked=$2 wait=$3
  shift 3
  rm -rf "$work/$name"
  mkdir -p "$work/$name"
  env PATH="$bin:$PATH" FAKE_DIR="$work/$name" FAKE_LOCKED_TRIES="$locked" ZOLVANE_APT_LOCK_WAIT="$wait" \
    ZOLVANE_APT_LOCK_POLL=0.1 "$@" bash "$script" >"$work/$name/out" 2>&1
  echo $? >"$work/$name/code"
}
code() { cat "$work/$1/code"; }
tries() { cat "$work/$1/tries" 2>/dev/null || echo 0; }
has() { grep -qF -- "$2" "$work/$1/out" || fail "$1: no '$2' in: $(cat "$work/$1/out")"; }

# The lock frees after three tries: the script waits, says so once, and installs.
run freed 3 30
[ "$(code freed)" = 0 ] || fail "freed: exit $(code freed)"
[ "$(tries freed)" = 4 ] || fail "freed: $(tries freed) updates, expected 4"
has freed "another apt process holds the package lock; waiting up to 30 s for it"
[ "$(grep -c 'waiting up to' "$work/freed/out")" = 1 ] || fail "freed: the wait is announced more than once"
grep -q -- '-o DPkg::Lock::Timeout=' "$work/freed/install" 2>/dev/null ||
  fail "freed: apt-get install does not wait for the dpkg lock: $(cat "$work/freed/install" 2>/dev/null)"
has freed "install-deps: done"

# The lock is never freed: the script gives up after the wait, with the holder's message.
run held 1000 1
[ "$(code held)" = 1 ] || fail "held: exit $(code held)"
has held "It is held by process 4242"
has held "the package lock was still held after 1 s"
[ -e "$work/held/install" ] && fail "held: installed although update never ran"

# Any other failure stops at once.
run offline 0 30 FAKE_UPDATE_ERROR=1
[ "$(code offline)" = 1 ] || fail "offline: exit $(code offline)"
[ "$(tries offline)" = 1 ] || fail "offline: $(tries offline) updates, expected 1"
has offline "Failed to fetch"
has offline "apt-get update failed; check the network and the apt sources"

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "install-deps: all cases passed"
