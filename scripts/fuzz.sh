#!/usr/bin/env bash
# Builds the whole project with clang, sanitised, with every library
# instrumented for libFuzzer, and replays each fuzz target's corpus once
# (the tests labelled "fuzz"). CI runs it, so the clang build and the fuzz
# targets cannot rot.
#
#   scripts/fuzz.sh [SECONDS [TARGET...]]
#
# With SECONDS it then fuzzes each target (or those named, e.g.
# relay_receive_fuzz) for that long, one after the other, starting from a
# copy of its corpus in build/fuzz/corpus/<target>; what crashes, hangs,
# leaks or trips a sanitizer is written to build/fuzz/findings/<target>/ and
# the script ends with code 1 naming it. See the README ("Fuzz targets").
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGLORP_FUZZERS=ON -DGLORP_SANITIZE=ON -DGLORP_BENCHMARKS=OFF >/dev/null
cmake --build build/fuzz -j "$(./scripts/build_jobs.sh)"
ctest --test-dir build/fuzz -L fuzz --output-on-failure --timeout 600
[[ $# -ge 1 ]] || exit 0

seconds=$1
shift
if [[ ! "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz.sh: SECONDS must be a whole number above 0, not '$seconds'" >&2
  exit 2
fi
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  mapfile -t targets < <(find build/fuzz -maxdepth 1 -type f -name '*_fuzz' -printf '%f\n' | sort)
fi
found=()
for target in "${targets[@]}"; do
  src=$(git ls-files --cached --others --exclude-standard "*/${target}.cpp" | head -n 1)
  if [[ -z "$src" || ! -x "build/fuzz/$target" ]]; then
    echo "fuzz.sh: no fuzz target '$target'" >&2
    exit 2
  fi
  corpus="build/fuzz/corpus/$target"
  findings="build/fuzz/findings/$target"
  mkdir -p "$corpus" "$findings"
  cp -n "$(dirname "$src")/testdata/${target%_fuzz}_corpus/"* "$corpus/" 2>/dev/null || true
  echo "fuzz.sh: $target for $seconds s"
  if ! (cd "$findings" && GLORP_TEST=1 "../../$target" "../../corpus/$target" -max_total_time="$seconds" \
          -max_len=16384 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 >log.txt 2>&1); then
    echo "fuzz.sh: $target found a fault: see $findings/log.txt and the files beside it" >&2
    found+=("$target")
  fi
done
if [[ ${#found[@]} -gt 0 ]]; then
  echo "fuzz.sh: faults found by ${found[*]}" >&2
  exit 1
fi
echo "fuzz.sh: nothing found in $seconds s per target"
