#!/usr/bin/env bash
# Sets up, builds the library and the example host program, and runs it on the
# sample well that the project ships, or on the caller's files. Paths given as
# arguments are taken from the caller's directory; the tests and benchmarks
# are left to scripts/test.sh.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
# Configured exactly as scripts/test.sh configures build/, so that the test
# command reuses what this builds and compiles only what it left out.
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$here/build" --target vorn_example
if [ "$#" -eq 0 ]; then
  set -- "$here/examples/sample_well.vorn" "$here/examples/sample_card.txt" "$here/build/cards.svg"
fi
"$here/build/vorn_example" "$@"
