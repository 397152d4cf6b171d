#!/usr/bin/env bash
# Set-up, build and start in one go on Debian:
#   tools/dev.sh run    install what is missing, build, start the simulated
#                       head on loopback and the program; leaving the
#                       program ends the simulated head too
#   tools/dev.sh test   install what is missing, build, run every test (also
#                       in a sanitizer build), compile the Windows build's
#                       sources with mingw-w64, run the short fuzz runs, and
#                       name every test case that was skipped and why
#   tools/dev.sh package  install what is missing, build the Debian package
#                       into build-package/ as a release is built
#                       (packaging/build-deb.sh)
# Works as root, through sudo, or as a normal user (sudo is then asked for
# only when packages are missing). Running it again does only what is needed.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TARVELO_BUILD:-$ROOT/build}"
JOBS="$(nproc)"

# One package a line, so that lists changed on two branches merge.
PACKAGES=(
    cmake
    make
    g++
    pkg-config
    qt6-base-dev
    qt6-serialport-dev
    libgl-dev
    libxcb-xkb-dev
    libsdl2-dev
    fonts-noto-cjk
)
# dpkg-buildflags gives the package build Debian's flags and dpkg-shlibdeps
# works out the package's dependencies (CPack finds the binaries to ask
# about with file); git gives the time of the last commit.
PACKAGE_PACKAGES=(
    dpkg-dev
    file
    git
)
# What the tests run besides the programs: clang for the fuzz runs; the
# package's checkers (the desktop's own, lintian, hardening-check from
# devscripts, readelf from binutils); ip for a device gone silent
# (link_deadpeer, sim_deadclient); strace to cut a save short
# (reliability_statefaults); a private dbus-daemon for the block on sleep;
# GLib's launcher (gio, libglib2.0-bin) to start the autostart entry; an X
# server of the test's own and XTEST input for held keys (app_heldkeys); the
# Windows cross compiler for the Windows build's sources
# (tools/windows/check.sh); the zones of tzdata for the local zone's tests.
TEST_PACKAGES=(
    clang
    tzdata
    "${PACKAGE_PACKAGES[@]}"
    desktop-file-utils
    appstream
    lintian
    devscripts
    binutils
    iproute2
    strace
    dbus-daemon
    libglib2.0-bin
    xvfb
    xdotool
    g++-mingw-w64-x86-64-posix
)

# Under sudo the build and the programs belong to the user who asked for
# them: commands go through this prefix, or through as_user.
AS_USER=()
if [[ $EUID -eq 0 && -n "${SUDO_USER:-}" && "${SUDO_USER}" != root ]]; then
    AS_USER=(runuser -u "$SUDO_USER" --)
fi
as_user() {
    "${AS_USER[@]}" "$@"
}

install_missing() {
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [[ $EUID -ne 0 ]] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}

# The sanitizer and libFuzzer runtimes of the clang that is installed
# (libclang-rt-14-dev for clang 14).
clang_runtime_package() {
    echo "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
}

# build DIR [cmake options] [-- targets]
build() {
    local dir="$1"; shift
    local options=() targets=()
    while [[ $# -gt 0 && "$1" != -- ]]; do options+=("$1"); shift; done
    [[ "${1:-}" == -- ]] && shift && targets=(--target "$@")
    as_user cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
    as_user cmake --build "$dir" -j"$JOBS" "${targets[@]}"
}

run_program() {
    install_missing "${PACKAGES[@]}"
    build "$BUILD" -- tarvelo tarvelo-sim
    run_with_simulator
}

# Where `run` starts the simulated head (the program's port is always 4196).
SIM_ADDRESS=127.0.0.1
SIM_PID=

# Whether something listens on SIM_ADDRESS port 4196 (/proc/net/tcp holds
# the address as four hexadecimal bytes, lowest first, state 0A: LISTEN).
sim_port_listened_on() {
    local a b c d
    IFS=. read -r a b c d <<<"$SIM_ADDRESS"
    grep -q " $(printf '%02X%02X%02X%02X' "$d" "$c" "$b" "$a"):1064 00000000:0000 0A " /proc/net/tcp
}

stop_simulator() {
    [[ -n "$SIM_PID" ]] || return 0
    kill "$SIM_PID" 2>/dev/null || true
    wait "$SIM_PID" 2>/dev/null || true
    SIM_PID=
}

# Starts the simulated head in BUILD with its window beside the program's
# (1037 x 578, centred), then the program. However the program ends
# (退出程序, Ctrl+C, a signal), the simulator ends with it, and the script
# ends with the program's exit status.
run_with_simulator() {
    if sim_port_listened_on; then
        echo "$0: $SIM_ADDRESS:4196 is taken (a simulated head left running?); end it first" >&2
        return 1
    fi
    # A first start talks to the simulated head: its address is prepared
    # only when the program has no address file of its own yet.
    [[ -e "$BUILD/123.ini" ]] ||
        as_user sh -c "printf '%s\r\n' '$SIM_ADDRESS' > '$BUILD/123.ini'"
    trap stop_simulator EXIT
    "${AS_USER[@]}" "$BUILD/tarvelo-sim" --listen "$SIM_ADDRESS" --port 4196 \
        --window --beside 1037x578 &
    SIM_PID=$!
    local waited=0
    until sim_port_listened_on; do
        if ! kill -0 "$SIM_PID" 2>/dev/null || [[ $waited -ge 100 ]]; then
            stop_simulator
            echo "$0: the simulated head did not start" >&2
            return 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    local status=0
    as_user "$BUILD/tarvelo" || status=$?
    stop_simulator
    return "$status"
}

# Runs one suite and stops the script when it fails; the count of passed
# tests is added to PASSED, and what was skipped to SKIPPED.
PASSED=0
SKIPPED=()
run_suite() {
    local dir="$1" timeout="$2" log passed status=0
    log="$(mktemp)"
    as_user ctest --test-dir "$dir" --output-on-failure -j"$JOBS" --timeout "$timeout" 2>&1 |
        tee "$log" || status=$?
    # No summary line (CTest stopped early, or some tests failed): no count.
    passed="$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")"
    rm -f "$log"
    local line
    while IFS= read -r line; do
        SKIPPED+=("$(basename "$dir"): $line")
    done < <(skipped_in "$dir")
    [[ $status -eq 0 ]] || return "$status"
    PASSED=$((PASSED + ${passed:-0}))
}

# The cases of the last CTest run in DIR that were skipped, one a line:
# "<test> <case>: <why>", from the output CTest keeps of every test.
skipped_in() {
    local log="$1/Testing/Temporary/LastTest.log"
    [[ -r "$log" ]] || return 0
    awk '/^[0-9]+\/[0-9]+ Test: / { test = $3 }
         /^Output:$/ { output = 1 }
         /^<end of output>$/ { output = 0 }
         output && /^SKIP   : / { sub(/^SKIP   : /, ""); sub(/\) /, "): "); print test " " $0 }' "$log"
}

# Sources that a Windows build compiles, compiled for syntax and types with
# Debian's mingw-w64 (nothing links here: there is no Qt for Windows).
check_windows_sources() {
    echo "== The Windows build's sources, compiled with mingw-w64"
    as_user env JOBS="$JOBS" bash "$ROOT/tools/windows/check.sh" "$ROOT" "$BUILD-windows"
}

run_tests() {
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    install_missing "$(clang_runtime_package)"
    # Warnings are errors here, and only here: see TARVELO_WERROR.
    build "$BUILD" -DTARVELO_WERROR=ON
    run_suite "$BUILD" 300

    echo "== The same tests with AddressSanitizer and UndefinedBehaviorSanitizer"
    build "$BUILD-asan" -DTARVELO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DTARVELO_WERROR=ON
    run_suite "$BUILD-asan" 600

    check_windows_sources

    if [[ -x "$ROOT/tests/fuzz/run.sh" ]]; then
        echo "== Short fuzz runs"
        as_user env TARVELO_WERROR=ON \
            bash "$ROOT/tests/fuzz/run.sh" "$BUILD-fuzz" "${TARVELO_FUZZ_SECONDS:-10}"
    fi
    echo "summary: $PASSED passed, 0 failed, ${#SKIPPED[@]} cases skipped"
    local skipped
    for skipped in "${SKIPPED[@]}"; do
        echo "  skipped: $skipped"
    done
}

build_package() {
    install_missing "${PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
    local dir="$ROOT/build-package"
    as_user bash "$ROOT/packaging/build-deb.sh" "$dir" "$dir"
}

main() {
    case "${1:-}" in
        run) run_program ;;
        test) run_tests ;;
        package) build_package ;;
        *) echo "usage: $0 run|test|package" >&2; exit 2 ;;
    esac
}

# Sourced (by the tests of this script), it only defines what is above.
if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    main "$@"
fi
