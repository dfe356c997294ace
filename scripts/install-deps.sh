#!/usr/bin/env bash
# Installs the Debian packages Zolvane needs to build, test and run, when they are missing.
# Safe to run again: it installs nothing when everything is present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev zlib1g-dev libpng-dev fonts-dejavu-core
  libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
  nlohmann-json3-dev libsqlite3-dev libtweeny-dev libglm-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  libimgui-dev libstb-dev libcurl4-openssl-dev
  xvfb xauth
)
# Callers with needs of their own (the browser build) name their extra packages as arguments.
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: error: missing packages (${missing[*]}) and not root, and sudo is not available" >&2
  echo "install-deps: install them yourself: apt-get install ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# A fresh machine often runs its own apt at boot; wait for its lock rather than fail at once.
lock_wait=${ZOLVANE_APT_LOCK_WAIT:-300}
lock_poll=${ZOLVANE_APT_LOCK_POLL:-5}
lock_said=""
say_waiting() {
  if [ -z "$lock_said" ]; then
    echo "install-deps: another apt process holds the package lock; waiting up to ${lock_wait} s for it"
    lock_said=1
  fi
}

# apt-get update takes the lists lock, which DPkg::Lock::Timeout does not cover: retry it.
deadline=$((SECONDS + lock_wait))
log=$(mktemp)
trap 'rm -f "$log"' EXIT
while ! "${sudo[@]}" apt-get update -q 2>"$log"; do
  if ! grep -qiE 'could not get lock|unable to lock' "$log"; then
    cat "$log" >&2
    echo "install-deps: error: apt-get update failed; check the network and the apt sources" >&2
    exit 1
  fi
  if [ "$SECONDS" -ge "$deadline" ]; then
    cat "$log" >&2
    echo "install-deps: error: the package lock was still held after ${lock_wait} s; try again when the" \
         "other apt process (see above) has finished, or set ZOLVANE_APT_LOCK_WAIT to wait longer" >&2
    exit 1
  fi
  say_waiting
  sleep "$lock_poll"
done
cat "$log" >&2

# apt-get install waits for the dpkg lock itself, for the time left.
left=$((deadline - SECONDS))
if [ "$left" -lt 1 ]; then
  left=1
fi
if ! "${sudo[@]}" apt-get install -y -q --no-install-recommends -o "DPkg::Lock::Timeout=${left}" "${missing[@]}"; then
  echo "install-deps: error: apt-get install failed for: ${missing[*]} (a package lock still held after" \
       "${lock_wait} s shows above as \"Could not get lock\")" >&2
  exit 1
fi
echo "install-deps: done"
