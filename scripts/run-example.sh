#!/usr/bin/env bash
# Sets up, builds the library and runs the example host program on the sample
# well that the project ships.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
if [ "$#" -eq 0 ]; then
  set -- examples/sample_well.vorn examples/sample_card.txt build/cards.svg
fi
build/vorn_example "$@"
