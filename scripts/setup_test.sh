#!/usr/bin/env bash
# Runs scripts/setup.sh against stand-ins for id, dpkg-query, apt-get and
# sudo: a user without root or sudo is told what to do, and an install
# that finds apt's lock held waits for it instead of failing.
set -uo pipefail
setup="$(cd "$(dirname "$0")" && pwd)/setup.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# A PATH of the few real tools setup.sh uses, plus the stand-ins.
bin="$work/bin"
mkdir -p "$bin"
for tool in bash grep awk sleep cat rm; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
cat >"$bin/dpkg-query" <<'STUB'
#!/bin/bash
[[ "$*" == *libsodium-dev* ]] && exit 1   # one package missing
echo -n "install ok installed"
STUB
cat >"$bin/id" <<'STUB'
#!/bin/bash
echo "${FAKE_UID:-1000}"
STUB
# Fails while $work/locks holds a count above zero, as apt does when another
# install holds its lock; records every call.
cat >"$bin/apt-get" <<STUB
#!/bin/bash
echo "\$*" >>"$work/apt-calls"
n=\$(cat "$work/locks" 2>/dev/null || echo 0)
if (( n > 0 )); then
  echo \$((n - 1)) >"$work/locks"
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
exit 0
STUB
chmod +x "$bin"/*

check() {  # name, condition
  if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; fail=1; fi
}

# 1. Not root, no sudo: what to do instead, and no apt call.
out=$(PATH="$bin" FAKE_UID=1000 bash "$setup" 2>&1); rc=$?
check "no root and no sudo fails" "[[ $rc -ne 0 ]]"
check "it names the missing package" "[[ \"\$out\" == *'missing: libsodium-dev'* ]]"
check "it says how to install as root" "[[ \"\$out\" == *'apt-get install -y --no-install-recommends libsodium-dev'* ]]"
check "it does not end in 'sudo: command not found'" "[[ \"\$out\" != *'command not found'* ]]"
check "apt was not called" "[[ ! -e '$work/apt-calls' ]]"

# 2. Root, another install holds the lock for two tries: it waits, then installs.
echo 2 >"$work/locks"
out=$(PATH="$bin" FAKE_UID=0 GLORP_SETUP_LOCK_POLL=0.05 bash "$setup" 2>&1); rc=$?
check "a held lock is waited for" "[[ $rc -eq 0 ]]"
check "the wait is said" "[[ \"\$out\" == *'waiting for it'* ]]"
check "the install ran after the wait" "grep -q 'install.*libsodium-dev' '$work/apt-calls'"

# 3. A lock that is never let go: it gives up after the wait, and says so.
rm -f "$work/apt-calls"; echo 1000 >"$work/locks"
out=$(PATH="$bin" FAKE_UID=0 GLORP_SETUP_LOCK_POLL=0.05 GLORP_SETUP_LOCK_WAIT=0.2 bash "$setup" 2>&1); rc=$?
check "a lock held for ever ends in failure" "[[ $rc -ne 0 ]]"
check "the give-up is said" "[[ \"\$out\" == *'still held after'* ]]"

exit $fail
