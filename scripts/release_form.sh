#!/usr/bin/env bash
# Checks the release form: a glorp built without the developer tools (a
# Release build, where GLORP_DEBUG_TOOLS is off) sends no remote-log request
# to a collector it is given, its tutorial demonstration neither (nor prints
# any), refuses every test scene asked for by name and
# carries no hack. The program tests built in that tree take the release
# form's side of each of those checks; the asan run takes the debug side.
# It reuses the release tree that compilers_agree.sh builds, so it adds only
# the program tests' two files and the server's main to the build.
#
#   scripts/release_form.sh [BUILD_DIR]   # default: build/compilers/gcc
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/compilers/gcc}
if [[ ! -f "$dir/CMakeCache.txt" ]]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLORP_BENCHMARKS=OFF >/dev/null
fi
if ! grep -q '^GLORP_DEBUG_TOOLS:BOOL=OFF$' "$dir/CMakeCache.txt"; then
  echo "release form: $dir is built with the developer tools; configure it with -DGLORP_DEBUG_TOOLS=OFF" >&2
  exit 1
fi
cmake --build "$dir" --target glorp program_tests -j "$(./scripts/build_jobs.sh)"
ctest --test-dir "$dir" --output-on-failure --timeout 300 \
  -R '^Program\.(TheRemoteLogSendsOnlyFromADebugBuild|TheTutorialDemoPrintsItsRemoteLogOnlyInADebugBuild|TestScenesAnswerOnlyInADebugBuild|TheHacksAndTestScenesAreInTheProgramOnlyOfADebugBuild)$'
