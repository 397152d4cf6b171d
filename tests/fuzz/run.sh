#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each of them for a while:
#   tests/fuzz/run.sh BUILD_DIR SECONDS
# TARVELO_WERROR=ON in the environment builds with warnings as errors.
# First every saved regression input is replayed once, then every target is
# fuzzed for SECONDS seconds (0: replay only) from a copy of its seed corpus
# in BUILD_DIR/corpus-work, so the repository is never written to. Inputs
# that crash are kept in BUILD_DIR/fuzz-artifacts/<target>/ and named in the
# output; the full libFuzzer output is in BUILD_DIR/fuzz-logs/.
# Exits non-zero when any target crashed.
set -euo pipefail

usage() {
    echo "usage: $0 BUILD_DIR SECONDS" >&2
    exit 2
}

[[ $# -eq 2 && "$2" =~ ^[0-9]+$ ]] || usage
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
mkdir -p "$1"
BUILD="$(cd "$1" && pwd)"
RUN_SECONDS="$2"
LOGS="$BUILD/fuzz-logs"
mkdir -p "$LOGS"

build() {
    local log="$LOGS/build.log"
    if ! { CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DTARVELO_FUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTARVELO_WERROR="${TARVELO_WERROR:-OFF}" &&
        cmake --build "$BUILD" --target tarvelo_fuzz -j"$(nproc)"; } >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "fuzz: the build failed; see $log" >&2
        exit 1
    fi
}

# Sanitizer reports end the run with a stack trace; leaks count as crashes.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/tests/lsan.supp}"

failed=0

# Prints the sanitizer's or the check's report from a crashed run's log.
print_report() {
    grep -E -A 30 '^==[0-9]+==|broken invariant|runtime error' "$1" | head -n 40 || true
}

# Regression inputs that still crash stop the replay at the first of them.
replay_regressions() {
    local name="$1" exe="$2"
    local dir="$HERE/regressions/$name"
    [[ -d "$dir" ]] || return 0
    local inputs=("$dir"/*)
    [[ -e "${inputs[0]}" ]] || return 0
    local log="$LOGS/$name-regressions.log"
    if "$exe" -timeout=10 -rss_limit_mb=2048 "${inputs[@]}" </dev/null >"$log" 2>&1; then
        echo "fuzz $name: ${#inputs[@]} regression inputs replayed, 0 crashes"
    else
        failed=1
        local input
        input="$(sed -n 's/^Running: //p' "$log" | tail -n 1 || true)"
        echo "fuzz $name: ${#inputs[@]} regression inputs replayed, 1 crash"
        print_report "$log"
        echo "fuzz $name: crash input: ${input:-(see $log)}"
    fi
}

fuzz_target() {
    local name="$1" max_len="$2" exe="$3"
    local work="$BUILD/corpus-work/$name"
    local artifacts="$BUILD/fuzz-artifacts/$name"
    local log="$LOGS/$name.log"
    mkdir -p "$work" "$artifacts"
    # A copy, kept between runs: what earlier runs found is a head start.
    cp -R "$HERE/corpus/$name/." "$work/"
    local options=(-max_total_time="$RUN_SECONDS" -max_len="$max_len" -timeout=10
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/")
    if [[ -f "$HERE/dict/$name.dict" ]]; then
        options+=(-dict="$HERE/dict/$name.dict")
    fi
    local status=0
    "$exe" "${options[@]}" "$work" </dev/null >"$log" 2>&1 || status=$?
    local runs
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1 || true)"
    if [[ $status -eq 0 ]]; then
        echo "fuzz $name: ${runs:-?} inputs, 0 crashes"
    else
        failed=1
        local input
        input="$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1 || true)"
        echo "fuzz $name: ${runs:-?} inputs, 1 crash"
        print_report "$log"
        echo "fuzz $name: crash input: ${input:-(see $log)}"
    fi
}

build
while read -r name max_len exe; do
    [[ -n "$name" ]] || continue
    replay_regressions "$name" "$exe"
    if [[ $RUN_SECONDS -gt 0 ]]; then
        fuzz_target "$name" "$max_len" "$exe"
    fi
done <"$BUILD/tests/fuzz/fuzzers.txt"

exit "$failed"
