#!/usr/bin/env bash
# One program per site, on its own screen (:72) with openbox and trayer, against the demo portal:
#   1. the lobby minimised to the tray; a second start of the same site ends at once with exit
#      code 0 and sends no lookup, and the lobby comes back;
#   2. a game hidden by the boss key; a second start brings the game window back;
#   3. a copy under another site's name runs side by side with its own lookup and lobby;
#   4. after the first program was killed (its socket left behind), the next start runs in full.
# Prints "N passed, M failed" last. LAUNCHER_SHOTS=DIR keeps the screenshots.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/launcher_common.sh"

: "${GAMEBOX_EXE:?GAMEBOX_EXE must name the built program}"
e2e_init
require "the screen :72 with openbox and trayer comes up" start_desktop 72
require "the demo portal starts" start_portal
TRAY_BASELINE=$(tray_icon_count)
launcher=$(install_launcher demo_2.0.exe)
other=$(install_launcher other_2.0.exe)

lookups() { grep -Ec "lookup=$1( |\$)" "$PORTAL_LOG"; }

# The demo site's socket: named from the MD5 of its key.
DEMO_SOCKET="$XDG_RUNTIME_DIR/gamebox/gamebox-$(printf demo | md5sum | cut -d' ' -f1).sock"

# second_start NAME PATH: starts PATH once more; it must end within 5 s with exit code 0.
second_start() {
  local name=$1 path=$2
  e2e_spawn "$name" "$path"
  check "a second start ends at once" wait_for_exit "$E2E_LAST_PID" 5 || return 1
  check "with exit code 0" equals 0 "$EXIT_CODE"
}

# ============ 1. the lobby in the tray ============
echo "--- a second start brings the lobby back from the tray"
start_to_lobby launcher 20 "$launcher"
pid=$LAUNCHER_PID lobby=$LOBBY
require "start-up ends with the tray icon" wait_for "[ \$(tray_icon_count) -gt $TRAY_BASELINE ]" 10
require "the window 关闭 opens" open_close_choice "$pid" "$lobby"
pick_close_choice $CHOICE_TO_TRAY
require "最小化到托盘 unmaps the lobby" wait_for "! is_mapped $lobby" 5
check "the site's socket is in the runtime folder" test -S "$DEMO_SOCKET"

second_start second "$launcher"
check "the lobby comes back" wait_for "is_mapped $lobby" 5
check "in its place" equals "234,210" "$(position_of "$lobby")"
check "the portal saw one lookup for demo" equals 1 "$(lookups demo)"
check "one tray icon still" equals $((TRAY_BASELINE + 1)) "$(tray_icon_count)"
shot lobby-back.png

# ============ 2. the boss-hidden game ============
echo "--- a second start brings back the game the boss key hid"
xdotool mousemove --window "$lobby" $SNAKE_CARD click 1
require "a game window appears" wait_for "visible_titled $pid '快捷键:F5'" 15
game=$(visible_titled "$pid" '快捷键:F5')
require "the lobby is unmapped" wait_for "! is_mapped $lobby" 5
wait_active "$game" 5
xdotool key ctrl+F11
require "Ctrl+F11 hides the game window" wait_for "! is_mapped $game" 10
second_start second2 "$launcher"
check "the game window comes back" wait_for "is_mapped $game" 5
check "and the lobby stays hidden" eval "! is_mapped $lobby"
check "the portal still saw one lookup for demo" equals 1 "$(lookups demo)"

# ============ 3. another site side by side ============
echo "--- another site's copy runs side by side"
e2e_spawn other "$other"
opid=$E2E_LAST_PID
check "its lobby comes up" wait_for "mapped_window_of $opid $LOBBY_SIZE '^other'" 20
check "after its own lookup" equals 1 "$(lookups other)"
check "the first program runs on" eval "kill -0 $pid"
check "two tray icons" wait_for "[ \$(tray_icon_count) -eq $((TRAY_BASELINE + 2)) ]" 10
e2e_stop "$opid"

# ============ 4. a killed program leaves nothing in the way ============
echo "--- the start after a killed program runs in full"
kill -9 "$pid"
wait_for_exit "$pid" 5 2>/dev/null
check "the killed program's socket is left behind" test -S "$DEMO_SOCKET"
e2e_spawn launcher3 "$launcher"
pid=$E2E_LAST_PID
check "the next start looks its site up" wait_for "[ \$(lookups demo) -eq 2 ]" 20
check "and shows its lobby" wait_for "mapped_window_of $pid $LOBBY_SIZE '^demo'" 20
e2e_stop "$pid"

finish
