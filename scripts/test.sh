#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build (GCC), then the whole
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer (clang, so
# that both compilers build the library and its tests warning-free), the
# threaded tests under ThreadSanitizer, then each fuzzer for a bounded time.
# Exits non-zero on the first failure.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
jobs="$(nproc)"

scripts/setup.sh

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizer build (address, undefined; clang)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=ON -DVORN_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== thread sanitizer build (the tests labelled threads, see tests/CMakeLists.txt)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_TSAN=ON -DVORN_BENCH=OFF \
  -DVORN_EXAMPLES=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads --no-tests=error

if [ -d fuzz ]; then
  echo "== fuzzers (libFuzzer, address sanitizer)"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVORN_FUZZ=ON -DVORN_TESTS=OFF -DVORN_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
  cmake --build build-fuzz -j "$jobs"
  seconds="${VORN_FUZZ_SECONDS:-60}"
  # One run per target source, so a stale binary of a removed target never runs.
  for source in fuzz/fuzz_*.cpp; do
    [ -e "$source" ] || continue
    name="$(basename "$source" .cpp)"
    target="build-fuzz/fuzz/$name"
    corpus="$(mktemp -d)"
    cp -r "fuzz/seeds/${name#fuzz_}/." "$corpus/" 2>/dev/null || true
    log="$(mktemp)"
    echo "-- $name for ${seconds}s"
    # A finding keeps its input in build-fuzz/ and prints the whole report.
    if ! ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$target" "$corpus" -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=0 \
      -artifact_prefix="build-fuzz/$name-" >"$log" 2>&1; then
      cat "$log"
      echo "$name failed; its input is in build-fuzz/$name-*"
      rm -rf "$corpus" "$log"
      exit 1
    fi
    tail -n 1 "$log"
    rm -rf "$corpus" "$log"
  done
fi
echo "== all tests passed"
