#!/bin/sh
# Stick-to-wire latency benchmark of tarvelo, beside the mouse press, and
# the idle cost of reading joysticks: a gamepad on SDL's virtual joystick
# driver drives the real main window connected to a loopback TCP peer
# (127.0.15.9, port 4196). Builds nothing; it runs the benchmark program.
#
#   bench/stick.sh [PROGRAM] [OPTIONS...]
#
# PROGRAM defaults to build/bench/stick/tarvelo-bench-stick in the source
# tree; OPTIONS (--changes, --warmup, --idle-seconds, --only) go to the
# program. Needs Linux and a build with SDL2.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
program="$here/../build/bench/stick/tarvelo-bench-stick"
case "${1:-}" in
    ""|-*) ;;
    *) program=$1; shift ;;
esac

if [ ! -x "$program" ]; then
    echo "stick.sh: no executable at $program (build the tarvelo-bench-stick target first)" >&2
    exit 2
fi
exec "$program" "$@"
