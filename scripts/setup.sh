#!/usr/bin/env bash
# Installs every Debian package the build, tests and benchmarks need.
# Safe to run again: it only calls apt when something is missing. Needs root
# (or sudo) only then; waits while another install holds apt's lock.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev
  libpugixml-dev
  zlib1g-dev
  libsodium-dev
  libcurl4-openssl-dev
  libsqlite3-dev
  libicu-dev
  # Online play over the network: WebSocket requests (Boost.Beast) and the relay (ENet).
  libboost-dev
  libenet-dev
  # The match's glorp picture (glorp --match --picture FILE).
  libpng-dev
  # Zone data: the dates' test reads a zone whose offset once had seconds.
  tzdata
  # The codec benchmark's baseline: a .NET XML serialiser run side by side.
  mono-mcs mono-runtime libmono-system-xml4.0-cil
)

# Seconds between tries while another install holds the lock, and how long
# to wait in all.
LOCK_POLL=${GLORP_SETUP_LOCK_POLL:-5}
LOCK_WAIT=${GLORP_SETUP_LOCK_WAIT:-900}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
((${#missing[@]})) || exit 0

SUDO=()
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO=(sudo)
  else
    echo "setup: these packages are missing: ${missing[*]}" >&2
    echo "setup: installing them needs root, and sudo is not installed. Either run, as root:" >&2
    echo "    apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    echo "or run this script as root (su -c ./scripts/setup.sh), then again as yourself." >&2
    exit 1
  fi
fi

# Runs an apt command; while another package manager holds its lock, waits
# and tries again instead of failing.
apt_run() {
  local waited=0 out rc
  while :; do
    set +e
    out=$(DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get -o DPkg::Lock::Timeout="$LOCK_WAIT" "$@" 2>&1)
    rc=$?
    set -e
    if ((rc == 0)); then
      [[ -z "$out" ]] || printf '%s\n' "$out"
      return 0
    fi
    if ! grep -qE 'Could not get lock|Unable to lock|is another process using it' <<<"$out"; then
      printf '%s\n' "$out" >&2
      return "$rc"
    fi
    if ((waited == 0)); then
      echo "setup: another install is running (apt's lock is held); waiting for it..." >&2
    fi
    if awk -v w="$waited" -v l="$LOCK_WAIT" 'BEGIN { exit !(w >= l) }'; then
      printf '%s\n' "$out" >&2
      echo "setup: apt's lock was still held after ${LOCK_WAIT} s; try again once the other install is done" >&2
      return "$rc"
    fi
    sleep "$LOCK_POLL"
    waited=$(awk -v w="$waited" -v p="$LOCK_POLL" 'BEGIN { print w + p }')
  done
}

echo "setup: installing ${missing[*]}"
apt_run update -qq
apt_run install -y -qq --no-install-recommends "${missing[@]}"
