#!/usr/bin/env bash
# The Linux launcher's lobby page asks for new windows (:164, openbox and trayer, the demo portal
# with a lobby page of links at fixed places): a target=_blank link and window.open() hand their
# address to the player's default browser (a recording stand-in) and open no bare engine window;
# an address other than http or https opens nothing. Prints "N passed, M failed" last.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/launcher_common.sh"

: "${GAMEBOX_EXE:?GAMEBOX_EXE must name the built program}"
e2e_init
require "the screen :164 with openbox and trayer comes up" start_desktop 164

# The lobby page: three controls at fixed places of the page, which starts at the lobby's
# top-left corner; the page tells the portal when it has loaded.
mkdir -p "$E2E_TMP/pages"
cat >"$E2E_TMP/pages/lobby.html" <<'PAGE'
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>new windows</title>
<style>
  body { margin: 0; background: #fff; }
  .b { position: absolute; display: block; width: 300px; height: 80px; font: 20px sans-serif; }
</style></head>
<body>
<a class="b" style="left:100px;top:150px" href="http://www.example.org/blank?a=1&amp;b=2" target="_blank">target=_blank</a>
<button class="b" style="left:450px;top:150px"
        onclick="document.title='open-'+(window.open('http://www.example.org/popup')===null)">window.open</button>
<button class="b" style="left:100px;top:300px"
        onclick="window.open('file:///etc/passwd');window.open('ftp://www.example.org/x');window.open('')">others</button>
<script>window.addEventListener('load', function () { fetch('/bench/mark?ev=load'); });</script>
</body></html>
PAGE
require "the demo portal starts" start_portal --pages "$E2E_TMP/pages"
launcher=$(install_launcher demo_2.0.exe)
install_recording_opener

BLANK="250 190" OPEN="600 190" OTHERS="250 340"

start_to_lobby launcher 20 env GAMEBOX_LOG=1 "$launcher"
pid=$LAUNCHER_PID log=$LAUNCHER_LOG lobby=$LOBBY
require "the lobby page has loaded" wait_for_log 'mark=load ' 15
windows_before=$(mapped_windows "$pid" | wc -l)
new_window() { [ "$(mapped_windows "$pid" | wc -l)" -gt "$windows_before" ]; }
opened() { cat "$GAMEBOX_OPENED_LOG"; }

xdotool windowactivate --sync "$lobby" 2>/dev/null
click_in "$lobby" $BLANK
check "a target=_blank link's address goes to the default browser, whole" \
  wait_for "grep -qx 'http://www.example.org/blank?a=1&b=2' '$GAMEBOX_OPENED_LOG'" 10
click_in "$lobby" $OPEN
check "so does window.open's" wait_for "grep -qx 'http://www.example.org/popup' '$GAMEBOX_OPENED_LOG'" 10
check "each once, nothing else" equals "$(printf '%s\n' 'http://www.example.org/blank?a=1&b=2' 'http://www.example.org/popup')" "$(opened)"
click_in "$lobby" $OTHERS
check "a file, an ftp and an empty address open nothing" never_within 3 "[ \$(wc -l <'$GAMEBOX_OPENED_LOG') -gt 2 ]"
check "standard error says so" \
  wait_for_log '^gamebox: a new window for an address other than http or https was not opened$' 5 "$log"
check "the engine opened no window of its own" eval '! new_window'
check "nor loaded the new windows' pages itself" eval "! grep -q 'www.example.org' '$PORTAL_LOG'"
check "the lobby kept its page and the launcher runs on" kill -0 "$pid"
shot lobby.png

finish
