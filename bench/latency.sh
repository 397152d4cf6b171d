#!/bin/sh
# Press-to-wire latency benchmark of tarvelo: from a mouse press on a
# direction button to the frame's seventh byte at the far end, over loopback
# TCP (127.0.3.1, port 4196) and a pseudo-terminal, beside the floor of a
# bare write(); and from a key press, beside a bare window that writes on
# one. Builds nothing; it runs the benchmark program.
#
#   bench/latency.sh [PROGRAM] [OPTIONS...]
#
# PROGRAM defaults to build/bench/latency/tarvelo-bench-latency in the
# source tree; OPTIONS (--presses, --warmup, --only) go to the program.
# Needs Linux.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
program="$here/../build/bench/latency/tarvelo-bench-latency"
case "${1:-}" in
    ""|-*) ;;
    *) program=$1; shift ;;
esac

if [ ! -x "$program" ]; then
    echo "latency.sh: no executable at $program (build the tarvelo-bench-latency target first)" >&2
    exit 2
fi
exec "$program" "$@"
