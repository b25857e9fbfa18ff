#!/usr/bin/env bash
# The Linux launcher whose lobby page cannot be loaded (:163, openbox and trayer, the demo
# portal for the site lookup): the browser's proxy is a port nothing listens on, so the lobby
# shows the program's own page (the box's colours, 页面加载失败 with the reason, 重新加载)
# instead of the engine's English one. Once a portal listens on that port, a click on 重新加载
# loads the failed lobby address again through it, and the lobby page comes. Then a table of lookup
# replies with quotation marks (a blank, a colon, a stray "%" beside them) gives lobby addresses the
# engine takes or cannot parse at all: each shows the program's page with its button, the diagnostic
# line names the host, and GLib warns of nothing. Prints "N passed, M failed" last.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/launcher_common.sh"

: "${GAMEBOX_EXE:?GAMEBOX_EXE must name the built program}"
e2e_init
require "the screen :163 with openbox and trayer comes up" start_desktop 163
require "the demo portal starts (the site lookup)" start_portal
launcher=$(install_launcher demo_2.0.exe)

# A port that is free now: the proxy the browser is given, with nothing behind it yet. The site
# lookup goes to the portal directly.
proxy_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export http_proxy="http://127.0.0.1:$proxy_port" no_proxy="127.0.0.1" NO_PROXY="127.0.0.1"

SKY="88,183,229"    # the box's sky blue: the page's header bar and its button
PALE="238,247,252"  # the page's background

start_to_lobby launcher 20 env GAMEBOX_LOG=1 "$launcher"
pid=$LAUNCHER_PID log=$LAUNCHER_LOG lobby=$LOBBY
require "the lobby page fails: nothing listens at the proxy's port" \
  wait_for_log "^gamebox: a page of www\.demo\.com could not be loaded \(g-io-error-quark 39\); the view shows the program's own page\$" 20 "$log"
check "no line names the lobby address" eval '! grep -q "index_2_0\|sign=" "$log"'

# The page as the player sees it: the sky-blue bar at the top, the pale page below, and the
# button in the middle.
lobby_pixel() { pixel "$E2E_TMP/failed.png" "$(( ${lobby_at%,*} + $1 ))" "$(( ${lobby_at#*,} + $2 ))"; }
lobby_at=$(position_of "$lobby")
painted() { shot failed.png && near "$(lobby_pixel 400 30)" "$SKY" 8 && near "$(lobby_pixel 400 400)" "$PALE" 8; }
check "the lobby shows the program's page: the sky-blue bar over a pale page" wait_for painted 15
# The button: the sky-blue pixels below the bar, in the page's middle column.
button=$(convert "$E2E_TMP/failed.png" -crop "300x300+$(( ${lobby_at%,*} + 255 ))+$(( ${lobby_at#*,} + 60 ))" +repage \
  txt:- | awk 'index($0, "(88,183,229") {split($1, p, "[,:]"); x += p[1]; y += p[2]; n++}
  END {if (n > 200) printf "%d %d\n", x / n + 255, y / n + 60}')
check "the page has a sky-blue 重新加载 button in the middle" test -n "$button"

echo "--- the portal comes up at the proxy's port"
SECOND_LOG="$E2E_TMP/second-access.log"
e2e_spawn second python3 "$E2E_ROOT/tools/demo-portal/server.py" --port "$proxy_port" --log "$SECOND_LOG" \
  --pages "$E2E_ROOT/tests/fixtures/portal-pages"
require "it listens" wait_for "head -n 1 '$E2E_TMP/second.log' | grep -q '^PORT $proxy_port'" 10
check "the failed page asked for nothing meanwhile" eval '! grep -q "client/index_2_0.asp" "$SECOND_LOG"'
if [ -n "$button" ]; then
  click_in "$lobby" $button
  check "a click on 重新加载 asks the proxy for the lobby address again, validly signed" \
    wait_for_log '^[^ ]+ GET http://www\.demo\.com/client/index_2_0\.asp\?tid=[0-9a-f]+&time=[0-9]+&sign=[0-9a-f]+&version=2\.0 .* lobby=valid' 15 "$SECOND_LOG"
  check "and the lobby page loads" wait_for_log 'mark=load ' 15 "$SECOND_LOG"
  loaded() { shot reloaded.png && ! near "$(pixel "$E2E_TMP/reloaded.png" "$(( ${lobby_at%,*} + 400 ))" "$(( ${lobby_at#*,} + 400 ))")" "$PALE" 8; }
  check "the program's page is gone" wait_for loaded 10
fi
check "the launcher is still running" kill -0 "$pid"
e2e_stop "$pid"

echo "--- lobby addresses built from lookup replies with quotation marks"
# The demo portal's test lookups answer "name-" + the key: the lobby's host is www.name-<key>.com, which the
# engine takes (a quotation mark alone) or cannot parse at all (with a blank, a colon, a stray "%").
# The browser's proxy is a port nothing listens on again.
e2e_spawn lookup python3 "$E2E_ROOT/tools/demo-portal/server.py" --test-lookups \
  --request-log "$E2E_TMP/lookup-requests.log" --port-file "$E2E_TMP/lookup.port" --exit-with-parent
require "the lookup service listens" wait_for "[ -s '$E2E_TMP/lookup.port' ]" 10
dead_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# The 重新加载 button: sky-blue pixels below the bar, in the page's middle column, of SHOT at LOBBY's place.
button_in() {
  local at
  at=$(position_of "$2")
  [ -n "$(convert "$E2E_TMP/$1" -crop "300x300+$(( ${at%,*} + 255 ))+$(( ${at#*,} + 60 ))" +repage txt:- |
    awk 'index($0, "(88,183,229") {n++} END {if (n > 200) print n}')" ]
}
# The click on 重新加载 above left the pointer where each of these lobbies puts its button, which
# then shows its darker hover colour once the view has seen the pointer: park it in a corner.
xdotool mousemove 5 1015
for key in 'q"t' 'q" t' 'q":t' 'q"%zz'; do
  CHECK_PREFIX="[$key] "
  shot_name="quoted-$(printf '%s' "$key" | md5sum | cut -c1-8).png"
  quoted_launcher=$(install_launcher "${key}_2.0.exe")
  e2e_spawn "quoted-${shot_name%.png}" env GAMEBOX_LOG=1 GAMEBOX_SITE_LOOKUP_HOST="127.0.0.1:$(cat "$E2E_TMP/lookup.port")" \
    http_proxy="http://127.0.0.1:$dead_port" "$quoted_launcher"
  quoted_pid=$E2E_LAST_PID quoted_log="$E2E_TMP/quoted-${shot_name%.png}.log"
  if check "the lobby comes up" wait_for_lobby "$quoted_pid" 20 "name-"; then
    host_pattern=$(printf '%s' "www.name-$key.com" | sed 's/[].[\\^$*+?(){}|]/\\&/g')
    check "the diagnostic line names the host and says the program's page is shown" \
      wait_for_log "^gamebox: a page of $host_pattern could not be loaded \(.*\); the view shows the program's own page\$" 20 "$quoted_log"
    # Where the lobby is now: the window manager may still be placing it.
    shown() { lobby_at=$(position_of "$LOBBY") && shot "$shot_name" &&
      near "$(pixel "$E2E_TMP/$shot_name" "$(( ${lobby_at%,*} + 400 ))" "$(( ${lobby_at#*,} + 400 ))")" "$PALE" 8 &&
      button_in "$shot_name" "$LOBBY"; }
    check "the lobby shows the program's page with its 重新加载 button" wait_for shown 15
    check "no GLib warning or critical message" eval "! grep -E 'CRITICAL|WARNING|g_uri' '$quoted_log'"
  fi
  e2e_stop "$quoted_pid"
done
CHECK_PREFIX=""

finish
