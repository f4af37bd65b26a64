#!/usr/bin/env bash
# Sets up, builds the library and runs the example host program on the sample
# well that the project ships.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
build/vorn_example "$@"
