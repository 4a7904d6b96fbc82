#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them; a crash, leak or
# sanitizer report fails the script.
#
#   scripts/fuzz.sh                          short run for CI: FUZZ_SECONDS (20) per target,
#                                            as many targets at a time as there are cores
#   scripts/fuzz.sh --campaign [MIN] [NAME...]
#                                            MIN minutes (10) per target (all, or those
#                                            named, e.g. read vectorize), one target at a
#                                            time with FUZZ_JOBS (2) processes; the inputs
#                                            that add coverage are merged into
#                                            fuzz/seeds/NAME for the next run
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
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-$(nproc)}" --target fuzz_targets

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

fuzz() {
  local target=$1 name short corpus seeds=() options
  name=$(basename "$target")
  short=${name#fuzz_}
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  [ -d "fuzz/seeds/$short" ] && seeds=("$(pwd)/fuzz/seeds/$short")
  options=(-max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048
           -print_final_stats=0 -artifact_prefix="$build/$name-")
  if [ "$campaign" = 1 ]; then
    local jobs=${FUZZ_JOBS:-2}
    options+=(-jobs="$jobs" -workers="$jobs")
  fi
  echo "fuzz: $name for ${seconds}s"
  # A campaign's workers leave their fuzz-N.log files in the folder they run in.
  (cd "$build" && "$target" "${options[@]}" "$corpus" "${seeds[@]}") > "$build/$name.log" 2>&1 ||
    { echo "fuzz: $name failed:"; tail -50 "$build/$name.log" "$build"/fuzz-*.log 2>/dev/null; return 1; }
  if [ "$campaign" = 1 ]; then
    mkdir -p "fuzz/seeds/$short"
    "$target" -merge=1 "fuzz/seeds/$short" "$corpus" >> "$build/$name.log" 2>&1
  fi
}

targets=()
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  short=$(basename "$target"); short=${short#fuzz_}
  if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " =~ " $short " ]]; then continue; fi
  targets+=("$target")
done

if [ "$campaign" = 1 ]; then
  for target in "${targets[@]}"; do fuzz "$target"; done
  exit 0
fi

# One libFuzzer process per core at a time: each is single-threaded.
jobs=$(nproc)
running=0
failed=0
for target in "${targets[@]}"; do
  fuzz "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
