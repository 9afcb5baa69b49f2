#!/usr/bin/env bash
# Builds glorp with g++ and with clang (release builds) and checks that both
# play the same seeded matches: the main job's printed steps and picture and
# the rivals match's ranking and picture, byte for byte. Each compiler picks
# its own order for the arguments of a call, so a draw made inside an
# argument list plays a different match on each.
#
#   scripts/compilers_agree.sh [SEED ...]   # default: seed 7
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=("$@")
((${#seeds[@]})) || seeds=(7)
jobs=$(./scripts/build_jobs.sh)
declare -A cxx=([gcc]=g++ [clang]=clang++)
for c in gcc clang; do
  CXX=${cxx[$c]} cmake -S . -B "build/compilers/$c" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DGLORP_BENCHMARKS=OFF >/dev/null
  cmake --build "build/compilers/$c" --target glorp -j "$jobs"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One run: its standard output with the data folder's path masked, and its exit code.
run() {
  local c=$1 name=$2
  shift 2
  local rc=0
  "build/compilers/$c/glorp" --data-dir "$work/$c/data" "$@" >"$work/$c/$name.out" 2>/dev/null || rc=$?
  sed -i "s#$work/$c/data#DATA#g" "$work/$c/$name.out"
  echo "exit $rc" >>"$work/$c/$name.out"
}
for c in gcc clang; do
  mkdir -p "$work/$c"
  for seed in "${seeds[@]}"; do
    rm -rf "$work/$c/data"
    run "$c" "match-$seed" --seed "$seed"
    cp "$work/$c/data/match/match.png" "$work/$c/match-$seed.png" 2>/dev/null || true
    run "$c" "rivals-$seed" --rivals-match --seed "$seed" --picture "$work/$c/data/rivals.png"
    cp "$work/$c/data/rivals.png" "$work/$c/rivals-$seed.png" 2>/dev/null || true
  done
  rm -rf "$work/$c/data"
done

if diff -r -q "$work/gcc" "$work/clang" >/dev/null; then
  echo "compilers agree: the g++ and clang builds play seed ${seeds[*]} alike, steps and pictures"
  exit 0
fi
echo "compilers DISAGREE: the g++ and clang builds play seed ${seeds[*]} differently:" >&2
diff -r -q "$work/gcc" "$work/clang" >&2 || true
for f in "$work/gcc"/*.out; do
  diff -u "$f" "$work/clang/$(basename "$f")" | head -20 >&2 || true
done
exit 1
