#!/usr/bin/env bash
# Builds the whole project with clang, sanitised, with every library
# instrumented for libFuzzer, and replays each fuzz target's corpus once
# (the tests labelled "fuzz"). CI runs it, so the clang build and the fuzz
# targets cannot rot. To fuzz for a while, see the README.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGLORP_FUZZERS=ON -DGLORP_SANITIZE=ON -DGLORP_BENCHMARKS=OFF >/dev/null
cmake --build build/fuzz -j "$(./scripts/build_jobs.sh)"
ctest --test-dir build/fuzz -L fuzz --output-on-failure --timeout 600
