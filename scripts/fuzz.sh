#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and gives each a short run; a crash,
# leak or sanitizer report fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "$(ls fuzz/*.cpp 2>/dev/null)" ] || exit 0

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVANE_FUZZ=ON -DKORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

seconds=${FUZZ_SECONDS:-20}
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/seeds/${name#fuzz_}" ] && seeds=("fuzz/seeds/${name#fuzz_}")
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=0 "$corpus" "${seeds[@]}" > "$build/$name.log" 2>&1 ||
    { tail -50 "$build/$name.log"; exit 1; }
done
