#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the back end's (also under
# AddressSanitizer and UndefinedBehaviorSanitizer), the whole app under a virtual display,
# the front end's, and the test relay server's.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh || exit 1
scripts/build.sh build || exit 1
scripts/build.sh build-asan -DVESK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug || exit 1

# Every test run gets its own HOME, its own session bus and an unlocked Secret Service.
scratch=$(mktemp -d /tmp/vesk-test-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
mkdir -p "$HOME"
# The durable-write test fails here, not skips, when strace cannot trace.
export VESK_TEST_REQUIRE_STRACE=1

in_session() {
  xvfb-run -a -s "-screen 0 1400x1000x24" dbus-run-session -- bash -c '
    mkdir -p "$HOME/.local/share/keyrings"
    printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$@"' bash "$@"
}

failed=0
step() {
  local name=$1
  shift
  echo "=== $name"
  if "$@"; then echo "=== $name: passed"; else echo "=== $name: FAILED"; failed=$((failed + 1)); fi
}

jobs=$(nproc)
step "back end" in_session ctest --test-dir build --output-on-failure -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  step "back end (sanitizers)" in_session ctest --test-dir build-asan --output-on-failure -j"$jobs" -L unit
if [ -f web/package.json ]; then
  step "front end" bash -c 'cd web && npm test --silent'
  step "front end in the browser" bash -c 'cd web && npm run --silent e2e'
fi
for dir in tools/*/; do
  [ -f "$dir/package.json" ] || continue
  step "$(basename "$dir")" bash -c "cd '$dir' && npm test --silent"
done

if ((failed)); then
  echo "$failed test suite(s) failed"
  exit 1
fi
echo "all test suites passed"
