#!/usr/bin/env bash
# The Linux launcher's tray icon on a StatusNotifier host: Xvfb :160 with openbox, and Debian's
# xfce4-panel with its systray plugin (the session's org.kde.StatusNotifierWatcher and a host) in
# a private session bus, against the demo portal. Checked over the bus as the host sees it: the
# item is registered with the watcher, with the lobby's title, tooltip and icon pixmaps, and the
# panel draws it; Activate brings the lobby back after 最小化到托盘 and a boss-hidden game window
# back; ContextMenu shows the program's own menu; the exported menu has the tray menu's three
# items, and a click on each shows the window, opens the official site and ends the program
# (asking first while a game is open); a panel started again gets the item again; at the end the
# item is gone from the watcher. In the same bus with no watcher, under trayer, the icon is the
# XEmbed one; a watcher that comes and goes 20 times moves it to the item and back, and the
# program's memory does not grow with it. Prints "N passed, M failed" last. LAUNCHER_SHOTS=DIR keeps the
# screenshots.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# Everything runs in a session bus of its own, which ends with the test.
if [ -z "${GAMEBOX_SNI_SESSION:-}" ]; then
  exec env GAMEBOX_SNI_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi
. "$here/launcher_common.sh"

: "${GAMEBOX_EXE:?GAMEBOX_EXE must name the built program}"
e2e_init
require "the screen :160 with openbox comes up" eval 'start_display 160 && start_wm'

WATCHER="--dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher"
watcher_property() {
  gdbus call --session $WATCHER --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "$1"
}
host_registered() { watcher_property IsStatusNotifierHostRegistered | grep -q true; }
registered_items() { watcher_property RegisteredStatusNotifierItems; }
# item_of PID: the bus name under which the process's item is registered with the watcher.
item_of() { registered_items | grep -o "org\.kde\.StatusNotifierItem-$1-[0-9]*" | head -n 1 | grep .; }
item_property() {
  gdbus call --session --dest "$ITEM" --object-path /StatusNotifierItem \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem "$1"
}
item_call() { gdbus call --session --dest "$ITEM" --object-path /StatusNotifierItem --method "org.kde.StatusNotifierItem.$1" -- "${@:2}"; }
menu_call() { gdbus call --session --dest "$ITEM" --object-path "$MENU_PATH" --method "com.canonical.dbusmenu.$1" -- "${@:2}"; }

# yellow_in_panel SHOT: the panel draws the item, the yellow paw in the panel's strip along the
# top edge of the screenshot SHOT.
yellow_in_panel() {
  shot "$1"
  # txt: lines read "X,Y: (R,G,B)  ...".
  convert "$E2E_TMP/$1" -crop 1280x32+0+0 +repage -depth 8 txt:- 2>/dev/null |
    awk -F'[(),]' 'NR > 1 && $3 > 200 && $4 > 150 && $5 < 100 {n++} END {exit !(n > 20)}'
}
# host_menu_window: a pop-up menu the panel shows (mapped, override-redirect, not ours).
host_menu_window() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$PANEL_PID" --name '' 2>/dev/null) \
    $(xdotool search --onlyvisible --class 'wrapper|xfce4-panel' 2>/dev/null); do
    xwininfo -id "$w" | grep -q 'Override Redirect State: yes' || continue
    local size
    size=$(size_of "$w")
    [ "${size%x*}" -ge 50 ] && [ "${size#*x}" -ge 30 ] && { echo "$w"; return 0; }
  done
  return 1
}

# paw_position SHOT: "X Y", the middle of the paw's yellow pixels in the panel's strip.
paw_position() {
  convert "$E2E_TMP/$1" -crop 1280x32+0+0 +repage -depth 8 txt:- 2>/dev/null |
    awk -F'[(),:]' 'NR > 1 && $4 > 200 && $5 > 150 && $6 < 100 {x += $1; y += $2; n++}
      END {if (n > 20) print int(x / n), int(y / n); else exit 1}'
}

# The panel: one panel along the top edge holding the systray plugin, read by xfconfd from this
# run's XDG_CONFIG_HOME.
write_panel_config 32
# What the bus starts on demand gets this run's folders, not the caller's; xfconfd is started
# here and owns its name before the panel asks for it.
gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.UpdateActivationEnvironment \
  "{'HOME': '$HOME', 'XDG_CONFIG_HOME': '$XDG_CONFIG_HOME', 'XDG_CACHE_HOME': '$XDG_CACHE_HOME', \
'XDG_DATA_HOME': '$XDG_DATA_HOME', 'XDG_RUNTIME_DIR': '$XDG_RUNTIME_DIR', 'DISPLAY': '$DISPLAY'}" >/dev/null
xfconfd=$(sed -n 's/^Exec=//p' /usr/share/dbus-1/services/org.xfce.Xfconf.service | head -n 1)
e2e_spawn xfconfd "$xfconfd"
require "xfconfd owns its bus name" wait_for "name_owned org.xfce.Xfconf" 10
start_panel() {
  e2e_spawn panel xfce4-panel --disable-wm-check
  PANEL_PID=$E2E_LAST_PID
  wait_for host_registered 20
}
require "xfce4-panel's systray registers the StatusNotifier watcher and a host" start_panel

require "the demo portal starts" start_portal
check "the panel shows no icon before the launcher runs" eval '! yellow_in_panel sni-empty.png'
start_sound || true
install_recording_opener
launcher=$(install_launcher demo_2.0.exe)

echo "--- the item"
start_to_lobby launcher 30 env GAMEBOX_LOG=1 "$launcher"
pid=$LAUNCHER_PID log=$LAUNCHER_LOG lobby=$LOBBY
require "the lobby page has loaded" wait_for_log 'mark=load ' 15
require "the item is registered with the watcher under the process's own bus name" wait_for "item_of $pid" 10
ITEM=$(item_of "$pid")
check "standard error says the icon is a StatusNotifierItem" \
  wait_for_log '^gamebox: tray: a StatusNotifierItem' 5 "$log"
check "and not that it is an XEmbed icon" eval "! grep -q 'tray: an XEmbed icon' '$log'"
check "its Title is BoxTitle" equals "(<'$LOBBY_TITLE'>,)" "$(item_property Title)"
check "its ToolTip's title is BoxTitle" eval "item_property ToolTip | grep -qF \"'$LOBBY_TITLE', ''\""
check "Category ApplicationStatus" equals "(<'ApplicationStatus'>,)" "$(item_property Category)"
check "Status Active" equals "(<'Active'>,)" "$(item_property Status)"
check "an Id" eval "item_property Id | grep -q \"<'[a-z]\""
# Pixmaps: (width, height, ARGB bytes); gdbus shows the byte array after each size.
sizes=$(item_property IconPixmap | grep -oE '\([0-9]+, [0-9]+, ' | tr -d '(, ' | sort -n | tr '\n' ' ')
check "IconPixmap holds the icon at 16 22 32 48 64 pixels" equals "1616 2222 3232 4848 6464 " "$sizes"
MENU_PATH=$(item_property Menu | grep -oE "'/[^']*'" | tr -d "'")
check "its Menu is an object path of its own" eval '[ -n "$MENU_PATH" ] && [ "$MENU_PATH" != / ]'

check "the panel shows the icon (its yellow paw in the panel's strip)" wait_for "yellow_in_panel sni-panel.png" 10
convert "$E2E_TMP/sni-panel.png" -crop 320x40+0+0 +repage "$E2E_TMP/sni-panel-corner.png" 2>/dev/null
[ -n "${LAUNCHER_SHOTS:-}" ] && cp "$E2E_TMP/sni-panel-corner.png" "$LAUNCHER_SHOTS/" 2>/dev/null

# lobby_to_tray_again: 关闭按钮 and 最小化到托盘 once more; the lobby must be hidden after it.
lobby_to_tray_again() {
  require "关闭按钮 again" open_close_choice "$pid" "$lobby"
  pick_close_choice $CHOICE_TO_TRAY
  require "the lobby is hidden again" wait_for "! is_mapped $lobby" 5
}

echo "--- Activate brings the lobby back from the tray"
require "a click on 关闭按钮 opens the window 关闭" open_close_choice "$pid" "$lobby"
pick_close_choice $CHOICE_TO_TRAY
check "最小化到托盘 hides the lobby (the panel holds its icon)" wait_for "! is_mapped $lobby" 5
item_call Activate 0 0 >/dev/null
check "Activate brings it back" wait_for "is_mapped $lobby" 5

echo "--- a click on the icon in the panel"
lobby_to_tray_again
if paw=$(paw_position sni-panel.png); then
  xdotool mousemove ${paw% *} ${paw#* } click 1
  check "a left click on the panel's icon (the host's Activate) brings the lobby back" wait_for "is_mapped $lobby" 5
  # A right click: the host shows the exported menu itself; its first item shows the window.
  lobby_to_tray_again
  xdotool mousemove ${paw% *} ${paw#* } click 3
  if wait_for "host_menu_window" 10; then
    menu=$(host_menu_window)
    shot sni-host-menu.png
    msize=$(size_of "$menu")
    check "the host's menu has three items (about one line each)" \
      eval 'h=${msize#*x}; (( h >= 3 * 16 && h <= 3 * 44 ))'
    xdotool mousemove --window "$menu" $((${msize%x*} / 2)) $((${msize#*x} / 6)) click 1
    check "its 显示程序窗口, picked in the host's menu, brings the lobby back" wait_for "is_mapped $lobby" 5
  else
    check "a right click on the panel's icon opens the host's menu" false
  fi
else
  check "the paw is found in the panel" false
fi

echo "--- ContextMenu shows the program's own menu"
item_call ContextMenu 100 100 >/dev/null
check "ContextMenu opens the tray menu at the pointer" wait_for "tray_menu_window $pid" 10
xdotool key Escape
wait_for "! tray_menu_window $pid" 5

echo "--- the exported menu"
layout=$(menu_call GetLayout 0 -1 '[]')
labels=$(grep -oE "'label': <'[^']*'>" <<<"$layout" | sed -E "s/'label': <'(.*)'>/\1/" | tr '\n' '|')
check "GetLayout shows the three items of the tray menu" equals "显示程序窗口|访问官方网站|退出游戏盒子|" "$labels"
# The items' ids, in order: "(id, {... 'label': ...".
read -r -a ids < <(grep -oE "\(([0-9]+), \{[^}]*'label'" <<<"$layout" | grep -oE '^\([0-9]+' | tr -d '(' | tr '\n' ' ')
check "each item has an id" equals 3 "${#ids[@]}"
click_item() { menu_call Event "${ids[$1]}" clicked '<0>' 0 >/dev/null; }

lobby_to_tray_again
click_item 0
check "显示程序窗口 brings the lobby back" wait_for "is_mapped $lobby" 5
click_item 1
check "访问官方网站 opens the official site in the default browser" \
  wait_for "grep -qx 'http://www.demo.com/\\?' '$GAMEBOX_OPENED_LOG'" 10 || e2e_log "opened: $(cat "$GAMEBOX_OPENED_LOG")"

echo "--- Activate brings a boss-hidden game back"
xdotool mousemove --window "$lobby" $SNAKE_CARD click 1
require "a game window appears" wait_for "visible_titled $pid '快捷键:F5'" 20
game=$(visible_titled "$pid" '快捷键:F5')
xdotool windowactivate --sync "$game" >/dev/null 2>&1
wait_active "$game" 5
xdotool key ctrl+F11
require "Ctrl+F11 hides the game window" wait_for "! is_mapped $game" 10
item_call Activate 0 0 >/dev/null
check "Activate brings the game window back" wait_for "is_mapped $game" 5
check "the lobby stays hidden" eval "! is_mapped $lobby"

echo "--- a panel started again gets the item"
e2e_stop "$PANEL_PID"
check "with the panel gone, the watcher is gone" wait_for "! item_of $pid" 10
check "standard error says the icon went back to XEmbed" wait_for_log '^gamebox: tray: an XEmbed icon' 5 "$log"
require "the panel starts again" start_panel
check "the item is registered with the new watcher" wait_for "item_of $pid" 10
ITEM=$(item_of "$pid")
check "and is a StatusNotifierItem again" \
  wait_for "[ \"\$(grep -c '^gamebox: tray: a StatusNotifierItem' '$log')\" -ge 2 ]" 5
check "the panel shows the icon again" wait_for "yellow_in_panel sni-panel-again.png" 10

echo "--- 退出游戏盒子 with the game open"
click_item 2
require "the exit question appears" wait_for_question "$pid"
wait_active "$QUESTION" 5
click_question_ok
check "OK ends the program" wait_for_exit "$pid" 10
check "with exit code 0" equals 0 "$EXIT_CODE"
check "the item is gone from the watcher" wait_for "! registered_items | grep -q 'StatusNotifierItem-$pid-'" 5

echo "--- a session bus with no watcher, and trayer: the XEmbed icon"
e2e_stop "$PANEL_PID"
wait_for "! host_registered" 10
require "trayer starts" start_tray
start_to_lobby launcher2 30 env GAMEBOX_LOG=1 "$launcher"
pid=$LAUNCHER_PID log=$LAUNCHER_LOG
check "the icon is in trayer" wait_for "[ \$(tray_icon_count) -gt 0 ]" 10
check "standard error says it is an XEmbed icon" wait_for_log '^gamebox: tray: an XEmbed icon' 5 "$log"

echo "--- 20 switches between the XEmbed icon and the item keep nothing"
# A watcher with a host (tests/fixtures/fake_status_notifier_watcher.py, which reads the item as a
# panel does) comes and goes; trayer stays, so the XEmbed icon docks again each time.
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
# switch_tray N: the Nth round of a watcher coming (the item shown, the XEmbed icon out of trayer)
# and going (the XEmbed icon back in trayer).
switch_tray() {
  e2e_spawn "watcher-$1" /usr/bin/python3 "$here/../fixtures/fake_status_notifier_watcher.py"
  local watcher=$E2E_LAST_PID
  wait_for "grep -q '^SHOWN ' '$E2E_TMP/watcher-$1.log'" 10 &&
    wait_for "[ \$(grep -c '^gamebox: tray: a StatusNotifierItem' '$log') -ge $1 ] && [ \$(tray_icon_count) = 0 ]" 10 ||
    { e2e_stop "$watcher"; return 1; }
  e2e_stop "$watcher"
  wait_for "[ \$(grep -c '^gamebox: tray: an XEmbed icon' '$log') -gt $1 ] && [ \$(tray_icon_count) -gt 0 ]" 10
}
switches_ok=1
switch_tray 1 || switches_ok=0  # the first switch makes what every later one reuses
rss_before=$(rss_kib)
for round in $(seq 2 21); do switch_tray "$round" || { switches_ok=0; break; }; done
rss_after=$(rss_kib)
e2e_log "RSS before the 20 switches ${rss_before} KiB, after ${rss_after} KiB"
check "the icon moved to the item and back 20 times" equals 1 "$switches_ok"
# A leak of the size once seen (46 MB after one switch) breaks this bound many times over.
check "the program grew by less than 16 MiB over the 20 switches" \
  eval '[ -n "$rss_before" ] && [ -n "$rss_after" ] && (( rss_after - rss_before < 16 * 1024 ))'

if open_tray_menu "$pid"; then
  pick_tray_menu_item 2
  check "its menu's 退出游戏盒子 ends the program with exit code 0" \
    eval 'wait_for_exit "$pid" 10 && [ "$EXIT_CODE" = 0 ]'
else
  check "a right click on the XEmbed icon opens the tray menu" false
fi

finish
