#!/bin/sh
# Start-up benchmark of tarvelo: time from process start to the first clock
# tick, and peak resident memory, over repeated runs. Prints figures beside
# the goals; it is not a test and fails only when no run could be measured.
#
#   bench/startup.sh [PROGRAM] [RUNS]
#
# PROGRAM defaults to build/tarvelo in the source tree, RUNS to 20.
# Needs Linux (/proc) and Python 3.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-"$here/../build/tarvelo"}
runs=${2:-20}

if [ ! -x "$program" ]; then
    echo "startup.sh: no executable at $program (build the tarvelo target first)" >&2
    exit 2
fi
exec python3 "$here/startup_probe.py" --runs "$runs" "$program"
