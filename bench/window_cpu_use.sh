#!/usr/bin/env bash
# CPU use of the window while the simulator sends 100 and 1,000 frames a
# second: user + system time of the process, read from /proc as
# bench/cpu_use.sh reads the logger's, as a percentage of one core, over 30 s
# each, the window shown (offscreen) and logging every frame.
#
#   bench/window_cpu_use.sh [BIN_DIR]     (default: build-bench/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=$(realpath "${1:-build-bench/bin}")
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
XDG_DATA_HOME=$(mktemp -d)
export XDG_DATA_HOME
trap 'rm -rf "$XDG_DATA_HOME"' EXIT
"$BIN/window_display_bench" --benchmark_filter=WindowCpu 2>/dev/null |
  awk '/^BM_WindowCpu/ { split($1, a, "/"); for (i = 2; i <= NF; ++i) if ($i ~ /^cpu_percent=/) {
         sub("cpu_percent=", "", $i); printf "brenmoor5082 at %s frames/s: %.2f %% of one core\n", a[2], $i } }'
