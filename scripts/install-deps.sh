#!/usr/bin/env bash
# Installs the Debian packages Zolvane needs to build, test and run, when they are missing.
# Safe to run again: it installs nothing when everything is present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-ttf-dev zlib1g-dev libpng-dev fonts-dejavu-core
  libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
  nlohmann-json3-dev libsqlite3-dev libtweeny-dev libglm-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  libimgui-dev libcurl4-openssl-dev
)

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
if ! "${sudo[@]}" apt-get update -q; then
  echo "install-deps: error: apt-get update failed; check the network and the apt sources" >&2
  exit 1
fi
if ! "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  echo "install-deps: error: apt-get install failed for: ${missing[*]}" >&2
  exit 1
fi
echo "install-deps: done"
