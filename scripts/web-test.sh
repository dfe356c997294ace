#!/usr/bin/env bash
# The browser part of the test command. --prepare installs what it needs (emscripten, Chromium,
# npm's puppeteer-core into build/web-test/), builds the page into build/web/page and the developer
# page into build/web-dev/page, and stops; the test itself is the CTest test WebBrowserTest.
# Without --prepare it also runs the test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web-deps.sh --test
scripts/web.sh --build-only
# The developer page too, whose debug console the test checks; it stays in build/web-dev.
scripts/web.sh --build-only --developer
# Pinned: the test is written against this puppeteer-core; it installs into the build folder only.
puppeteer=puppeteer-core@24.43.1
modules=build/web-test
if [ ! -f "$modules/node_modules/puppeteer-core/package.json" ] ||
   ! grep -q '"version": "24.43.1"' "$modules/node_modules/puppeteer-core/package.json"; then
  mkdir -p "$modules"
  echo "web-test: installing $puppeteer into $modules"
  npm install --prefix "$modules" --no-audit --no-fund --loglevel=error "$puppeteer"
fi
if [ "${1:-}" = --prepare ]; then
  exit 0
fi
exec node tests/web/browser_test.mjs --page build/web/page --developer-page build/web-dev/page \
  --modules "$modules/node_modules" "$@"
