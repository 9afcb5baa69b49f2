#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test; then builds the whole project with clang and replays every fuzz
# target's corpus (scripts/fuzz.sh), checks that release builds made with
# g++ and with clang play one seeded match alike (scripts/compilers_agree.sh)
# and that the g++ release build has none of the developer tools
# (scripts/release_form.sh).
# GLORP_SKIP_CLANG=1 skips the second half.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGLORP_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 >/dev/null
cmake --build build/asan -j "$(./scripts/build_jobs.sh)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j "$(nproc)" --timeout 120
if [[ "${GLORP_SKIP_CLANG:-0}" != 1 ]]; then
  ./scripts/fuzz.sh
  ./scripts/compilers_agree.sh
  ./scripts/release_form.sh build/compilers/gcc
fi
