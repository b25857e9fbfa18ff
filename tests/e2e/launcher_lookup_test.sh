#!/usr/bin/env bash
# The Linux launcher on its own screen (:67) against the tests' lookups of the demo portal
# (tools/demo-portal/server.py --test-lookups) on 127.0.0.1, started as
# a player starts it, for what can go wrong before the first window:
#   1. an error page of the lookup service (500) is a failed lookup: the default site, not a box
#      titled after the page;
#   2. a gamebox.ini beside the program that is a folder counts as missing: the program starts
#      and takes its settings from the user's configuration folder;
#   3. a lookup service that accepts and never answers, or answers a byte a second, keeps the
#      windows away for the request's bound (10 s), not for the old 30 s.
# Prints "N passed, M failed" last.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/launcher_common.sh"

: "${GAMEBOX_EXE:?GAMEBOX_EXE must name the built program}"
e2e_init
require "the screen :67 with openbox and trayer comes up" start_desktop 67

LOOKUP_LOG="$E2E_TMP/lookup-requests.log"
e2e_spawn lookup python3 "$E2E_ROOT/tools/demo-portal/server.py" --test-lookups --signing-key TestKey123 \
  --request-log "$LOOKUP_LOG" --port-file "$E2E_TMP/lookup.port" --exit-with-parent
require "the lookup service listens" wait_for "[ -s '$E2E_TMP/lookup.port' ]" 10
LOOKUP_HOST="127.0.0.1:$(cat "$E2E_TMP/lookup.port")"
export GAMEBOX_SITE_LOOKUP_HOST=$LOOKUP_HOST GAMEBOX_SIGNING_KEY=TestKey123
# Nothing serves the lobby pages here: they fail at once.
export http_proxy="http://127.0.0.1:1" no_proxy="" NO_PROXY=""
SUFFIX="游戏盒子"

# run_launcher NAME: starts a copy of the program named NAME; sets PID and STARTED (ms).
run_launcher() {
  local launcher
  launcher=$(install_launcher "$1")
  STARTED=$(( $(date +%s%N) / 1000000 ))
  e2e_spawn "launcher-$1" "$launcher"
  PID=$E2E_LAST_PID
}
# lobby_titled REGEX: the launcher's mapped lobby whose title matches.
lobby_titled() { mapped_window_of "$PID" "$LOBBY_SIZE" "$1" >/dev/null; }
elapsed_ms() { echo $(( $(date +%s%N) / 1000000 - STARTED )); }

# ============ 1. an error page is a failed lookup ============
echo "--- the lookup service answers 500 with an HTML page"
run_launcher status500_2.0.exe
check "the lobby comes up titled after the default site" wait_for "lobby_titled '^qolvi$SUFFIX\$'" 30
check "no window of the launcher carries the error page in its title" \
  eval '! xdotool search --all --pid "$PID" --name "<html>" >/dev/null 2>&1'
check "the lookup asked for the key status500" grep -q '^REQUEST GET /api/mysite.asp?site=status500 HTTP/1.0$' "$LOOKUP_LOG"
e2e_stop "$PID"

# ============ 2. an unreadable settings file ============
echo "--- gamebox.ini beside the program is a folder, the user's own gamebox.ini is good"
unset GAMEBOX_SITE_LOOKUP_HOST
mkdir -p "$E2E_TMP/bin/gamebox.ini/inside" "$XDG_CONFIG_HOME/gamebox"
printf 'SiteLookupHost=%s\nSigningKey=TestKey123\n' "$LOOKUP_HOST" >"$XDG_CONFIG_HOME/gamebox/gamebox.ini"
run_launcher shop_2.0.exe
check "the program starts and the lobby is titled from the lookup the configuration folder names" \
  wait_for "lobby_titled '^name-shop$SUFFIX\$'" 30
check "the program is still running" kill -0 "$PID"
e2e_stop "$PID"
rm -rf "$E2E_TMP/bin/gamebox.ini" "$XDG_CONFIG_HOME/gamebox"
export GAMEBOX_SITE_LOOKUP_HOST=$LOOKUP_HOST

# ============ 3. a lookup that hangs or drips ============
# The request is bounded to 10 s; the 1 s splash and the program's own start come on top. Without
# the bound the first window would come after more than 30 s.
for key in hang drip; do
  echo "--- the lookup service $([ $key = hang ] && echo "accepts and never answers" || echo "sends a byte a second")"
  run_launcher "${key}_2.0.exe"
  if [ $key = hang ]; then title="^qolvi$SUFFIX\$"; else title="^[a-z]+$SUFFIX\$"; fi
  check "no window while the lookup runs (3 s)" never_within 3 "mapped_windows $PID | grep -q ."
  check "the lobby comes up once the lookup is given up" wait_for "lobby_titled '$title'" 40
  took=$(elapsed_ms)
  echo "      (the lobby came after $took ms)"
  check "it came within 18 s of the start (10 s bound, splash and start-up on top)" test "$took" -lt 18000
  e2e_stop "$PID"
done

finish
