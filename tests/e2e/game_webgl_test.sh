#!/bin/bash
# End-to-end test of the WebGL choice on the real Linux program under Xvfb, whose GL is Mesa's
# software rasteriser: the lobby page and a game page in the game window each ask for a WebGL
# context and report whether they got one (and the renderer they name, which the engine masks)
# to the portal. With GameWebGL unset (auto) they get none; with GAMEBOX_GAME_WEBGL=on, or
# GameWebGL=on in the gamebox.ini beside the program, they get one; the environment wins over
# the file; an unknown value counts as auto. The lobby's view is made before the program has
# read the renderer and takes the choice when its page is asked for. Then a table of the setting
# (auto, on, off) and the kind of game (one that cannot do without WebGL, loudly or quietly, one
# with a canvas path, one with no canvas at all; tests/fixtures/webgl-game/game.html): each game
# reports what it draws with, how many frames it drew and each of its loads; with auto, a game
# that cannot do without WebGL is loaded twice and then draws with WebGL. Display :65.
#
#   GAMEBOX_EXE=build/gamebox.exe bash tests/e2e/game_webgl_test.sh
set -u
. "$(dirname "$0")/launcher_common.sh"

DISPLAY_NUMBER=${WEBGL_DISPLAY:-65}
BOX_TITLE="demo游戏盒子"
CARD_X=135 CARD_Y=189   # the first game card, in the lobby window's client area

# Added to the test's own copy of the portal's games/game.js (every game page reports once, as
# webgl-...) and of its lobby page (as lobbywebgl-...).
WEBGL_REPORT=$(cat <<'JS'
// test only: does this page get a WebGL context, and on which renderer
(function () {
  var gl = document.createElement('canvas').getContext('webgl');
  var renderer = 'none';
  if (gl) {
    var info = gl.getExtension('WEBGL_debug_renderer_info');
    renderer = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
  }
  // Without WebGL it draws on canvas 2D, as an engine with a canvas path would.
  if (!gl) document.createElement('canvas').getContext('2d');
  var ev = '@KIND@webgl-' + (gl ? 'yes' : 'no') + '-' + renderer.replace(/[^A-Za-z0-9]+/g, '_');
  fetch('/bench/mark?ev=' + encodeURIComponent(ev), { cache: 'no-store' }).catch(function () {});
})();
JS
)

outer_size() {
  xwininfo -id "$1" 2>/dev/null | awk '/^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print w, h}'
}
# The lobby: a visible window titled BoxTitle that is not the tray icon (the icon has the title too).
find_lobby() {
  local w
  for w in $(xdotool search --onlyvisible --name "^$BOX_TITLE\$" 2>/dev/null); do
    read -r width height < <(outer_size "$w")
    [ "${width:-0}" -ge 400 ] && [ "${height:-0}" -ge 300 ] && { LOBBY=$w; return 0; }
  done
  return 1
}
# webgl_marks [lobby]: the game pages' reports, or the lobby page's.
webgl_marks() { grep -Eo "mark=${1:-}webgl-[a-z]+-[A-Za-z0-9_]*" "$PORTAL_LOG" | sed 's/^mark=//'; }

# run_case WHAT EXPECTED(yes|no) ENV_VALUE(or -) INI_VALUE(or -): one start of the launcher, the
# first game opened from its lobby, the lobby page's and the game page's reports compared with EXPECTED.
run_case() {
  local what=$1 expected=$2 env_value=$3 ini_value=$4
  rm -f "$E2E_TMP/bin/gamebox.ini"
  [ "$ini_value" = - ] || printf 'GameWebGL=%s\n' "$ini_value" >"$E2E_TMP/bin/gamebox.ini"
  : >"$PORTAL_LOG"
  if [ "$env_value" = - ]; then unset GAMEBOX_GAME_WEBGL; else export GAMEBOX_GAME_WEBGL=$env_value; fi
  GAMEBOX_LOG=1 e2e_spawn "launcher-$what" "$launcher"
  local pid=$E2E_LAST_PID
  LOBBY=""
  if check "$what: the lobby appears and loads" wait_for find_lobby 30 && find_lobby &&
     wait_for_log 'mark=load' 20; then
    if check "$what: the lobby page reports whether it has WebGL" wait_for_log 'mark=lobbywebgl-' 10; then
      local lobby_mark
      lobby_mark=$(webgl_marks lobby | head -n 1)
      e2e_log "$what: $lobby_mark"
      check "$what: WebGL offered to the lobby: $expected" equals "$expected" "$(echo "$lobby_mark" | cut -d- -f2)"
    fi
    xdotool mousemove --window "$LOBBY" "$CARD_X" "$CARD_Y" click 1
    if check "$what: the game page reports whether it has WebGL" wait_for_log 'mark=webgl-' 30; then
      local mark
      mark=$(webgl_marks | head -n 1)
      e2e_log "$what: $mark"
      check "$what: WebGL offered: $expected" equals "$expected" "$(echo "$mark" | cut -d- -f2)"
    fi
  fi
  e2e_stop "$pid"
  unset GAMEBOX_GAME_WEBGL
}

# run_game_case SETTING KIND LOADS DRAWS_WITH(webgl|2d|dom|none) DRAWS(yes|no): one start with
# GAMEBOX_GAME_WEBGL=SETTING, the fixture game of KIND in place of the first card's game, its
# report compared: how many times it was loaded, what it draws with, whether it drew frames.
run_game_case() {
  local setting=$1 kind=$2 loads=$3 draws_with=$4 draws=$5 what="$1-$2"
  sed "s/@KIND@/$kind/g" "$E2E_ROOT/tests/fixtures/webgl-game/game.html" >"$E2E_TMP/root/tools/demo-portal/games/snake.html"
  rm -f "$E2E_TMP/bin/gamebox.ini"
  : >"$PORTAL_LOG"
  export GAMEBOX_GAME_WEBGL=$setting
  GAMEBOX_LOG=1 e2e_spawn "launcher-$what" "$launcher"
  local pid=$E2E_LAST_PID log="$E2E_TMP/launcher-$what.log"
  LOBBY=""
  if check "$what: the lobby appears and loads" wait_for find_lobby 30 && find_lobby &&
     wait_for_log 'mark=load' 20; then
    xdotool mousemove --window "$LOBBY" "$CARD_X" "$CARD_Y" click 1
    if check "$what: the game reports what it drew" wait_for_log "mark=wgl-result-$kind-" 40; then
      local result got_with frames
      result=$(grep -Eo "mark=wgl-result-$kind-[A-Za-z0-9_]+-[0-9]+" "$PORTAL_LOG" | tail -n 1 | sed "s/^mark=wgl-result-$kind-//")
      got_with=${result%-*} frames=${result##*-}
      e2e_log "$what: loaded $(grep -c "mark=wgl-load-$kind" "$PORTAL_LOG") times, draws with $got_with, $frames frames in 3 s"
      check "$what: loaded $loads times" equals "$loads" "$(grep -c "mark=wgl-load-$kind" "$PORTAL_LOG")"
      check "$what: one result" equals 1 "$(grep -c "mark=wgl-result-$kind-" "$PORTAL_LOG")"
      check "$what: draws with $draws_with" equals "$draws_with" "${got_with%%_*}"
      check "$what: drew frames: $draws" equals "$draws" "$( [ "${frames:-0}" -ge 5 ] && echo yes || echo no)"
      if [ "$loads" = 2 ]; then
        e2e_log "$what: $(grep -m1 'cannot do without WebGL' "$log")"
        check "$what: the log says the view turned WebGL on and loaded the page again" \
          grep -q "a page of www.demo.com cannot do without WebGL (.*); the view turns WebGL on and loads the page again, once" "$log"
      else
        check "$what: the view did not turn WebGL on" bash -c "! grep -q 'turns WebGL on' '$log'"
      fi
    fi
  fi
  e2e_stop "$pid"
  unset GAMEBOX_GAME_WEBGL
}

# ============================================================================================

e2e_init
require "the screen :$DISPLAY_NUMBER with openbox comes up" eval 'start_display "$DISPLAY_NUMBER" && start_wm'
mkdir -p "$E2E_TMP/root/tools" "$E2E_TMP/root/tests/fixtures"
cp -r "$E2E_ROOT/tools/demo-portal" "$E2E_TMP/root/tools/"
cp -r "$E2E_ROOT/tests/fixtures/portal-pages" "$E2E_TMP/root/tests/fixtures/"
printf '\n%s\n' "${WEBGL_REPORT//@KIND@/}" >>"$E2E_TMP/root/tools/demo-portal/games/game.js"
# The lobby template: the fixture overlay's, which replaces the demo's.
python3 - "$E2E_TMP/root/tests/fixtures/portal-pages/lobby.html" "<script>${WEBGL_REPORT//@KIND@/lobby}</script>" <<'PY'
import sys
path, script = sys.argv[1], sys.argv[2]
page = open(path, encoding="utf-8").read()
assert "</body>" in page, path
open(path, "w", encoding="utf-8").write(page.replace("</body>", script + "\n</body>", 1))
PY
E2E_ROOT="$E2E_TMP/root" start_portal
require "the demo portal starts" [ -n "${PORTAL_PORT:-}" ]
launcher=$(install_launcher demo_2.0.exe)

# The precondition: the program's own probe finds the software rasteriser on this screen.
GAMEBOX_LOG=1 e2e_spawn launcher-probe "$launcher"
require "the launcher logs its GL renderer" wait_for_log 'GL renderer: ' 30 "$E2E_TMP/launcher-probe.log"
e2e_stop "$E2E_LAST_PID"
e2e_log "$(grep 'GL renderer' "$E2E_TMP/launcher-probe.log")"
require "the GL renderer is a software one here" grep -q '(software); GameWebGL=auto; web views offer WebGL: no' \
  "$E2E_TMP/launcher-probe.log"

run_case auto no - -
run_case env-on yes on -
run_case ini-on yes - on
run_case env-off-over-ini-on no off on
run_case unknown-value-is-auto no maybe -
check "an unknown value is logged and taken as auto" grep -q 'GameWebGL=maybe is not auto, on or off; taken as auto' \
  "$E2E_TMP/launcher-unknown-value-is-auto.log"

# setting  kind               loads  draws with  draws
while read -r setting kind loads draws_with draws <&3; do
  run_game_case "$setting" "$kind" "$loads" "$draws_with" "$draws"
done 3<<'TABLE'
auto  needs-webgl        2  webgl  yes
auto  needs-webgl-quiet  2  webgl  yes
auto  canvas-path        1  2d     yes
auto  no-canvas          1  dom    yes
on    needs-webgl        1  webgl  yes
on    needs-webgl-quiet  1  webgl  yes
on    canvas-path        1  webgl  yes
on    no-canvas          1  dom    yes
off   needs-webgl        1  none   no
off   needs-webgl-quiet  1  none   no
off   canvas-path        1  2d     yes
off   no-canvas          1  dom    yes
TABLE
finish
