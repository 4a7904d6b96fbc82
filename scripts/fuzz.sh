#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them; a crash, leak or
# sanitizer report fails the script.
#
#   scripts/fuzz.sh                          short run for CI: FUZZ_SECONDS (20) per target
#   scripts/fuzz.sh --campaign [MIN] [NAME...]
#                                            MIN minutes (10) per target (all, or those
#                                            named, e.g. read vectorize), FUZZ_JOBS (2)
#                                            processes each; the inputs that add coverage
#                                            are merged into fuzz/seeds/NAME for the next run
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "$(ls fuzz/*.cpp 2>/dev/null)" ] || exit 0

campaign=0
seconds=${FUZZ_SECONDS:-20}
if [ "${1:-}" = "--campaign" ]; then
  campaign=1
  shift
  minutes=10
  if [[ "${1:-}" =~ ^[0-9]+$ ]]; then minutes=$1; shift; fi
  seconds=$((minutes * 60))
fi
only=("$@")

build=$(pwd)/build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVANE_FUZZ=ON -DKORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-$(nproc)}"

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  short=${name#fuzz_}
  if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " =~ " $short " ]]; then continue; fi
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/seeds/$short" ] && seeds=("$(pwd)/fuzz/seeds/$short")
  options=(-max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048
           -print_final_stats=0)
  if [ "$campaign" = 1 ]; then
    jobs=${FUZZ_JOBS:-2}
    options+=(-jobs="$jobs" -workers="$jobs" -artifact_prefix="$build/$name-")
  fi
  echo "fuzz: $name for ${seconds}s"
  # In the build folder, where parallel jobs leave their fuzz-N.log files.
  (cd "$build" && "$target" "${options[@]}" "$corpus" "${seeds[@]}") > "$build/$name.log" 2>&1 ||
    { tail -50 "$build/$name.log" "$build"/fuzz-*.log 2>/dev/null; exit 1; }
  if [ "$campaign" = 1 ]; then
    mkdir -p "fuzz/seeds/$short"
    "$target" -merge=1 "fuzz/seeds/$short" "$corpus" >> "$build/$name.log" 2>&1
  fi
done
