#!/bin/sh
# DOOM.EXE for the real-game tests: runs the demo's DOOM.EXE (copied beside
# this file as DEMO.EXE) with the same arguments, appends its console output
# to $REALGAME_LOG, and ends the game once it has started (its ST_Init line),
# so the menu comes back. Exits 1 if the game ends or stalls before that.
here=$(dirname "$0")
log=${REALGAME_LOG:?}
game=$(mktemp)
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
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
cat "$game" >>"$log"
echo "=== game ended" >>"$log"
rm -f "$game"
exit "$result"
