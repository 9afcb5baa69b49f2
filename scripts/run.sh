#!/usr/bin/env bash
# Sets up, builds and runs the game headless. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLORP_BENCHMARKS=OFF >/dev/null
cmake --build build/release --target glorp -j "$(./scripts/build_jobs.sh)"
exec ./build/release/glorp "$@"
