#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the compatibility replays in tests/replays again, each from a scripted player: one
# one-player game for every adapter and speed, a two-player game, a game lost to the last base,
# one that sets a high score over a stored one, and a run of eleven minutes. `make test`
# verifies every one; run this (make replays) only when a change to the game's course is meant,
# and say so in NEWS.md.
set -euo pipefail
game=${1:-build/vexaron}
out=${2:-tests/replays}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A settings file of HIGH (6 characters, right-aligned) and ADAPTER/SPEED (" 2m").
settings() {
    printf '%-53s\n%6s%10s%s' "VEXARON settings: high score, adapter, speed. 4.0" "$1" "" "$2" \
        > "$work/s.dat"
}

# Moves and shots from START to END seconds, a pattern that varies, as the bench's player.
player() {
    awk -v from="$1" -v to="$2" 'BEGIN { t = from; i = 0
        while (t + 3 < to) { k = (i % 3 == 0) ? "left" : "right"; d = 0.2 + (i * 37 % 100) / 80
            printf "%.3f press %s\n%.3f tap space\n%.3f release %s\n", t, k, t + d / 2, t + d, k
            t += d + 0.1 + (i * 53 % 40) / 100; i++ } }'
}

record() {  # NAME HIGH ADAPTERSPEED SCRIPT-FILE
    settings "$2" "$3"
    "$game" --headless --settings "$work/s.dat" --input "$4" --record "$out/$1.vexreplay"
    "$game" --verify "$out/$1.vexreplay" > /dev/null
}

rm -f "$out"/*.vexreplay
for adapter in 0:cga 1:ega 2:vga; do
    for speed in s:low m:medium f:high; do
        { echo "clock 09:30:00"; echo "1 tap x"; echo "4 tap 1"; player 5 45; echo "46 tap q"
          echo "52 tap esc"; } > "$work/one.txt"
        record "one-player-${adapter#*:}-${speed#*:}" "" " ${adapter%%:*}${speed%%:*}" "$work/one.txt"
    done
done
{ echo "1 tap x"; echo "4 tap 2"; player 5 80; echo "81 tap q"; echo "87 tap esc"; } > "$work/two.txt"
record two-players-vga-medium "" " 2m" "$work/two.txt"
# Standing still under the formation's bombs until the last base is gone.
{ echo "1 tap x"; echo "4 tap 1"; echo "400 tap esc"; } > "$work/lost.txt"
record lost-to-the-last-base-ega-medium "" " 1m" "$work/lost.txt"
{ echo "1 tap x"; echo "4 tap 1"; player 5 60; echo "61 tap q"; echo "67 tap esc"; } > "$work/high.txt"
record high-score-over-10-vga-medium "10" " 2m" "$work/high.txt"
# Eleven minutes of play, a new game whenever one ends.
{ echo "1 tap x"; echo "4 tap 1"
  for start in 5 125 245 365 485; do player "$start" $((start + 110)); echo "$((start + 115)) tap 1"; done
  player 605 655; echo "660 tap q"; echo "666 tap esc"; } > "$work/long.txt"
record eleven-minutes-vga-medium "" " 2m" "$work/long.txt"
echo "make-corpus: $(ls "$out"/*.vexreplay | wc -l) replays in $out"
