#!/usr/bin/env bash
# Rebuilds an arena's per-cell data (assets/Arenas/<name>.cells.json) from
# its shapes (assets/Arenas/<name>.json) and prints its views. The tests
# check that the committed cells match their shapes.
# Usage: scripts/bake_arena.sh [name]   (default: Backyard)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLORP_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target glorp -j "$(./scripts/build_jobs.sh)" >/dev/null
exec "$build/glorp" --bake-arena "${1:-Backyard}"
