#!/bin/sh
# Start-up benchmark of tarvelo beside its floor, a bare Qt window with two
# lines of the program's Chinese text: time to the window shown, time to the
# first clock tick and peak resident memory of each, interleaved in one run,
# on the offscreen platform and, where DISPLAY is set, on X. Prints the
# figures beside the goals; it is not a test and fails only when a platform
# could not be measured at all.
#
#   bench/startup.sh [BUILD_DIR] [--no-build] [OPTIONS...]
#
# BUILD_DIR defaults to build/ in the source tree. The program, the floor
# and the probe are built there first (a new folder is configured as
# RelWithDebInfo); --no-build takes them as they are. OPTIONS (--runs,
# --warmup, --settle-ms, --timeout, --platform) go to startup_probe.py.
# Needs Linux (/proc, LD_PRELOAD) and Python 3.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
build_dir="$source_dir/build"
case "${1:-}" in
    ""|-*) ;;
    *) build_dir=$1; shift ;;
esac
build=yes
if [ "${1:-}" = --no-build ]; then
    build=no
    shift
fi

if [ "$build" = yes ]; then
    if [ ! -f "$build_dir/CMakeCache.txt" ]; then
        cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    # Only these targets; CMAKE_BUILD_PARALLEL_LEVEL sets the jobs.
    cmake --build "$build_dir" --target tarvelo tarvelo-bench-floor tarvelo-bench-expose >/dev/null
fi

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build_dir/CMakeCache.txt" 2>/dev/null || true)
case "$build_type" in
    Release|RelWithDebInfo|MinSizeRel) ;;
    *) echo "startup.sh: $build_dir is a ${build_type:-default} build; its figures run slow" >&2 ;;
esac

program="$build_dir/tarvelo"
floor="$build_dir/bench/startup/tarvelo-bench-floor"
probe="$build_dir/bench/startup/libtarvelo-bench-expose.so"
for file in "$program" "$floor" "$probe"; do
    if [ ! -f "$file" ]; then
        echo "startup.sh: no $file (build the tarvelo, tarvelo-bench-floor and tarvelo-bench-expose targets)" >&2
        exit 2
    fi
done
exec python3 "$here/startup_probe.py" "$program" "$floor" "$probe" "$@"
