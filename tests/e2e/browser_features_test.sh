#!/usr/bin/env bash
# The player's browser on the real Linux program, on its own screen (:83) with openbox, trayer and a
# private sound server with one silent output, against the demo portal serving the pages of
# tests/fixtures/browser-features (a lobby and a game that report what they get to the portal):
#
#   feature                        expected                                   checked by
#   the lobby's alert/confirm/prompt  answered at once: closed, false, null    the lobby page's report
#   the lobby's music              plays without a gesture                    the lobby page's report
#   the lobby's requestFullscreen  refused: the window stays, no element      the page's report, xwininfo
#   the game's music               plays at once; the output sounds           the page's report, the sink's monitor
#   right click on the page        no menu (it had only navigation items)     no pop-up window
#   right click in a text field    the editing menu                           a pop-up window, screenshot
#   the game's requestFullscreen   the window's borderless full screen        the page's report, xwininfo
#   Esc, F11, exitFullscreen()     leave it; the element is null again        the page's report, xwininfo
#   after F5                       F11 gives full screen again                xwininfo
#   alert / confirm / prompt       the program's boxes, owned by and centred  WM_TRANSIENT_FOR, xwininfo,
#                                  on the game window, the right answers      the page's reports, screenshots
#   a box under the boss key       hidden with the window, back with it       xwininfo
#   a download                     ~/Downloads/save.txt, then "save (1).txt",  the files, the notice box
#                                  a notice naming it                         (信息：), screenshot
#   the boss key                   the output muted and silent                pactl, the sink's monitor
#   quit while hidden              the output unmuted again                   pactl
#   restart as demo-setup_2.exe    the login cookie and the save kept, the    the game page's report
#   (the copy was demo_2.0.exe)    session cookie gone
#   an earlier version's folder    moved into the site's folder               the files, the diagnostic line
#
# Prints "N passed, M failed" last. BROWSER_SHOTS=DIR keeps the screenshots.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/launcher_common.sh"

: "${GAMEBOX_EXE:?GAMEBOX_EXE must name the built program}"
e2e_init
require "the screen :83 with openbox and trayer comes up" start_desktop 83
require "the sound server with its silent output starts" start_sound
require "the demo portal starts with the feature pages" start_portal --pages "$E2E_ROOT/tests/fixtures/browser-features"

SINK=gamebox_null
# Click points in the game page (window coordinates; the page starts at the window's top-left).
ENTER="90 60" LEAVE="250 60" ALERT="410 60" CONFIRM="570 60" PROMPT="730 60" DOWNLOAD="890 60"
FIELD="100 155" EMPTY="600 500"
# In the lobby page.
GO="140 160" LOBBY_FULL="400 160"

keep_shot() {
  screenshot "$E2E_TMP/$1.png"
  if [ -n "${BROWSER_SHOTS:-}" ]; then mkdir -p "$BROWSER_SHOTS" && cp "$E2E_TMP/$1.png" "$BROWSER_SHOTS/"; fi
}
marks() { grep -c -- "mark=$1 " "$PORTAL_LOG"; }
# The loudest sample of a quarter second of the output, 0 … 32767.
sink_level() {
  timeout 3 parec -d "$SINK.monitor" --raw --format=s16le --channels=1 --rate=8000 --latency-msec=20 2>/dev/null |
    head -c 4000 | python3 -c 'import sys, array
a = array.array("h"); a.frombytes(sys.stdin.buffer.read()[:4000] or b"\0\0")
print(max(abs(x) for x in a))'
}
sounding() { [ "$(sink_level)" -gt 2000 ]; }
silent() { [ "$(sink_level)" -lt 50 ]; }
sink_muted() { pactl get-sink-mute "$SINK" | grep -q 'yes'; }
full_screen() { [ "$(size_of "$GAME")" = "${SCREEN_W}x${SCREEN_H}" ] && [ "$(frame_of "$GAME")" = "0 0 0 0" ]; }
windowed() { [ "$(size_of "$GAME")" = "$GAME_SIZE" ] && [ "$(frame_of "$GAME")" = "$GAME_FRAME" ]; }
# page_box PID: the process's mapped message box titled with the box's title (not the lobby, not the icon).
page_box() {
  local w size
  for w in $(xdotool search --all --onlyvisible --pid "$1" --name "^$LOBBY_TITLE\$" 2>/dev/null); do
    size=$(size_of "$w")
    [ "$size" != "$LOBBY_SIZE" ] && [ "${size%x*}" -ge 100 ] && { echo "$w"; return 0; }
  done
  return 1
}
wait_for_box() { BOX=""; wait_for "page_box $1" 10 && BOX=$(page_box "$1"); }
owned_by_game() { xprop -id "$BOX" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$GAME")"; }
centre_of() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
                           /^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print int(x + w / 2), int(y + h / 2)}'
}
centred_on_game() {
  local bx by gx gy
  read -r bx by < <(centre_of "$BOX"); read -r gx gy < <(centre_of "$GAME")
  [ $(((bx - gx) * (bx - gx) + (by - gy) * (by - gy))) -le 1600 ]
}
click_game() { click_in "$GAME" $1; }
game_window() { visible_titled "$1" "$(printf '%s' "$HOTKEY_HINT" | cut -c1-6)"; }

# --- an earlier version's folders, named after the program's file -----------------------------
mkdir -p "$XDG_DATA_HOME/demo_2.0.exe/localstorage" "$XDG_CACHE_HOME/demo_2.0.exe"
echo earlier >"$XDG_DATA_HOME/demo_2.0.exe/localstorage/marker"
launcher=$(install_launcher demo_2.0.exe)
export GAMEBOX_LOG=1
start_to_lobby first 30 "$launcher"
first=$LAUNCHER_PID
check "the earlier data folder is now the site's" test -f "$XDG_DATA_HOME/gamebox/demo/localstorage/marker"
check "nothing is left under the program's file name" test ! -e "$XDG_DATA_HOME/demo_2.0.exe"
check "the move is told in the diagnostic line" grep -q "data folder of an earlier version was moved" "$LAUNCHER_LOG"

echo "--- the lobby"
check "the lobby's alert, confirm and prompt answer at once: closed, false, null" \
  wait_for_log 'mark=lobby-dialogs-quick-false-null ' 20
check "the lobby's music plays without a gesture" wait_for_log 'mark=lobby-autoplay-yes ' 10
click_in "$LOBBY" $LOBBY_FULL
check "the lobby page's full screen is refused: no element stays in it" \
  wait_for_log 'mark=lobby-fullscreen-element-null ' 10
check "the lobby window keeps its size" equals "$LOBBY_SIZE" "$(size_of "$LOBBY")"

echo "--- the game's music"
click_in "$LOBBY" $GO
require "the game window comes up" wait_for "game_window $first" 20
GAME=$(game_window "$first")
# The window as it opened, which every way out of full screen must give back.
GAME_SIZE=$(size_of "$GAME") GAME_FRAME=$(frame_of "$GAME")
check "the game window opens with its frame" test "$GAME_FRAME" != "0 0 0 0"
check "a first start has no saves" wait_for_log 'mark=game-saves-login-no-session-no-storage-none ' 20
check "the game's music plays at once" wait_for_log 'mark=game-music-playing ' 10
check "the output sounds" wait_for sounding 10

echo "--- context menus"
xdotool mousemove --window "$GAME" $EMPTY click 3
check "right click on the page opens no menu" never_within 2 "tray_menu_window $first"
xdotool mousemove --window "$GAME" $FIELD click 3
check "right click in a text field opens the editing menu" wait_for "tray_menu_window $first" 5
keep_shot field-menu
xdotool mousemove --window "$GAME" $EMPTY click 1
wait_for "! tray_menu_window $first" 5

echo "--- the game's own full screen"
click_game "$ENTER"
check "requestFullscreen: the page is in full screen" wait_for_log 'mark=game-fullscreen-in ' 10
check "requestFullscreen: the window is borderless on the whole screen" wait_for full_screen 10
xdotool key Escape
check "Esc: the page's element is null again" wait_for "[ \$(marks game-fullscreen-out) -ge 1 ]" 10
check "Esc: the window is back with its frame" wait_for windowed 10
xdotool key F11
check "F11 afterwards: full screen" wait_for full_screen 10
xdotool key F11
check "F11 again: back" wait_for windowed 10
click_game "$ENTER"
check "requestFullscreen again" wait_for "full_screen && [ \$(marks game-fullscreen-in) -ge 2 ]" 10
click_game "$LEAVE"
check "exitFullscreen(): the window is back" wait_for "windowed && [ \$(marks game-fullscreen-out) -ge 2 ]" 10
click_game "$ENTER"
check "requestFullscreen before F5" wait_for "full_screen && [ \$(marks game-fullscreen-in) -ge 3 ]" 10
xdotool key F5
require "F5 asks before it reloads" wait_for_question "$first"
click_question_ok
check "the reloaded page reports again" wait_for "[ \$(marks game-saves-login-yes-session-yes-storage-kept) -ge 1 ]" 20
check "the reload leaves the page's full screen and the window's" wait_for windowed 10
xdotool key F11
check "F11 after F5: full screen" wait_for full_screen 10
xdotool key F11
check "F11 after F5, again: back" wait_for windowed 10

echo "--- the page's dialogs"
click_game "$ALERT"
if check "alert: the program's box" wait_for_box "$first"; then
  keep_shot alert
  check "alert: owned by the game window" owned_by_game
  check "alert: centred on the game window" centred_on_game
  wait_active "$BOX" 5; xdotool key Return
  check "alert: the page goes on" wait_for_log 'mark=game-alert-done ' 10
fi
click_game "$CONFIRM"
if check "confirm: the program's box" wait_for_box "$first"; then
  keep_shot confirm
  wait_active "$BOX" 5; xdotool key Return
  check "confirm, Return on 取消: false" wait_for_log 'mark=game-confirm-false ' 10
fi
click_game "$CONFIRM"
if wait_for_box "$first"; then
  wait_active "$BOX" 5; QUESTION=$BOX click_question_ok
  check "confirm, 确定: true" wait_for_log 'mark=game-confirm-true ' 10
fi
click_game "$PROMPT"
if check "prompt: the program's box with an entry" wait_for_box "$first"; then
  wait_active "$BOX" 5; xdotool type --delay 50 abc
  keep_shot prompt
  xdotool key Return
  check "prompt: the typed answer" wait_for_log 'mark=game-prompt-abc ' 10
fi
click_game "$CONFIRM"
if wait_for_box "$first"; then
  xdotool key ctrl+F11
  check "boss key with a box open: the window and the box are hidden" \
    wait_for "is_unmapped $GAME && ! page_box $first" 10
  check "boss key: the output is muted" sink_muted
  check "boss key: the output is silent" wait_for silent 10
  xdotool key ctrl+F11
  check "boss key again: the window and its box are back" wait_for "is_mapped $GAME && page_box $first" 10
  check "boss key again: the output is unmuted" wait_for "! sink_muted" 5
  check "boss key again: the output sounds" wait_for sounding 10 ||
    e2e_log "level $(sink_level); $(pactl list sink-inputs | grep -E 'Corked|Mute|application.name' | tr '\n' ' ')"
  BOX=$(page_box "$first"); wait_active "$BOX" 5; xdotool key Return
  check "the box answers after it came back" wait_for "[ \$(marks game-confirm-false) -ge 2 ]" 10
fi

echo "--- downloads"
downloads="$HOME/Downloads"
click_game "$DOWNLOAD"
if check "a download names the saved file in a box" wait_for_question "$first"; then
  keep_shot download
  check "the file is in the download folder" grep -q 'saved by the game' "$downloads/save.txt"
  wait_active "$QUESTION" 5; xdotool key Return
fi
wait_for "! visible_titled $first '^信息：\$'" 5
click_game "$DOWNLOAD"
if wait_for_question "$first"; then
  check "a second download does not overwrite the first" grep -q 'saved by the game' "$downloads/save (1).txt"
  wait_active "$QUESTION" 5; xdotool key Return
fi
wait_for "! visible_titled $first '^信息：\$'" 5

echo "--- quit while the boss key hides the game"
xdotool key ctrl+F11
check "boss key: hidden and muted" wait_for "is_unmapped $GAME && sink_muted" 10
require "the tray menu opens" open_tray_menu "$first"
pick_tray_menu_item 2
require "退出游戏盒子 asks first" wait_for_question "$first"
click_question_ok
check "the program ends" wait_for_exit "$first" 15
check "the output is unmuted again" wait_for "! sink_muted" 5

echo "--- restart under another file name of the site"
launcher=$(install_launcher demo-setup_2.exe)
start_to_lobby second 30 "$launcher"
second=$LAUNCHER_PID
# A click before the lobby's page is there would fall on nothing.
require "the lobby page is loaded" wait_for "[ \$(marks lobby-dialogs-quick-false-null) -ge 2 ]" 20
click_in "$LOBBY" $GO
require "the game window comes up" wait_for "game_window $second" 20
check "the login cookie and the save are kept, the session cookie is gone" \
  wait_for_log 'mark=game-saves-login-yes-session-no-storage-kept ' 20
check "the cookies are kept in the site's folder" test -s "$XDG_DATA_HOME/gamebox/demo/cookies.sqlite"
check "no folder is made under the new file name" test ! -e "$XDG_DATA_HOME/demo-setup_2.exe"
e2e_stop "$second"
finish
