#!/usr/bin/env bash
# Set-up, build and start in one go on Debian:
#   tools/dev.sh run    install what is missing, build, start the simulated
#                       head on loopback and the program
#   tools/dev.sh test   install what is missing, build, run every test (also
#                       in a sanitizer build) and the short fuzz runs
#   tools/dev.sh package  install what is missing, build the Debian package
#                       into build-package/ as a release is built
#                       (packaging/build-deb.sh)
# Works as root, through sudo, or as a normal user (sudo is then asked for
# only when packages are missing). Running it again does only what is needed.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TARVELO_BUILD:-$ROOT/build}"
JOBS="$(nproc)"

PACKAGES=(
    cmake make g++ pkg-config
    qt6-base-dev qt6-serialport-dev libgl-dev
    libsdl2-dev
    fonts-noto-cjk
)
# dpkg-buildflags gives the package build Debian's flags and dpkg-shlibdeps
# works out the package's dependencies (CPack finds the binaries to ask
# about with file); git gives the time of the last commit. The package tests
# check its launcher and metainfo with the desktop's own checkers and the
# package as Debian does (lintian, hardening-check from devscripts). The
# local zone tests read zones from tzdata.
PACKAGE_PACKAGES=(dpkg-dev file git)
TEST_PACKAGES=(clang tzdata "${PACKAGE_PACKAGES[@]}" desktop-file-utils appstream lintian devscripts)

as_user() {
    # Under sudo the build belongs to the user who asked for it.
    if [[ $EUID -eq 0 && -n "${SUDO_USER:-}" && "${SUDO_USER}" != root ]]; then
        runuser -u "$SUDO_USER" -- "$@"
    else
        "$@"
    fi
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
    # A first start talks to the simulated head: its address is prepared
    # only when the program has no address file of its own yet.
    [[ -e "$BUILD/123.ini" ]] || as_user sh -c "printf '127.0.0.1\r\n' > '$BUILD/123.ini'"
    # Its window opens beside the program's, which is 1037 x 578 and centred.
    as_user "$BUILD/tarvelo-sim" --listen 127.0.0.1 --port 4196 --window --beside 1037x578 &
    local sim=$!
    trap 'kill $sim 2>/dev/null || true' EXIT
    as_user "$BUILD/tarvelo"
}

# Runs one suite and stops the script when it fails; the count of passed
# tests is added to PASSED.
PASSED=0
run_suite() {
    local dir="$1" timeout="$2" log passed status=0
    log="$(mktemp)"
    as_user ctest --test-dir "$dir" --output-on-failure -j"$JOBS" --timeout "$timeout" 2>&1 |
        tee "$log" || status=$?
    # No summary line (CTest stopped early, or some tests failed): no count.
    passed="$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")"
    rm -f "$log"
    [[ $status -eq 0 ]] || return "$status"
    PASSED=$((PASSED + ${passed:-0}))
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

    if [[ -x "$ROOT/tests/fuzz/run.sh" ]]; then
        echo "== Short fuzz runs"
        as_user env TARVELO_WERROR=ON \
            bash "$ROOT/tests/fuzz/run.sh" "$BUILD-fuzz" "${TARVELO_FUZZ_SECONDS:-10}"
    fi
    echo "summary: $PASSED passed, 0 failed"
}

build_package() {
    install_missing "${PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
    local dir="$ROOT/build-package"
    as_user bash "$ROOT/packaging/build-deb.sh" "$dir" "$dir"
}

case "${1:-}" in
    run) run_program ;;
    test) run_tests ;;
    package) build_package ;;
    *) echo "usage: $0 run|test|package" >&2; exit 2 ;;
esac
