#!/bin/bash
# Runs the menu in an Xvfb window: Down, Enter (the fake game runs), then End
# and Esc in the menu that comes back; then a second run with keys typed in
# one burst, all waiting at once; then a third run in which the game saves
# and the window's title names the chosen saved game. Checks the game's
# arguments, the window's title naming the long host name of the last
# add-on, the closing notice and exit code 0.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tarnwick=$1
fake_doom=$2

for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done

root=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-window-XXXXXX")
xvfb_pid=""
prog_pid=""
cleanup() {
    [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$root"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for f in stdout stderr game.log; do
        [ -f "$root/$f" ] && { echo "--- $f"; cat "$root/$f"; }
    done
    exit 1
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local tenths=$1
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

mkdir -p "$root/C/DOOM/ADDONS"
printf 'DoomDir=C:\\DOOM\nAddOns=C:\\DOOM\\ADDONS\n' >"$root/C/TARNWICK.INI"
cp "$fake_doom" "$root/C/DOOM/DOOM.EXE"
echo PWAD >"$root/C/DOOM/ADDONS/A.WAD"
echo PWAD >"$root/C/DOOM/ADDONS/MYMAP.WAD"
echo PWAD >"$root/C/DOOM/ADDONS/Zebra Long Name.wad"

# The server tells its display number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$root/display" >/dev/null 2>&1 &
xvfb_pid=$!
wait_for 100 test -s "$root/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$root/display")"

start_menu() {
    rm -f "$root/game.log"
    (
    cd "$root/C" || exit 125
    unset TARNWICK_VIDEO TARNWICK_SCRIPT TARNWICK_MOUSE WAYLAND_DISPLAY FAKE_DOOM_EXIT FAKE_DOOM_SIGNAL
    export TARNWICK_DRIVE_C="$root/C" FAKE_DOOM_LOG="$root/game.log" SDL_VIDEODRIVER=x11
    # For sanitizer builds: leaks inside the system's desktop libraries are not ours.
    export LSAN_OPTIONS="suppressions=$here/../../tools/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    exec "$tarnwick" </dev/null >"$root/stdout" 2>"$root/stderr"
    ) &
    prog_pid=$!
}
start_menu

# Types keys into the menu's window once it is shown.
type_keys() {
    local wid
    # By class: xdotool's name search cannot read a title set as UTF-8 text.
    wid=$(timeout 20 xdotool search --sync --onlyvisible --class '^tarnwick$' | head -n1)
    [ "$(xdotool getwindowname "$wid" 2>/dev/null)" = "The Tarnwick!" ] || return 1
    [ -n "$wid" ] || return 1
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    sleep 0.5
    xdotool key --delay 300 "$@"
}

type_keys Down Return || fail "no menu window"
wait_for 200 grep -q '^end$' "$root/game.log" || fail "the game was not started"
sleep 1
type_keys End || fail "no menu window after the game"
# The list shows ZEBRAL~1.WAD; the title names the file.
wid=$(xdotool search --onlyvisible --class 'tarnwick' 2>/dev/null | head -n1)
[ -n "$wid" ] || wid=$(xdotool getwindowfocus)
long_title="The Tarnwick! $(printf '\342\200\224') Zebra Long Name.wad"
titled() { [ "$(xdotool getwindowname "$wid")" = "$long_title" ]; }
wait_for 100 titled || fail "the window title is \"$(xdotool getwindowname "$wid")\", not \"$long_title\""
xdotool key Escape

for _ in $(seq 200); do
    kill -0 "$prog_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$prog_pid" 2>/dev/null && fail "the program did not end"
wait "$prog_pid"
code=$?
prog_pid=""

[ "$code" -eq 0 ] || fail "exit code $code"
expected="cwd=$root/C/DOOM
arg=-devparm
arg=-warp
arg=1
arg=1
arg=-file
arg=$root/C/DOOM/ADDONS/MYMAP.WAD
arg=-skill
arg=1
end"
[ "$(cat "$root/game.log")" = "$expected" ] || fail "unexpected game arguments"
grep -q 'Press any KEY to continue...' "$root/stdout" || fail "no closing notice"

# Keys that arrive together wait in the keyboard buffer together: each is
# taken without a further event. The program is stopped while they are typed,
# so that it reads them all at once (Level 1 + 4 = Level 5, then the game).
start_menu
type_burst() {
    local wid
    wid=$(timeout 20 xdotool search --sync --onlyvisible --class '^tarnwick$' | head -n1)
    [ -n "$wid" ] || return 1
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    sleep 0.5
    kill -STOP "$prog_pid"
    xdotool key --delay 0 "$@"
    sleep 0.3
    kill -CONT "$prog_pid"
}
type_burst l l l l Down Return || fail "no menu window (second run)"
wait_for 200 grep -qs '^end$' "$root/game.log" || fail "keys typed in one burst did not all reach the menu"
grep -qx 'arg=5' "$root/game.log" || fail "keys typed in one burst: not Level 5"
kill "$prog_pid" 2>/dev/null
wait "$prog_pid" 2>/dev/null
prog_pid=""

# The game started with the last add-on saves into its second slot; back in
# the menu, "Saved Game 2" names that save and its add-on in the title, and
# "Saved Game 3" says it is empty. The screen's own texts stay.
FAKE_DOOM_SAVE="doomsav1.dsg:IN ZEBRA" start_menu
type_keys End Return || fail "no menu window (third run)"
wait_for 200 grep -qs '^end$' "$root/game.log" || fail "the saving game was not started"
sleep 1
type_keys g g || fail "no menu window after the saving game"
wid=$(xdotool search --onlyvisible --class 'tarnwick' 2>/dev/null | head -n1)
dash=$(printf '\342\200\224')
save_title="The Tarnwick! $dash Saved Game 2 \"IN ZEBRA\" with Zebra Long Name.wad"
titled() { [ "$(xdotool getwindowname "$wid")" = "$save_title" ]; }
wait_for 100 titled || fail "the window title is \"$(xdotool getwindowname "$wid")\", not \"$save_title\""
xdotool key g
save_title="The Tarnwick! $dash Saved Game 3 is empty"
wait_for 100 titled || fail "the window title is \"$(xdotool getwindowname "$wid")\", not \"$save_title\""
xdotool key Escape
wait_for 200 eval '! kill -0 "$prog_pid" 2>/dev/null' || fail "the program did not end (third run)"
wait "$prog_pid"
code=$?
prog_pid=""
[ "$code" -eq 0 ] || fail "exit code $code (third run)"
echo "PASS"
