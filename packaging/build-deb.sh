#!/usr/bin/env bash
# Builds the Debian package the way Debian builds its own packages:
#   packaging/build-deb.sh BUILD-DIR OUTPUT-DIR
# configures BUILD-DIR as a release build with Debian's compiler and linker
# flags (dpkg-buildflags, every hardening feature on), builds it and packs
# tarvelo_<version>_<arch>.deb into OUTPUT-DIR.
#
# The same commit gives the same bytes wherever and whenever it is built:
# SOURCE_DATE_EPOCH (the time of the last commit, unless it is set already)
# stands in for every time the build would record, and the folders' paths
# are kept out of the binaries.
set -euo pipefail

if [[ $# -ne 2 ]]; then
    echo "usage: $0 BUILD-DIR OUTPUT-DIR" >&2
    exit 2
fi
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mkdir -p "$1" "$2"
build_dir="$(cd "$1" && pwd)"
output_dir="$(cd "$2" && pwd)"

if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
    if ! SOURCE_DATE_EPOCH="$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null)"; then
        echo "$0: not a git checkout; set SOURCE_DATE_EPOCH to the sources' time" >&2
        exit 1
    fi
fi
export SOURCE_DATE_EPOCH

# dpkg-buildflags maps the folder it runs in to "."; CMake reads no
# CPPFLAGS, so the preprocessor's flags go with the compiler's.
cd "$source_dir"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
cxxflags+=" -ffile-prefix-map=$source_dir=. -ffile-prefix-map=$build_dir=."
# Newer dpkg adds these two where the compiler has them (the stack clash and
# control flow protections); an older one does not know them yet.
for flag in -fstack-clash-protection -fcf-protection; do
    if [[ " $cxxflags " != *" $flag "* ]] &&
        echo 'int main() {}' | c++ -x c++ "$flag" -Werror -o /dev/null - 2>/dev/null; then
        cxxflags+=" $flag"
    fi
done
ldflags="$(dpkg-buildflags --get LDFLAGS)"

# moc's output includes each header by a path relative to where the output
# lies, "../../../src/app/mainwindow.h", which no prefix map reaches and
# which the debug information (and through it the Build ID) keeps; with
# AUTOMOC_PATH_PREFIX it includes "app/mainwindow.h" from the include path.
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_AUTOMOC_PATH_PREFIX=ON \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
    -DCMAKE_STRIP="$source_dir/packaging/strip.sh" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
# What the package holds, and nothing else (no tools, no benchmarks).
cmake --build "$build_dir" -j"${JOBS:-$(nproc)}" --target tarvelo tarvelo-sim tarvelo_package_docs
cpack -G DEB -B "$output_dir" --config "$build_dir/CPackConfig.cmake" >/dev/null
rm -rf "$output_dir/_CPack_Packages"
ls "$output_dir"/tarvelo_*.deb
