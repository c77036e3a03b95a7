#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for SECONDS (default 60),
# starting from its seed corpus in fuzz/corpus/<target>. Prints the executions and the
# findings per target; a finding's input is kept in build-fuzz/findings/<target>/. Fails
# when any target finds something.
#   FUZZ_PARALLEL=N   runs N targets at once, one core each (default 1)
#   FUZZ_TARGETS="a b" runs only these
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
parallel=${FUZZ_PARALLEL:-1}
build=build-fuzz
cxx=$(command -v clang++-19 || command -v clang++)
cc=$(command -v clang-19 || command -v clang)

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=$cc CXX=$cxx cmake -S . -B "$build" -G Ninja -DVESK_FUZZ=ON -DVESK_BUILD_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
fi
cmake --build "$build" -- -j"${FUZZ_BUILD_JOBS:-2}" >/dev/null || {
  echo "building the fuzz targets failed" >&2
  exit 1
}

targets=${FUZZ_TARGETS:-$(ls fuzz/*_fuzz.cpp | sed 's#fuzz/\(.*\)_fuzz.cpp#\1#')}

run_one() {
  local name=$1 seconds=$2 build=$3
  local work="$build/corpus/$name" findings="$build/findings/$name" log="$build/logs/$name.log"
  rm -rf "$findings"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  # New inputs go to the working corpus; the seeds in the repo stay as they are.
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz/fuzz-$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -max_len=16384 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$work" "fuzz/corpus/$name" >"$log" 2>&1
  local rc=$?
  local execs
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  local found
  found=$(find "$findings" -type f | wc -l)
  printf '%-10s %12s executions %3d finding(s)%s\n' "$name" "${execs:-?}" "$found" \
    "$( ((rc != 0)) && echo " (exit $rc, see $log)")"
  ((rc == 0 && found == 0))
}
export -f run_one

status=0
printf '%s\n' $targets | xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$build" ||
  status=1
exit $status
