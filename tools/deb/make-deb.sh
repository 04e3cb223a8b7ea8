#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes vexaron_<version>_<arch>.deb from a built tree, with dpkg-deb, no debian/ folder.
# Usage: tools/deb/make-deb.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(cd "${2:-.}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
maintainer="VEXARON maintainers <maintainers@users.noreply.c-seed-0141d424.example>"

# Both come from the project's CMake file, through what the build made of them.
version=$(sed -n 's/.*kVersion = "\(.*\)";.*/\1/p' "$build/generated/hosts/common/prefs/version.h")
released=$(sed -n 's/.*<release version="[^"]*" date="\([^"]*\)".*/\1/p' \
    "$build/org.vexaron.vexaron.metainfo.xml")
arch=$(dpkg --print-architecture)
[ -n "$version" ] && [ -n "$released" ] || { echo "make-deb: no version in $build" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
# As dh_strip and dh_installman would: no debugging sections, manual pages compressed.
# The scores server comes along when the build had its libraries.
programs=("$root/usr/games/vexaron")
[ -e "$root/usr/games/vexaron-scores" ] && programs+=("$root/usr/games/vexaron-scores")
strip --remove-section=.comment --remove-section=.note --strip-unneeded "${programs[@]}"
gzip -9n "$root"/usr/share/man/man6/*.6
doc="$root/usr/share/doc/vexaron"
mkdir -p "$doc"
cp "$here/copyright" "$doc/copyright"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(LC_ALL=C date -u -R -d "$released")/" \
    "$here/changelog.in" | gzip -9n >"$doc/changelog.gz"
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod 644 {} +
chmod 755 "${programs[@]}"

# The libraries the binary links, as dpkg-shlibdeps finds them, and the console fonts.
mkdir -p "$work/src/debian"
printf 'Source: vexaron\nMaintainer: %s\n\nPackage: vexaron\nArchitecture: any\n' \
    "$maintainer" >"$work/src/debian/control"
libraries=$(cd "$work/src" && dpkg-shlibdeps -O "${programs[@]/#/-e}" 2>/dev/null |
    sed -n 's/^shlibs:Depends=//p')
[ -n "$libraries" ] || { echo "make-deb: dpkg-shlibdeps found no libraries" >&2; exit 1; }

mkdir -p "$root/DEBIAN"
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) \
    >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/md5sums"
cat >"$root/DEBIAN/control" <<CONTROL
Package: vexaron
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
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

package="$out/vexaron_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$package" >/dev/null
echo "$package"
