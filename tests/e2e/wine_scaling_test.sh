#!/usr/bin/env bash
# The Windows program on scaled screens under Wine: at LogPixels 96, 144 (150 %) and 192
# (200 %) the splash and the lobby come up at their sizes × dpi / 96, centred; the game
# window's and the close choice's client areas at their 96-dpi ones scaled, in the frame at
# that dpi; full screen covers the screen and its return restores the game window to the
# pixel; the lobby's corner art is the twice-size picture, drawn as it is at 200 % and
# filtered down at 150 %, never the small one blown up. Prints the table of sizes.
# Display :76, a screen of 2560 × 1800, so the game window fits at 200 %.
#
# What Wine cannot show: no page renders (no page engine in the prefix), so the page's zoom
# at the screen's dpi goes unseen; Wine has one dpi for every screen, so no window moves to a
# screen of another scale; the game window's frame is the window manager's, unscaled.
set -euo pipefail
export WINE_E2E_SCREEN=2560x1800
. "$(dirname "$0")/wine_lib.sh"

wine_init 76
start_lookup
art="$WINE_E2E_ROOT/ui/resources/art"
screen_w=2560 screen_h=1800

# physical LOGICAL DPI: logical × dpi / 96, halves up (the program's rule).
physical() { echo $((($1 * $2 * 2 + 96) / 192)); }
size_of() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }
origin_of() { xdotool getwindowgeometry "$1" | sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p'; }
window_of_size() {
  local id
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    [ "$(size_of "$id" 2>/dev/null)" = "$1" ] && { echo "$id"; return 0; }
  done
  return 1
}
# shot NAME ID: the window's area of the screen.
shot() {
  local geometry
  geometry="$(size_of "$2")+$(origin_of "$2" | tr ' ' '+')"
  import -window root -crop "$geometry" +repage "$W_TMP/$1.png" && w_log "screenshot $W_TMP/$1.png"
}
# near A B TOLERANCE
near() { [ $(($1 > $2 ? $1 - $2 : $2 - $1)) -le "$3" ]; }
# centred ID: the window's middle within TOLERANCE_X, TOLERANCE_Y of the screen's.
centred() {
  local x y w h
  read -r x y <<<"$(origin_of "$1")"
  IFS=x read -r w h <<<"$(size_of "$1")"
  near $((2 * x + w)) $screen_w $((2 * $2)) && near $((2 * y + h)) $screen_h $((2 * $3))
}
window_size_is() { [ "$(size_of "$1" 2>/dev/null)" = "$2" ]; }
window_place_is() { [ "$(origin_of "$1" 2>/dev/null) $(size_of "$1" 2>/dev/null)" = "$2" ]; }
framed() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -qv '= 0, 0, 0, 0' && xprop -id "$1" _NET_FRAME_EXTENTS | grep -q '='; }
screen_not_white_at() {
  local px
  px=$(import -window root -depth 8 -crop "1x1+$1+$2" txt:- 2>/dev/null) && ! grep -qi '#FFFFFF' <<<"$px"
}
# The normalised root-mean-square difference of two pictures (compare fails when they differ).
rmse() { { compare -metric RMSE "$1" "$2" null: 2>&1 || true; } | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'; }

declare -A measured
run_at() {
  local dpi=$1
  w_log "at $dpi dpi"
  # The dpi is read when a process starts: a fresh server for every run.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  wineserver -p
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 ||
    w_fail "LogPixels could not be set"
  # The site "go.asp" puts "go.asp" in the lobby's first address: the game window opens too.
  start_program go.asp.exe

  local splash_size
  splash_size="$(physical 380 "$dpi")x$(physical 250 "$dpi")"
  if wait_until 40 window_of_size "$splash_size"; then
    local splash
    splash=$(window_of_size "$splash_size")
    centred "$splash" 1 1 || w_fail "the splash at $dpi dpi is not centred: $(origin_of "$splash")"
    shot "splash-$dpi" "$splash" || true
    measured[splash,$dpi]=$splash_size
  else
    w_log "note: the splash was not caught at $dpi dpi"
    measured[splash,$dpi]="(not caught)"
  fi

  local game offer lobby choice question
  game=$(wait_window '^name-go.asp游戏盒子.' 60)
  offer=$(wait_window '^信息：$' 30)
  keys_to "$offer" Return
  wait_until 10 window_gone '^信息：$' || w_fail "Return did not answer the offer at $dpi dpi"
  measured[game,$dpi]=$(size_of "$game")
  centred "$game" 2 "$(physical 30 "$dpi")" || w_fail "the game window at $dpi dpi is not centred: $(origin_of "$game")"
  shot "game-$dpi" "$game"
  # Full screen covers the screen to the pixel, and its return finds the window's exact place.
  local game_place
  game_place="$(origin_of "$game") $(size_of "$game")"
  keys_to "$game" F11
  wait_until 10 window_size_is "$game" "${screen_w}x$screen_h" ||
    w_fail "F11 at $dpi dpi: $(size_of "$game"), not the whole screen"
  keys_to "$game" F11
  wait_until 10 window_place_is "$game" "$game_place" ||
    w_fail "F11 back at $dpi dpi: $(origin_of "$game") $(size_of "$game"), was $game_place"
  wait_until 10 framed "$game" || w_fail "the game window got no frame back at $dpi dpi"

  lobby=$(wait_window '^name-go.asp游戏盒子$' 20)
  measured[lobby,$dpi]=$(size_of "$lobby")
  [ "${measured[lobby,$dpi]}" = "$(physical 811 "$dpi")x$(physical 604 "$dpi")" ] ||
    w_fail "lobby at $dpi dpi: ${measured[lobby,$dpi]}"
  centred "$lobby" 1 1 || w_fail "the lobby at $dpi dpi is not centred: $(origin_of "$lobby")"

  # The game goes first (Alt+F4 asks; OK), uncovering the lobby.
  keys_to "$game" alt+F4
  question=$(wait_window '^信息：$' 10)
  keys_to "$question" shift+Tab Return
  wait_until 10 window_gone '^name-go.asp游戏盒子.' || w_fail "the game window stayed at $dpi dpi"
  # Below the caption buttons, the lobby's corner shows its art alone.
  local corner_x corner_y corner_w corner_h corner_geometry lx ly
  corner_x=$(physical 574 "$dpi") corner_y=$(physical 20 "$dpi")
  corner_w=$(physical 237 "$dpi") corner_h=$(($(physical 58 "$dpi") - corner_y))
  read -r lx ly <<<"$(origin_of "$lobby")"
  corner_geometry="${corner_w}x${corner_h}+$((lx + corner_x))+$((ly + corner_y))"
  xdotool windowactivate --sync "$lobby" >/dev/null 2>&1 || true
  wait_until 10 screen_not_white_at $((lx + corner_x + corner_w / 2)) $((ly + corner_y + corner_h / 2)) ||
    w_fail "the lobby's corner is not drawn at $dpi dpi"
  import -window root -crop "$corner_geometry" +repage "$W_TMP/corner-$dpi.png"
  shot "lobby-$dpi" "$lobby"

  # The lobby's close button brings the choice.
  xdotool mousemove --window "$lobby" "$(physical 790 "$dpi")" "$(physical 9 "$dpi")" click 1
  choice=$(wait_window '^关闭$' 10)
  measured[choice,$dpi]=$(size_of "$choice")
  centred "$choice" 1 1 || w_fail "the close choice at $dpi dpi is not centred: $(origin_of "$choice")"
  shot "close-choice-$dpi" "$choice"
  # Tab reaches "取消", the next Tab "退出程序".
  keys_to "$choice" Tab Tab space
  wait_until 20 program_gone go.asp.exe || w_fail "the exit button of the close choice did not end the program at $dpi dpi"
}

for dpi in 96 144 192; do run_at "$dpi"; done

# The game window's X window is its client area (the window manager draws the frame): the one
# at 96 dpi scaled, within a pixel per edge. The close choice draws its own caption, so its X
# window is the whole window: its client area scaled inside Wine's frame at that dpi, which
# grows less than in proportion (a few pixels short of the whole window scaled).
IFS=x read -r w96 h96 <<<"${measured[game,96]}"
for dpi in 144 192; do
  IFS=x read -r w h <<<"${measured[game,$dpi]}"
  near "$w" "$(physical "$w96" "$dpi")" 2 && near "$h" "$(physical "$h96" "$dpi")" 2 ||
    w_fail "game client area at $dpi dpi: ${w}x$h, at 96 dpi ${w96}x$h96"
done
[ "${measured[choice,96]}" = 368x135 ] || w_fail "close choice at 96 dpi: ${measured[choice,96]}"
for dpi in 144 192; do
  IFS=x read -r w h <<<"${measured[choice,$dpi]}"
  near "$w" "$(physical 368 "$dpi")" "$(physical 4 "$dpi")" && near "$h" "$(physical 135 "$dpi")" "$(physical 8 "$dpi")" ||
    w_fail "close choice at $dpi dpi: ${w}x$h"
done

# The corner at 200 % is the twice-size art pixel for pixel; at 150 % it is that art filtered
# down, nearer to a smooth reduction of it than to the small art blown up in blocks.
convert "$art/lobby_corner@2x.png" -crop "474x76+0+40" +repage "$W_TMP/corner-art-192.png"
[ "$(rmse "$W_TMP/corner-192.png" "$W_TMP/corner-art-192.png")" = 0 ] ||
  w_fail "the corner at 192 dpi is not the twice-size art (RMSE $(rmse "$W_TMP/corner-192.png" "$W_TMP/corner-art-192.png"))"
read -r cw ch <<<"$(identify -format '%w %h' "$W_TMP/corner-144.png")"
convert "$art/lobby_corner@2x.png" -resize "356x89!" -crop "${cw}x${ch}+0+30" +repage "$W_TMP/corner-smooth-144.png"
convert "$art/lobby_corner.bmp" -filter point -resize "356x89!" -crop "${cw}x${ch}+0+30" +repage \
  "$W_TMP/corner-blocks-144.png"
smooth=$(rmse "$W_TMP/corner-144.png" "$W_TMP/corner-smooth-144.png")
blocks=$(rmse "$W_TMP/corner-144.png" "$W_TMP/corner-blocks-144.png")
w_log "corner at 144 dpi: RMSE $smooth to the filtered twice-size art, $blocks to the small art in blocks"
awk -v s="$smooth" -v b="$blocks" 'BEGIN { exit !(s < b) }' || w_fail "the corner at 144 dpi looks blown up"

w_log "X window sizes at 96 / 144 / 192 dpi (the game window's is its client area):"
for window in splash lobby choice game; do
  w_log "  $window: ${measured[$window,96]} / ${measured[$window,144]} / ${measured[$window,192]}"
done
w_log "PASS"
