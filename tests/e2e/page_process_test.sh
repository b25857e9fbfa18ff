#!/usr/bin/env bash
# The page engine's process ending under the real Linux launcher, on its own screen (:71) with
# openbox and trayer, against the demo portal. All views share one page process:
#   1. killed with the lobby alone: the lobby asks for its page again and draws it;
#   2. killed with a game shown: the game window asks for the game address again and the hidden
#      lobby its page, both draw again, and no second game window opens;
#   3. killed again and again in a row: the automatic reloads stop after a few, and the game view
#      shows the program's own page saying the page stopped; its 重新加载 loads the game again.
# Prints "N passed, M failed" last. LAUNCHER_SHOTS=DIR keeps the screenshots.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/launcher_common.sh"

: "${GAMEBOX_EXE:?GAMEBOX_EXE must name the built program}"
e2e_init
require "the screen :71 with openbox and trayer comes up" start_desktop 71
require "the demo portal starts" start_portal
launcher=$(install_launcher demo_2.0.exe)

LOBBY_PAGE='GET http://www\.demo\.com/client/index_2_0\.asp\?.* lobby=valid '
GAME_PAGE='GET http://www\.demo\.com/go\.asp\?game=snake '
HINT_SEARCH="快捷键:F5刷新游戏"

lobby_requests() { grep -Ec -- "$LOBBY_PAGE" "$PORTAL_LOG"; }
game_requests() { grep -Ec -- "$GAME_PAGE" "$PORTAL_LOG"; }
# The pages' own marks: the lobby's and the game's first drawn frame.
lobby_frames() { grep -c 'mark=firstframe ' "$PORTAL_LOG"; }
game_frames() { grep -c 'mark=game-firstframe-snake ' "$PORTAL_LOG"; }

# page_process: the launcher's page engine process (its child WebKitWebProcess).
page_process() {
  local child
  for child in $(pgrep -P "$pid" 2>/dev/null); do
    [ "$(cat "/proc/$child/comm" 2>/dev/null)" = WebKitWebProces ] && { echo "$child"; return 0; }
  done
  return 1
}
# kill_page_process: kill -9 of the page process; waits until a new one runs in its place, or
# none does (KILLED holds the old id).
kill_page_process() {
  KILLED=$(page_process) || return 1
  kill -9 "$KILLED"
  wait_for "! kill -0 $KILLED" 5
}

# colour_count FILE R,G,B: how many pixels of the picture have that colour (within 8 per channel).
colour_count() {
  local r=${2%%,*} g b=${2##*,}
  g=${2#*,}; g=${g%,*}
  convert "$1" -depth 8 txt:- 2>/dev/null | awk -v r="$r" -v g="$g" -v b="$b" '
    NR > 1 { gsub(/[()]/, "", $2); split($2, c, ",")
             if ((c[1]-r)^2 <= 64 && (c[2]-g)^2 <= 64 && (c[3]-b)^2 <= 64) n++ }
    END { print n + 0 }'
}
# window_shot W FILE: a picture of one window.
window_shot() { import -display "$DISPLAY" -window "$1" "$2" 2>/dev/null; }
# lobby_page_drawn: the lobby page's green "valid" verdict is in the lobby window's picture.
lobby_page_drawn() {
  window_shot "$lobby" "$E2E_TMP/lobby-now.png" && [ "$(colour_count "$E2E_TMP/lobby-now.png" 58,163,91)" -gt 200 ]
}
# game_page_drawn: the game page's sky-blue toolbar is in the game window's picture.
game_page_drawn() {
  window_shot "$game" "$E2E_TMP/game-now.png" && [ "$(colour_count "$E2E_TMP/game-now.png" 88,183,229)" -gt 5000 ]
}

export GAMEBOX_LOG=1
e2e_spawn launcher "$launcher"
pid=$E2E_LAST_PID
require "the portal serves the lobby page" wait_for_log "$LOBBY_PAGE" 20
lobby=$(wait_for "window_of $pid $LOBBY_SIZE '^demo'" 10 && window_of "$pid" "$LOBBY_SIZE" '^demo')
require "the lobby window is there" test -n "$lobby"
require "the lobby page draws its first frame" wait_for "[ \$(lobby_frames) -ge 1 ]" 15
require "the lobby page is on screen" wait_for lobby_page_drawn 10
require "the page engine runs in a child process" eval "page_process >/dev/null"

echo "--- 1. the page process killed with the lobby alone"
lobby_before=$(lobby_requests) frames_before=$(lobby_frames)
require "kill -9 of the page process" kill_page_process
check "the lobby asks the portal for its page again" \
  wait_for "[ \$(lobby_requests) -gt $lobby_before ]" 15
check "the reloaded lobby page draws a frame" wait_for "[ \$(lobby_frames) -gt $frames_before ]" 15
check "a new page process runs" wait_for "page_process && [ \$(page_process) != $KILLED ]" 10
check "the lobby page is drawn again" wait_for lobby_page_drawn 10
shot lobby-after-kill.png
check "no game window was opened by the reload" equals 0 "$(game_requests)"
check "the diagnostic line says the lobby view loads its page again" \
  grep -Eq 'page process ended \(crashed\); the view loads its page again: http://www\.demo\.com/client/' "$E2E_TMP/launcher.log"

echo "--- 2. the page process killed with a game shown"
xdotool mousemove --window "$lobby" $SNAKE_CARD click 1
require "a click on the first game card opens the game window" \
  wait_for "xdotool search --onlyvisible --name '$HINT_SEARCH'" 20
game=$(xdotool search --onlyvisible --name "$HINT_SEARCH" | head -n 1)
require "the game page draws its first frame" wait_for "[ \$(game_frames) -ge 1 ]" 15
require "the game page is on screen" wait_for game_page_drawn 10
game_before=$(game_requests) lobby_before=$(lobby_requests)
game_frames_before=$(game_frames) frames_before=$(lobby_frames)
require "kill -9 of the shared page process" kill_page_process
check "the game window asks the portal for the game address again" \
  wait_for "[ \$(game_requests) -gt $game_before ]" 15
check "the reloaded game page draws a frame" wait_for "[ \$(game_frames) -gt $game_frames_before ]" 15
check "the hidden lobby asks for its page again too" wait_for "[ \$(lobby_requests) -gt $lobby_before ]" 15
check "the game page is drawn again" wait_for game_page_drawn 10
shot game-after-kill.png
check "the game page was asked for once, by the game window" equals $((game_before + 1)) "$(game_requests)"
check "still one game window" equals 1 "$(xdotool search --onlyvisible --name "$HINT_SEARCH" | wc -l)"
check "the lobby stays hidden behind the game" eval "! is_mapped $lobby"

echo "--- 3. a page process that keeps ending: the reloads stop"
# The game window reloaded once above; each view reloads at most three times a minute by itself,
# so a few more kills in a row use its allowance up.
GAME_GIVES_UP='page process ended \(crashed\); not again, the view shows the program.s own page: http://www\.demo\.com/go\.asp'
for round in 1 2 3 4; do
  grep -Eq "$GAME_GIVES_UP" "$E2E_TMP/launcher.log" && break
  before=$(game_requests)
  kill_page_process || break
  wait_for "[ \$(game_requests) -gt $before ] || grep -Eq '$GAME_GIVES_UP' '$E2E_TMP/launcher.log'" 15 || break
done
check "after three reloads in a minute the game view does not load its page again, and says so" \
  grep -Eq "$GAME_GIVES_UP" "$E2E_TMP/launcher.log"
check "the game page was asked for three times by the reloads in all" equals $((game_before + 3)) "$(game_requests)"
before=$(game_requests)
check "no further request for the game page comes" never_within 3 "[ \$(game_requests) -gt $before ]"
check "the launcher is still running" kill -0 "$pid"
# The program's page in place of the last frame: the caption no longer names the game's page
# ("Snake - score 0"), the pale page under the sky-blue bar, and the 重新加载 button in its middle.
own_page_drawn() {
  title_of "$game" | grep -q '^demo游戏盒子' && ! title_of "$game" | grep -q 'Snake' &&
    window_shot "$game" "$E2E_TMP/game-own.png" && [ "$(colour_count "$E2E_TMP/game-own.png" 238,247,252)" -gt 100000 ]
}
check "the game view shows the program's own page" wait_for own_page_drawn 10
shot game-own-page.png
game_size=$(size_of "$game")
button=$(convert "$E2E_TMP/game-own.png" -crop "300x300+$(( ${game_size%x*} / 2 - 150 ))+60" +repage txt:- |
  awk 'index($0, "(88,183,229") {split($1, p, "[,:]"); x += p[1]; y += p[2]; n++}
  END {if (n > 200) printf "%d %d\n", x / n, y / n}')
check "it has a 重新加载 button in the middle" test -n "$button"
if [ -n "$button" ]; then
  before=$(game_requests)
  click_in "$game" $(( ${button% *} + ${game_size%x*} / 2 - 150 )) $(( ${button#* } + 60 ))
  check "a click on 重新加载 asks the portal for the game page again" wait_for "[ \$(game_requests) -gt $before ]" 15
  check "and the game page is drawn again" wait_for game_page_drawn 15
fi
grep 'page process' "$E2E_TMP/launcher.log" | sed 's/^/      /'

kill "$pid" 2>/dev/null
finish
