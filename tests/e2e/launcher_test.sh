#!/usr/bin/env bash
# The Linux launcher driven as a person would, on its own screen (:62) with openbox and trayer,
# against the demo portal:
#   1. a slow site lookup: no window until it is answered, then the splash (centred), then the
#      lobby at the signed address; the refresh button's throttle; a game card handed off to the
#      game window, which hides the lobby; the tray menu's exit asks while a game is open;
#   2. the close choice: 取消, 最小化到托盘 with the tray double-click and the tray menu's
#      显示程序窗口, and 退出程序 (exit code 0, tray icon gone);
#   3. the tray menu's 退出游戏盒子 with no game open ends the program at once;
#   4. with GAMEBOX_LOG=1 and nothing at the lookup host, the lobby comes up under the default
#      site and standard error has the failed lookup's line, without the signing key;
#   5. modules others may write to beside the program (a toolkit module, a file in web-extensions/)
#      are refused, each with its diagnostic line, their code never runs, and the build's own are used.
# Prints "N passed, M failed" last. LAUNCHER_SHOTS=DIR keeps the screenshots.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/launcher_common.sh"

: "${GAMEBOX_EXE:?GAMEBOX_EXE must name the built program}"
e2e_init
require "the screen :62 with openbox and trayer comes up" start_desktop 62
require "the demo portal starts" start_portal
PORTAL_LOOKUP_HOST=$GAMEBOX_SITE_LOOKUP_HOST PORTAL_PROXY=$http_proxy
TRAY_BASELINE=$(tray_icon_count)
launcher=$(install_launcher demo_2.0.exe)

# progress_bar_drawn FILE X,Y: the splash at X,Y shows its blue progress bar (at 63, 145, 260 x 10;
# its grey block covers one of the two points at most).
progress_bar_drawn() {
  local x=${2%,*} y=${2#*,} dx c
  for dx in 90 230; do
    c=$(pixel "$1" $((x + dx)) $((y + 150)))
    (( ${c##*,} > ${c%%,*} + 40 )) && return 0
  done
  return 1
}

lobby_requests() { grep -Ec 'lobby=valid' "$PORTAL_LOG"; }
lobby_targets() { awk '/lobby=valid/ {print $3}' "$PORTAL_LOG"; }

# ============ 1. slow lookup, splash, lobby, refresh, hand-off ============
echo "--- start-up behind a slow site lookup"
gates="$E2E_TMP/gates"; front_log="$E2E_TMP/front-requests.log"
mkdir -p "$gates"; : >"$front_log"
touch "$gates/hold-lookup"
e2e_spawn front python3 "$here/launcher_slow_front.py" --portal "$PORTAL_PORT" --gates "$gates" --log "$front_log"
FRONT_PID=$E2E_LAST_PID
require "the slow front listens" wait_for "grep -q '^PORT [0-9]' '$E2E_TMP/front.log'" 10
FRONT_PORT=$(head -n 1 "$E2E_TMP/front.log" | cut -d' ' -f2)
export GAMEBOX_SITE_LOOKUP_HOST="127.0.0.1:$FRONT_PORT" http_proxy="http://127.0.0.1:$FRONT_PORT"

e2e_spawn launcher "$launcher"
pid=$E2E_LAST_PID
require "the site lookup for the key demo arrives and is held" \
  wait_for_log '^held lookup /api/mysite\.asp\?site=demo$' 20 "$front_log"
check "while the lookup is pending, no window of the launcher is mapped (2 s)" \
  never_within 2 "mapped_windows $pid | grep -q ."
check "while the lookup is pending, there is no tray icon" equals "$TRAY_BASELINE" "$(tray_icon_count)"
rm -f "$gates/hold-lookup"

# Watch the splash and the lobby come and go; record each change of what is mapped.
states="" last="-" splash="" splash_shot=0 deadline=$(( $(date +%s) + 20 ))
while [ "$(date +%s)" -lt "$deadline" ]; do
  s=$(mapped_window_of "$pid" "$SPLASH_SIZE" || true)
  l=$(mapped_window_of "$pid" "$LOBBY_SIZE" '^demo' || true)
  now="${s:+S}${l:+L}"
  if [ "$now" != "$last" ]; then states="$states,$now"; last=$now; fi
  if [ "$now" = S ] && [ "$splash_shot" = 0 ]; then
    splash=$s
    splash_place=$(position_of "$s"); splash_size=$(size_of "$s")
    shot splash.png
    # Taken once the splash is drawn (its progress bar, which plays on its own, is on the
    # screen) and before the lobby came up over it.
    if ! mapped_window_of "$pid" "$LOBBY_SIZE" '^demo' >/dev/null && progress_bar_drawn "$E2E_TMP/splash.png" "$splash_place"; then
      splash_shot=1
    fi
  fi
  [ "$now" = L ] && [ -n "$splash" ] && break
  sleep 0.05
done
echo "      mapped over time (S splash, L lobby): ${states#,}"
check "the lookup was answered" wait_for_log '^answered lookup 200 ' 5 "$front_log"
check "the splash is mapped first, then the lobby, then the splash goes (S, [SL,] L)" \
  eval '[[ "$states" =~ ^(,)?,S(,SL)?,L$ ]]'
if [ -n "$splash" ]; then
  check "the splash is 380 x 250" equals "$SPLASH_SIZE" "$splash_size"
  check "the splash is centred on the 1280 x 1024 screen" \
    equals "$(( (SCREEN_W - 380) / 2 )),$(( (SCREEN_H - 250) / 2 ))" "$splash_place"
  check "a screenshot of the drawn splash was taken before the lobby came up" equals 1 "$splash_shot"
  if [ "$splash_shot" = 1 ]; then
    # Medium-blue field around a pale panel (about 41,133 to 341,208 of the picture).
    sx=${splash_place%,*} sy=${splash_place#*,}
    field=$(pixel "$E2E_TMP/splash.png" $((sx + 10)) $((sy + 10)))
    panel=$(pixel "$E2E_TMP/splash.png" $((sx + 50)) $((sy + 200)))
    check "the splash shows its blue field ($field) and pale panel ($panel)" \
      eval '(( ${field##*,} > ${field%%,*} + 40 )) && (( ${panel%%,*} > ${field%%,*} + 60 ))'
  fi
fi

lobby=$(window_of "$pid" "$LOBBY_SIZE" '^demo' || true)
require "the lobby window exists" test -n "$lobby"
check "the lobby's title is $LOBBY_TITLE" equals "$LOBBY_TITLE" "$(title_of "$lobby")"
check "the lobby is centred (811 x 604 on 1280 x 1024)" \
  equals "$(( (SCREEN_W - 811) / 2 )),$(( (SCREEN_H - 604) / 2 ))" "$(position_of "$lobby")"
check "the splash is hidden once the lobby is up" eval '! is_mapped "$splash"'
require "the portal serves the lobby at a correctly signed address" wait_for_log \
  '^[^ ]+ GET http://www\.demo\.com/client/index_2_0\.asp\?tid=[0-9a-f]{16}&time=[0-9]+&sign=[0-9a-f]{32}&version=2\.0 host=www\.demo\.com status=200 lobby=valid ' 15
check "the lobby address went through the browser's proxy" \
  wait_for_log 'answered other 200 http://www\.demo\.com/client/index_2_0\.asp' 5 "$front_log"
require "the lobby page has loaded" wait_for_log 'mark=load ' 15
require "start-up ends with the tray icon" wait_for "[ \$(tray_icon_count) -gt $TRAY_BASELINE ]" 10
plug=$(xwininfo -children -id "$(tray_icon)" | awk '/^ +0x/ {print $1; exit}')
check "the icon in the tray is the launcher's (its window is titled $LOBBY_TITLE)" equals "$LOBBY_TITLE" "$(title_of "$plug")"
shot lobby.png
# A few pixels of the frame: the 2-pixel top line, the bottom bar, the refresh and close buttons.
lx=$(position_of "$lobby"); ly=${lx#*,}; lx=${lx%,*}
check "the top line (图片框4) is RGB(90,185,230)" near "90,185,230" "$(pixel "$E2E_TMP/lobby.png" $((lx + 80)) $((ly + 0)))"
check "the bottom bar (图片框2) is RGB(83,183,229)" near "83,183,229" "$(pixel "$E2E_TMP/lobby.png" $((lx + 10)) $((ly + 596)))"
check "the refresh button's picture is on sky blue" near "88,183,229" "$(pixel "$E2E_TMP/lobby.png" $((lx + 716)) $((ly + 586)))"
check "the close button's normal picture is on sky blue" near "88,183,229" "$(pixel "$E2E_TMP/lobby.png" $((lx + 776)) $((ly + 1)))"

echo "--- the refresh button's throttle"
first_target=$(lobby_targets | head -n 1)
xdotool mousemove --window "$lobby" $REFRESH_BUTTON click 1
check "a click on 刷新按钮 requests the lobby again" wait_for_log_count 'lobby=valid' 2 10
check "the reload asks for the very address of the start-up" equals "$first_target" "$(lobby_targets | sed -n 2p)"
xdotool click 1
check "a second click right after it is ignored (no third request within 3 s)" \
  never_within 3 '[ "$(lobby_requests)" -ge 3 ]'
require "the reloaded lobby page has loaded" wait_for_log_count 'mark=load ' 2 15

echo "--- a game card hands off to the game window"
touch "$gates/hold-game"
xdotool mousemove --window "$lobby" $SNAKE_CARD click 1
require "the game page is requested (and held)" \
  wait_for_log '^held game http://www\.demo\.com/go\.asp\?game=snake$' 10 "$front_log"
require "a game window appears" wait_for "visible_titled $pid '快捷键:F5'" 10
game=$(visible_titled "$pid" '快捷键:F5')
check "the game window's first title is $LOBBY_TITLE + 21 blanks + the hotkey hint" \
  equals "$LOBBY_TITLE$CREATION_HINT" "$(title_of "$game")"
check "the lobby window is unmapped" wait_for "! is_mapped $lobby" 5
rm -f "$gates/hold-game"
check "the game window's title becomes the page title + 20 blanks + the hint" \
  wait_for "[[ \"\$(title_of $game)\" =~ ^'Snake - score '[0-9]+'$TITLE_HINT'\$ ]]" 10
check "the game page loads in the game window" wait_for_log 'mark=game-load-snake ' 10
check "the game page was requested once only: the lobby's own navigation was cancelled" \
  never_within 2 '[ "$(grep -c "GET http://www.demo.com/go.asp?game=snake " "$PORTAL_LOG")" -ne 1 ]'
check "the lobby kept its page (no lobby request since the refresh)" equals 2 "$(lobby_requests)"
shot game.png

echo "--- the tray menu's exit while a game is open asks first"
require "a right click on the tray icon opens the menu" open_tray_menu "$pid"
pick_tray_menu_item 2
require "the exit question appears" wait_for_question "$pid"
require "the question has the focus" wait_active "$QUESTION" 5
shot exit-question.png
click_question_ok
check "OK ends the program" wait_for_exit "$pid" 10
check "with exit code 0" equals 0 "$EXIT_CODE"
check "and its tray icon is gone" wait_for "[ \$(tray_icon_count) -eq $TRAY_BASELINE ]" 5
e2e_stop "$FRONT_PID"
export GAMEBOX_SITE_LOOKUP_HOST=$PORTAL_LOOKUP_HOST http_proxy=$PORTAL_PROXY

# ============ 2. the close choice ============
echo "--- the close choice"
start_to_lobby launcher2 20 "$launcher"
pid=$LAUNCHER_PID lobby=$LOBBY
require "start-up ends with the tray icon" wait_for "[ \$(tray_icon_count) -gt $TRAY_BASELINE ]" 10

# focused_close_choice: a click on 关闭按钮; waits for the "关闭" window (sets CHOICE) and its focus.
focused_close_choice() { open_close_choice "$pid" "$lobby" && wait_active "$CHOICE" 5; }

require "a click on 关闭按钮 opens the window 关闭" focused_close_choice
check "关闭 is a tool window (no taskbar button)" eval "xprop -id $CHOICE _NET_WM_WINDOW_TYPE _NET_WM_STATE | grep -q SKIP_TASKBAR"
shot close-choice.png
click_in "$CHOICE" $CHOICE_CANCEL
check "取消 closes it" wait_for "! is_mapped $CHOICE" 5
check "and the lobby stays shown" is_mapped "$lobby"

require "关闭按钮 again" focused_close_choice
click_in "$CHOICE" $CHOICE_TO_TRAY
check "最小化到托盘 unmaps the lobby" wait_for "! is_mapped $lobby" 5
check "and closes the window 关闭" eval "! is_mapped $CHOICE"
check "the lobby is no longer in the window manager's client list (no taskbar button)" \
  eval "! xprop -root _NET_CLIENT_LIST | grep -qi '$(printf '%#x' "$lobby")'"
check "the tray icon stays" eval "[ \$(tray_icon_count) -gt $TRAY_BASELINE ]"
shot in-tray.png
tray_double_click
check "a double-click on the tray icon brings the lobby back" wait_for "is_mapped $lobby" 5
check "in its place" equals "234,210" "$(position_of "$lobby")"

require "关闭按钮, 最小化到托盘 once more" focused_close_choice
click_in "$CHOICE" $CHOICE_TO_TRAY
require "the lobby is hidden again" wait_for "! is_mapped $lobby" 5
require "a right click on the tray icon opens the tray menu" open_tray_menu "$pid"
shot tray-menu.png
check "the menu holds three items (about one line each)" \
  eval 'h=$(size_of "$TRAY_MENU"); h=${h#*x}; (( h >= 3 * 16 && h <= 3 * 40 ))'
pick_tray_menu_item 0
check "显示程序窗口 brings the lobby back" wait_for "is_mapped $lobby" 5
check "the menu is gone" wait_for "! is_mapped $TRAY_MENU" 5

require "关闭按钮 for the last time" focused_close_choice
click_in "$CHOICE" $CHOICE_EXIT
check "退出程序 ends the program without a question" wait_for_exit "$pid" 10
check "with exit code 0" equals 0 "$EXIT_CODE"
check "and the tray icon is gone" wait_for "[ \$(tray_icon_count) -eq $TRAY_BASELINE ]" 5

# ============ 3. 退出游戏盒子 with no game open ============
echo "--- the tray menu's exit with no game open"
start_to_lobby launcher3 20 "$launcher"
pid=$LAUNCHER_PID
require "start-up ends with the tray icon" wait_for "[ \$(tray_icon_count) -gt $TRAY_BASELINE ]" 10
require "a right click on the tray icon opens the tray menu" open_tray_menu "$pid"
pick_tray_menu_item 2
check "退出游戏盒子 ends the program at once (no question)" wait_for_exit "$pid" 10
check "with exit code 0" equals 0 "$EXIT_CODE"
check "and the tray icon is gone" wait_for "[ \$(tray_icon_count) -eq $TRAY_BASELINE ]" 5

# ============ 4. a lookup that cannot connect, with GAMEBOX_LOG=1 ============
echo "--- a failed lookup leaves its diagnostic line"
# Nothing listens at port 1.
e2e_spawn launcher4 env GAMEBOX_LOG=1 GAMEBOX_SITE_LOOKUP_HOST=127.0.0.1:1 "$launcher"
pid=$E2E_LAST_PID
log4="$E2E_TMP/launcher4.log"
require "the lobby comes up under the default site" wait_for "mapped_window_of $pid $LOBBY_SIZE '^qolvi'" 20
check "standard error has the failed lookup's line" \
  wait_for_log '^gamebox: site lookup at 127\.0\.0\.1:1 failed \(.+\); using the default site qolvi$' 5 "$log4"
require "start-up ends with the tray icon" wait_for "[ \$(tray_icon_count) -gt $TRAY_BASELINE ]" 10
check "no line shows the signing key or a signature" \
  eval '! grep -qF -e "$GAMEBOX_SIGNING_KEY" -e "sign=" "$log4"'
require "a right click on the tray icon opens the tray menu" open_tray_menu "$pid"
pick_tray_menu_item 2
check "退出游戏盒子 ends it" wait_for_exit "$pid" 10

# ============ 5. modules others may write to, beside the program ============
echo "--- modules others may write to are not loaded"
# The marker module writes GAMEBOX_MARKER_FILE when loaded, in the program or in a page process.
planted="$E2E_TMP/planted"
marker="$E2E_TMP/planted-module-ran"
mkdir -p "$planted/web-extensions"
cp "$launcher" "$planted/demo_2.0.exe"
cp "$GAMEBOX_BUILD_DIR/tests/libmarker_module.so" "$planted/gamebox-toolkit.so"
cp "$GAMEBOX_BUILD_DIR/web-extensions/gamebox-page-start.so" "$planted/web-extensions/"
cp "$GAMEBOX_BUILD_DIR/tests/libmarker_module.so" "$planted/web-extensions/other.so"
chmod 666 "$planted/gamebox-toolkit.so" "$planted/web-extensions/other.so"
e2e_spawn launcher5 env GAMEBOX_LOG=1 GAMEBOX_MARKER_FILE="$marker" "$planted/demo_2.0.exe"
pid=$E2E_LAST_PID
log5="$E2E_TMP/launcher5.log"
require "the lobby comes up with the build's own modules" wait_for "mapped_window_of $pid $LOBBY_SIZE" 20
check "the toolkit module others may write to is refused by name" wait_for_log \
  "^gamebox: the toolkit module $planted/gamebox-toolkit\\.so is not loaded: others may write to it\$" 5 "$log5"
check "the web-extensions folder with a file others may write to is refused by that file" wait_for_log \
  "^gamebox: the page process's start signal $planted/web-extensions/other\\.so is not loaded: others may write to it\$" \
  5 "$log5"
check "the page process's start signal comes from the build's folder" \
  eval '! grep -q "start signal .* is missing" "$log5"'
require "start-up ends with the tray icon" wait_for "[ \$(tray_icon_count) -gt $TRAY_BASELINE ]" 10
check "no refused module's code ran" eval '[ ! -e "$marker" ]'
require "a right click on the tray icon opens the tray menu" open_tray_menu "$pid"
pick_tray_menu_item 2
check "退出游戏盒子 ends it" wait_for_exit "$pid" 10

finish
