#!/usr/bin/env bash
# The Linux launcher in a GNOME Wayland session, headless: Debian's mutter (--headless --wayland,
# one 1280 x 1024 virtual monitor) with XWayland, in a private session bus (the stand's recipe:
# docs/desktops.md). mutter alone has no tray host and no global-shortcuts portal, so this is what
# a GNOME player gets: the hotkeys as X11 grabs (they see keys typed into X11 windows), and the
# no-tray path, where 最小化到托盘 minimises the lobby. Checked: the splash and the lobby centred,
# the diagnostic lines, the game window inside the screen, F11 full screen and Esc back, Ctrl+F11
# hiding and back, F5 the question centred on the game window. The stand must come up: a missing
# piece fails the test. LAUNCHER_SHOTS=DIR keeps the screenshots (one window each: a root-window
# grab sees nothing under XWayland).
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${GAMEBOX_GNOME_SESSION:-}" ]; then
  exec env GAMEBOX_GNOME_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi
. "$here/launcher_common.sh"

: "${GAMEBOX_EXE:?GAMEBOX_EXE must name the built program}"
HINT_SEARCH="快捷键:F5刷新游戏"

e2e_init
require "mutter is there (tools/install-deps test)" test -x /usr/bin/mutter

# --- the stand ------------------------------------------------------------------------------
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME WAYLAND_DISPLAY=wayland-gamebox-gnome
e2e_spawn mutter mutter --headless --wayland --virtual-monitor "${SCREEN_W}x$SCREEN_H" \
  --wayland-display "$WAYLAND_DISPLAY"
# mutter takes the first free display for XWayland and names it in its log, with the
# authority file it writes into the runtime folder.
xwayland_up() {
  local n
  n=$(grep -o 'Using public X11 display :[0-9]*' "$E2E_TMP/mutter.log" | grep -o '[0-9]*$') || return 1
  XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
  [ -n "$XAUTHORITY" ] || return 1
  export DISPLAY=":$n" XAUTHORITY
  xdpyinfo >/dev/null 2>&1 && xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}
mutter_up() { wait_for xwayland_up 30 || { e2e_log "$(tail -n 20 "$E2E_TMP/mutter.log")"; return 1; }; }
require "mutter starts with XWayland and manages its windows" mutter_up
e2e_log "XWayland on $DISPLAY"

# wshot NAME WINDOW: a screenshot of one window.
wshot() {
  import -display "$DISPLAY" -window "$2" "$E2E_TMP/$1" 2>/dev/null || return 1
  if [ -n "${LAUNCHER_SHOTS:-}" ]; then mkdir -p "$LAUNCHER_SHOTS" && cp "$E2E_TMP/$1" "$LAUNCHER_SHOTS/"; fi
}
# frame_box WINDOW: "x y w h" of the window with its frame.
frame_box() {
  local pos size l r t b
  pos=$(position_of "$1"); size=$(size_of "$1"); read -r l r t b <<<"$(frame_of "$1")"
  echo "$((${pos%,*} - l)) $((${pos#*,} - t)) $((${size%x*} + l + r)) $((${size#*x} + t + b))"
}
on_screen() {
  local x y w h
  read -r x y w h <<<"$(frame_box "$1")"
  e2e_log "window $1: frame at $x,$y, $w x $h"
  ((x >= 0 && y >= 0 && x + w <= SCREEN_W && y + h <= SCREEN_H))
}
# centred_in X Y W H WINDOW: the window's frame is centred on that rectangle (within 4 pixels).
centred_in() {
  local x y w h
  read -r x y w h <<<"$(frame_box "$5")"
  local dx=$(($1 + $3 / 2 - x - w / 2)) dy=$(($2 + $4 / 2 - y - h / 2))
  e2e_log "centre of $5 is off by $dx, $dy"
  ((${dx#-} <= 4 && ${dy#-} <= 4))
}

# --- the program ----------------------------------------------------------------------------
require "the demo portal starts" start_portal
start_sound || true
launcher=$(install_launcher demo_2.0.exe)
e2e_spawn launcher env GAMEBOX_LOG=1 "$launcher"
pid=$E2E_LAST_PID log="$E2E_TMP/launcher.log"
if check "the splash comes up" wait_for "mapped_window_of $pid $SPLASH_SIZE" 15; then
  splash=$(mapped_window_of "$pid" "$SPLASH_SIZE")
  check "the splash is centred on the screen" centred_in 0 0 "$SCREEN_W" "$SCREEN_H" "$splash"
  wshot gnome-splash.png "$splash"
fi
require "the lobby comes up" wait_for_lobby "$pid" 30
lobby=$LOBBY
require "the lobby page has loaded" wait_for_log 'mark=load ' 20
check "the lobby is centred on the screen" centred_in 0 0 "$SCREEN_W" "$SCREEN_H" "$lobby"
wshot gnome-lobby.png "$lobby"
check "standard error says no tray is available" wait_for_log 'no tray is available' 5 "$log"

# --- no tray: 最小化到托盘 minimises the lobby ------------------------------------------------
iconic() { xprop -id "$1" WM_STATE | grep -q 'Iconic'; }
if open_close_choice "$pid" "$lobby"; then
  pick_close_choice $CHOICE_TO_TRAY
  check "最小化到托盘 without a tray minimises the lobby" wait_for "iconic $lobby" 10
  xdotool windowactivate "$lobby" >/dev/null 2>&1
  check "and it can be brought back" wait_for "is_mapped $lobby && ! iconic $lobby" 10
else
  check "a click on the lobby's 关闭按钮 opens the close choice" false
fi

xdotool mousemove --window "$lobby" $SNAKE_CARD click 1
require "a game window appears" wait_for "visible_titled $pid '$HINT_SEARCH'" 20
game=$(visible_titled "$pid" "$HINT_SEARCH")
require "the game window gets its frame" wait_for "[ \"\$(frame_of $game)\" != '0 0 0 0' ]" 10
check "the hotkeys are X11 grabs, as the desktop offers no global-shortcuts portal" \
  wait_for_log 'hotkeys: X11 key grabs \(the desktop offers no global-shortcuts portal\)' 5 "$log"
check "the game window lies on the screen" on_screen "$game"
wshot gnome-game.png "$game"
geometry_before="$(position_of "$game") $(size_of "$game")"

# --- the keys, grabbed on XWayland ----------------------------------------------------------
# The window's own area is the whole screen (mutter keeps announcing the frame it had, which
# then lies off the screen).
covers_screen() { [ "$(position_of "$1")" = "0,0" ] && [ "$(size_of "$1")" = "${SCREEN_W}x$SCREEN_H" ]; }
xdotool windowactivate --sync "$game" >/dev/null 2>&1
wait_active "$game" 5
xdotool key --clearmodifiers F11
check "F11 makes the game window cover the screen" wait_for "covers_screen $game" 10 ||
  e2e_log "full screen at $(position_of "$game") $(size_of "$game"), frame $(frame_of "$game")"
wshot gnome-full-screen.png "$game"
xdotool key --clearmodifiers Escape
check "Esc leaves full screen, back to its place" \
  wait_for "[ \"\$(position_of $game) \$(size_of $game)\" = '$geometry_before' ]" 10 ||
  e2e_log "after Esc at $(position_of "$game") $(size_of "$game"), frame $(frame_of "$game")"

xdotool key --clearmodifiers ctrl+F11
check "Ctrl+F11 hides the game window" wait_for "! is_mapped $game" 10
xdotool key --clearmodifiers ctrl+F11
check "Ctrl+F11 again shows it" wait_for "is_mapped $game" 10

xdotool windowactivate --sync "$game" >/dev/null 2>&1
wait_active "$game" 5
xdotool key --clearmodifiers F5
if check "F5 asks before reloading" wait_for_question "$pid"; then
  read -r gx gy gw gh <<<"$(frame_box "$game")"
  check "the question is centred on the game window" centred_in "$gx" "$gy" "$gw" "$gh" "$QUESTION"
  wshot gnome-question.png "$QUESTION"
  qsize=$(size_of "$QUESTION")
  click_in "$QUESTION" $((${qsize%x*} * 3 / 4)) $((${qsize#*x} - 20))
  check "Cancel closes it" wait_for "! is_mapped $QUESTION" 10
fi

finish
