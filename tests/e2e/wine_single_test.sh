#!/usr/bin/env bash
# One program per site, the Windows program under Wine (display :73): the lobby minimised to
# the tray; a second start of the same site ends at once with exit code 0 and no lookup, and
# the lobby comes back; a copy under another site's name runs beside it with its own lookup.
set -euo pipefail
. "$(dirname "$0")/wine_lib.sh"

wine_init 73
start_lookup
lookup_requests() { grep -c '^END' "$LOOKUP_LOG" 2>/dev/null || true; }
lookups_are() { [ "$(lookup_requests)" -eq "$1" ]; }
ended() { ! kill -0 "$1" 2>/dev/null; }

# start_again NAME.exe: the program already copied into C:\games started once more (the running
# copy's file is not overwritten); sets AGAIN_PID.
start_again() {
  (cd "$WINEPREFIX/drive_c/games" &&
    GAMEBOX_SITE_LOOKUP_HOST="127.0.0.1:$LOOKUP_PORT" GAMEBOX_SIGNING_KEY=abcdefghij \
      exec wine "C:\\games\\$1" >"$W_TMP/again-$1.log" 2>&1) &
  AGAIN_PID=$!
  W_PIDS+=($AGAIN_PID)
}

w_log "the first start of demo_2.0.exe"
start_program demo_2.0.exe
first=$PROGRAM_PID
lobby=$(wait_window '^name-demo游戏盒子$' 60)
wait_until 20 test -n "$(tray_window)" || w_fail "no tray window"
wait_until 10 lookups_are 1 || w_fail "not one lookup: $(lookup_requests)"

xdotool mousemove --window "$lobby" 790 9 click 1
choice=$(wait_window '^关闭$' 10)
# Tab reaches the first button (取消); the third is 最小化到托盘.
keys_to "$choice" Tab Tab Tab space
wait_until 10 window_hidden '^name-demo游戏盒子$' || w_fail "最小化到托盘 did not hide the lobby"
screenshot in-tray

w_log "a second start of the same site"
start_again demo_2.0.exe
wait_until 20 ended "$AGAIN_PID" || w_fail "the second start did not end"
rc=0
wait "$AGAIN_PID" || rc=$?
[ "$rc" -eq 0 ] || w_fail "the second start ended with $rc"
wait_until 10 window_visible '^name-demo游戏盒子$' || w_fail "the second start did not bring the lobby back"
lookups_are 1 || w_fail "the second start looked the site up ($(lookup_requests) lookups)"
kill -0 "$first" 2>/dev/null || w_fail "the first program ended"
screenshot lobby-back

w_log "another site's copy beside it"
start_program other_2.0.exe
wait_window '^name-other游戏盒子$' 60 >/dev/null
lookups_are 2 || w_fail "not one lookup of its own: $(lookup_requests)"
kill -0 "$first" 2>/dev/null || w_fail "the first program ended"
window_visible '^name-demo游戏盒子$' || w_fail "the first lobby went away"

w_log "passed"
