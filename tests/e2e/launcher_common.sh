# Helpers of the launcher's end-to-end tests (the tests that drive the lobby and the tray): the
# lobby's click points, start-up to the lobby, the close choice and the exit question, the
# launcher's windows as the X server shows them, the tray icon and its menu. It sources lib.sh.
#
# LAUNCHER_SHOTS=DIR keeps a copy of every screenshot in DIR (the run's folder is removed at the end).

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

LOBBY_TITLE="demo游戏盒子"
LOBBY_SIZE="811x604"
SPLASH_SIZE="380x250"
SCREEN_W=1280 SCREEN_H=1024
# The game window's caption hint; 21 blanks follow BoxTitle at creation, 20 follow a page title.
HOTKEY_HINT="快捷键:F5刷新游戏 / F11切换全屏 / Ctrl+F11老板键 快速静音隐藏,再按一次显示"
CREATION_HINT="$(printf '%21s' '')$HOTKEY_HINT"
TITLE_HINT="$(printf '%20s' '')$HOTKEY_HINT"
# Click points, relative to their window: the lobby's picture buttons and first game card, and the
# buttons of the close choice 关闭.
REFRESH_BUTTON="758 594"     # 刷新按钮 at 714, 584, 89 x 20
CLOSE_BUTTON="790 9"         # 关闭按钮 at 775, 0, 30 x 19
SNAKE_CARD="135 146"         # the first game's picture in the lobby page
CHOICE_CANCEL="64 85"        # 取消 at 24, 70, 80 x 30
CHOICE_EXIT="174 85"         # 退出程序 at 124, 70, 100 x 30
CHOICE_TO_TRAY="298 85"      # 最小化到托盘 at 248, 70, 100 x 30

# never_within SECS CMD: polls CMD for SECS seconds; succeeds when CMD never succeeded. Used only
# for the few things that must not happen (a request that must not come, a window that must not
# appear); every other wait is wait_for.
never_within() {
  local secs=$1 cmd=$2
  local deadline=$(( $(date +%s%N) + secs * 1000000000 ))
  while [ "$(date +%s%N)" -lt "$deadline" ]; do
    if eval "$cmd" >/dev/null 2>&1; then e2e_log "happened: $cmd"; return 1; fi
    sleep 0.1
  done
  return 0
}

shot() {
  screenshot "$E2E_TMP/$1"
  if [ -n "${LAUNCHER_SHOTS:-}" ]; then mkdir -p "$LAUNCHER_SHOTS" && cp "$E2E_TMP/$1" "$LAUNCHER_SHOTS/"; fi
}

# pixel FILE X Y: "r,g,b" of one pixel of a picture.
pixel() {
  convert "$1" -format '%[fx:int(255*p{'"$2,$3"'}.r)],%[fx:int(255*p{'"$2,$3"'}.g)],%[fx:int(255*p{'"$2,$3"'}.b)]' info:
}

# near "r,g,b" "r,g,b" [TOLERANCE]: colours equal within a tolerance per channel.
near() {
  local IFS=, a b tol=${3:-6} i
  read -r -a a <<<"$1"; read -r -a b <<<"$2"
  for i in 0 1 2; do
    local d=$(( a[i] - b[i] )); [ "${d#-}" -le "$tol" ] || { e2e_log "colour $1 is not near $2"; return 1; }
  done
}

# start_desktop N: the screen :N, openbox and trayer.
start_desktop() {
  start_display "$1" || return 1
  start_wm || return 1
  start_tray
}

# --- windows ------------------------------------------------------------------------------

position_of() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x "," y}'
}
title_of() { xdotool getwindowname "$1" 2>/dev/null; }

# mapped_windows PID: the process's mapped top-level windows, one id a line.
mapped_windows() { xdotool search --onlyvisible --pid "$1" 2>/dev/null || true; }

# window_of PID SIZE [TITLE_REGEX]: the first top-level window of the process (mapped or not)
# of that outer size; prints its id, fails when there is none.
window_of() {
  local pid=$1 size=$2 name=${3:-.*} w
  for w in $(xdotool search --all --pid "$pid" --name "$name" 2>/dev/null); do
    [ "$(size_of "$w")" = "$size" ] && { echo "$w"; return 0; }
  done
  return 1
}

mapped_window_of() {
  local pid=$1 size=$2 name=${3:-.*} w
  for w in $(xdotool search --all --onlyvisible --pid "$pid" --name "$name" 2>/dev/null); do
    [ "$(size_of "$w")" = "$size" ] && { echo "$w"; return 0; }
  done
  return 1
}

# visible_titled PID TITLE_REGEX: the first mapped window of the process whose title matches.
visible_titled() { xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -n 1 | grep .; }

# wait_active ID SECS: waits until the window has the input focus, as a person waits to see a
# box come up before clicking it.
wait_active() { wait_for "[ \"\$(xdotool getactivewindow 2>/dev/null)\" = $1 ]" "$2"; }

# click_in ID X Y: moves the pointer to X, Y of the window, then clicks.
click_in() { xdotool mousemove --window "$1" "$2" "$3" && xdotool click 1; }

# wait_for_exit PID SECS: waits for the process to end; sets EXIT_CODE.
wait_for_exit() {
  EXIT_CODE=""
  wait_for "! kill -0 $1" "$2" || return 1
  wait "$1" 2>/dev/null; EXIT_CODE=$?
}

# wait_for_lobby PID SECS [SITE]: waits for the process's mapped lobby window of SITE (default demo)
# and sets LOBBY to its id.
wait_for_lobby() {
  LOBBY=""
  wait_for "mapped_window_of $1 $LOBBY_SIZE '^${3:-demo}'" "$2" || return 1
  LOBBY=$(mapped_window_of "$1" "$LOBBY_SIZE" "^${3:-demo}")
  return 0
}

# start_to_lobby NAME SECS CMD...: starts CMD as NAME (see e2e_spawn) and requires that its demo lobby
# comes up within SECS seconds. Sets LAUNCHER_PID, LAUNCHER_LOG (its output) and LOBBY.
start_to_lobby() {
  local name=$1 secs=$2; shift 2
  e2e_spawn "$name" "$@"
  LAUNCHER_PID=$E2E_LAST_PID LAUNCHER_LOG="$E2E_TMP/$name.log"
  require "the lobby comes up" wait_for_lobby "$LAUNCHER_PID" "$secs"
}

# open_close_choice PID LOBBY: a click on the lobby's 关闭按钮; waits (10 s) for the process's
# window 关闭 and sets CHOICE. Fails when 关闭 does not come.
open_close_choice() {
  CHOICE=""
  xdotool mousemove --window "$2" $CLOSE_BUTTON click 1
  wait_for "visible_titled $1 '^关闭\$'" 10 || return 1
  CHOICE=$(visible_titled "$1" '^关闭$')
  return 0
}

# pick_close_choice X Y: waits (5 s) for the close choice to have the focus, as a person waits for a
# box before clicking it, then clicks X, Y in it (one of the CHOICE_* points).
pick_close_choice() {
  wait_active "$CHOICE" 5
  click_in "$CHOICE" "$1" "$2"
}

# wait_for_question PID: waits (10 s) for the process's message box 信息： and sets QUESTION.
wait_for_question() {
  QUESTION=""
  wait_for "visible_titled $1 '^信息：\$'" 10 || return 1
  QUESTION=$(visible_titled "$1" '^信息：$')
  return 0
}

# click_question_ok: a click on OK, the left button of the question's row.
click_question_ok() {
  local size
  size=$(size_of "$QUESTION")
  click_in "$QUESTION" $((${size%x*} / 4)) $((${size#*x} - 20))
}

# --- tray ---------------------------------------------------------------------------------

# The icons trayer holds are its child windows; it keeps one 1 x 1 helper child of its own.
tray_icons() {
  xwininfo -children -id "$TRAY_WINDOW" 2>/dev/null | awk '/^ +0x/ && $0 !~ / 1x1\+/ {print $1}'
}
tray_icon_count() { tray_icons | wc -l; }
tray_icon() { tray_icons | head -n 1 | grep .; }

# tray_double_click: a left double-click on the (first) tray icon.
tray_double_click() { xdotool mousemove --window "$(tray_icon)" 8 8 click --repeat 2 --delay 80 1; }

# tray_menu_window PID: the process's pop-up menu once it is mapped on screen.
tray_menu_window() {
  local w
  for w in $(mapped_windows "$1"); do
    xwininfo -id "$w" | grep -q 'Override Redirect State: yes' || continue
    local pos size
    pos=$(position_of "$w"); size=$(size_of "$w")
    [ "${pos%,*}" -ge 0 ] && [ "${size%x*}" -ge 50 ] && { echo "$w"; return 0; }
  done
  return 1
}

# open_tray_menu PID: a right click on the icon; waits for the menu and sets TRAY_MENU.
open_tray_menu() {
  TRAY_MENU=""
  xdotool mousemove --window "$(tray_icon)" 8 8 click 3
  wait_for "tray_menu_window $1" 10 || return 1
  TRAY_MENU=$(tray_menu_window "$1")
}

# pick_tray_menu_item INDEX: clicks item INDEX (0 显示程序窗口, 1 访问官方网站, 2 退出游戏盒子) of
# the open menu; its three items share the menu's height.
pick_tray_menu_item() {
  local size h w
  size=$(size_of "$TRAY_MENU"); w=${size%x*}; h=${size#*x}
  xdotool mousemove --window "$TRAY_MENU" $((w / 2)) $((h * (2 * $1 + 1) / 6))
  xdotool click 1
}
