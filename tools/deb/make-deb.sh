#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes vexaron_<version>_<arch>.deb from a built tree, with dpkg-deb, no debian/ folder.
# Usage: tools/deb/make-deb.sh BUILD_DIR OUTPUT_DIR
# The same sources give the same package, byte for byte: every file's time is SOURCE_DATE_EPOCH
# (make deb sets it from the last commit; else the newest release's day), owner and group are
# root, entries sorted, compressed files carry no name or time.
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(cd "${2:-.}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
maintainer="VEXARON maintainers <maintainers@users.noreply.c-seed-0141d424.example>"

# The number comes from the project's CMake file, through what the build made of it.
version=$(sed -n 's/.*kVersion = "\(.*\)";.*/\1/p' "$build/generated/hosts/common/prefs/version.h")
arch=$(dpkg --print-architecture)
[ -n "$version" ] || { echo "make-deb: no version in $build" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
"$build/tools/desktop/vexaron_make_release_notes" changelog "$source/NEWS.md" "$maintainer" \
    "$work/changelog"
newest=$(sed -n '1s/^vexaron (\(.*\)) .*/\1/p' "$work/changelog")
[ "$newest" = "$version" ] || {
    echo "make-deb: NEWS.md's newest release is $newest, the build's version $version" >&2
    exit 1
}
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(date -u -d "$(sed -n 's/^ -- .*>  //p' "$work/changelog" | head -n 1)" +%s)
fi
export SOURCE_DATE_EPOCH

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
# As dh_strip and dh_installman would: no debugging sections, manual pages compressed.
# The scores server comes along when the build had its libraries.
programs=("$root/usr/games/vexaron")
[ -e "$root/usr/games/vexaron-scores" ] && programs+=("$root/usr/games/vexaron-scores")
# The window's module, which the program loads when it opens the window (a build has it), and
# the game's high-score client, a module it loads when a scores server is used.
modules=("$root/usr/lib/vexaron/vexaron-window.so")
[ -e "${modules[0]}" ] || { echo "make-deb: no window module in the build" >&2; exit 1; }
[ -e "$root/usr/lib/vexaron/vexaron-scores-client.so" ] &&
    modules+=("$root/usr/lib/vexaron/vexaron-scores-client.so")
strip --remove-section=.comment --remove-section=.note --strip-unneeded "${programs[@]}" \
    ${modules[@]+"${modules[@]}"}
gzip -9n "$root"/usr/share/man/man6/*.6
doc="$root/usr/share/doc/vexaron"
mkdir -p "$doc"
cp "$here/copyright" "$doc/copyright"
gzip -9n <"$work/changelog" >"$doc/changelog.gz"
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod 644 {} +
chmod 755 "${programs[@]}"

# The libraries the binary links, as dpkg-shlibdeps finds them, and the console fonts.
mkdir -p "$work/src/debian"
printf 'Source: vexaron\nMaintainer: %s\n\nPackage: vexaron\nArchitecture: any\n' \
    "$maintainer" >"$work/src/debian/control"
libraries=$(cd "$work/src" && dpkg-shlibdeps -O "${programs[@]/#/-e}" ${modules[@]+"${modules[@]/#/-e}"} 2>/dev/null |
    sed -n 's/^shlibs:Depends=//p')
[ -n "$libraries" ] || { echo "make-deb: dpkg-shlibdeps found no libraries" >&2; exit 1; }

mkdir -p "$root/DEBIAN"
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) \
    >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/md5sums"
# As dpkg-gencontrol counts: each file's size in KiB rounded up, and 1 for each other entry, so
# that the figure is the same on any file system.
installed=$(cd "$root" && find usr \( -type f -printf 'f %s\n' \) -o -printf 'o 0\n' |
    awk '{ kib += $1 == "f" ? int(($2 + 1023) / 1024) : 1 } END { print kib }')
cat >"$root/DEBIAN/control" <<CONTROL
Package: vexaron
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $installed
Depends: $libraries, console-data
Suggests: postgresql
Section: games
Priority: optional
Description: arcade shooter from the DOS days
 Move the gun base along the bottom of the screen and shoot the marching
 formation of 55 aliens before it lands, hide behind the four shields, and hit
 the mystery ship that crosses the top. One player, or two taking turns.
 .
 The game runs on a modelled PC, so it plays at the same pace on any computer,
 in a window with the original text screens and CGA, EGA or VGA graphics and
 the PC speaker's tones. Keyboard, mouse and gamepad are supported.
 .
 vexaron-scores keeps high-score tables in which every entry is a replay
 that the server played again before listing it, in SQLite or PostgreSQL.
CONTROL
chmod 644 "$root/DEBIAN/control"
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

package="$out/vexaron_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$package" >/dev/null
echo "$package"
