# Shared harness of the end-to-end tests: source it, call e2e_init, start what the test needs.
#
#   . "$(dirname "$0")/lib.sh"
#   e2e_init                      # temp HOME and XDG_* folders, cleanup on exit
#   start_display 59              # Xvfb :59, exports DISPLAY
#   start_wm; start_tray; start_sound; start_portal
#   e2e_spawn launcher "$launcher"  # any program: output in $E2E_TMP/launcher.log, stopped at cleanup
#   wait_for_window "demo游戏盒子" 20
#   wait_for_log 'lobby=valid' 20
#   screenshot "$E2E_TMP/lobby.png"
#
# Every wait is bounded and fails with a message on stderr (return code 1), so `set -e` tests stop
# at the first unmet condition; the EXIT trap then stops everything that was started here.
# Call the start_* functions and e2e_spawn directly, never inside $(...): they record what they start.
# E2E_KEEP=1 keeps the temp folder (logs, screenshots) after the run and prints where it is.

E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
E2E_TMP=""
E2E_PIDS=()        # processes to stop at cleanup, in start order
E2E_NAMES=()
E2E_SOUND_DIR=""

e2e_log() { echo "e2e: $*" >&2; }
e2e_fail() { e2e_log "FAIL: $*"; return 1; }

# Creates the run's temp folder and gives the test its own HOME and XDG_* folders, so that the
# browser engine, Mesa and dconf write their caches there and runs never share state.
make_temp_home() {
  E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/gamebox-e2e.XXXXXX")
  export HOME="$E2E_TMP/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
  export XDG_DATA_HOME="$HOME/.local/share" XDG_STATE_HOME="$HOME/.local/state"
  export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
  mkdir -p "$HOME/Desktop" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # A GNOME desktop setting would make the browser engine ignore http_proxy.
  unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID
  export NO_AT_BRIDGE=1 WEBKIT_DISABLE_DMABUF_RENDERER=1
}

e2e_init() {
  make_temp_home
  trap e2e_cleanup EXIT
  trap 'e2e_cleanup; trap - EXIT; exit 130' INT TERM
}

# Starts a program in the background with its output in $E2E_TMP/NAME.log; it is stopped at cleanup.
# Sets E2E_LAST_PID.
e2e_spawn() {
  local name=$1; shift
  "$@" >"$E2E_TMP/$name.log" 2>&1 &
  E2E_LAST_PID=$!
  E2E_PIDS+=("$E2E_LAST_PID"); E2E_NAMES+=("$name")
}

# Stops one process started with e2e_spawn (TERM, then KILL after about 3 s).
e2e_stop() {
  local pid=$1 i
  kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
  kill "$pid" 2>/dev/null || true
  for i in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  return 0
}

# Stops everything started here, newest first. Runs from the EXIT trap, also after a failed step
# under `set -e`, so nothing in it may stop it early.
e2e_cleanup() {
  local i errexit=0
  [[ $- == *e* ]] && errexit=1
  set +e
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do e2e_stop "${E2E_PIDS[$i]}"; done
  E2E_PIDS=(); E2E_NAMES=()
  if [ -n "$E2E_SOUND_DIR" ]; then
    if [ -x "$E2E_ROOT/tests/fixtures/start-sound-server" ]; then
      "$E2E_ROOT/tests/fixtures/start-sound-server" stop "$E2E_SOUND_DIR" >/dev/null 2>&1
    fi
    E2E_SOUND_DIR=""
  fi
  if [ -n "$E2E_TMP" ] && [ -d "$E2E_TMP" ]; then
    if [ "${E2E_KEEP:-0}" = 1 ]; then e2e_log "kept $E2E_TMP"; else rm -rf "$E2E_TMP"; fi
  fi
  E2E_TMP=""
  [ "$errexit" = 1 ] && set -e
  return 0
}

# wait_for CMD TIMEOUT: runs the shell command CMD every 0.1 s until it succeeds, at most TIMEOUT
# seconds (default 10). Its output is discarded.
wait_for() {
  local cmd=$1 timeout=${2:-10}
  local deadline=$(( $(date +%s%N) + timeout * 1000000000 ))
  while :; do
    if eval "$cmd" >/dev/null 2>&1; then return 0; fi
    if [ "$(date +%s%N)" -ge "$deadline" ]; then
      e2e_fail "timed out after ${timeout}s waiting for: $cmd"; return 1
    fi
    sleep 0.1
  done
}

# wait_for_output CMD TIMEOUT: as wait_for, and prints what CMD printed the time it succeeded, so
# a window that is up only briefly is named by the very look that saw it. CMD runs in a subshell
# here, so unlike wait_for it sets nothing in the caller's shell.
wait_for_output() {
  local cmd=$1 timeout=${2:-10} out
  local deadline=$(( $(date +%s%N) + timeout * 1000000000 ))
  while :; do
    if out=$(eval "$cmd" 2>/dev/null); then printf '%s\n' "$out"; return 0; fi
    if [ "$(date +%s%N)" -ge "$deadline" ]; then
      e2e_fail "timed out after ${timeout}s waiting for: $cmd"; return 1
    fi
    sleep 0.1
  done
}

# wait_for_window NAME TIMEOUT: waits for a visible window whose title matches NAME (a regular
# expression, as xdotool search --name takes it) and prints the first such window's id.
wait_for_window() {
  local name=$1 timeout=${2:-10}
  wait_for_output "xdotool search --onlyvisible --name $(printf '%q' "$name") | head -n 1 | grep ." "$timeout"
}

# wait_for_window_gone NAME TIMEOUT: waits until no visible window's title matches NAME.
wait_for_window_gone() {
  local name=$1 timeout=${2:-10}
  wait_for "! xdotool search --onlyvisible --name $(printf '%q' "$name")" "$timeout"
}

# wait_for_log PATTERN TIMEOUT [FILE]: waits for a line matching the extended regular expression
# PATTERN in FILE (default: the portal's access log).
wait_for_log() {
  local pattern=$1 timeout=${2:-10} file=${3:-${PORTAL_LOG:-}}
  wait_for "grep -Eq -- $(printf '%q' "$pattern") $(printf '%q' "$file")" "$timeout"
}

# wait_for_log_count PATTERN COUNT TIMEOUT [FILE]: waits until at least COUNT lines match.
wait_for_log_count() {
  local pattern=$1 count=$2 timeout=${3:-10} file=${4:-${PORTAL_LOG:-}}
  wait_for "[ \"\$(grep -Ec -- $(printf '%q' "$pattern") $(printf '%q' "$file"))\" -ge $count ]" "$timeout"
}

# start_display N [WxH]: a virtual screen :N of 1280 x 1024 (or W x H) at 24 bits; exports DISPLAY.
start_display() {
  local n=$1 size=${2:-1280x1024} lock="/tmp/.X$1-lock"
  if xdpyinfo -display ":$n" >/dev/null 2>&1; then
    e2e_fail "display :$n is already in use"; return 1
  fi
  # A lock left by a crashed server would stop Xvfb; remove it only when its process is gone.
  if [ -f "$lock" ] && ! kill -0 "$(tr -dc 0-9 <"$lock")" 2>/dev/null; then
    rm -f "$lock" "/tmp/.X11-unix/X$n"
  fi
  e2e_spawn xvfb Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset
  export DISPLAY=":$n"
  wait_for "xdpyinfo -display :$n" 10 || { e2e_log "$(cat "$E2E_TMP/xvfb.log")"; return 1; }
}

# start_wm: openbox on $DISPLAY; waits until it has claimed the screen.
start_wm() {
  e2e_spawn openbox openbox --sm-disable
  wait_for "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" 10 || return 1
  # openbox claims the screen a moment before it manages windows; a panel mapped in
  # between stays unmapped. Its theme and work area are set once it is ready.
  wait_for "xprop -root _OB_THEME _NET_WORKAREA | grep -v 'not found' | grep -c = | grep -qx 2" 10
}

# name_owned NAME: the session bus has an owner for NAME.
name_owned() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}

# write_panel_config HEIGHT: one xfce4-panel along the top edge, HEIGHT pixels high, holding the
# systray plugin (a StatusNotifier watcher and host), for xfconfd to read from this run's
# XDG_CONFIG_HOME.
write_panel_config() {
  local dir="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
  mkdir -p "$dir"
  cat >"$dir/xfce4-panel.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="$1"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
EOF
}

# start_tray: a notification-area host (trayer), 160 x 28 at the top right corner of the screen,
# shown even while it holds no icon. Exports TRAY_WINDOW (its window id); the icons it holds are
# its child windows (xwininfo -children -id "$TRAY_WINDOW").
start_tray() {
  e2e_spawn trayer trayer --edge top --align right --widthtype pixel --width 160 --height 28 \
    --transparent false --tint 0x404040 --SetDockType true --SetPartialStrut true
  wait_for "xdotool search --onlyvisible --class Trayer" 10 || return 1
  TRAY_WINDOW=$(xdotool search --onlyvisible --class Trayer | head -n 1)
  export TRAY_WINDOW
}

# stacked_above A B: the window manager stacks client window A above client window B
# (_NET_CLIENT_LIST_STACKING runs from the bottom up).
stacked_above() {
  local order a b
  order=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed 's/.*# //' | tr -d ' ' | tr ',' '\n')
  a=$(grep -nxi "$(printf '0x%x' "$1")" <<<"$order" | cut -d: -f1)
  b=$(grep -nxi "$(printf '0x%x' "$2")" <<<"$order" | cut -d: -f1)
  [ -n "$a" ] && [ -n "$b" ] && [ "$a" -gt "$b" ]
}

# start_sound: a private sound server with one silent output; exports PULSE_SERVER.
start_sound() {
  local dir="$E2E_TMP/sound" server
  if [ -x "$E2E_ROOT/tests/fixtures/start-sound-server" ]; then
    server=$("$E2E_ROOT/tests/fixtures/start-sound-server" "$dir") || return 1
    E2E_SOUND_DIR=$dir
  else
    mkdir -p "$dir/runtime"; chmod 700 "$dir/runtime"
    e2e_spawn pulseaudio env HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" \
      pulseaudio -n --daemonize=no --system=no --use-pid-file=no --exit-idle-time=-1 --realtime=no \
      -L "module-null-sink sink_name=gamebox_null" -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1"
    server="unix:$dir/native"
    wait_for "PULSE_SERVER=$server pactl info" 10 || return 1
  fi
  export PULSE_SERVER=$server
}

# start_portal [EXTRA ARGS]: the demo portal, with the tests' fixture pages (tests/fixtures/portal-pages:
# the lobby with its signature panel, the game toolbar with all six page commands), on a free port of
# 127.0.0.1. Exports PORTAL_PORT,
# PORTAL_LOG (its access log), PORTAL_URL, and for the launcher GAMEBOX_SITE_LOOKUP_HOST,
# GAMEBOX_SIGNING_KEY (TestKey123 unless already set) and http_proxy (the browser reaches the
# official hosts www.<site>.com through the portal).
start_portal() {
  export GAMEBOX_SIGNING_KEY=${GAMEBOX_SIGNING_KEY:-TestKey123}
  PORTAL_LOG="$E2E_TMP/portal-access.log"
  : >"$PORTAL_LOG"
  e2e_spawn portal python3 "$E2E_ROOT/tools/demo-portal/server.py" --port 0 --log "$PORTAL_LOG" \
    --pages "$E2E_ROOT/tests/fixtures/portal-pages" "$@"
  local out="$E2E_TMP/portal.log"
  wait_for "head -n 1 $(printf '%q' "$out") | grep -q '^PORT [0-9]'" 10 || { e2e_log "$(cat "$out")"; return 1; }
  PORTAL_PORT=$(head -n 1 "$out" | cut -d' ' -f2)
  export PORTAL_PORT PORTAL_LOG PORTAL_URL="http://127.0.0.1:$PORTAL_PORT"
  export GAMEBOX_SITE_LOOKUP_HOST="127.0.0.1:$PORTAL_PORT"
  export http_proxy="http://127.0.0.1:$PORTAL_PORT"
  export no_proxy="" NO_PROXY=""
}

# install_launcher NAME: copies the built program ($GAMEBOX_EXE) to $E2E_TMP/bin/NAME (the name
# selects the site) and prints that path.
install_launcher() {
  mkdir -p "$E2E_TMP/bin"
  cp "${GAMEBOX_EXE:?GAMEBOX_EXE must name the built program}" "$E2E_TMP/bin/$1" || return 1
  echo "$E2E_TMP/bin/$1"
}

# install_recording_opener: makes a recording stand-in the default browser of this run's desktop;
# every address it is asked to open is appended as a line to GAMEBOX_OPENED_LOG (exported, emptied).
install_recording_opener() {
  export GAMEBOX_OPENED_LOG="$E2E_TMP/opened.log"
  : >"$GAMEBOX_OPENED_LOG"
  "$E2E_ROOT/tests/fixtures/recording-opener/install" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
}

# portal_lobby_address SITE [TID] [TIME] [KEY]: a correctly signed lobby address for SITE.
portal_lobby_address() {
  local site=$1 tid=${2:-0123456789abcdef} time=${3:-$(date +%s)} key=${4:-$GAMEBOX_SIGNING_KEY} sign
  sign=$(printf '%s' "$tid$site$key$time" | md5sum | cut -d' ' -f1)
  echo "http://www.$site.com/client/index_2_0.asp?tid=$tid&time=$time&sign=$sign&version=2.0"
}

# --- counted checks -------------------------------------------------------------------------
# A test prints one line per check and "N passed, M failed" last; it fails when any check failed.
#
#   check "the lobby comes up" wait_for "..." 20   # counts, goes on either way
#   require "the portal starts" start_portal       # counts; on failure the test ends here
#   finish                                         # the summary line, exit 0 or 1

PASSED=0 FAILED=0

# check DESCRIPTION CMD...: runs CMD; counts and prints the outcome; returns CMD's result.
# CHECK_PREFIX, when set, goes before each description (a table test names its row so).
check() {
  local what=${CHECK_PREFIX:-}$1; shift
  if "$@"; then PASSED=$((PASSED + 1)); echo "ok    $what"; return 0; fi
  FAILED=$((FAILED + 1)); echo "FAIL  $what"; return 1
}

# require DESCRIPTION CMD...: a check that later steps depend on; on failure the test ends here.
require() {
  check "$@" || { echo "(stopping: later steps depend on this)"; finish; }
}

# finish: prints "N passed, M failed"; exits 0 when no check failed, 1 otherwise.
finish() {
  echo "$PASSED passed, $FAILED failed"
  [ "$FAILED" -eq 0 ] && exit 0
  exit 1
}

# equals EXPECTED ACTUAL: string equality that shows both sides when they differ.
equals() {
  [ "$1" = "$2" ] && return 0
  e2e_log "expected: [$1]"; e2e_log "  actual: [$2]"; return 1
}

# --- what the X server shows of a window ----------------------------------------------------

# is_mapped ID / is_unmapped ID: the window is viewable / exists and is unmapped.
is_mapped() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
is_unmapped() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsUnMapped'; }
# size_of ID: "WxH", the window's size without the window manager's frame.
size_of() { xwininfo -id "$1" 2>/dev/null | awk '/^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print w "x" h}'; }
# frame_of ID: the window manager's frame widths "left right top bottom" (0 0 0 0 without a frame).
frame_of() {
  local e
  e=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  [ -n "$e" ] && echo "${e//,/ }" || echo "0 0 0 0"
}

# screenshot FILE: the whole screen as a picture (the format follows FILE's extension).
screenshot() {
  import -display "$DISPLAY" -window root "$1"
}
