# Shared harness of the Wine end-to-end tests: a private Xvfb display, window manager,
# Wine prefix and lookup service; bounded waits; cleanup of everything on exit.
#   . "$(dirname "$0")/wine_lib.sh"
#   wine_init 60            # display :60, prefix and home under a temp folder
#   start_lookup            # the lookup fixture; LOOKUP_PORT, LOOKUP_LOG
#   start_program NAME.exe  # the program under that file name inside the prefix
# WINE_E2E_KEEP=1 keeps the temp folder (logs, screenshots) and prints where it is;
# WINE_E2E_SCREEN=WxH gives the display another size than 1280x1024.

WINE_E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
W_TMP=""
W_PIDS=()
PROGRAM_PID=""

w_log() { echo "wine-e2e: $*" >&2; }
w_fail() {
  w_log "FAIL: $*"
  [ -n "${DISPLAY:-}" ] && [ -n "$W_TMP" ] && import -window root "$W_TMP/failure.png" 2>/dev/null
  exit 1
}

w_cleanup() {
  local rc=$?
  set +e
  if [ -n "$W_TMP" ]; then
    WINEPREFIX="$W_TMP/home/prefix" wineserver -k >/dev/null 2>&1
    WINEPREFIX="$W_TMP/home/prefix" timeout 20 wineserver -w >/dev/null 2>&1
  fi
  local i
  for ((i = ${#W_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${W_PIDS[$i]}" 2>/dev/null
    wait "${W_PIDS[$i]}" 2>/dev/null
  done
  if [ -n "$W_TMP" ]; then
    if [ "${WINE_E2E_KEEP:-0}" = 1 ] || [ $rc -ne 0 ]; then
      w_log "logs and screenshots kept in $W_TMP"
    else
      rm -rf "$W_TMP"
    fi
  fi
  exit $rc
}

# wait_until SECONDS COMMAND...: polls the command every 0.1 s until it succeeds.
wait_until() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  while ! "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

window_exists() { xdotool search --name "$1" >/dev/null 2>&1; }
visible_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
window_visible() { [ -n "$(visible_window "$1")" ]; }
window_gone() { ! window_exists "$1"; }
window_hidden() { ! window_visible "$1"; }
program_running() { kill -0 "$PROGRAM_PID" 2>/dev/null && pgrep -f "$1" >/dev/null; }
program_gone() { ! pgrep -f "$1" >/dev/null; }

wait_window() { wait_until "${2:-30}" window_visible "$1" || w_fail "no window named '$1' shown"; visible_window "$1"; }

screenshot() { import -window root "$W_TMP/$1.png" && w_log "screenshot $W_TMP/$1.png"; }

# The first window matching the name is focused, then the keys go to it.
keys_to() {
  local id=$1
  shift
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || xdotool windowfocus --sync "$id"
  xdotool key --delay 80 "$@"
}

wine_init() {
  W_TMP=$(mktemp -d /tmp/gamebox-wine-e2e.XXXXXX)
  trap w_cleanup EXIT
  export HOME="$W_TMP/home" WINEPREFIX="$W_TMP/home/prefix" WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  mkdir -p "$WINEPREFIX" "$HOME/Desktop"
  export DISPLAY=":$1"
  Xvfb "$DISPLAY" -screen 0 "${WINE_E2E_SCREEN:-1280x1024}x24" -nolisten tcp >"$W_TMP/xvfb.log" 2>&1 &
  W_PIDS+=($!)
  wait_until 10 xdpyinfo -display "$DISPLAY" || w_fail "Xvfb $DISPLAY did not start"
  openbox >"$W_TMP/openbox.log" 2>&1 &
  W_PIDS+=($!)
  # The server starts with DISPLAY set, or later windows fail; it stays up between runs.
  wineserver -p
  timeout 120 wine cmd /c exit >"$W_TMP/wineboot.log" 2>&1 || w_fail "the Wine prefix was not created"
  # Chinese texts: the GUI fonts and the label's serif font fall back to the system's CJK font.
  local link="HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink"
  local face
  for face in Tahoma "MS Shell Dlg" "Microsoft Sans Serif"; do
    wine reg add "$link" /v "$face" /t REG_MULTI_SZ /d "wqy-zenhei.ttc,WenQuanYi Zen Hei" /f >/dev/null 2>&1
  done
  for face in 宋体 SimSun; do
    wine reg add "HKCU\\Software\\Wine\\Fonts\\Replacements" /v "$face" /d "WenQuanYi Zen Hei" /f >/dev/null 2>&1
  done
  # One null ALSA output: Wine then offers a mixer whose speakers line has a mute control.
  printf '</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n' >"$W_TMP/alsa.conf"
  export ALSA_CONFIG_PATH="$W_TMP/alsa.conf"
  USER_DIR="$WINEPREFIX/drive_c/users/$(whoami)"
  APPDATA_DIR="$USER_DIR/AppData/Roaming"
}

start_lookup() {
  LOOKUP_LOG="$W_TMP/lookup.log"
  python3 "$WINE_E2E_ROOT/tests/fixtures/lookup_server.py" --log "$LOOKUP_LOG" --port-file "$W_TMP/lookup.port" \
    >"$W_TMP/lookup.out" 2>&1 &
  W_PIDS+=($!)
  wait_until 10 test -s "$W_TMP/lookup.port" || w_fail "the lookup fixture did not start"
  LOOKUP_PORT=$(cat "$W_TMP/lookup.port")
}

# start_program NAME.exe: copies the program into C:\games under that name and starts it there.
# PROGRAM_LOOKUP_HOST replaces the fixture's lookup host; PROGRAM_LOG is its GAMEBOX_LOG.
start_program() {
  local exe=${GAMEBOX_EXE:-$WINE_E2E_ROOT/build-windows/gamebox.exe}
  [ -f "$exe" ] || w_fail "no program at $exe (run tools/build-windows)"
  mkdir -p "$WINEPREFIX/drive_c/games"
  cp "$exe" "$WINEPREFIX/drive_c/games/$1"
  (cd "$WINEPREFIX/drive_c/games" &&
    GAMEBOX_SITE_LOOKUP_HOST="${PROGRAM_LOOKUP_HOST:-127.0.0.1:$LOOKUP_PORT}" GAMEBOX_SIGNING_KEY=abcdefghij \
    GAMEBOX_LOG="${PROGRAM_LOG:-}" \
      exec wine "C:\\games\\$1" >"$W_TMP/program-$1.log" 2>&1) &
  PROGRAM_PID=$!
  W_PIDS+=($PROGRAM_PID)
}

# The window of the system tray Wine shows when there is no tray host of the desktop.
tray_window() { xdotool search --name "^Wine System Tray$" 2>/dev/null | head -1; }
# tray_click BUTTON [REPEAT]: clicks the first icon of Wine's tray window.
tray_click() {
  local tray
  tray=$(tray_window)
  [ -n "$tray" ] || w_fail "no Wine System Tray window"
  xdotool mousemove --window "$tray" 10 10 click --repeat "${2:-1}" --delay 60 "$1"
}
