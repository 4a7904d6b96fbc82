#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and gives each a short run, as many
# at a time as there are cores; a crash, leak or sanitizer report fails the
# script.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "$(ls fuzz/*.cpp 2>/dev/null)" ] || exit 0

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVANE_FUZZ=ON -DKORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

seconds=${FUZZ_SECONDS:-20}
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# One libFuzzer process per core at a time: each is single-threaded.
jobs=$(nproc)
running=0
failed=0
fuzz() {
  local target=$1 name corpus seeds=()
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  [ -d "fuzz/seeds/${name#fuzz_}" ] && seeds=("fuzz/seeds/${name#fuzz_}")
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=0 "$corpus" "${seeds[@]}" > "$build/$name.log" 2>&1 ||
    { echo "fuzz: $name failed:"; tail -50 "$build/$name.log"; return 1; }
}
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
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
