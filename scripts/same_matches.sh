#!/usr/bin/env bash
# Records what a glorp build prints and draws for forty seeded matches and
# every seeded demonstration, or compares a build against such a record.
# A change meant to keep behaviour (a redesign, a speed-up) must compare equal.
# (The match and shop demonstrations draw unseeded ids, so they are left out.)
#
#   scripts/same_matches.sh record GLORP_BIN DIR   # writes DIR
#   scripts/same_matches.sh compare GLORP_BIN DIR  # exit 1 on any difference
#
# SEEDS (default 40) sets how many seeds each match mode plays.
set -euo pipefail

mode=${1:-}
bin=${2:-}
dir=${3:-}
if [[ -z $mode || -z $bin || -z $dir || ($mode != record && $mode != compare) ]]; then
  echo "usage: $0 record|compare GLORP_BIN DIR" >&2
  exit 2
fi
seeds=${SEEDS:-40}
bin=$(realpath "$bin")

out=$dir
if [[ $mode == compare ]]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"; [[ $mode == compare ]] && rm -rf "$out"' EXIT

# One run: its standard output, its exit code and the files it names.
run() {
  local name=$1
  shift
  local rc=0
  (cd "$data" && "$bin" --data-dir "$data/d" "$@" >"$out/$name.out" 2>/dev/null) || rc=$?
  echo "$rc" >"$out/$name.rc"
  # The printed paths name a temporary folder: keep only what is inside it.
  sed -i "s#$data#DATA#g" "$out/$name.out"
}

for ((seed = 1; seed <= seeds; seed++)); do
  rm -rf "$data/d"
  run "match-$seed" --seed "$seed"
  cp "$data/d/match/match.png" "$out/match-$seed.png" 2>/dev/null || true
  run "rivals-$seed" --rivals-match --seed "$seed" --picture "$data/rivals.png"
  cp "$data/rivals.png" "$out/rivals-$seed.png" 2>/dev/null || true
  run "rivals-autoplay-$seed" --rivals-match --autoplay --seed "$seed" --picture "$data/rivals.png"
  cp "$data/rivals.png" "$out/rivals-autoplay-$seed.png" 2>/dev/null || true
done
rm -rf "$data/d"
run "walk-7" --seed 7 --walk
cp "$data/d/match/match.png" "$out/walk-7.png" 2>/dev/null || true
run arena-demo --arena-demo
for skill in 0 1 2 3 4 5 6 7; do run "skill-demo-$skill" --skill-demo "$skill"; done
run dog-demo --dog-demo
run sound-demo --sound-demo

if [[ $mode == record ]]; then
  echo "recorded $(ls "$out" | wc -l) files in $dir"
  exit 0
fi
if diff -r -q "$dir" "$out" >/dev/null; then
  echo "same: $seeds seeds of each match and every demonstration print and draw the same"
  exit 0
fi
echo "DIFFERENT:" >&2
diff -r -q "$dir" "$out" >&2 || true
exit 1
