#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints one table of the game's costs: the window host on a scripted 30-second game under
# Xvfb beside DOSBox on the same display, and the headless host over the demo loop. Usage: tools/bench.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
game="$build/vexaron"
work=$(mktemp -d)
pulse=""
trap 'kill "$xvfb" ${pulse:+"$pulse"} 2>/dev/null || true; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP  # so that the servers started here end with the bench

printf 'VEXARON settings: high score, adapter, speed. 4.0%4s\n     0           2m' '' > "$work/vexaron.dat"
{
    echo "clock 12:00:00"
    echo "0.5 tap enter"
    echo "2 tap 1"
    for t in $(seq 5 1 31); do echo "$t tap space"; echo "$t.3 press right"; echo "$t.6 release right"; done
    echo "32 quit"
} > "$work/game.txt"
printf 'clock 12:00:00\n0.5 tap enter\n' > "$work/demo.txt"

# -noreset: an X server left by its last client starts itself afresh (GLX's software driver
# loaded again, and more), some 40 ms that the next run's start-up waited for. A desktop's
# server always has other clients and never does that before a game starts.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"

# The private PulseAudio server the window plays through, as a player's window does through
# the desktop's: its own socket and state in the scratch folder, never the user's, a null sink,
# and killed with this script, even by SIGKILL. Empty $pulse_at (and a note) when none starts.
pulse_note="" pulse_at=""
mkdir -m 700 "$work/pulse"
if ! command -v pulseaudio >/dev/null; then
    pulse_note="no pulseaudio"
else
    HOME="$work/pulse" XDG_RUNTIME_DIR="$work/pulse" PULSE_RUNTIME_PATH="$work/pulse" \
        PULSE_STATE_PATH="$work/pulse" setpriv --pdeathsig KILL pulseaudio -n --daemonize=no \
        --exit-idle-time=-1 --log-target=stderr -L "module-null-sink sink_name=bench" \
        -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
        2>"$work/pulse.log" &
    pulse=$!
    for _ in $(seq 50); do [ -S "$work/pulse/native" ] && break; sleep 0.1; done
    if [ -S "$work/pulse/native" ]; then pulse_at="unix:$work/pulse/native"
    else pulse_note="the sound server did not start: $(tail -n1 "$work/pulse.log")"; fi
fi
[ -n "$pulse_note" ] && echo "bench: the window's CPU through a sound server not measured: $pulse_note" >&2
# The window's environment for its sound: through that server, or SDL's disk driver into $1.
through_server() { echo SDL_AUDIODRIVER=pulseaudio PULSE_SERVER="$pulse_at"; }
through_disk() { echo SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$1"; }

# CPU use in % of one core of process $1 over the $3 seconds after the first $2: its user and
# system ticks, all threads; how often its main thread went to sleep and woke, a second; and
# its sound thread's (the window's own stream, or SDL's): its context switches a second, each
# one a wake-up or a preemption, and its time on a CPU in % of one core (0 0 without one); and
# the main thread's time on a CPU in % of one core.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
sleeps() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/task/$1/status"; }
switches() { awk '/ctxt_switches/ { n += $2 } END { print n + 0 }' "$1/status" 2>/dev/null || echo 0; }
oncpu() { awk '{ print $1 }' "$1/schedstat" 2>/dev/null || echo 0; }
sound_task() {
    local task
    task=$(grep -l -E '^(vex-sound|SDLAudio)' /proc/"$1"/task/*/comm 2>/dev/null | head -n1) || true
    echo "${task%/comm}"
}
cpu_between() {
    local a b wa wb task sa sb ca cb ma mb t0 t1
    sleep "$2"
    task=$(sound_task "$1")
    a=$(ticks "$1") && wa=$(sleeps "$1") || return 1
    sa=$(switches "$task") ca=$(oncpu "$task") ma=$(oncpu "/proc/$1/task/$1") t0=$(date +%s%N)
    sleep "$3"
    b=$(ticks "$1") && wb=$(sleeps "$1") || return 1
    sb=$(switches "$task") cb=$(oncpu "$task") mb=$(oncpu "/proc/$1/task/$1") t1=$(date +%s%N)
    awk -v a="$a" -v b="$b" -v wa="$wa" -v wb="$wb" -v hz="$(getconf CLK_TCK)" -v s="$3" \
        -v sa="$sa" -v sb="$sb" -v ca="$ca" -v cb="$cb" -v ma="$ma" -v mb="$mb" -v t="$((t1 - t0))" \
        'BEGIN { printf "%.2f %.0f %.0f %.2f %.2f\n", 100 * (b - a) / hz / s, (wb - wa) / s,
                 (sb - sa) / (t / 1e9), 100 * (cb - ca) / t, 100 * (mb - ma) / t }'
}
play_from=6 play_for=24  # seconds of the scripted game that are play
# Starts the scripted game with the environment $1.. (after a "--"), the rest its own arguments,
# under /usr/bin/time into $work/$timing; measures its play into $play_row.
play_scripted() {
    local env=() timer pid
    while [ "$1" != "--" ]; do env+=("$1"); shift; done
    shift
    env DISPLAY="$display" "${env[@]}" /usr/bin/time -f '%U %S %e %M' -o "$work/$timing" \
        "$game" --input "$work/game.txt" --settings "$work/vexaron.dat" --no-mouse "$@" \
        2>/dev/null &
    timer=$!
    for _ in $(seq 50); do pid=$(pgrep -P "$timer" -x vexaron) && break; sleep 0.02; done
    play_row=$(cpu_between "$pid" "$play_from" "$play_for" || echo 0 0 0 0 0)
    wait "$timer"
}

# The scripted game through SDL's disk driver, as every test hears it: the tone rows, the pacing
# and the peak memory come from it. user s, system s, wall s, peak KiB; and its play.
timing=window.time
# shellcheck disable=SC2046  # the environment's words
play_scripted $(through_disk "$work/audio.raw") VEXARON_PACING_LOG="$work/pacing.txt" \
    VEXARON_AUDIO_LOG="$work/audio.log" -- --tone-log "$work/tones.csv"
read -r dkplay dkwakes dkswakes dkscpu dkmcpu <<< "$play_row"
read -r wu ws we wm < "$work/window.time"
# The same game through the sound server: the window host's CPU in play.
wplay=0 wwakes=0 wswakes=0 wscpu=0 wmcpu=0 widle=0 widlewakes=0 wiswakes=0 wiscpu=0 wimcpu=0
if [ -n "$pulse_at" ]; then
    timing=served.time
    # shellcheck disable=SC2046
    play_scripted $(through_server) --
    read -r wplay wwakes wswakes wscpu wmcpu <<< "$play_row"

    # The window host on the title screen, waiting for a key: 10 s from 2 s.
    printf 'clock 12:00:00\n14 quit\n' > "$work/title.txt"
    # shellcheck disable=SC2046
    env DISPLAY="$display" $(through_server) \
        "$game" --input "$work/title.txt" --settings "$work/vexaron.dat" --no-mouse 2>/dev/null &
    titled=$!
    read -r widle widlewakes wiswakes wiscpu wimcpu < <(cpu_between "$titled" 2 10 || echo 0 0 0 0 0)
    wait "$titled" || true
fi

# The same measure of Debian's DOSBox at 20000 cycles under the same display, running a
# program that redraws all of mode 13h's memory over and over until a key is pressed.
mkdir -p "$work/dos" "$work/dosbox-home"
printf '\xb8\x13\x00\xcd\x10\xb8\x00\xa0\x8e\xc0\x31\xdb\x31\xff\xb9\x00\xfa\x89\xf8\x00\xd8' \
    > "$work/dos/BUSY.COM"  # mode 13h; es = A000; bx = 0; di = 0; cx = 64000; al = di + bl
printf '\xaa\xe2\xf9\x43\xb4\x01\xcd\x16\x74\xed\xb8\x03\x00\xcd\x10\xc3' \
    >> "$work/dos/BUSY.COM"  # stosb; loop; bx++; no key: again; text mode; ret
# Starts DOSBox at 20000 cycles on the display running the program $1; its pid in $dosbox.
start_dosbox() {
    printf '[cpu]\ncore=normal\ncycles=20000\n[autoexec]\nmount c "%s"\nc:\n%s\n' \
        "$work/dos" "$1" > "$work/dosbox.conf"
    HOME="$work/dosbox-home" DISPLAY=$display SDL_AUDIODRIVER=disk \
        SDL_DISKAUDIOFILE="$work/dosbox.raw" dosbox -conf "$work/dosbox.conf" -noconsole \
        >"$work/dosbox.log" 2>&1 &
    dosbox=$!
}
start_dosbox BUSY.COM
if ! read -r dplay _ < <(cpu_between "$dosbox" "$play_from" "$play_for" 2>/dev/null); then
    echo "bench: DOSBox ended early; its last words:" >&2
    tail -n 5 "$work/dosbox.log" >&2
    dplay=0
fi
kill "$dosbox" 2>/dev/null || true
wait "$dosbox" 2>/dev/null || true
# Input to picture: a key sent through XTest to the first X Damage event after which the
# watched pixels show its effect (tests/bench/input_to_picture, 500 samples each). VEXARON's
# base, moved by Right and Left, in a game started by hand (a new one whenever it ends);
# DOSBox on the same display running a program that fills mode 13h with the next colour on
# every key, and leaves on Esc.
samples=500
DISPLAY=$display SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio3.raw" \
    "$game" --settings "$work/vexaron.dat" --no-mouse >/dev/null 2>&1 &
keyed=$!
ip_game="0 0 0 0"
if window=$(DISPLAY=$display timeout 20 xdotool search --sync --name VEXARON | head -n1); then
    DISPLAY=$display timeout 20 xdotool windowfocus --sync "$window"
    sleep 1; DISPLAY=$display xdotool key Return
    sleep 1.5; DISPLAY=$display xdotool key 1
    sleep 1
    # The base's rows (176 to 184 of 200); the columns near it.
    ip_game=$(DISPLAY=$display "$build/tests/input_to_picture" VEXARON Right,Left "$samples" \
        0.875 0.93 40 1) || ip_game="0 0 0 0"
fi
kill "$keyed" 2>/dev/null || true
wait "$keyed" 2>/dev/null || true
printf '\xb8\x13\x00\xcd\x10\xb8\x00\xa0\x8e\xc0\x31\xdb' \
    > "$work/dos/KEY.COM"  # mode 13h; es = A000; bx = 0
printf '\xb4\x00\xcd\x16\x80\xfc\x01\x74\x0d\xfe\xc3\x88\xd8\x31\xff\xb9\x00\xfa\xf3\xaa\xeb\xea' \
    >> "$work/dos/KEY.COM"  # wait for a key; Esc: out; bl++; fill 64000 bytes with it; again
printf '\xb8\x03\x00\xcd\x10\xc3' >> "$work/dos/KEY.COM"  # text mode; ret
start_dosbox KEY.COM
sleep 3
ip_dosbox=$(DISPLAY=$display "$build/tests/input_to_picture" DOSBox space "$samples" 0.4 0.6 0) ||
    ip_dosbox="0 0 0 0"
kill "$dosbox" 2>/dev/null || true
wait "$dosbox" 2>/dev/null || true
read -r ipn ipm ip50 ip99 <<< "$ip_game"

# Input to sound, through that server: tests/bench/input_to_sound presses Space through XTest
# and finds the shot's first sample in the sink's monitor (100 samples). The sound thread's
# wake-ups are its context switches over that run, its CPU its time on a CPU (schedstat).
sound_samples=100
is_sound="0 0 0 0" is_note="" sound_wakes=0 sound_cpu=0
if [ -n "$pulse_note" ]; then
    is_note=$pulse_note
elif [ ! -x "$build/tests/input_to_sound" ]; then
    is_note="no $build/tests/input_to_sound"
fi
if [ -z "$is_note" ]; then
    # shellcheck disable=SC2046
    env DISPLAY="$display" $(through_server) \
        "$game" --settings "$work/vexaron.dat" --no-mouse >/dev/null 2>&1 &
    sounding=$!
    if window=$(DISPLAY=$display timeout 20 xdotool search --sync --name VEXARON | head -n1); then
        DISPLAY=$display timeout 20 xdotool windowfocus --sync "$window"
        sleep 1; DISPLAY=$display xdotool key Return
        sleep 1.5; DISPLAY=$display xdotool key 1
        sleep 1
        sound_task=$(sound_task "$sounding")
        w0=$(switches "$sound_task") c0=$(oncpu "$sound_task") t0=$(date +%s%N)
        is_sound=$(DISPLAY=$display PULSE_SERVER="$pulse_at" \
            "$build/tests/input_to_sound" VEXARON space "$sound_samples" bench.monitor 1) ||
            is_note="input_to_sound heard no key's tone"
        w1=$(switches "$sound_task") c1=$(oncpu "$sound_task") t1=$(date +%s%N)
        sound_wakes=$(awk -v a="$w0" -v b="$w1" -v t="$((t1 - t0))" 'BEGIN { printf "%.0f", (b - a) / (t / 1e9) }')
        sound_cpu=$(awk -v a="$c0" -v b="$c1" -v t="$((t1 - t0))" 'BEGIN { printf "%.2f", 100 * (b - a) / t }')
    else
        is_note="the window did not appear"
    fi
    kill "$sounding" 2>/dev/null || true
    wait "$sounding" 2>/dev/null || true
fi
if [ -n "$pulse" ]; then
    kill "$pulse" 2>/dev/null || true
    wait "$pulse" 2>/dev/null || true
    pulse=""
fi
[ -n "$is_note" ] && echo "bench: input to sound not measured: $is_note" >&2
read -r isn ism is50 is99 <<< "$is_sound"
read -r idn idm id50 id99 <<< "$ip_dosbox"

# Game time minus wall time at every sync in play, in ns: the signed median, and the 99th
# percentile of its size.
n=$(wc -l < "$work/pacing.txt")
dm=$(sort -n "$work/pacing.txt" | awk -v n="$n" 'NR == int((n + 1) / 2) { print $1 / 1e6 }')
dp=$(awk '{ print ($1 < 0 ? -$1 : $1) }' "$work/pacing.txt" | sort -n |
    awk -v n="$n" 'NR == int(0.99 * (n - 1)) + 1 { print $1 / 1e6 }')

# Where that run's tones were heard: tones after silence, those not heard, those late (the game
# or the callback behind), latency median and largest, onset error of all and of those on time,
# the latency aimed for (all in ms).
read -r tn tm tk tl tx te to tt < <("$build/tests/tone_timing_bench" "$work/audio.raw" "$work/audio.log" \
    "$work/tones.csv")

# Start-up: runs that quit 5 ms of game time in; the median wall time of five, exit included.
printf 'clock 12:00:00\n0.005 quit\n' > "$work/start.txt"
for _ in 1 2 3 4 5; do
    DISPLAY=$display SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio2.raw" \
        /usr/bin/time -f '%e' -a -o "$work/start.time" \
        "$game" --input "$work/start.txt" --settings "$work/vexaron.dat" --no-mouse 2>/dev/null
done
se=$(sort -n "$work/start.time" | sed -n 3p)
# What the display sees of a start (tests/bench/first_frame, from the exec): the window mapped,
# its first frame drawn, and the first frame with anything on it (the title's first lines);
# the median of five of each, in runs that quit at 0.3 s.
printf 'clock 12:00:00\n0.3 quit\n' > "$work/start3.txt"
for _ in 1 2 3 4 5; do
    DISPLAY=$display SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio2.raw" \
        "$build/tests/first_frame" "$game" --input "$work/start3.txt" \
        --settings "$work/vexaron.dat" --no-mouse 2>/dev/null || echo "-1 -1 -1"
done > "$work/first.txt"
median_of() { awk -v c="$1" '{ print $c }' "$work/first.txt" | sort -n | sed -n 3p; }
fmap=$(median_of 1) fframe=$(median_of 2) fpicture=$(median_of 3)

# The game's own pace on the modelled PC.
"$build/tests/march_bench" > "$work/march.txt"
pass_s=$(awk '/full 55-alien pass/ { print $6 }' "$work/march.txt")
climb_s=$(awk '/missile from the base/ { print $11 }' "$work/march.txt")
loop_us=$(awk '/busy-loop iteration/ { print $3 }' "$work/march.txt")

hours=1
/usr/bin/time -f '%U %S %e %M' -o "$work/headless.time" \
    "$game" --headless --input "$work/demo.txt" --run-for $((hours * 3600)) \
    --settings "$work/vexaron.dat" 2>/dev/null
read -r hu hs he hm < "$work/headless.time"

# Headless play: a scripted 30-minute one-player game (moves and shots, a new game whenever one
# ends), timed with the clock's nanoseconds, and the cost of starting the program at all.
awk 'BEGIN { print "clock 12:00:00"; print "2 tap enter"; print "10 tap 1"; t = 11; i = 0
    while (t < 1800) { k = (i % 3 == 0) ? "left" : "right"; d = 0.2 + (i * 37 % 100) / 80
        printf "%.3f press %s\n%.3f tap space\n%.3f release %s\n", t, k, t + d / 2, t + d, k
        t += d + 0.1 + (i * 53 % 40) / 100; i++
        if (i % 40 == 0) { printf "%.3f tap 1\n", t; t += 0.5 } } }' > "$work/play.txt"
cp "$work/vexaron.dat" "$work/play.dat"
p0=$(date +%s%N)
"$game" --headless --input "$work/play.txt" --run-for 1800 --settings "$work/play.dat" 2>/dev/null
p1=$(date +%s%N)
play_s=$(( (p1 - p0) / 1000 ))
for i in 1 2 3 4 5 6 7 8 9 10 11; do
    s0=$(date +%s%N)
    "$game" --headless --run-for 0 --settings "$work/play.dat" 2>/dev/null
    echo $(( ($(date +%s%N) - s0) / 1000 ))
done | sort -n | sed -n 6p > "$work/start0.us"
start0_us=$(cat "$work/start0.us")

# The first five minutes of that game as a replay, and its link: the characters after "#".
cp "$work/vexaron.dat" "$work/play5.dat"
"$game" --headless --input "$work/play.txt" --run-for 300 --settings "$work/play5.dat" \
    --record "$work/play5.vexreplay" 2>/dev/null
"$build/tests/link_bench" "$work/play5.vexreplay" > "$work/link.txt" ||
    echo "bench: the 5-minute game's link does not give it back" >&2
read -r _ link_text link_chars link_plain < "$work/link.txt"
link_shares=$(sed -n 2p "$work/link.txt" | cut -d' ' -f2-)

# That game recorded as a replay, and verified: the median wall time of five --verify runs.
cp "$work/vexaron.dat" "$work/play.dat"
"$game" --headless --input "$work/play.txt" --run-for 1800 --settings "$work/play.dat" \
    --record "$work/play.vexreplay" 2>/dev/null
length_ns=$(awk '/^# game-time / { split($3, p, "."); printf "%s%s", p[1], p[2] }' \
    "$work/play.vexreplay" | sed 's/^0*//')
for i in 1 2 3 4 5; do
    v0=$(date +%s%N)
    "$game" --verify "$work/play.vexreplay" > "$work/verify.json" 2>/dev/null || true
    echo $(( ($(date +%s%N) - v0) / 1000 ))
done | sort -n | sed -n 3p > "$work/verify.us"
verify_us=$(cat "$work/verify.us")
grep -q '"verified":true' "$work/verify.json" || echo "bench: the 30-minute replay did not verify" >&2

# Watching that game as a replay in the window: the first pass through it all, then the end,
# back to the start, and on a minute at a time to the middle; each seek's wall time to arrive
# comes from VEXARON_SEEK_LOG (target ns, wall ns a line).
DISPLAY=$display SDL_AUDIODRIVER=dummy VEXARON_SEEK_LOG="$work/seeks.txt" \
    "$game" --watch "$work/play.vexreplay" >/dev/null 2>&1 &
watcher=$!
watch_kib=0
if window=$(DISPLAY=$display timeout 20 xdotool search --sync --name VEXARON | head -n1); then
    DISPLAY=$display timeout 20 xdotool windowfocus --sync "$window"
    sleep 2
    DISPLAY=$display xdotool key End; sleep 0.5
    DISPLAY=$display xdotool key Home; sleep 0.5
    for _ in $(seq 15); do DISPLAY=$display xdotool key Up; sleep 0.3; done
    watch_kib=$(awk '/VmHWM/ { print $2 }' "/proc/$watcher/status")
    DISPLAY=$display xdotool key Escape
fi
wait "$watcher" || true
read -r seek_first seek_end seek_middle < <(awk -v len="$length_ns" '
    function away(t) { return t > len / 2 ? t - len / 2 : len / 2 - t }
    NR == 1 { first = $2; best = len } NR > 1 && $1 == len { end = $2 }
    NR > 1 && away($1) < best { best = away($1); middle = $2 }
    END { printf "%.1f %.1f %.1f\n", first / 1e6, end / 1e6, middle / 1e6 }' "$work/seeks.txt")

awk -v wu="$wu" -v ws="$ws" -v we="$we" -v wm="$wm" -v se="$se" -v fmap="$fmap" -v fframe="$fframe" -v fpicture="$fpicture" -v hu="$hu" -v hs="$hs" \
    -v he="$he" -v hm="$hm" -v hours="$hours" -v dm="$dm" -v dp="$dp" -v n="$n" -v ps="$pass_s" -v cs="$climb_s" -v lu="$loop_us" \
    -v tn="$tn" -v tm="$tm" -v tk="$tk" -v to="$to" -v tl="$tl" -v tx="$tx" -v te="$te" -v tt="$tt" \
    -v wplay="$wplay" -v dplay="$dplay" -v wwakes="$wwakes" -v widle="$widle" -v widlewakes="$widlewakes" -v pf="$play_from" -v pl="$play_for" \
    -v wswakes="$wswakes" -v wscpu="$wscpu" -v wiswakes="$wiswakes" -v wiscpu="$wiscpu" -v pnote="$pulse_note" \
    -v dkplay="$dkplay" -v dkwakes="$dkwakes" -v dkswakes="$dkswakes" -v dkscpu="$dkscpu" \
    -v wmcpu="$wmcpu" -v wimcpu="$wimcpu" -v dkmcpu="$dkmcpu" \
    -v play_us="$play_s" -v start0_us="$start0_us" \
    -v sf="$seek_first" -v sx="$seek_end" -v sm="$seek_middle" -v wk="$watch_kib" \
    -v vu="$verify_us" -v vlen="$length_ns" \
    -v lt="$link_text" -v lc="$link_chars" -v lp="$link_plain" -v lshares="$link_shares" \
    -v ipn="$ipn" -v ipm="$ipm" -v ip50="$ip50" -v ip99="$ip99" \
    -v idn="$idn" -v idm="$idm" -v id50="$id50" -v id99="$id99" \
    -v isn="$isn" -v ism="$ism" -v is50="$is50" -v is99="$is99" -v isnote="$is_note" \
    -v swakes="$sound_wakes" -v scpu="$sound_cpu" 'BEGIN {
    cpu = 100 * (wu + ws) / we
    speed = hours * 3600 / (he > 0 ? he : 0.01)
    printf "| measure | value | target |\n|---|---|---|\n"
    printf "| game time of a full 55-alien pass, VGA Medium | %s s | about 0.25 s |\n", ps
    printf "| game time of the missile from the base to the top burst, VGA Medium | %s s | about 0.7 s |\n", cs
    printf "| game time of one busy-loop iteration | %s us | about 3 us |\n", lu
    printf "| CPU use, window host, scripted 30-s game under Xvfb, SDL disk audio driver, whole run | %.1f %% of one core | |\n", cpu
    if (pnote != "") {
        printf "| CPU use, window host, through a private PulseAudio server | not measured: %s | <= 1 %% in play, <= 0.5 %% idle |\n", pnote
    } else {
        printf "| CPU use, window host, in play (%d s from %d s), through a private PulseAudio server with a null sink | %.2f %% of one core | <= 1 %% |\n", pl, pf, wplay
        printf "| main thread of the window host in play, through that server: sleeps a second, CPU | %d, %.2f %% of one core | about 60, one a frame, and input |\n", wwakes, wmcpu
        printf "| sound thread of the window host in play, through that server: wake-ups, CPU | %d per s, %.2f %% of one core | |\n", wswakes, wscpu
        printf "| CPU use, window host, idle on the title screen (10 s from 2 s), through that server | %.2f %% of one core, the main thread asleep %d times a second (%.2f %%), the sound thread woken %d times (%.2f %%) | <= 0.5 %% |\n", widle, widlewakes, wimcpu, wiswakes, wiscpu
    }
    printf "| CPU use, window host, in play (%d s from %d s), SDL disk audio driver (the device of the tests) | %.2f %% of one core, the main thread asleep %d times a second (%.2f %%), the sound thread woken %d times (%.2f %%) | |\n", pl, pf, dkplay, dkwakes, dkmcpu, dkswakes, dkscpu
    printf "| CPU use, DOSBox at 20000 cycles redrawing mode 13h, same display, same %d s | %.1f %% of one core | |\n", pl, dplay
    if (dplay > 0 && pnote == "") printf "| window host in play through the PulseAudio server / DOSBox | %.3f | <= 0.025 (1/40) |\n", wplay / dplay
    else printf "| window host in play through the PulseAudio server / DOSBox | (DOSBox or the server did not run) | <= 0.025 (1/40) |\n"
    printf "| wall time of that run | %.1f s | about 32 s |\n", we
    printf "| start-up, a run that quits 5 ms of game time in, exit included (median of 5) | %.0f ms | |\n", 1000 * se
    printf "| start-up to the window on the display (MapNotify, median of 5) | %.1f ms | |\n", fmap
    printf "| start-up to the first frame (the first X Damage on the window, median of 5) | %.1f ms | <= 30 ms |\n", fframe
    printf "| start-up to the first frame that shows anything (the title screen as the game draws it) | %.1f ms | |\n", fpicture
    printf "| headless speed, demo loop, %d game hour | %.0f game s per wall s | >= 20000 |\n", hours, speed
    printf "| headless speed, scripted 30-minute one-player game | %.0f game s per wall s (%.3f s) | >= 10000 |\n", 1800e6 / (play_us > 0 ? play_us : 1), play_us / 1e6
    printf "| cost of a process start, headless, nothing to play (median of 11) | %.1f ms | |\n", start0_us / 1000
    printf "| verifying that game as a replay (--verify, median of 5) | %.0f ms, %.0f game s per wall s | 30 minutes in <= 0.2 s |\n", vu / 1000, (vlen / 1e9) / (vu > 0 ? vu / 1e6 : 1e-6)
    printf "| link to the first 5 minutes of that game as a replay (%d characters of text; merely deflated: %d) | %d characters in the fragment | <= 2,000 |\n", lt, lp, lc
    printf "| the characters of that link, part by part (each as the compressor meets it, after those before) | %s | |\n", lshares
    printf "| watching that game in the window: first pass through all 30 minutes, keeping key frames | %.1f ms | |\n", sf
    printf "| seek to the end of that 30-minute replay, window | %.1f ms | <= 100 ms |\n", sx
    printf "| seek to the middle of that 30-minute replay, window | %.1f ms | <= 100 ms |\n", sm
    printf "| peak memory, window host watching that replay (key frames every 10 s) | %.1f MiB | |\n", wk / 1024
    printf "| peak memory, window host | %.1f MiB | <= 16 MiB |\n", wm / 1024
    printf "| peak memory, headless run | %.1f MiB | |\n", hm / 1024
    printf "| tone onset error, window run (%d tones after silence, %d not heard, %d late) | %.3f ms (on time: %.3f ms) | <= 1 ms |\n", tn, tm, tk, te, to
    printf "| tone latency, game moment to the callback (aimed at %.1f ms) | median %.2f ms, largest %.2f ms | <= 20 ms |\n", tt, tl, tx
    printf "| input to picture, window host: key to the base moved on screen (%d samples, %d showed nothing) | p50 %.1f ms, p99 %.1f ms | p50 <= 10 ms, p99 <= 19 ms, below DOSBox |\n", ipn, ipm, ip50, ip99
    printf "| input to picture, DOSBox at 20000 cycles, same display: key to mode 13h redrawn (%d samples, %d showed nothing) | p50 %.1f ms, p99 %.1f ms | |\n", idn, idm, id50, id99
    if (isnote != "") printf "| input to sound | not measured: %s | p99 <= 30 ms |\n", isnote
    else {
        printf "| input to sound, window host, its own stream of a private PulseAudio server with a null sink: key to the first sample of the shot at the sink (%d samples, %d brought no tone) | p50 %.1f ms, p99 %.1f ms | p99 <= 30 ms |\n", isn, ism, is50, is99
        printf "| sound thread of the window host in that run: wake-ups, CPU | %d per s, %.2f %% of one core | |\n", swakes, scpu
    }
    printf "| pacing drift, game time minus wall time (%d syncs in play) | median %.2f ms, p99 %.2f ms | median <= 2 ms, p99 <= 10 ms |\n", n, dm, dp
}'

# The web page, when its site is built (make bench builds it): weight, load time, CPU in play,
# and seeks in the 30-minute replay above.
site="${WEB_SITE:-build-web/site}"
if [ -f "$site/vexaron.wasm" ] && [ -d node_modules/playwright-core ] && [ -x /usr/bin/chromium ]; then
    node tools/web/bench.mjs "$site" "$work/play.vexreplay"
else
    echo "| web page | not measured: no $site, playwright-core or chromium | |"
fi

# The scores server, when it is built: verified submissions and board reads on 127.0.0.1.
if [ -x "$build/tests/scores_bench" ]; then
    "$build/tests/scores_bench"
else
    echo "| scores server | not measured: no $build/tests/scores_bench | |"
fi
