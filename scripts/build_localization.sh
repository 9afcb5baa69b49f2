#!/usr/bin/env bash
# Builds the language assets (assets/Localization/localization.*.json) from
# their readable sources in assets/Localization/sources/. The tests check
# that the committed assets match their sources.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/localization
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGLORP_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target framework_services_tests >/dev/null
GLORP_WRITE_LOCALIZATION=1 "$build/framework_services_tests" --gtest_filter='LanguageAssets.CommittedAssetsMatchSources'
