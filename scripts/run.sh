#!/usr/bin/env bash
# Starts the desktop program; where it is not built (a core-only checkout), shows the headless
# simulator's report of the example project instead.
set -euo pipefail
build=${1:-build}
if [ -x "$build/host/sparkbench" ]; then
  exec "$build/host/sparkbench"
fi
exec "$build/tools/sparkbench-sim" examples/led-loop.json
