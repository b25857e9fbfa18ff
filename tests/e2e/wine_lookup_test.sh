#!/usr/bin/env bash
# The Windows program under Wine (display :68) against the lookup fixture, for what can go
# wrong before the first window: an error page of the lookup service (500) gives the default
# site; a gamebox.ini beside the program that is a folder counts as missing; a lookup service
# that accepts and never answers, or answers a byte a second, keeps the windows away for the
# request's bound (10 s), not for 30 s.
set -euo pipefail
. "$(dirname "$0")/wine_lib.sh"

wine_init 68
start_lookup

# run NAME.exe TITLE_REGEX SECONDS: starts the program under that name, waits for its lobby
# titled TITLE_REGEX; prints how long that took (ms) and ends the program again.
run() {
  local started took
  started=$(( $(date +%s%N) / 1000000 ))
  start_program "$1"
  wait_until "$3" window_visible "$2" || w_fail "$1: no lobby titled '$2' within $3 s"
  took=$(( $(date +%s%N) / 1000000 - started ))
  kill "$PROGRAM_PID" 2>/dev/null || true
  wait_until 20 window_gone "$2" || w_fail "$1: the program did not end"
  echo "$took"
}

w_log "an error page: status500_2.0.exe"
run status500_2.0.exe '^qolvi游戏盒子$' 40 >/dev/null
grep -q '^REQUEST GET /api/mysite.asp?site=status500 HTTP/1.0$' "$LOOKUP_LOG" || w_fail "no lookup for status500"

w_log "gamebox.ini beside the program is a folder"
mkdir -p "$WINEPREFIX/drive_c/games/gamebox.ini/inside" "$APPDATA_DIR/gamebox/gamebox.ini"
run shop_2.0.exe '^name-shop游戏盒子$' 40 >/dev/null
rm -rf "$WINEPREFIX/drive_c/games/gamebox.ini" "$APPDATA_DIR/gamebox"

# The bound is 10 s; Wine's start, the splash's second and the lobby come on top. Without it the
# first window would come after more than 30 s.
for key in hang drip; do
  w_log "a lookup that $([ $key = hang ] && echo "never answers" || echo "sends a byte a second"): ${key}_2.0.exe"
  if [ $key = hang ]; then title='^qolvi游戏盒子$'; else title='^[a-z]+游戏盒子$'; fi
  took=$(run "${key}_2.0.exe" "$title" 60)
  w_log "the lobby came after $took ms"
  [ "$took" -lt 20000 ] || w_fail "${key}: the lobby came only after $took ms"
done
w_log "all passed"
