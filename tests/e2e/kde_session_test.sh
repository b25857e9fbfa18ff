#!/usr/bin/env bash
# The Linux launcher in a real KDE Plasma Wayland session, headless: Debian's kwin_wayland
# (--virtual, 1280 x 1024) with XWayland serving :171, xdg-desktop-portal with its KDE backend, and
# xfce4-panel on XWayland as the StatusNotifier watcher and host, all in a private session bus
# (the stand's recipe: docs/desktops.md). Keys are typed through the compositor's fake-input
# protocol (tests/probes/kwin_keys), as a keyboard's go: kwin's global shortcuts first, then the
# focused window. Checked: the four keys bound through the global-shortcuts portal and held by
# kwin's kglobalaccel; F11 full screen over the whole screen and Esc back, Ctrl+F11 hiding and
# muting and back, F5 the question, centred on the game window; another X11 program keeping
# its other keys; the windows' places; the tray icon in the panel. The stand must come up: a
# missing piece fails the test. LAUNCHER_SHOTS=DIR keeps the screenshots (taken through kwin's
# ScreenShot2; a root-window grab sees nothing under XWayland).
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${GAMEBOX_KDE_SESSION:-}" ]; then
  exec env GAMEBOX_KDE_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi
. "$here/launcher_common.sh"

: "${GAMEBOX_EXE:?GAMEBOX_EXE must name the built program}"
: "${GAMEBOX_BUILD_DIR:?GAMEBOX_BUILD_DIR must name the build}"
DISPLAY_NUMBER=171
KWIN_KEYS="$GAMEBOX_BUILD_DIR/tests/kwin_keys"
PORTAL_KDE=/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde
PORTAL_FRONT=/usr/libexec/xdg-desktop-portal
HINT_SEARCH="快捷键:F5刷新游戏"
PANEL_H=32

e2e_init
for needed in /usr/bin/kwin_wayland "$PORTAL_KDE" "$PORTAL_FRONT" "$KWIN_KEYS" /usr/bin/xfce4-panel; do
  require "$needed is there (tools/install-deps test)" test -x "$needed"
done

# --- the stand ------------------------------------------------------------------------------
export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland
export KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1
export WAYLAND_DISPLAY=wayland-gamebox-kde DISPLAY=":$DISPLAY_NUMBER"
export XAUTHORITY="$E2E_TMP/xauthority"
: >"$XAUTHORITY"
# The packaged compositor carries a file capability a container cannot grant; a copy has none.
cp /usr/bin/kwin_wayland "$E2E_TMP/kwin_wayland"
e2e_spawn kwin "$E2E_ROOT/tests/fixtures/with-x11-sockets" "$DISPLAY_NUMBER" "$E2E_TMP/kwin_wayland" \
  --virtual --xwayland --socket "$WAYLAND_DISPLAY" --width "$SCREEN_W" --height "$SCREEN_H" --no-lockscreen \
  --xwayland-xauthority "$XAUTHORITY"
kwin_up() { wait_for xdpyinfo 30 || { e2e_log "$(tail -n 20 "$E2E_TMP/kwin.log")"; return 1; }; }
require "kwin_wayland starts with XWayland on :$DISPLAY_NUMBER" kwin_up
require "kwin's kglobalaccel is on the bus" wait_for "name_owned org.kde.kglobalaccel" 10
# What the bus starts on demand gets this session's environment.
gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.UpdateActivationEnvironment \
  "{'HOME': '$HOME', 'XDG_CONFIG_HOME': '$XDG_CONFIG_HOME', 'XDG_CACHE_HOME': '$XDG_CACHE_HOME', \
'XDG_DATA_HOME': '$XDG_DATA_HOME', 'XDG_RUNTIME_DIR': '$XDG_RUNTIME_DIR', 'DISPLAY': '$DISPLAY', \
'XAUTHORITY': '$XAUTHORITY', 'WAYLAND_DISPLAY': '$WAYLAND_DISPLAY', 'XDG_CURRENT_DESKTOP': 'KDE', \
'XDG_SESSION_TYPE': 'wayland', 'QT_QPA_PLATFORM': 'wayland'}" >/dev/null
e2e_spawn portal-kde env QT_QPA_PLATFORM=wayland "$PORTAL_KDE"
require "the KDE portal backend owns its name" wait_for "name_owned org.freedesktop.impl.portal.desktop.kde" 20
e2e_spawn portal-front "$PORTAL_FRONT" -r
portal_version() {
  gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
    --method org.freedesktop.DBus.Properties.Get org.freedesktop.portal.GlobalShortcuts version
}
require "the desktop portal offers GlobalShortcuts" wait_for portal_version 20

# The panel along the top edge on XWayland: its systray plugin is the watcher and the host.
write_panel_config "$PANEL_H"
xfconfd=$(sed -n 's/^Exec=//p' /usr/share/dbus-1/services/org.xfce.Xfconf.service | head -n 1)
e2e_spawn xfconfd "$xfconfd"
require "xfconfd owns its bus name" wait_for "name_owned org.xfce.Xfconf" 10
e2e_spawn panel env GDK_BACKEND=x11 xfce4-panel --disable-wm-check
host_registered() {
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered |
    grep -q true
}
require "xfce4-panel on XWayland registers the StatusNotifier watcher and a host" wait_for host_registered 30

# kshot NAME: a screenshot of the workspace through kwin.
kshot() {
  "$E2E_ROOT/tests/fixtures/kwin-screenshot" "$E2E_TMP/$1" || return 1
  if [ -n "${LAUNCHER_SHOTS:-}" ]; then mkdir -p "$LAUNCHER_SHOTS" && cp "$E2E_TMP/$1" "$LAUNCHER_SHOTS/"; fi
}
keys() { "$KWIN_KEYS" "$@"; }
require "a screenshot through kwin" kshot kde-desktop.png

# --- the program ----------------------------------------------------------------------------
require "the demo portal starts" start_portal
start_sound || true
muted() { [ "$(pactl get-sink-mute gamebox_null 2>/dev/null)" = "Mute: yes" ]; }
unmuted() { [ "$(pactl get-sink-mute gamebox_null 2>/dev/null)" = "Mute: no" ]; }
launcher=$(install_launcher demo_2.0.exe)
start_to_lobby launcher 40 env GAMEBOX_LOG=1 "$launcher"
pid=$LAUNCHER_PID log=$LAUNCHER_LOG lobby=$LOBBY
require "the lobby page has loaded" wait_for_log 'mark=load ' 20
check "the tray icon is a StatusNotifierItem shown by the panel" \
  wait_for_log '^gamebox: tray: a StatusNotifierItem' 10 "$log"

# inside_work_area WINDOW: the window's frame lies on the screen below the panel.
inside_work_area() {
  local pos size frame x y w h l r t b
  pos=$(position_of "$1"); size=$(size_of "$1"); frame=$(frame_of "$1")
  read -r l r t b <<<"$frame"
  x=$((${pos%,*} - l)) y=$((${pos#*,} - t)) w=$((${size%x*} + l + r)) h=$((${size#*x} + t + b))
  e2e_log "window $1: frame at $x,$y, $w x $h"
  ((x >= 0 && y >= PANEL_H && x + w <= SCREEN_W && y + h <= SCREEN_H))
}
# centred_on OUTER INNER: INNER's frame is centred on OUTER's (within 4 pixels).
centred_on() {
  local po so fo pi si fi l r t b
  po=$(position_of "$1"); so=$(size_of "$1"); read -r l r t b <<<"$(frame_of "$1")"
  local ox=$((${po%,*} - l)) oy=$((${po#*,} - t)) ow=$((${so%x*} + l + r)) oh=$((${so#*x} + t + b))
  pi=$(position_of "$2"); si=$(size_of "$2"); read -r l r t b <<<"$(frame_of "$2")"
  local ix=$((${pi%,*} - l)) iy=$((${pi#*,} - t)) iw=$((${si%x*} + l + r)) ih=$((${si#*x} + t + b))
  local dx=$((ox + ow / 2 - ix - iw / 2)) dy=$((oy + oh / 2 - iy - ih / 2))
  e2e_log "centre of $2 is off the centre of $1 by $dx, $dy"
  ((${dx#-} <= 4 && ${dy#-} <= 4))
}
check "the lobby lies inside the work area, below the panel" inside_work_area "$lobby"
check "the lobby is shown" kshot kde-lobby.png
item_of() {
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
    grep -q "StatusNotifierItem-$1-"
}
check "the item is registered with the panel's watcher" wait_for "item_of $pid" 10
# The yellow paw in the panel's strip.
yellow_in_panel() {
  convert "$E2E_TMP/$1" -crop "${SCREEN_W}x$PANEL_H+0+0" +repage -depth 8 txt:- 2>/dev/null |
    awk -F'[(),]' 'NR > 1 && $3 > 200 && $4 > 150 && $5 < 100 {n++} END {exit !(n > 20)}'
}
check "the panel shows the icon" wait_for "kshot kde-panel.png && yellow_in_panel kde-panel.png" 10

xdotool mousemove --window "$lobby" $SNAKE_CARD click 1
require "a game window appears" wait_for "visible_titled $pid '$HINT_SEARCH'" 20
game=$(visible_titled "$pid" "$HINT_SEARCH")
require "the game window gets its frame" wait_for "[ \"\$(frame_of $game)\" != '0 0 0 0' ]" 10
check "the hotkeys go to the global-shortcuts portal" wait_for_log 'hotkeys: global-shortcuts portal' 5 "$log"
check "the program says the keys are bound through the portal" \
  wait_for_log 'hotkeys: bound through the global-shortcuts portal' 15 "$log"
check "and makes no X11 grab" eval "! grep -q 'X11 key grabs' '$log'"
kglobalaccel_holds() {
  local component
  for component in $(gdbus call --session --dest org.kde.kglobalaccel --object-path /kglobalaccel \
    --method org.kde.KGlobalAccel.allComponents | grep -oE "/component/[A-Za-z0-9_]+"); do
    gdbus call --session --dest org.kde.kglobalaccel --object-path "$component" \
      --method org.kde.kglobalaccel.Component.shortcutNames 2>/dev/null
  done | grep -q "'ctrl-f11'"
}
check "kglobalaccel holds the boss key" wait_for kglobalaccel_holds 10
check "the game window lies inside the work area" inside_work_area "$game"
geometry_before="$(position_of "$game") $(size_of "$game")"
kshot kde-game.png

# --- the keys, typed through the compositor -------------------------------------------------
# full_screen: frameless and as wide as the screen; covers_screen: the whole screen, panel included.
full_screen() { [ "$(frame_of "$1")" = "0 0 0 0" ] && [ "$(size_of "$1" | cut -dx -f1)" = "$SCREEN_W" ]; }
covers_screen() {
  [ "$(position_of "$1")" = "0,0" ] && [ "$(frame_of "$1")" = "0 0 0 0" ] && [ "$(size_of "$1")" = "${SCREEN_W}x$SCREEN_H" ]
}
keys F11
check "F11 makes the game window full screen" wait_for "full_screen $game" 10
check "covering the whole screen, the panel too" wait_for "covers_screen $game" 5 ||
  e2e_log "full screen at $(position_of "$game") $(size_of "$game")"
kshot kde-full-screen.png
keys Escape
check "Esc leaves full screen, back to its place" \
  wait_for "[ \"\$(position_of $game) \$(size_of $game)\" = '$geometry_before' ]" 10
keys F11
if check "F11 again makes it cover the whole screen" wait_for "covers_screen $game" 10; then
  keys F11
  check "and F11 once more brings it back to its place" \
    wait_for "[ \"\$(position_of $game) \$(size_of $game)\" = '$geometry_before' ]" 10 ||
    e2e_log "after F11 at $(position_of "$game") $(size_of "$game")"
fi

keys ctrl+F11
check "Ctrl+F11 hides the game window" wait_for "! is_mapped $game" 10
[ -n "${PULSE_SERVER:-}" ] && check "and mutes the sound output" wait_for muted 5
keys ctrl+F11
check "Ctrl+F11 again shows it" wait_for "is_mapped $game" 10
[ -n "${PULSE_SERVER:-}" ] && check "and switches the sound on" wait_for unmuted 5

keys F5
if check "F5 asks before reloading" wait_for_question "$pid"; then
  check "the question is centred on the game window" centred_on "$game" "$QUESTION"
  kshot kde-question.png
  # Cancel, the right button of the question's row (Esc is one of the program's hotkeys).
  qsize=$(size_of "$QUESTION")
  click_in "$QUESTION" $((${qsize%x*} * 3 / 4)) $((${qsize#*x} - 20))
  check "Cancel closes it" wait_for "! is_mapped $QUESTION" 10
fi

# --- another X11 program keeps its other keys -----------------------------------------------
e2e_spawn xev xev -event keyboard -name gamebox-other-program
xev_pid=$E2E_LAST_PID
require "another X11 program opens" wait_for "xdotool search --onlyvisible --name gamebox-other-program" 10
other=$(xdotool search --onlyvisible --name gamebox-other-program | head -n 1)
xdotool windowactivate --sync "$other" >/dev/null 2>&1
wait_active "$other" 5
keys q
check "a plain key reaches the focused X11 program" wait_for "grep -q 'keysym 0x71, q' '$E2E_TMP/xev.log'" 5
keys F11
check "F11 there still makes the game window full screen" wait_for "full_screen $game" 10
check "and does not reach that program" eval "! grep -q 'keysym 0xffc8, F11' '$E2E_TMP/xev.log'"
keys Escape
check "Esc there leaves full screen" wait_for "! full_screen $game" 10
e2e_stop "$xev_pid"

finish
