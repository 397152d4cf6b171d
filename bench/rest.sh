#!/bin/sh
# tarvelo at rest beside its floor: wake-ups and file-system calls a second,
# per state (not connected, connected idle, TCP being rebuilt, serial name
# missing). Builds the program, the floor and the drive module in BUILD_DIR
# first, unless --no-build is given.
#
#   bench/rest.sh [BUILD_DIR] [--no-build] [OPTIONS...]
#
# OPTIONS (--rounds, --seconds, --strace-seconds, --settle, --platform,
# --only) go to bench/rest_probe.py. Needs Linux, Python 3 and strace;
# 127.108.0.1 port 4196 must be free.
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
    cmake --build "$build" --target tarvelo tarvelo-bench-restfloor tarvelo-bench-drive
fi
exec python3 "$here/rest_probe.py" "$build/tarvelo" "$build/bench/rest/tarvelo-bench-restfloor" \
    "$build/bench/drive/libtarvelo-bench-drive.so" "$@"
