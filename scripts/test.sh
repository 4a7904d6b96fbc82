#!/usr/bin/env bash
# Installs, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs
# every test through CTest, then gives each reader's fuzz target a short run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
build=${BUILD_DIR:-build/asan}
# ccache keeps its objects in the machine's cache folder; paths taken
# relative to the clone let a fresh clone elsewhere use them.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# Each test program is one CTest test here: a sanitizer program takes about a
# second to start, paid once per program instead of once per test.
# KORVANE_CTEST_PER_PROGRAM=OFF registers each GoogleTest test on its own.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON \
  -DKORVANE_CTEST_PER_PROGRAM="${KORVANE_CTEST_PER_PROGRAM:-ON}" >/dev/null
cmake --build "$build" -j "$jobs"

bash scripts/fuzz.sh

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600
