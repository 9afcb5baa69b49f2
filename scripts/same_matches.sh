#!/usr/bin/env bash
# Records what a glorp build prints and draws for forty seeded matches and
# every seeded demonstration, or compares a build against such a record.
# A change meant to keep behaviour (a redesign, a speed-up) must compare equal.
# (The match and shop demonstrations draw unseeded ids, so they are left out.)
# Pictures compare by what they show: each PNG's size, colour type and
# decoded pixels (NAME.png.pixels beside it), not its bytes, so a change of
# how the file is packed is no difference.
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
# The gift demonstration fixes its backend's clock (the feed and care ones
# print the clock's time in their reports, so they are left out).
run gift-demo --gift-demo
# The tutorial demonstrations seed the rivals' draw and count frames, not the clock.
run tutorial-demo-gameplay --tutorial-demo gameplay
run tutorial-demo-skills --tutorial-demo skills
# The upgrade demonstration fixes its backend's clock too and prints no ids.
run upgrade-demo --upgrade-demo
# The shop screen's demonstration fixes its clocks and its rotation's seed.
run shop-screen-demo --shop-screen-demo
# A new player's first day runs on the day's own clock, moved by frames, and is seeded.
run first-day-5 --first-day --seed 5

# What each picture shows, decoded (8-bit, not interlaced, as glorp writes them).
python3 - "$out"/*.png <<'PY'
import hashlib, struct, sys, zlib

def add(x, y, hi):  # bytewise (x + y) mod 256 of two rows held as integers
    return ((x & ~hi) + (y & ~hi)) ^ ((x ^ y) & hi)

for path in sys.argv[1:]:
    data, pos, ihdr, idat = open(path, 'rb').read(), 8, b'', []
    while pos + 8 <= len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        if kind == b'IHDR': ihdr = data[pos + 8:pos + 8 + n]
        if kind == b'IDAT': idat.append(data[pos + 8:pos + 8 + n])
        pos += 12 + n
    w, h, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', ihdr)
    if depth != 8 or colour not in (0, 2, 4, 6) or interlace:
        sys.exit(path + ': not a picture this check reads')
    bpp = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    stride, raw, digest = w * bpp, zlib.decompress(b''.join(idat)), hashlib.sha256()
    hi, prev = int.from_bytes(b'\x80' * stride, 'big'), bytes(w * bpp)
    for r in range(h):
        f, line = raw[r * (stride + 1)], raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)]
        if f == 1:  # Sub: a prefix sum over the pixels, by doubling
            x, shift = int.from_bytes(line, 'big'), 8 * bpp
            while shift < 8 * stride:
                x, shift = add(x, x >> shift, hi), shift * 2
            line = x.to_bytes(stride, 'big')
        elif f == 2:  # Up
            line = add(int.from_bytes(line, 'big'), int.from_bytes(prev, 'big'), hi).to_bytes(stride, 'big')
        elif f in (3, 4):  # Average, Paeth: byte by byte
            cur = bytearray(line)
            for i in range(stride):
                a, b, c = (cur[i - bpp] if i >= bpp else 0), prev[i], (prev[i - bpp] if i >= bpp else 0)
                if f == 3:
                    cur[i] = (cur[i] + ((a + b) >> 1)) & 255
                else:
                    pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                    cur[i] = (cur[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            line = bytes(cur)
        elif f != 0:
            sys.exit(path + ': unknown row filter %d' % f)
        digest.update(line)
        prev = line
    with open(path + '.pixels', 'w') as out:
        out.write('%d x %d, colour type %d, pixels sha256 %s\n' % (w, h, colour, digest.hexdigest()))
PY

if [[ $mode == record ]]; then
  echo "recorded $(ls "$out" | wc -l) files in $dir"
  exit 0
fi
if diff -r -q -x '*.png' "$dir" "$out" >/dev/null; then
  echo "same: $seeds seeds of each match and every demonstration print and draw the same"
  exit 0
fi
echo "DIFFERENT:" >&2
diff -r -q -x '*.png' "$dir" "$out" >&2 || true
exit 1
