#!/usr/bin/env bash
# Builds the front end into dist/ and the back end into build/ (or the folder given).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
shift || true
if [ -f web/package.json ]; then
  (cd web && npm run --silent build)
fi
cmake -S . -B "$build_dir" -G Ninja "$@" >/dev/null
cmake --build "$build_dir" -- -j"$(nproc)"
