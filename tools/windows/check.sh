#!/usr/bin/env bash
# Compiles the sources that a Windows build compiles, for syntax and types:
#   tools/windows/check.sh SOURCE-DIR BUILD-DIR
# configures BUILD-DIR as a build for 64-bit Windows with Debian's mingw-w64
# cross compiler (x86_64-w64-mingw32-g++-posix), against the Qt 6 and SDL 2
# headers Debian ships, and builds it with every compile checked by
# -fsyntax-only under -Wall -Wextra -Werror, as CMake would build it for
# Windows: the same choice of files (Windows' counterparts of Linux-only
# files, tests that need POSIX left out), the same definitions and include
# paths, moc and rcc run first. Nothing links (there are no Qt libraries for
# Windows here); the objects, libraries and programs are empty files.
# Exits 1 and names the files when any of them fails.
set -euo pipefail

if [[ $# -ne 2 ]]; then
    echo "usage: $0 SOURCE-DIR BUILD-DIR" >&2
    exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(cd "$1" && pwd)"
mkdir -p "$2"
build_dir="$(cd "$2" && pwd)"
log="$build_dir/windows-check.log"

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    echo "$0: x86_64-w64-mingw32-g++-posix is missing (Debian: g++-mingw-w64-x86-64-posix)" >&2
    exit 1
fi

# The host's CMake packages (Qt's, SDL's) live in its multiarch folder.
multiarch="$(gcc -print-multiarch)"
if ! cmake -S "$source_dir" -B "$build_dir" \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" \
    -DCMAKE_PROJECT_INCLUDE="$here/compile-only.cmake" \
    -DCMAKE_PREFIX_PATH="/usr/lib/$multiarch/cmake" \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" \
    -DTARVELO_WERROR=ON --no-warn-unused-cli >"$log" 2>&1; then
    tail -n 30 "$log"
    echo "$0: configuring for Windows failed; see $log" >&2
    exit 1
fi
# -k: every file that fails, not only the first.
if cmake --build "$build_dir" -j"${JOBS:-$(nproc)}" -- -k >>"$log" 2>&1; then
    echo "Windows: every source compiles for syntax and types (no link: no Qt for Windows here)"
    exit 0
fi
grep -E -A 3 ': (error|warning): ' "$log" | head -n 60 || tail -n 30 "$log"
echo "$0: these sources do not compile for Windows (all of it in $log):" >&2
grep -E -o '^[^ :]+\.(cpp|h|c|cc|hpp):[0-9]+:[0-9]+: (error|warning)' "$log" |
    cut -d: -f1 | sort -u | sed 's/^/  /' >&2
exit 1
