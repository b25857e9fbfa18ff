#!/usr/bin/env bash
# tools/demo as someone without a display runs it, on the tests' program (GAMEBOX_DEMO_BUILD_DIR):
# when no virtual display can be started (an Xvfb that fails, one that never says its display) or
# the launcher cannot start (a DISPLAY that names no display), it says what failed and exits
# non-zero. Without a DISPLAY it starts a virtual one on a display number no one uses, the lobby
# comes up there, the first-run offer answered with OK writes its copy, launcher and menu entry
# into the demo's own home under the build folder, and leaving through "退出程序" ends tools/demo
# with exit code 0, with nothing written to the home folder it was started from.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/launcher_common.sh"

e2e_init
export TMPDIR="$E2E_TMP"   # tools/demo's run folder, so its launcher can be found
build=$(dirname "${GAMEBOX_EXE:?GAMEBOX_EXE names the program}")
demo_home="$build/demo-home"
rm -rf "$demo_home"

echo "--- no display, or no launcher: a message and a non-zero exit code"
mkdir -p "$E2E_TMP/failing-xvfb" "$E2E_TMP/silent-xvfb"
printf '#!/bin/sh\necho "Fatal server error: cannot establish any listening sockets" >&2\nexit 1\n' \
  >"$E2E_TMP/failing-xvfb/Xvfb"
printf '#!/bin/sh\nexec sleep 60\n' >"$E2E_TMP/silent-xvfb/Xvfb"
chmod +x "$E2E_TMP/failing-xvfb/Xvfb" "$E2E_TMP/silent-xvfb/Xvfb"
free_display=""
for n in $(seq 990 999); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { free_display=":$n"; break; }
done
# what | environment | what tools/demo says
failures=(
  "an Xvfb that fails|env -u DISPLAY PATH=$E2E_TMP/failing-xvfb:$PATH|no DISPLAY, and the virtual display (Xvfb) did not start: Fatal server error"
  "an Xvfb that never says its display|env -u DISPLAY PATH=$E2E_TMP/silent-xvfb:$PATH|no DISPLAY, and the virtual display (Xvfb) did not start"
  "a DISPLAY that names no display|env DISPLAY=$free_display|the launcher ended with exit code 1"
)
fails_saying() {   # ENVIRONMENT MESSAGE
  local rc=0
  read -r -a environment <<<"$1"
  timeout 60 "${environment[@]}" GAMEBOX_DEMO_BUILD_DIR="$build" "$E2E_ROOT/tools/demo" \
    >"$E2E_TMP/failed.out" 2>"$E2E_TMP/failed.err" || rc=$?
  [ "$rc" != 0 ] && [ "$rc" != 124 ] || { e2e_log "exit code $rc"; return 1; }
  grep -qF -- "demo: $2" "$E2E_TMP/failed.err" || { e2e_log "said: $(cat "$E2E_TMP/failed.err")"; return 1; }
}
require "a display number no one uses (990 to 999)" test -n "$free_display"
for row in "${failures[@]}"; do
  IFS='|' read -r what environment message <<<"$row"
  check "with $what tools/demo exits non-zero saying \"$message\"" fails_saying "$environment" "$message"
done

echo "--- a whole run without a display"
find "$HOME" -mindepth 1 | sort >"$E2E_TMP/home-before.txt"
displays_before=$(ls /tmp/.X11-unix 2>/dev/null | tr '\n' ' ')
e2e_spawn demo env -u DISPLAY GAMEBOX_DEMO_BUILD_DIR="$build" "$E2E_ROOT/tools/demo"
demo_pid=$E2E_LAST_PID
demo_out="$E2E_TMP/demo.log"
require "tools/demo starts a virtual display and says which" \
  wait_for "grep -q '^demo: no DISPLAY; started a virtual one (:[0-9]*)' '$demo_out'" 20
DISPLAY=$(sed -n 's/^demo: no DISPLAY; started a virtual one (\(:[0-9]*\)).*/\1/p' "$demo_out")
export DISPLAY
check "its display ($DISPLAY) is one that was not there before ($displays_before)" \
  eval "[[ ' $displays_before' != *' X${DISPLAY#:} '* ]]"
check "it names the launcher's home folder" wait_for "grep -qxF \"demo: the launcher's home folder is $demo_home\" '$demo_out'" 10
launcher_pid() { pgrep -f "^$E2E_TMP/gamebox-demo\.[^/]*/app/demo\.exe\$" | head -n 1 | grep .; }
require "the launcher runs as demo.exe" wait_for launcher_pid 20
pid=$(launcher_pid)
require "the first-run offer 信息： comes" wait_for "visible_titled $pid '^信息：\$'" 30
QUESTION=$(visible_titled "$pid" '^信息：$')
shot demo-question.png
click_question_ok
check "OK writes the copy, its launcher and its menu entry into the demo's home" \
  wait_for "[ -x '$demo_home/.local/share/www.demo.com/demo_2.0.exe' ] && ls '$demo_home/Desktop/'*.desktop &&
            ls '$demo_home/.local/share/applications/'*.desktop" 15
check "the page engine keeps its data in the demo's home" wait_for "[ -d '$demo_home/.local/share/gamebox/demo' ]" 15
require "the lobby shows" wait_for_lobby "$pid" 30
shot demo-lobby.png
require "the close button offers 关闭" open_close_choice "$pid" "$LOBBY"
pick_close_choice $CHOICE_EXIT
check "\"退出程序\" ends tools/demo with exit code 0" eval 'wait_for_exit "$demo_pid" 20 && [ "$EXIT_CODE" = 0 ]'
find "$HOME" -mindepth 1 | sort >"$E2E_TMP/home-after.txt"
check "nothing was written to the home folder it was started from" \
  eval "diff '$E2E_TMP/home-before.txt' '$E2E_TMP/home-after.txt' >&2"
rm -rf "$demo_home"

finish
