#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the package a second time from a copy of these sources in another folder and compares
# it with the one make deb just made: the two must be the same, byte for byte, and no file in it
# may name the folder it was built in.
# Usage: tools/deb/check-reproducible.sh PACKAGE JOBS
set -euo pipefail
package=$(realpath "$1")
jobs=${2:-2}
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What make deb built from: the files git tracks or would track, as they are now.
mkdir "$work/elsewhere"
(cd "$source" && git ls-files -z --cached --others --exclude-standard) |
    (cd "$source" && xargs -0 cp --parents -t "$work/elsewhere" 2>/dev/null || true)
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source" log -1 --format=%ct)}
make -C "$work/elsewhere" deb JOBS="$jobs" SOURCE_DATE_EPOCH="$epoch" >"$work/build.log" 2>&1 || {
    tail -n 20 "$work/build.log" >&2
    echo "package: the second build failed" >&2
    exit 1
}
again="$work/elsewhere/$(basename "$package")"

status=0
if ! cmp -s "$package" "$again"; then
    echo "package: NOT reproducible, $package and a build in another folder differ" >&2
    for deb in "$package" "$again"; do
        dir="$work/unpacked-$(basename "$(dirname "$deb")")"
        mkdir -p "$dir" && dpkg-deb -R "$deb" "$dir"
        dpkg-deb -c "$deb" >"$dir.list"
    done
    diff "$work"/unpacked-*.list >&2 || true
    diff -r "$work"/unpacked-* >&2 || true
    status=1
fi
# The folder names make it into a binary through __FILE__ or debugging data, unless mapped.
mkdir "$work/contents"
dpkg-deb -x "$package" "$work/contents"
if grep -r -l -a -F -e "$source" -e "$work" "$work/contents" >&2; then
    echo "package: the files above name the folder they were built in" >&2
    status=1
fi
[ "$status" = 0 ] && echo "package: reproducible (built again in another folder: the same bytes)"
exit "$status"
