#!/bin/bash
# End-to-end test of the hotkeys in a Wayland session: the real Linux program on Xvfb :154 with
# openbox, told it runs in a Wayland session (WAYLAND_DISPLAY, XDG_SESSION_TYPE), on a private
# session bus that holds a global-shortcuts portal (tests/fixtures/fake_shortcuts_portal.py).
# The program binds its four keys there, a press the portal reports acts on the game window
# (boss key, full screen); a portal that reads the keys from the session's options only (as
# KDE Plasma 5.27's does) binds them too; when the portal refuses the binding, or answers it
# without the keys, they fall back to X11 grabs; the diagnostic line says which.
# (tests/e2e/kde_session_test.sh runs the real KDE portal.)
#
#   GAMEBOX_EXE=build/gamebox.exe bash tests/e2e/portal_hotkeys_test.sh
set -u
if [ -z "${PORTAL_TEST_PRIVATE_BUS:-}" ]; then
  exec env PORTAL_TEST_PRIVATE_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
. "$(dirname "$0")/lib.sh"

DISPLAY_NUMBER=154
SCREEN_W=1280 SCREEN_H=1024
BOX_TITLE="demo游戏盒子"
HINT_SEARCH="快捷键:F5刷新游戏"
CARD_X=135 CARD_Y=189
SHORTCUTS="f5=F5 f11=F11 ctrl-f11=CTRL+F11 escape=Escape"

full_screen() { [ "$(frame_of "$1")" = "0 0 0 0" ] && [ "$(size_of "$1")" = "${SCREEN_W}x$SCREEN_H" ]; }
framed() { [ "$(frame_of "$1")" != "0 0 0 0" ]; }
portal_press() {
  gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
    --method org.gamebox.test.ShortcutsPortal.Press "$1" >/dev/null
}
bound_shortcuts() {
  gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
    --method org.gamebox.test.ShortcutsPortal.Bound
}
all_bound() {
  local b s
  b=$(bound_shortcuts) || return 1
  for s in $SHORTCUTS; do [[ $b == *"'$s'"* ]] || return 1; done
}

# start_program NAME [PORTAL ARGS]: the fake portal, then the launcher in a Wayland session;
# waits for the lobby's page and opens the first game. Sets GAME and LAUNCHER_LOG.
start_program() {
  local name=$1 loads; shift
  loads=$(( $(grep -c 'mark=load' "$PORTAL_LOG") + 1 ))
  PORTAL_CALLS="$E2E_TMP/$name-portal-calls.log"
  : >"$PORTAL_CALLS"
  e2e_spawn "$name-fake-portal" /usr/bin/python3 "$E2E_ROOT/tests/fixtures/fake_shortcuts_portal.py" \
    --log "$PORTAL_CALLS" "$@"
  FAKE_PORTAL_PID=$E2E_LAST_PID
  wait_for "grep -q READY '$E2E_TMP/$name-fake-portal.log'" 10 || return 1
  LAUNCHER_LOG="$E2E_TMP/$name-launcher.log"
  e2e_spawn "$name-launcher" env -C "$E2E_TMP/bin" WAYLAND_DISPLAY=wayland-gamebox-test XDG_SESSION_TYPE=wayland \
    GAMEBOX_LOG=1 ./demo_2.0.exe
  LAUNCHER_PID=$E2E_LAST_PID
  wait_for "xdotool search --all --onlyvisible --pid $LAUNCHER_PID --name '^$BOX_TITLE\$'" 30 || return 1
  local lobby
  for lobby in $(xdotool search --all --onlyvisible --pid "$LAUNCHER_PID" --name "^$BOX_TITLE\$"); do
    [ "$(size_of "$lobby")" = "811x604" ] && break
  done
  wait_for "[ \$(grep -c 'mark=load' '$PORTAL_LOG') -ge $loads ]" 20 || return 1
  xdotool mousemove --window "$lobby" "$CARD_X" "$CARD_Y" click 1
  wait_for "xdotool search --all --onlyvisible --pid $LAUNCHER_PID --name '$HINT_SEARCH'" 20 || return 1
  GAME=$(xdotool search --all --onlyvisible --pid "$LAUNCHER_PID" --name "$HINT_SEARCH" | head -n 1)
  wait_for "framed $GAME" 10 ||
    { e2e_log "game window $GAME: $(xwininfo -id "$GAME" 2>&1 | head -12)"; e2e_log "$(tail -n 20 "$LAUNCHER_LOG")"; return 1; }
}

e2e_init
start_display "$DISPLAY_NUMBER" || finish
start_wm || finish
start_portal || finish
install_launcher demo_2.0.exe >/dev/null || finish

# --- the portal binds the keys ---------------------------------------------------------------

require "the game opens in a Wayland session with the portal" start_program bound
check "the diagnostic line names the portal" grep -q 'hotkeys: global-shortcuts portal' "$LAUNCHER_LOG"
check "the four keys are bound through the portal" wait_for all_bound 10
bound_once() {
  [ "$(grep -c '^CreateSession ' "$PORTAL_CALLS")" = 1 ] && [ "$(grep -c '^BindShortcuts ' "$PORTAL_CALLS")" = 1 ] &&
    grep '^BindShortcuts ' "$PORTAL_CALLS" | grep -qF " parent=x11:$(printf '%x' "$GAME") $SHORTCUTS"
}
check "they are bound once, in one session, for the game window" bound_once
created_with_list() { grep '^CreateSession ' "$PORTAL_CALLS" | grep -qF " $SHORTCUTS"; }
check "the session is created with the same list" created_with_list
check "the program says they are bound" wait_for "grep -q 'hotkeys: bound through the global-shortcuts portal' '$LAUNCHER_LOG'" 5
check "no X11 grab takes F11 from the focused window" \
  bash -c "! grep -q 'X11 key grabs' '$LAUNCHER_LOG'"

portal_press ctrl-f11
check "the portal's boss key hides the game window" wait_for "is_unmapped $GAME" 10
portal_press ctrl-f11
check "and the next press shows it again" wait_for "is_mapped $GAME" 10
portal_press f11
check "the portal's F11 enters full screen" wait_for "full_screen $GAME" 10
portal_press escape
check "its Esc leaves it" wait_for "framed $GAME && [ \"\$(size_of $GAME)\" != '${SCREEN_W}x$SCREEN_H' ]" 10
e2e_stop "$LAUNCHER_PID"
e2e_stop "$FAKE_PORTAL_PID"

# --- a portal that reads the keys from the session only, as KDE Plasma 5.27's ----------------

require "the game opens with a portal that reads the session's list only" start_program session-list --session-list-only
check "the four keys are bound from the session's list" wait_for all_bound 10
check "the program says they are bound" wait_for "grep -q 'hotkeys: bound through the global-shortcuts portal' '$LAUNCHER_LOG'" 5
check "and makes no X11 grab" bash -c "! grep -q 'X11 key grabs' '$LAUNCHER_LOG'"
portal_press f11
check "that portal's F11 enters full screen" wait_for "full_screen $GAME" 10
portal_press escape
check "its Esc leaves it" wait_for "framed $GAME && [ \"\$(size_of $GAME)\" != '${SCREEN_W}x$SCREEN_H' ]" 10
e2e_stop "$LAUNCHER_PID"
e2e_stop "$FAKE_PORTAL_PID"

# --- the desktop answers without the keys: X11 grabs -----------------------------------------

require "the game opens with a portal that binds nothing" start_program binds-nothing --binds-nothing
check "the diagnostic line says how many keys the desktop bound, and names the X11 grabs" \
  wait_for "grep -q 'hotkeys: X11 key grabs (the desktop bound 0 of the 4 shortcuts)' '$LAUNCHER_LOG'" 10
check "and never that they are bound" bash -c "! grep -q 'hotkeys: bound through' '$LAUNCHER_LOG'"
check "the half-made session is closed" wait_for "grep -q '^Close ' '$PORTAL_CALLS'" 5
xdotool windowactivate --sync "$GAME" >/dev/null 2>&1
xdotool key --clearmodifiers F11
check "F11, grabbed on X11, enters full screen" wait_for "full_screen $GAME" 10
xdotool key --clearmodifiers Escape
check "and Esc leaves it" wait_for "framed $GAME && [ \"\$(size_of $GAME)\" != '${SCREEN_W}x$SCREEN_H' ]" 10
e2e_stop "$LAUNCHER_PID"
e2e_stop "$FAKE_PORTAL_PID"

# --- the desktop refuses: X11 grabs ----------------------------------------------------------

require "the game opens with a portal that refuses the binding" start_program refused --refuse
check "the diagnostic line names the X11 grabs and why" \
  wait_for "grep -q 'hotkeys: X11 key grabs (the desktop did not bind the shortcuts)' '$LAUNCHER_LOG'" 10
xdotool windowactivate --sync "$GAME" >/dev/null 2>&1
xdotool key --clearmodifiers ctrl+F11
check "the boss key, grabbed on X11, hides the game window" wait_for "is_unmapped $GAME" 10
xdotool key --clearmodifiers ctrl+F11
check "and shows it again" wait_for "is_mapped $GAME" 10

finish
