#!/bin/sh
# The compiler of tools/windows/check.sh's build: compiles for syntax and
# types only (-fsyntax-only writes no object; the dependency file is still
# written) and leaves an empty object where the build expects one.
object=
previous=
for argument in "$@"; do
    [ "$previous" = -o ] && object="$argument"
    previous="$argument"
done
"$@" -fsyntax-only || exit
[ -z "$object" ] || : >"$object"
