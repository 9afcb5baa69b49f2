#!/usr/bin/env bash
# How many compile jobs this machine can run at once: one per core, but no
# more than one per 1.5 GiB of memory (a sanitised compile takes about 1 GiB).
# GLORP_BUILD_JOBS overrides it (for machines shared with other builds).
set -euo pipefail
if [[ -n "${GLORP_BUILD_JOBS:-}" ]]; then
  echo "$GLORP_BUILD_JOBS"
  exit 0
fi
cores=$(nproc)
mem_kib=$(awk '/MemAvailable/ {print $2}' /proc/meminfo)
by_mem=$(( mem_kib / (1536 * 1024) ))
(( by_mem < 1 )) && by_mem=1
echo $(( cores < by_mem ? cores : by_mem ))
