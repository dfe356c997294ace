#!/usr/bin/env bash
# What the browser build and its test need besides the desktop's packages: emscripten, the tools
# that build the libraries from Debian's source packages (and the deb-src lines that let apt-get
# fetch them), fonttools to cut the fonts down, and, with --test, Chromium and npm for the browser
# test. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

extra=(emscripten dpkg-dev tcl fonttools python3 brotli)
if [ "${1:-}" = --test ]; then
  extra+=(chromium)
  # This machine's node may come from elsewhere; Debian's npm only when there is none.
  if ! command -v npm >/dev/null 2>&1; then
    extra+=(nodejs npm)
  fi
fi

# apt-get source needs deb-src lines for the suites the binary packages come from.
if ! apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -q '^Sources$'; then
  list=/etc/apt/sources.list.d/zolvane-deb-src.sources
  echo "web-deps: adding the source package lines for Debian's suites ($list)"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  suites=$(. /etc/os-release && echo "$VERSION_CODENAME")
  printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" \
    "Suites: $suites $suites-updates" "Components: main" \
    "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" | "${sudo[@]}" tee "$list" >/dev/null
  "${sudo[@]}" apt-get update -q >/dev/null
fi
scripts/install-deps.sh "${extra[@]}"
