#!/bin/sh
# DOOM.EXE for the real-game tests: runs the demo's DOOM.EXE (copied beside
# this file as DEMO.EXE) with the same arguments, appends its arguments and
# console output to $REALGAME_LOG, and ends the game once it has started (its
# ST_Init line), so the menu comes back. Exits 1 if the game ends or stalls
# before that.
#
# With REALGAME_KEYS set, the game first gets those keys (xdotool key names,
# one batch per word, half a second apart) in its window (found by the
# program $REALGAME_GAME_WINDOW) a moment after it has started, and is ended
# once the file $REALGAME_WAIT_FOR exists (or after ten seconds; exit 1 then).
# REALGAME_KEYS_N and REALGAME_WAIT_FOR_N, when set, stand in for them in the
# Nth game the log holds.
here=$(dirname "$0")
log=${REALGAME_LOG:?}
game=$(mktemp)
echo "=== args: $*" >>"$log"
n=$(grep -c '^=== args:' "$log")
eval "keys=\${REALGAME_KEYS_$n-\${REALGAME_KEYS-}}"
eval "wait_for_file=\${REALGAME_WAIT_FOR_$n-\${REALGAME_WAIT_FOR-}}"
stdbuf -oL -eL "$here/DEMO.EXE" "$@" >"$game" 2>&1 &
pid=$!
result=0
tries=0
until grep -q '^ST_Init' "$game"; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -ge 600 ]; then
        result=1
        break
    fi
    tries=$((tries + 1))
    sleep 0.1
done
if [ "$result" -eq 0 ] && [ -n "$keys" ]; then
    sleep 2
    # The window the game keeps, not the first one it opens.
    window=$("${REALGAME_GAME_WINDOW:?}" 'Chocolate Doom' 30)
    for k in $keys; do
        xdotool key --window "$window" "$k"
        sleep 0.5
    done
    tries=0
    until [ -s "$wait_for_file" ]; do
        if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -ge 100 ]; then
            result=1
            break
        fi
        tries=$((tries + 1))
        sleep 0.1
    done
    sleep 1  # let the game finish writing
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
cat "$game" >>"$log"
echo "=== game ended" >>"$log"
rm -f "$game"
exit "$result"
