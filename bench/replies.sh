#!/bin/sh
# tarvelo under replies beside a bare reader: processor time at the line
# rate (TCP and serial) and under a 1 MB/s flood. Builds the program, the
# reader and the drive module in BUILD_DIR first, unless --no-build is given.
#
#   bench/replies.sh [BUILD_DIR] [--no-build] [OPTIONS...]
#
# OPTIONS (--rounds, --seconds, --warmup, --platform, --only) go to
# bench/replies_probe.py. Needs Linux and Python 3; 127.108.0.2 port 4196
# must be free.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
case "${1:-}" in
    ""|-*) ;;
    *) build=$1; shift ;;
esac
if [ "${1:-}" = "--no-build" ]; then
    shift
else
    cmake --build "$build" --target tarvelo tarvelo-bench-reader tarvelo-bench-drive
fi
exec python3 "$here/replies_probe.py" "$build/tarvelo" "$build/bench/replies/tarvelo-bench-reader" \
    "$build/bench/drive/libtarvelo-bench-drive.so" "$@"
