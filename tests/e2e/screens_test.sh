#!/bin/bash
# End-to-end table of screens: the real Linux program on one virtual display per row, each with a
# window manager and a top panel that takes a strip of the screen (trayer with a strut):
#
#   row       display  screen (device pixels)  scale
#   small     :150     1024 x 768              1
#   laptop    :151     1366 x 768              1
#   square    :152     1280 x 1024             1
#   hidpi     :153     2560 x 1600             2 (GDK_SCALE=2)
#   wayland   :155     1366 x 768              1, weston's X11 backend nested in Xvfb :155, with
#                                                 XWayland (on the next free display number)
#
# In each: the splash's bar moves over its whole scaled size, every window's frame lies inside
# the work area (or at its corner when it is too large), the splash, the lobby and the close
# choice are centred there, the game page reaches the window's bottom edge (a pixel row check),
# and five F11 round trips bring back the exact geometry. Weston sets no frame extents: its frame
# is its frame window less the shadow margin that an undecorated window's frame window shows
# (measured on the lobby, which stays up; the splash is up for a second only).
#
#   GAMEBOX_EXE=build/gamebox.exe bash tests/e2e/screens_test.sh [ROW...]
#
# SCREEN_SHOTS=DIR keeps the screenshots (splash frames, lobby, game, full screen) per row in DIR.
set -u
. "$(dirname "$0")/lib.sh"

BOX_TITLE="demo游戏盒子"
HINT_SEARCH="快捷键:F5刷新游戏"
CARD_X=135 CARD_Y=189     # the lobby page's first game card, logical pixels of the lobby's client area
ROUND_TRIPS=5

# grab FILE [W]: a picture of W's client area, or of the whole screen. Under weston the X server
# (XWayland) has no picture of its own: the compositor's output window on the host display has.
grab() {
  if [ -z "$HOST_DISPLAY" ]; then
    if [ -n "${2:-}" ]; then import -display "$DISPLAY" -window "$2" "$1"; else screenshot "$1"; fi
    return
  fi
  if [ -n "${2:-}" ]; then
    local x y w h
    read -r x y w h < <(client_rect "$2")
    import -display "$HOST_DISPLAY" -window root -crop "${w}x$h+$x+$y" +repage "$1"
  else
    import -display "$HOST_DISPLAY" -window root "$1"
  fi
}
shot() {
  local file="$E2E_TMP/$ROW-$1"
  grab "$file" "${2:-}"
  if [ -n "${SCREEN_SHOTS:-}" ]; then mkdir -p "$SCREEN_SHOTS" && cp "$file" "$SCREEN_SHOTS/"; fi
}

# --- geometry as the X server shows it (device pixels) --------------------------------------

frame_of() {
  [ "$DESKTOP" = weston ] && { weston_frame_of "$1"; return; }
  local e
  e=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  [ -n "$e" ] && echo "${e//,/ }" || echo "0 0 0 0"
}
client_rect() {
  [ -n "$1" ] || return 1  # xwininfo with no window waits for a click
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ {x=$4}
    /Absolute upper-left Y:/ {y=$4} /^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print x, y, w, h}'
}
parent_of() { [ -n "$1" ] && xwininfo -children -id "$1" 2>/dev/null | awk '/Parent window id:/ {print $4}'; }
# Weston's window manager sets no _NET_FRAME_EXTENTS. Its frame window holds the frame and,
# round it, a shadow margin on every side (none in full screen): the frame is the frame
# window less that margin, which an undecorated window's frame window shows alone (the same
# on all four sides, where a frame has a title bar at the top).
weston_offsets() {
  local x y w h px py pw ph
  read -r x y w h < <(client_rect "$1")
  read -r px py pw ph < <(client_rect "$(parent_of "$1")")
  echo "$((x - px)) $((px + pw - x - w)) $((y - py)) $((py + ph - y - h))"
}
weston_shadow_margin() {
  local l r t b
  read -r l r t b < <(weston_offsets "$1")
  [ "$l" -gt 0 ] && [ "$l" = "$r" ] && [ "$l" = "$t" ] && [ "$l" = "$b" ] && echo "$l"
}
weston_frame_of() {
  local l r t b m=${WESTON_MARGIN:-0}
  read -r l r t b < <(weston_offsets "$1")
  if [ "$l$r$t$b" = 0000 ] || weston_shadow_margin "$1" >/dev/null; then echo "0 0 0 0"; return; fi
  echo "$((l - m)) $((r - m)) $((t - m)) $((b - m))"
}
outer_rect() {
  local x y w h l r t b
  read -r x y w h < <(client_rect "$1")
  read -r l r t b < <(frame_of "$1")
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
# work_area: "x y width height" of the window manager's work area; the whole screen when it names none.
work_area() {
  local a
  a=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ' | cut -d, -f1-4 | tr , ' ')
  [ -n "$a" ] && echo "$a" || echo "0 0 $SCREEN_W $SCREEN_H"
}
is_mapped() { [ -n "$1" ] && xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
undecorated() { [ "$(frame_of "$1")" = "0 0 0 0" ]; }
screen_sized() { undecorated "$1" && [ "$(outer_rect "$1")" = "0 0 $SCREEN_W $SCREEN_H" ]; }
rect_is() { [ "$(outer_rect "$1")" = "$2" ]; }
decorated_at() { ! undecorated "$1" && rect_is "$1" "$2"; }
# centred_rect W H: the frame of W x H logical pixels centred on the screen in logical pixels,
# moved into the work area where it fits there (the program's rule for windows that fit), in
# device pixels.
centred_rect() {
  local w=$1 h=$2 wx wy ww wh x y
  read -r wx wy ww wh < <(work_area)
  wx=$((wx / SCALE)) wy=$((wy / SCALE)) ww=$((ww / SCALE)) wh=$((wh / SCALE))
  x=$(((SCREEN_W / SCALE - w) / 2)) y=$(((SCREEN_H / SCALE - h) / 2))
  [ "$x" -lt "$wx" ] && x=$wx; [ $((x + w)) -gt $((wx + ww)) ] && x=$((wx + ww - w))
  [ "$y" -lt "$wy" ] && y=$wy; [ $((y + h)) -gt $((wy + wh)) ] && y=$((wy + wh - h))
  echo "$((x * SCALE)) $((y * SCALE)) $((w * SCALE)) $((h * SCALE))"
}
# near_rect W "X Y W H": W's frame is there, each figure within SCALE - 1 device pixels (a frame
# of an odd number of device pixels has no exact size in logical pixels at scale 2).
near_rect() {
  local a b i
  read -r -a a < <(outer_rect "$1")
  read -r -a b <<<"$2"
  for i in 0 1 2 3; do
    [ $((a[i] - b[i])) -le $((SCALE - 1)) ] && [ $((b[i] - a[i])) -le $((SCALE - 1)) ] || return 1
  done
}
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
titled() { xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -n 1 | grep .; }
size_of() { client_rect "$1" | awk '{print $3 "x" $4}'; }

# placed_well W: W's frame inside the work area, or, when W is larger than the work area along a
# side, starting at the work area's edge there.
placed_well() {
  local l t w h wx wy ww wh
  read -r l t w h < <(outer_rect "$1")
  read -r wx wy ww wh < <(work_area)
  if [ "$w" -le "$ww" ]; then
    [ "$l" -ge "$wx" ] && [ $((l + w)) -le $((wx + ww)) ] || { e2e_log "x: $l+$w outside $wx+$ww"; return 1; }
  else
    [ "$l" -eq "$wx" ] || { e2e_log "x: $l, too wide, not at $wx"; return 1; }
  fi
  if [ "$h" -le "$wh" ]; then
    [ "$t" -ge "$wy" ] && [ $((t + h)) -le $((wy + wh)) ] || { e2e_log "y: $t+$h outside $wy+$wh"; return 1; }
  else
    [ "$t" -eq "$wy" ] || { e2e_log "y: $t, too high, not at $wy"; return 1; }
  fi
}

# fits_work_area W: W's frame is no larger than the work area (the game window is shrunk to it).
fits_work_area() {
  local l t w h wx wy ww wh
  read -r l t w h < <(outer_rect "$1")
  read -r wx wy ww wh < <(work_area)
  [ "$w" -le "$ww" ] && [ "$h" -le "$wh" ] || { e2e_log "$w x $h larger than the work area $ww x $wh"; return 1; }
}

# window_sized PID WxH: a mapped window of the program whose client area is WxH device pixels.
window_sized() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$1" --name '' 2>/dev/null); do
    [ "$(size_of "$w")" = "$2" ] && { echo "$w"; return 0; }
  done
  return 1
}

# rgb FILE X Y: "r,g,b" of one pixel.
rgb() {
  convert "$1" -format '%[fx:int(255*p{'"$2,$3"'}.r)],%[fx:int(255*p{'"$2,$3"'}.g)],%[fx:int(255*p{'"$2,$3"'}.b)]' info:
}

# page_reaches_bottom W: the client area's bottom pixel row shows the page (its light blue
# background: blue well above red), not the window's grey under a page that ends short of it.
page_reaches_bottom() {
  local file="$E2E_TMP/$ROW-bottom.png" w h x r g b
  grab "$file" "$1" 2>/dev/null || return 1
  read -r w h < <(identify -format '%w %h' "$file")
  for x in 4 $((w / 3)) $((w - 5)); do
    IFS=, read -r r g b < <(rgb "$file" "$x" $((h - 1)))
    [ "$b" -ge $((r + 5)) ] || { e2e_log "bottom row at x=$x is $r,$g,$b: not the page"; return 1; }
  done
}

# splash_bar_moves SPLASH: screenshots of the splash until the changed pixels between the first
# and a later one cover the bar's height and a third of its length, at the screen's scale. The bar
# is the box at (63, 145), 260 x 10 logical pixels.
splash_bar_moves() {
  local first="$E2E_TMP/$ROW-splash-0.png" i bbox bw bh bx by
  local deadline=$(( $(date +%s%N) + 3000000000 ))
  grab "$first" "$1" 2>/dev/null || return 1
  local min_x=100000 max_x=0 min_y=100000 max_y=0
  for i in $(seq 1 40); do
    [ "$(date +%s%N)" -lt "$deadline" ] || break
    local later="$E2E_TMP/$ROW-splash-$i.png"
    grab "$later" "$1" 2>/dev/null || break
    bbox=$(compare "$first" "$later" -compose src -highlight-color white -lowlight-color black png:- 2>/dev/null |
      convert - -fuzz 10% -trim -format '%w %h %X %Y' info: 2>/dev/null) || continue
    read -r bw bh bx by <<<"${bbox//+/}"
    [ "$bw" -gt 1 ] || continue
    [ "$bx" -lt "$min_x" ] && min_x=$bx; [ "$by" -lt "$min_y" ] && min_y=$by
    [ $((bx + bw)) -gt "$max_x" ] && max_x=$((bx + bw)); [ $((by + bh)) -gt "$max_y" ] && max_y=$((by + bh))
    cp "$later" "$E2E_TMP/$ROW-splash-last.png"
    if [ $((max_y - min_y)) -ge $((9 * SCALE)) ] && [ $((max_x - min_x)) -ge $((90 * SCALE)) ]; then
      SPLASH_CHANGE="$((max_x - min_x))x$((max_y - min_y))+$min_x+$min_y"
      # Everything that moved lies in the bar.
      [ "$min_x" -ge $((63 * SCALE)) ] && [ "$max_x" -le $((323 * SCALE)) ] &&
        [ "$min_y" -ge $((145 * SCALE)) ] && [ "$max_y" -le $((155 * SCALE)) ] && return 0
      e2e_log "changes outside the bar: $SPLASH_CHANGE"; return 1
    fi
  done
  e2e_log "the bar's changes covered only $((max_x - min_x))x$((max_y - min_y))+$min_x+$min_y"
  return 1
}

# --- one row ---------------------------------------------------------------------------------

# start_weston: weston's X11 backend in a window filling the host display, with XWayland; exports
# DISPLAY (XWayland's) and WAYLAND_DISPLAY, and sets HOST_DISPLAY. Its log holds what its window
# manager did (E2E_KEEP=1 keeps it).
start_weston() {
  HOST_DISPLAY=$DISPLAY
  printf '[core]\nidle-time=0\n[shell]\npanel-position=top\n' >"$E2E_TMP/weston.ini"
  e2e_spawn weston weston --backend=x11-backend.so --xwayland --width="$SCREEN_W" --height="$SCREEN_H" \
    --socket="wayland-gamebox-$DISPLAY_NUMBER" --config="$E2E_TMP/weston.ini" --log="$E2E_TMP/weston-own.log" \
    --debug --logger-scopes=log,xwm-wm-x11
  wait_for "grep -Eq 'xserver listening on display :[0-9]+' '$E2E_TMP/weston-own.log'" 20 ||
    { e2e_log "$(cat "$E2E_TMP/weston-own.log" "$E2E_TMP/weston.log")"; return 1; }
  export DISPLAY=$(grep -Eo 'xserver listening on display :[0-9]+' "$E2E_TMP/weston-own.log" | grep -Eo ':[0-9]+$')
  export WAYLAND_DISPLAY="wayland-gamebox-$DISPLAY_NUMBER"
  wait_for "xdpyinfo -display $DISPLAY" 20
}

run_row() {
  ROW=$1 CHECK_PREFIX="$1: " DISPLAY_NUMBER=$2 SCREEN_W=$3 SCREEN_H=$4 SCALE=$5 DESKTOP=${6:-openbox}
  local pid splash lobby game i normal
  HOST_DISPLAY=""
  e2e_init
  start_display "$DISPLAY_NUMBER" "${SCREEN_W}x${SCREEN_H}" || return 1
  if [ "$DESKTOP" = weston ]; then
    start_weston || return 1
  else
    start_wm || return 1
    if ! start_tray; then
      e2e_stop "$E2E_LAST_PID"; start_tray || return 1
    fi
    wait_for "[ \"\$(work_area | cut -d' ' -f2)\" != 0 ]" 10 || return 1
  fi
  start_portal || return 1
  mkdir -p "$E2E_TMP/bin"
  cp "${GAMEBOX_EXE:?GAMEBOX_EXE must name the built program}" "$E2E_TMP/bin/demo_2.0.exe" || return 1
  (cd "$E2E_TMP/bin" && GDK_SCALE=$SCALE GAMEBOX_LOG=1 exec ./demo_2.0.exe) >"$E2E_TMP/launcher.log" 2>&1 &
  pid=$!
  E2E_PIDS+=("$pid"); E2E_NAMES+=(launcher)
  echo "row $ROW: screen ${SCREEN_W}x$SCREEN_H, scale $SCALE, $DESKTOP, work area $(work_area)"

  # The splash: 380 x 250 logical pixels.
  SPLASH_AT="" CHOICE_AT=""
  splash=$(wait_for_output "window_sized $pid $((380 * SCALE))x$((250 * SCALE))" 20)
  if check "the splash appears" [ -n "$splash" ]; then
    local splash_centre
    splash_centre=$(centred_rect 380 250)
    check "the splash is centred at $splash_centre" wait_for "near_rect $splash '$splash_centre'" 1
    SPLASH_AT=$(outer_rect "$splash")
    echo "      splash at $SPLASH_AT"
    check "the splash lies inside the work area" placed_well "$splash"
    check "the splash's bar moves at its scaled size" splash_bar_moves "$splash" &&
      echo "      splash bar changes over $SPLASH_CHANGE"
    if [ -n "${SCREEN_SHOTS:-}" ]; then
      mkdir -p "$SCREEN_SHOTS" && cp "$E2E_TMP/$ROW"-splash-{0,last}.png "$SCREEN_SHOTS/" 2>/dev/null
    fi
  fi

  check "the lobby appears" wait_for "xdotool search --onlyvisible --name '^$BOX_TITLE\$' >/dev/null && window_sized $pid $((811 * SCALE))x$((604 * SCALE))" 30 || return 1
  lobby=$(window_sized "$pid" "$((811 * SCALE))x$((604 * SCALE))")
  wait_for_log 'mark=load' 20 || return 1
  if [ "$DESKTOP" = weston ]; then
    check "weston's shadow margin shows round the lobby" wait_for "weston_shadow_margin $lobby" 5 || return 1
    WESTON_MARGIN=$(weston_shadow_margin "$lobby")
    echo "      weston's shadow margin: $WESTON_MARGIN"
  fi
  local lobby_centre
  lobby_centre=$(centred_rect 811 604)
  check "the lobby is centred at $lobby_centre" wait_for "near_rect $lobby '$lobby_centre'" 2
  LOBBY_AT=$(outer_rect "$lobby")
  echo "      lobby at $LOBBY_AT"
  check "the lobby lies inside the work area (or at its corner)" placed_well "$lobby"
  shot lobby.png

  # The close choice (关闭按钮 at 775, 0, 30 x 19), closed again with 取消 (at 24, 70, 80 x 30).
  local choice
  xdotool mousemove --window "$lobby" $((790 * SCALE)) $((9 * SCALE)) click 1
  if check "关闭按钮 opens the close choice" wait_for "titled $pid '^关闭\$'" 10; then
    choice=$(titled "$pid" '^关闭$')
    wait_for "! undecorated $choice" 5
    local choice_centre
    choice_centre=$(centred_rect 368 135)
    wait_for "near_rect $choice '$choice_centre'" 2
    CHOICE_AT="$(outer_rect "$choice") (frame $(frame_of "$choice"))"
    echo "      close choice at $CHOICE_AT"
    check "the close choice is centred at $choice_centre" near_rect "$choice" "$choice_centre"
    shot close-choice.png
    xdotool mousemove --window "$choice" $((64 * SCALE)) $((85 * SCALE)) click 1
    check "取消 closes it" wait_for "! is_mapped $choice" 5
  fi

  xdotool mousemove --window "$lobby" $((CARD_X * SCALE)) $((CARD_Y * SCALE)) click 1
  check "the game window opens" wait_for "xdotool search --onlyvisible --name '$HINT_SEARCH'" 20 || return 1
  game=$(xdotool search --onlyvisible --name "$HINT_SEARCH" | head -n 1)
  wait_for "xdotool getwindowname $game | grep -q '^Snake'" 20 || return 1
  # Wait for the window manager to settle the frame, and the program to fit the window to it.
  wait_for "[ \"\$(frame_of $game)\" != '0 0 0 0' ]" 10
  wait_for "placed_well $game && fits_work_area $game" 5
  normal=$(outer_rect "$game")
  echo "      game at $normal (frame $(frame_of "$game"), client $(client_rect "$game"))"
  echo "      $(grep -m1 'hotkeys:' "$E2E_TMP/launcher.log")"
  check "the game window lies inside the work area" placed_well "$game"
  check "the game window is no larger than the work area" fits_work_area "$game"
  local strip=yes
  check "the game page reaches the window's bottom edge" wait_for "page_reaches_bottom $game" 10 || strip=no
  shot game.png

  local trips_ok=1
  for i in $(seq 1 "$ROUND_TRIPS"); do
    xdotool windowactivate --sync "$game" >/dev/null 2>&1; wait_for "active_is $game" 5
    xdotool key F11
    wait_for "screen_sized $game" 10 || { trips_ok=0; e2e_log "trip $i: full screen is $(outer_rect "$game")"; break; }
    [ "$i" = 1 ] && shot full.png
    [ "$i" = 1 ] && check "the page fills the whole screen in full screen" wait_for "page_reaches_bottom $game" 10
    xdotool key F11
    wait_for "decorated_at $game '$normal'" 10 || { trips_ok=0; e2e_log "trip $i: back at $(outer_rect "$game"), not $normal"; break; }
  done
  check "$ROUND_TRIPS F11 round trips bring back $normal exactly" [ "$trips_ok" = 1 ]
  # Weston maps the window afresh on its way back (see docs/screens.md): its page is drawn again.
  check "after them the page still reaches the bottom edge" wait_for "page_reaches_bottom $game" 10 || strip=no
  shot game-after.png
  local trips=exact
  [ "$trips_ok" = 1 ] || trips="not exact"
  TABLE+=("$(printf '%-8s %-16s %-16s %-28s %-32s %-10s %s' "$ROW" "${SPLASH_AT:-none}" "$LOBBY_AT" \
    "${CHOICE_AT:-none}" "$normal (frame $(frame_of "$game"))" "$trips" "$strip")")
  e2e_cleanup
}

TABLE=()
ROWS=("small 150 1024 768 1" "laptop 151 1366 768 1" "square 152 1280 1024 1" "hidpi 153 2560 1600 2"
      "wayland 155 1366 768 1 weston")
wanted=("$@")
for row in "${ROWS[@]}"; do
  name=${row%% *}
  if [ ${#wanted[@]} -gt 0 ] && ! printf '%s\n' "${wanted[@]}" | grep -qx "$name"; then continue; fi
  # shellcheck disable=SC2086
  run_row $row || { FAILED=$((FAILED + 1)); echo "FAIL  $name: could not go on"; e2e_cleanup; }
done
# What each window did, as outer rectangles "left top width height" in device pixels.
echo
printf '%-8s %-16s %-16s %-28s %-32s %-10s %s\n' row splash lobby "close choice" "game window" "5 x F11" \
  "page to the bottom"
for line in "${TABLE[@]}"; do echo "$line"; done
finish
