#!/bin/sh
# Compiler launcher of the one-file-at-a-time check (ZizevaNonUnityCheck): runs the compile command through
# the compiler's front end only (-fsyntax-only) and then touches the object file the build expects, so that
# a file is checked again only when it or a header it includes changes.
set -e
object=""
previous=""
for argument in "$@"; do
	if [ "$previous" = "-o" ]; then
		object="$argument"
	fi
	previous="$argument"
done
"$@" -fsyntax-only
if [ -n "$object" ]; then
	touch "$object"
fi
