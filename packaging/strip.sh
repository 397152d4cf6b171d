#!/bin/sh
# strip as Debian's own packages are stripped (dh_strip): the symbols and
# also the compiler's .comment notes go.
exec strip --remove-section=.comment --remove-section=.note --strip-unneeded "$@"
