#!/usr/bin/env bash
# The Linux launcher on a desktop with no notification area (:74, openbox alone), against the
# demo portal: 最小化到托盘 minimises the lobby instead of hiding it, so the window manager still
# lists it and activating it brings it back; a tray started later gets the launcher's icon, and
# the tray menu's 退出游戏盒子 ends the program. Prints "N passed, M failed" last; E2E_KEEP=1 keeps
# its screenshots (minimised.png, activated.png, tray-later.png).
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/launcher_common.sh"

: "${GAMEBOX_EXE:?GAMEBOX_EXE must name the built program}"
e2e_init
require "the screen :74 with openbox and no tray comes up" eval 'start_display 74 && start_wm'
require "the demo portal starts" start_portal
launcher=$(install_launcher demo_2.0.exe)

start_to_lobby launcher 20 env GAMEBOX_LOG=1 "$launcher"
pid=$LAUNCHER_PID log=$LAUNCHER_LOG lobby=$LOBBY
require "the lobby page has loaded" wait_for_log 'mark=load ' 15

in_client_list() { xprop -root _NET_CLIENT_LIST | grep -qi "$(printf '%#x' "$lobby")"; }
iconified() { xprop -id "$lobby" _NET_WM_STATE WM_STATE | grep -qE '_NET_WM_STATE_HIDDEN|window state: Iconic'; }

require "a click on 关闭按钮 opens the window 关闭" open_close_choice "$pid" "$lobby"
pick_close_choice $CHOICE_TO_TRAY
check "最小化到托盘 closes the window 关闭" wait_for "! is_mapped $CHOICE" 5
check "and iconifies the lobby (no tray to hide it in)" wait_for iconified 5
check "the lobby stays in the window manager's client list (its taskbar button)" in_client_list
check "standard error says why it was minimised" \
  wait_for_log '^gamebox: the lobby was minimised, not hidden: no tray is available$' 5 "$log"
check "the process keeps running" kill -0 "$pid"
screenshot "$E2E_TMP/minimised.png"

xdotool windowactivate "$lobby" 2>/dev/null
check "activating it from the window list brings the lobby back" wait_for "is_mapped $lobby && ! iconified" 5
screenshot "$E2E_TMP/activated.png"

echo "--- a tray started later"
require "trayer starts" start_tray
check "the launcher's icon appears in it" wait_for "[ \$(tray_icon_count) -gt 0 ]" 10
screenshot "$E2E_TMP/tray-later.png"
if [ "$(tray_icon_count)" -gt 0 ]; then
  plug=$(xwininfo -children -id "$(tray_icon)" | awk '/^ +0x/ {print $1; exit}')
  check "the icon is the launcher's (its window is titled $LOBBY_TITLE)" equals "$LOBBY_TITLE" "$(title_of "$plug")"
  if open_tray_menu "$pid"; then
    pick_tray_menu_item 2
    check "the tray menu's 退出游戏盒子 ends the program" wait_for_exit "$pid" 10
    check "with exit code 0" equals 0 "$EXIT_CODE"
  else
    check "a right click on the tray icon opens the tray menu" false
  fi
fi

finish
