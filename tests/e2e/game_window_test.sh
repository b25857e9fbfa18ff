#!/bin/bash
# End-to-end test of the game window on the real Linux program (GTK + WebKitGTK), driven as a
# player would with xdotool on Xvfb :63 with openbox, trayer, a silent sound server and the demo
# portal: the caption, F5, F11, Esc, Ctrl+F11 (also while another application has the focus),
# the page's toolbar commands, the new-window link, the close question, and ten open/close rounds.
#
#   GAMEBOX_EXE=build/gamebox.exe bash tests/e2e/game_window_test.sh
#
# GAME_SHOTS=DIR keeps a copy of the screenshots in DIR (the run's folder is removed at the end).
set -u
. "$(dirname "$0")/lib.sh"

DISPLAY_NUMBER=${GAME_DISPLAY:-63}
SCREEN_W=1280 SCREEN_H=1024
BOX_TITLE="demo游戏盒子"
HOTKEY_HINT="快捷键:F5刷新游戏 / F11切换全屏 / Ctrl+F11老板键 快速静音隐藏,再按一次显示"
HINT_SEARCH="快捷键:F5刷新游戏"   # a part of the hint without regular-expression characters
CREATION_CAPTION="$BOX_TITLE$(printf '%21s' '')$HOTKEY_HINT"
TITLE_PAD="$(printf '%20s' '')"
GAME_REQUEST='GET http://www\.demo\.com/go\.asp\?game=snake '
# The first game card of the lobby page, in the lobby window's client area.
CARD_X=135 CARD_Y=189
# Pixel rows of the game page's toolbar, tried in turn, that cross its buttons below their round tops.
TOOLBAR_ROWS="10 12 8 14"

shot() {
  screenshot "$E2E_TMP/$1"
  if [ -n "${GAME_SHOTS:-}" ]; then mkdir -p "$GAME_SHOTS" && cp "$E2E_TMP/$1" "$GAME_SHOTS/"; fi
}

# --- what the X server and the sound server show --------------------------------------------

is_gone() { ! xwininfo -id "$1" >/dev/null 2>&1; }
caption_of() { xdotool getwindowname "$1" 2>/dev/null; }
caption_is() { [ "$(caption_of "$1")" = "$2" ]; }
muted() { [ "$(pactl get-sink-mute gamebox_null 2>/dev/null)" = "Mute: yes" ]; }
unmuted() { [ "$(pactl get-sink-mute gamebox_null 2>/dev/null)" = "Mute: no" ]; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# outer_rect W: "left top width height" of the window with its frame, in screen coordinates.
outer_rect() {
  local x y w h l r t b
  read -r x y w h < <(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ {x=$4}
    /Absolute upper-left Y:/ {y=$4} /^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print x, y, w, h}')
  read -r l r t b < <(frame_of "$1")
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
rect_is() { [ "$(outer_rect "$1")" = "$2" ]; }
undecorated() { [ "$(frame_of "$1")" = "0 0 0 0" ]; }
decorated() { [ "$(frame_of "$1")" != "0 0 0 0" ]; }
screen_sized() { undecorated "$1" && [ "$(outer_rect "$1" | cut -d' ' -f3-)" = "$SCREEN_W $SCREEN_H" ]; }
restored_to() { decorated "$1" && rect_is "$1" "$2"; }
wm_state_of() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: *//p'; }
not_maximised() { ! xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q MAXIMIZED; }

# The message boxes: GTK dialogs titled "信息：". A question has OK on the left half and Cancel on
# the right half of its button row; a notice has one OK across the row.
dialog() { xdotool search --onlyvisible --name '^信息：$' 2>/dev/null | head -n 1 | grep .; }
no_dialog() { ! dialog >/dev/null; }
dialog_count() { xdotool search --onlyvisible --name '^信息：$' 2>/dev/null | wc -l; }
wait_dialog() {
  wait_for "dialog && [ \"\$(frame_of \$(dialog))\" != '0 0 0 0' ]" 10 || return 1
  DIALOG=$(dialog)
}
# click_dialog ok|cancel|notice: a person's click on the button.
click_dialog() {
  local d WIDTH HEIGHT X Y SCREEN WINDOW
  d=$(dialog) || return 1
  eval "$(xdotool getwindowgeometry --shell "$d")"
  case $1 in
    ok) xdotool mousemove --window "$d" $((WIDTH / 4)) $((HEIGHT - 16)) click 1 ;;
    cancel) xdotool mousemove --window "$d" $((WIDTH * 3 / 4)) $((HEIGHT - 16)) click 1 ;;
    notice) xdotool mousemove --window "$d" $((WIDTH / 2)) $((HEIGHT - 16)) click 1 ;;
  esac
  wait_for "! xwininfo -id $d >/dev/null 2>&1 || xwininfo -id $d | grep -q IsUnMapped" 10
}

game_requests() { grep -Ec -- "$GAME_REQUEST" "$PORTAL_LOG"; }
external_requests() { grep -c 'external=1' "$PORTAL_LOG"; }
visible_windows() { xdotool search --onlyvisible --name '' 2>/dev/null | sort; }

# toolbar_buttons W: the centres (x in W's client area) of the buttons of the game page's toolbar,
# found by their colours: "blue" for each page command, left to right, then "yellow" for the
# new-window link. Succeeds when six page commands and one link are found.
toolbar_buttons() {
  local row
  import -display "$DISPLAY" -window "$1" "$E2E_TMP/toolbar.png" 2>/dev/null || return 1
  for row in $TOOLBAR_ROWS; do
    convert "$E2E_TMP/toolbar.png" -crop "2000x1+0+$row" txt:- 2>/dev/null | awk '
      NR > 1 { gsub(/[()]/, "", $2); split($2, c, ",")
               k = (c[3] > 150 && c[1] < 75) ? "B" : ((c[1] > 200 && c[3] < 120) ? "Y" : ".")
               x = NR - 2
               if (k != run) { if (run != "." && x - start >= 20) print run, int((start + x - 1) / 2); run = k; start = x } }
      END { if (run != "." && x + 1 - start >= 20) print run, int((start + x) / 2) }' >"$E2E_TMP/toolbar.txt"
    if [ "$(grep -c '^B' "$E2E_TMP/toolbar.txt")" = 6 ] && [ "$(grep -c '^Y' "$E2E_TMP/toolbar.txt")" = 1 ]; then
      read -r -a CMD_X < <(awk '$1 == "B" {printf "%s ", $2}' "$E2E_TMP/toolbar.txt")
      LINK_X=$(awk '$1 == "Y" {print $2}' "$E2E_TMP/toolbar.txt")
      TOOLBAR_Y=$row
      return 0
    fi
  done
  return 1
}
# click_command max|min|full|hiddon|exit|refresh: clicks that toolbar link of the game page.
click_command() {
  local i
  case $1 in max) i=0 ;; min) i=1 ;; full) i=2 ;; hiddon) i=3 ;; exit) i=4 ;; refresh) i=5 ;; esac
  xdotool mousemove --window "$GAME" "${CMD_X[$i]}" "$TOOLBAR_Y" click 1
}
# focus_game: the game window has the keyboard, as after a click into it.
focus_game() { xdotool windowactivate --sync "$GAME" >/dev/null 2>&1; wait_for "active_is $GAME" 5; }

# round_trip: F11 twice, waited for: everything the program was asked before has been handled.
round_trip() {
  focus_game
  xdotool key F11
  wait_for "screen_sized $GAME" 10 || return 1
  xdotool key F11
  wait_for "restored_to $GAME '$NORMAL_RECT'" 10
}
# click_canvas: a click into the middle of the game's board.
click_canvas() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$GAME")"
  xdotool mousemove --window "$GAME" $((WIDTH / 2)) 240 click 1
}
log_focus() {
  e2e_log "keyboard focus: $(xdotool getwindowfocus 2>/dev/null), active: $(xdotool getactivewindow 2>/dev/null), game: $GAME"
  return 1
}
# open_game: a click on the first game card of the lobby; sets GAME to the new game window.
open_game() {
  xdotool mousemove --window "$LOBBY" "$CARD_X" "$CARD_Y" click 1
  wait_for "xdotool search --onlyvisible --name '$HINT_SEARCH'" 20 || return 1
  GAME=$(xdotool search --onlyvisible --name "$HINT_SEARCH" | head -n 1)
  wait_for "caption_is $GAME \"Snake - score 0\$TITLE_PAD\$HOTKEY_HINT\"" 20
}
# close_game: Alt+F4 with the game window in front, the question answered with OK.
close_game() {
  focus_game || return 1
  xdotool key --clearmodifiers alt+F4
  wait_dialog || return 1
  click_dialog ok || return 1
  wait_for "is_gone $GAME" 10 && wait_for "is_mapped $LOBBY" 10
}

# ============================================================================================

e2e_init
start_display "$DISPLAY_NUMBER" || finish
start_wm || finish
# Now and then the tray host's panel is never mapped (its map request is lost while the window
# manager starts up); a second tray host then comes up normally.
if ! start_tray; then
  e2e_stop "$E2E_LAST_PID"
  e2e_log "the tray host did not show; starting it once more"
  start_tray || finish
fi
start_sound || finish
start_portal || finish
export PULSE_SERVER
install_recording_opener
install_launcher demo_2.0.exe >/dev/null
# A preload list of the player's own (a library every process loads anyway), which the program's
# children must inherit as it is.
USER_PRELOAD=libc.so.6
e2e_spawn launcher env -C "$E2E_TMP/bin" LD_PRELOAD="$USER_PRELOAD" ./demo_2.0.exe
LAUNCHER_PID=$E2E_LAST_PID

# The lobby: the visible window titled BoxTitle of the lobby's size (the tray icon has the title too).
find_lobby() {
  local w
  for w in $(xdotool search --onlyvisible --name "^$BOX_TITLE\$" 2>/dev/null); do
    [ "$(outer_rect "$w" | cut -d' ' -f3-)" = "811 604" ] && { LOBBY=$w; return 0; }
  done
  return 1
}
require "the lobby appears" wait_for find_lobby 30
find_lobby
require "the lobby page has loaded" wait_for_log 'mark=load' 20
# The tray icon: the child window of the tray host that is more than a pixel wide.
find_tray_icon() {
  TRAY_ICON=$(xwininfo -children -id "$TRAY_WINDOW" 2>/dev/null |
    awk '$1 ~ /^0x/ && match($0, /[0-9]+x[0-9]+\+/) { split(substr($0, RSTART), g, "x"); if (g[1] + 0 > 1) { print $1; exit } }')
  [ -n "$TRAY_ICON" ]
}
require "the tray icon is there" wait_for find_tray_icon 10
find_tray_icon

# --- opening: caption, lobby hidden, the player's mute kept -----------------------------------

pactl set-sink-mute gamebox_null 1
# Every caption the game window shows, from its creation on (the first one lasts only until the
# page reports its title).
cat >"$E2E_TMP/captions.sh" <<'EOF'
while :; do xdotool search --name "$1" getwindowname %@ 2>/dev/null; done >>"$2"
EOF
e2e_spawn captions bash "$E2E_TMP/captions.sh" "$HINT_SEARCH" "$E2E_TMP/captions.txt"
CAPTIONS_PID=$E2E_LAST_PID
require "a click on the first game card opens the game window with the page title in its caption" open_game
e2e_stop "$CAPTIONS_PID"
check "the caption is the page title, 20 blanks and the hotkey hint" \
  equals "Snake - score 0$TITLE_PAD$HOTKEY_HINT" "$(caption_of "$GAME")"
bad_captions=$(sort -u "$E2E_TMP/captions.txt" | grep -vxF -e "$CREATION_CAPTION" -e "Snake - score 0$TITLE_PAD$HOTKEY_HINT" || true)
check "every caption seen is BoxTitle + 21 blanks + hint or page title + 20 blanks + hint" equals "" "$bad_captions"
if grep -qxF "$CREATION_CAPTION" "$E2E_TMP/captions.txt"; then
  echo "      (the creation caption \"$BOX_TITLE\" + 21 blanks + hint was seen)"
else
  echo "      (the creation caption was too brief to be seen)"
fi
check "the game window is 1180 x 820, centred on the screen, with a frame" \
  wait_for "decorated $GAME && rect_is $GAME '50 102 1180 820'" 5
check "the lobby is hidden while the game is open" wait_for "is_unmapped $LOBBY" 5
check "the game page was requested once" equals 1 "$(game_requests)"
# The show has unmuted (or not) before the window is mapped: the mute request completes first.
check "showing the game window leaves the player's own mute on" muted
pactl set-sink-mute gamebox_null 0
NORMAL_RECT=$(outer_rect "$GAME")
require "the game page's toolbar is drawn" wait_for "toolbar_buttons $GAME" 10
shot game-normal.png

# --- the caption follows the page title ---------------------------------------------------------

focus_game
xdotool key Up   # the snake runs into the top wall: the page's title changes
check "the caption follows a title change made by a key press in the game" \
  wait_for "caption_of $GAME | grep -qx 'Snake - game over, score [0-9]*$TITLE_PAD$HOTKEY_HINT'" 15 || log_focus

# --- F5: a question; Cancel keeps the page, OK loads the game address again ---------------------

before=$(game_requests)
xdotool key F5
check "F5 asks before reloading" wait_dialog
shot game-f5-question.png
xdotool key Return   # the default answer is Cancel
check "Return answers the reload question with Cancel" wait_for no_dialog 5
round_trip
check "Cancel did not reload, and the F5 key itself never reached the page" equals "$before" "$(game_requests)"
xdotool key F5
check "F5 asks again" wait_dialog
check "OK in the reload question is clickable" click_dialog ok
check "after OK the game address is requested again" wait_for_log_count "$GAME_REQUEST" $((before + 1)) 10
check "the reloaded page reports its first title in the caption" \
  wait_for "caption_is $GAME \"Snake - score 0\$TITLE_PAD\$HOTKEY_HINT\"" 15

# --- F11 and Esc: full screen in and out ------------------------------------------------------

focus_game
xdotool key F11
check "F11 enters full screen: no frame, the screen's size" wait_for "screen_sized $GAME" 10
check "the full-screen window lies at the screen's top-left corner (0, 0)" \
  wait_for "rect_is $GAME '0 0 $SCREEN_W $SCREEN_H'" 3
e2e_log "full-screen rectangle: $(outer_rect "$GAME"); work area: $(xprop -root _NET_WORKAREA | cut -d= -f2 | cut -d, -f1-4)"
shot game-fullscreen.png
xdotool key Escape
check "Esc leaves full screen: frame, place and size as before" wait_for "restored_to $GAME '$NORMAL_RECT'" 10
xdotool key Escape
check "Esc outside full screen enters it" wait_for "screen_sized $GAME" 10
xdotool key F11
check "F11 leaves it again, back to the earlier place and size" wait_for "restored_to $GAME '$NORMAL_RECT'" 10
check "the window is not maximised by any of this" not_maximised "$GAME"

# --- Ctrl+F11: the boss key -----------------------------------------------------------------

xdotool key ctrl+F11
check "Ctrl+F11 hides the game window" wait_for "is_unmapped $GAME" 10
check "Ctrl+F11 mutes the sound output" wait_for muted 5
xdotool key ctrl+F11
check "Ctrl+F11 again shows the game window" wait_for "is_mapped $GAME" 10
check "and switches the sound on" wait_for unmuted 5
check "the shown game window is active" wait_for "active_is $GAME" 5
check "it is back at its place and size" wait_for "restored_to $GAME '$NORMAL_RECT'" 5

# A player who muted the system before the boss key keeps the mute after it.
pactl set-sink-mute gamebox_null 1
xdotool key ctrl+F11
wait_for "is_unmapped $GAME" 10
xdotool key ctrl+F11
check "with the player's own mute, Ctrl+F11 twice shows the window again" wait_for "is_mapped $GAME" 10
check "and the sound stays muted" muted
pactl set-sink-mute gamebox_null 0

# The boss key takes an open question with the window and brings it back with it; F5 pressed
# again while the reload question is open asks nothing more.
xdotool key F5
require "F5 asks the reload question" wait_dialog
xdotool key F5
xdotool key F5
xdotool key ctrl+F11   # handled after both F5: once it has acted, so have they
check "Ctrl+F11 with the question open hides the game window" wait_for "is_unmapped $GAME" 10
check "and the question with it" wait_for "is_unmapped $DIALOG" 5
check "no question is on screen" no_dialog
shot game-boss-hidden-question.png
xdotool key ctrl+F11
check "Ctrl+F11 again shows the game window" wait_for "is_mapped $GAME" 10
check "and its question, viewable again" wait_for "is_mapped $DIALOG" 5
check "the two further F5 presses asked nothing: one question" equals 1 "$(dialog_count)"
shot game-boss-shown-question.png
click_dialog cancel
check "the question still answers" wait_for no_dialog 5

# While hidden, F11 still switches full screen without showing the window, and F5 still asks.
xdotool key ctrl+F11
wait_for "is_unmapped $GAME" 10
xdotool key F11
xdotool key F5   # handled after F11: once its question is up, F11 has acted
check "F5 while the game window is hidden asks the reload question" wait_dialog
check "F11 while hidden did not show the window" is_unmapped "$GAME"
click_dialog cancel
xdotool key ctrl+F11
check "shown again, the window is in full screen from the F11 pressed while it was hidden" \
  wait_for "is_mapped $GAME && screen_sized $GAME" 10
xdotool key F11
check "F11 brings it back to its place and size" wait_for "restored_to $GAME '$NORMAL_RECT'" 10

# A tray double-click shows a boss-hidden window but leaves it marked hidden: the next Ctrl+F11
# only clears the mark (the window stays), the one after hides it.
xdotool key ctrl+F11
wait_for "is_unmapped $GAME && muted" 10
xdotool mousemove --window "$TRAY_ICON" 8 8 click --repeat 2 --delay 80 1
check "a tray double-click shows the boss-hidden game window, sound on" wait_for "is_mapped $GAME && unmuted" 10
xdotool key ctrl+F11
xdotool key F5   # handled after Ctrl+F11
wait_dialog
check "the first Ctrl+F11 after the tray double-click leaves the window shown and the sound on" \
  eval "is_mapped $GAME && unmuted"
click_dialog cancel
xdotool key ctrl+F11
check "the second one hides it and mutes" wait_for "is_unmapped $GAME && muted" 10
xdotool key ctrl+F11
wait_for "is_mapped $GAME && unmuted" 10

# --- the keys act on the game window while another application has the focus -------------------

e2e_spawn foreign xev -name foreign-app -geometry 300x200+900+700
FOREIGN_PID=$E2E_LAST_PID
if check "another application's window appears" wait_for "xdotool search --onlyvisible --name '^foreign-app\$'" 10; then
  FOREIGN=$(xdotool search --onlyvisible --name '^foreign-app$' | head -n 1)
  xdotool windowactivate --sync "$FOREIGN" >/dev/null 2>&1
  check "the other application has the focus" wait_for "active_is $FOREIGN" 5
  xdotool key a
  check "it receives ordinary keys" \
    wait_for "grep -Eq 'keysym 0x[0-9a-f]+, a\\)' '$E2E_TMP/foreign.log'" 5
  xdotool key F11
  check "F11 with another application in front puts the game window in full screen" \
    wait_for "screen_sized $GAME" 10
  xdotool key F11
  check "and F11 again brings it back" wait_for "restored_to $GAME '$NORMAL_RECT'" 10
  xdotool windowactivate --sync "$FOREIGN" >/dev/null 2>&1
  xdotool key Escape
  check "Esc with another application in front toggles the game's full screen" wait_for "screen_sized $GAME" 10
  xdotool key Escape
  wait_for "restored_to $GAME '$NORMAL_RECT'" 10
  xdotool windowactivate --sync "$FOREIGN" >/dev/null 2>&1
  xdotool key ctrl+F11
  check "Ctrl+F11 with another application in front hides the game and mutes" \
    wait_for "is_unmapped $GAME && muted" 10
  xdotool key ctrl+F11
  check "and Ctrl+F11 shows it again, sound on" wait_for "is_mapped $GAME && unmuted" 10
  xdotool windowactivate --sync "$FOREIGN" >/dev/null 2>&1
  wait_for "active_is $FOREIGN" 5
  xdotool key F5
  check "F5 with another application in front asks the reload question" wait_dialog
  click_dialog cancel
  xdotool windowactivate --sync "$FOREIGN" >/dev/null 2>&1
  xdotool key b   # passes after every key above: the application's log is complete up to here
  wait_for "grep -Eq 'keysym 0x[0-9a-f]+, b\\)' '$E2E_TMP/foreign.log'" 5
  check "the other application received none of F5, F11, Esc" \
    equals "" "$(grep -Eo 'keysym 0x[0-9a-f]+, (F5|F11|Escape)\)' "$E2E_TMP/foreign.log")"
  e2e_stop "$FOREIGN_PID"
fi

# --- the page's toolbar commands --------------------------------------------------------------

focus_game
click_command hiddon
check "the first \"hiddon\" shows the hint box" wait_dialog
check "the window is still shown (and the sound on) while the hint is open" eval "is_mapped $GAME && unmuted"
shot game-hide-hint.png
click_dialog notice
check "after the hint the game window is hidden" wait_for "is_unmapped $GAME" 10
check "and the sound is muted" wait_for muted 5
xdotool mousemove --window "$TRAY_ICON" 8 8 click --repeat 2 --delay 80 1
check "a double-click on the tray icon shows the game window again" wait_for "is_mapped $GAME" 10
check "and switches the sound on" wait_for unmuted 5
focus_game
click_command hiddon
check "the second \"hiddon\" in the same window hides it" wait_for "is_unmapped $GAME" 10
check "without the hint" no_dialog
check "and mutes" wait_for muted 5
xdotool key ctrl+F11
check "after \"hiddon\" Ctrl+F11 shows the window, sound on" wait_for "is_mapped $GAME && unmuted" 10

focus_game
before=$(game_requests)
caption_before=$(caption_of "$GAME")
click_command max
click_command min
click_command exit
click_command full   # handled after the three above: when it has acted, so have they
check "\"full\" enters full screen" wait_for "screen_sized $GAME" 10
check "\"max\", \"min\" and \"exit\" changed nothing: no question, not minimised or maximised, no request" \
  eval "no_dialog && [ \"\$(wm_state_of $GAME)\" = Normal ] && not_maximised $GAME && [ $(game_requests) = $before ]"
check "the game window and its page are still there" eval "is_mapped $GAME && caption_is $GAME \"\$caption_before\""
check "the lobby is still hidden" is_unmapped "$LOBBY"
click_command full
check "\"full\" again leaves full screen" wait_for "restored_to $GAME '$NORMAL_RECT'" 10

focus_game
click_canvas   # the snake starts and soon runs into the wall: the title changes
check "a click into the game starts it; its title follows in the caption" \
  wait_for "caption_of $GAME | grep -q 'game over'" 20 || log_focus
before=$(game_requests)
click_command refresh
check "\"refresh\" asks before reloading" wait_dialog
check "Cancel is clickable" click_dialog cancel
round_trip
check "Cancel did not reload" equals "$before" "$(game_requests)"
click_command refresh
wait_dialog && click_dialog ok
check "\"refresh\" with OK requests the game address again" wait_for_log_count "$GAME_REQUEST" $((before + 1)) 10
check "and the reloaded page reports its first title" \
  wait_for "caption_is $GAME \"Snake - score 0\$TITLE_PAD\$HOTKEY_HINT\"" 15

# --- the new-window link opens the default browser ----------------------------------------------

windows_before=$(visible_windows)
xdotool mousemove --window "$GAME" $((LINK_X - 2)) "$TOOLBAR_Y"
xdotool mousemove --window "$GAME" "$LINK_X" "$TOOLBAR_Y" click 1
check "the target=_blank link is handed to the default browser" wait_for "[ -s '$GAMEBOX_OPENED_LOG' ]" 10
# A round trip through the program and the window manager before looking for what must not be.
round_trip
check "the default browser got exactly http://www.example.org/" \
  equals "http://www.example.org/" "$(cat "$GAMEBOX_OPENED_LOG")"
check "no new top-level window appeared" equals "$windows_before" "$(visible_windows)"
check "the embedded browser did not load the link itself" equals 0 "$(external_requests)"
check "the game page is still shown" caption_is "$GAME" "Snake - score 0$TITLE_PAD$HOTKEY_HINT"

# --- the signing key stays in the launcher: no child inherits it ---------------------------------

# page_engine_children: the launcher's page-engine processes (its children, or theirs when a
# sandbox starts them), one pid a line.
page_engine_children() {
  local child
  for child in $(ps -e -o pid=,ppid= | awk -v root="$LAUNCHER_PID" '
      { parent[$1] = $2 }
      END { for (p in parent) { q = p; while (q in parent && q != root && q > 1) q = parent[q]; if (q == root && p != root) print p } }'); do
    case "$(cat "/proc/$child/comm" 2>/dev/null)" in WebKitWebProces*|WebKitNetworkP*) echo "$child" ;; esac
  done
}
# environ_has FILE NAME: the NUL-separated environment in FILE sets NAME.
environ_has() { tr '\0' '\n' <"$1" | grep -q "^$2="; }
engine_children=$(page_engine_children)
check "the launcher runs its page engine's web and network processes" \
  equals "2" "$(for c in $engine_children; do cat "/proc/$c/comm"; done | sed 's/Proces.*//' | sort -u | wc -l)"
leaking=""
for child in $engine_children; do
  environ_has "/proc/$child/environ" GAMEBOX_SIGNING_KEY && leaking="$leaking $child($(cat "/proc/$child/comm"))"
  environ_has "/proc/$child/environ" GAMEBOX_SITE_LOOKUP_HOST || leaking="$leaking $child(no environment read)"
done
check "no page-engine process has GAMEBOX_SIGNING_KEY in its environment" equals "" "$leaking"
check "the default browser was started with the launcher's environment" \
  environ_has "$GAMEBOX_OPENED_LOG.environ" GAMEBOX_SITE_LOOKUP_HOST
check "the default browser has no GAMEBOX_SIGNING_KEY in its environment" \
  eval '! environ_has "$GAMEBOX_OPENED_LOG.environ" GAMEBOX_SIGNING_KEY'

# The launcher was started with the player's own preload list and changes nothing in it: the page
# engine's processes and the default browser get it as it was.
preload_of() { tr '\0' '\n' <"$1" | sed -n 's/^LD_PRELOAD=//p'; }
preloading=""
for child in $engine_children; do
  [ "$(preload_of "/proc/$child/environ")" = "$USER_PRELOAD" ] || preloading="$preloading $child($(cat "/proc/$child/comm"))"
done
check "the page engine's processes get the player's own preload list unchanged" equals "" "$preloading"
check "the default browser gets the player's own preload list unchanged" \
  equals "$USER_PRELOAD" "$(preload_of "$GAMEBOX_OPENED_LOG.environ")"

# --- closing asks; Cancel keeps the game, OK brings the lobby back --------------------------------

focus_game
xdotool key --clearmodifiers alt+F4
check "the window manager's close asks first" wait_dialog
shot game-close-question.png
xdotool key Return
check "Cancel (Return) keeps the game window open" eval "wait_for no_dialog 5 && is_mapped $GAME && is_unmapped $LOBBY"
check "OK closes the game window and brings the lobby back" close_game

# --- ten rounds of opening and closing keep the hotkeys working ------------------------------------

rounds_ok=0
rounds_base=$(game_requests)
for round in $(seq 1 10); do
  if ! open_game; then e2e_log "round $round: the game window did not open"; break; fi
  focus_game
  xdotool key F11
  if ! wait_for "screen_sized $GAME" 10; then e2e_log "round $round: F11 did not enter full screen"; break; fi
  xdotool key F11
  if ! wait_for "restored_to $GAME '$NORMAL_RECT'" 10; then e2e_log "round $round: F11 did not leave full screen"; break; fi
  if [ "$round" = 10 ]; then
    check "the game page was requested once per opening" equals $((rounds_base + 10)) "$(game_requests)"
    xdotool key ctrl+F11
    check "after ten openings Ctrl+F11 still hides and mutes" wait_for "is_unmapped $GAME && muted" 10
    xdotool key ctrl+F11
    check "and shows again, sound on" wait_for "is_mapped $GAME && unmuted" 10
    focus_game
    xdotool key Escape
    check "after ten openings Esc still enters full screen" wait_for "screen_sized $GAME" 10
    xdotool key Escape
    check "and leaves it" wait_for "restored_to $GAME '$NORMAL_RECT'" 10
    xdotool key F5
    check "after ten openings F5 still asks" wait_dialog
    click_dialog cancel
  fi
  if ! close_game; then e2e_log "round $round: closing failed"; break; fi
  rounds_ok=$round
done
check "ten rounds of open, F11 twice, close: all worked" equals 10 "$rounds_ok"
# A game window closed in full screen leaves full screen switched on: the next window opens with
# its frame, and its first F11 leaves full screen, to the place the earlier window had before it.
if [ "$rounds_ok" = 10 ] && open_game; then
  # A place inside the work area: leaving full screen keeps the frame inside it.
  xdotool windowmove "$GAME" 60 140
  wait_for "[ \"\$(outer_rect $GAME)\" != '$NORMAL_RECT' ]" 10
  MOVED_RECT=$(outer_rect "$GAME")
  focus_game
  xdotool key F11
  wait_for "screen_sized $GAME" 10
  check "a game window in full screen closes on OK" close_game
  check "the next game window opens with its frame at the centre" \
    eval "open_game && wait_for \"restored_to \$GAME '$NORMAL_RECT'\" 5"
  focus_game
  xdotool key F11
  check "its first F11 leaves full screen: frame, and the place the earlier window had" \
    wait_for "restored_to $GAME '$MOVED_RECT'" 10
  xdotool key F11
  check "its second F11 enters full screen" wait_for "screen_sized $GAME" 10
  xdotool key F11
  wait_for "restored_to $GAME '$MOVED_RECT'" 10
  focus_game
  click_command hiddon
  check "in a new game window the first \"hiddon\" shows the hint again" wait_dialog
  click_dialog notice
  check "then hides and mutes" wait_for "is_unmapped $GAME && muted" 10
  xdotool key ctrl+F11
  wait_for "is_mapped $GAME && unmuted" 10
  check "and it closes normally" close_game
fi
check "the launcher is still running" kill -0 "$LAUNCHER_PID"

finish
