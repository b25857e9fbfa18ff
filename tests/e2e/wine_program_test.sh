#!/usr/bin/env bash
# The Windows program under Wine, driven as a person would: the site lookup over
# WinINet, the splash, the first-run offer and its files, the lobby, the tray icon and
# its menu, the close choice, the hand-off of a "go.asp" navigation to the game window,
# hotkeys, the boss key and the exit; with GAMEBOX_LOG=1 a failed lookup's line on
# standard error. Display :60.
#
# What Wine cannot show here: no page renders (no page engine in the prefix), so no
# title change or new-window event comes and a page cannot start navigations; hotkeys
# arrive only while a Wine window has the focus. The hand-off is reached through the
# lobby's own first navigation: the site name "name-go.asp" puts "go.asp" in it.
set -euo pipefail
. "$(dirname "$0")/wine_lib.sh"

wine_init 60
start_lookup
# Addresses handed to the default browser are recorded instead of opened.
printf '#!/bin/sh\necho "$@" >>"%s/opened.log"\n' "$W_TMP" >"$W_TMP/record-opener"
chmod +x "$W_TMP/record-opener"
wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$W_TMP/record-opener" /f >/dev/null 2>&1
# Web addresses go through a Windows command that first writes the Windows environment it was
# started with (a program Wine starts on the Unix side keeps the Unix environment Wine itself was
# started with, which no Windows program can change), then hands the address on to Wine's browser.
wine reg add 'HKCR\http\shell\open\command' /ve /f \
  /d 'C:\windows\system32\cmd.exe /c set >C:\browser-environment.txt & C:\windows\system32\winebrowser.exe "%1"' \
  >/dev/null 2>&1

lookup_requests() { grep -c '^END' "$LOOKUP_LOG" 2>/dev/null || true; }
lookup_count_is() { [ "$(lookup_requests)" -ge "$1" ]; }
window_size_is() { xdotool getwindowgeometry "$1" 2>/dev/null | grep -q "Geometry: $2"; }
size_of() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }
visible_ids() { xdotool search --onlyvisible --name '' 2>/dev/null | sort; }
# A window shown since the list $1 was taken (a pop-up menu), and its going away.
new_window_since() { [ -n "$(comm -13 <(echo "$1") <(visible_ids))" ]; }
no_new_window_since() { ! new_window_since "$1"; }

framed() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -qv '= 0, 0, 0, 0' && xprop -id "$1" _NET_FRAME_EXTENTS | grep -q '='; }
# (The pixels are read whole before grep looks: with pipefail an early grep exit fails the pipe.)
screen_pixels() { import -window root -depth 8 -crop "$1" txt:- 2>/dev/null; }
screen_pixel_not_black() { local px; px=$(screen_pixels "1x1+$1+$2") && ! grep -q '#000000' <<<"$px"; }
# tray_menu_choose N: clicks the N-th item (0-based) of the menu that opened at the pointer.
tray_menu_choose() { xdotool mousemove_relative 30 $((10 + 18 * $1)) click 1; }

# A shown top-level window of the splash's size.
splash_window() {
  local id
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    window_size_is "$id" 380x250 && { echo "$id"; return 0; }
  done
  return 1
}

# ---------------------------------------------------------------------------------
w_log "run 1: demo.exe, a first run"
start_program demo.exe

wait_until 60 lookup_count_is 1 || w_fail "no lookup request"
grep -q '^REQUEST GET /api/mysite.asp?site=demo HTTP/1.0$' "$LOOKUP_LOG" || w_fail "request line: $(grep REQUEST "$LOOKUP_LOG")"
grep -q '^PROBLEMS none$' "$LOOKUP_LOG" || w_fail "lookup request: $(grep PROBLEMS "$LOOKUP_LOG")"

# The splash is up for one second: catch it when it can be caught (a slow start may miss it).
if wait_until 15 splash_window && wait_until 3 screen_pixel_not_black 640 450; then
  screenshot splash
else
  w_log "note: the splash was not caught on screen"
fi

offer=$(wait_window '^信息：$' 30)
screenshot first-run-offer
keys_to "$offer" shift+Tab Return   # from the default Cancel to OK
site_dir="$APPDATA_DIR/www.name-demo.com"
wait_until 20 test -f "$site_dir/demo_2.0.exe" || w_fail "no installed copy in $site_dir"
cmp -s "$site_dir/demo_2.0.exe" "$WINEPREFIX/drive_c/games/demo.exe" || w_fail "the copy differs from the program"
home_page="$site_dir/访问www.name-demo.com官方网站.html"
wait_until 20 test -f "$home_page" || w_fail "no home-page file"
[ "$(cat "$home_page")" = "<meta http-equiv=refresh content='0;url=http://www.name-demo.com'>" ] ||
  w_fail "home page: $(cat "$home_page")"
# The copy gets this run's settings beside it, so its shortcut reaches the same site.
printf 'SiteLookupHost=127.0.0.1:%s\r\nSigningKey=abcdefghij\r\n' "$LOOKUP_PORT" >"$W_TMP/copy-settings.ini"
wait_until 20 cmp -s "$site_dir/gamebox.ini" "$W_TMP/copy-settings.ini" ||
  w_fail "the copy's gamebox.ini: $(od -c "$site_dir/gamebox.ini" | head -5)"
link=$(find -L "$USER_DIR/Desktop" "$HOME/Desktop" -name 'www.name-demo.com游戏盒子.lnk' 2>/dev/null | head -1)
[ -n "$link" ] || w_fail "no desktop shortcut"
head -c 4 "$link" | od -An -tx1 | grep -q '4c 00 00 00' || w_fail "the shortcut is no shell link"
grep -aq 'd.e.m.o._.2...0...e.x.e' "$link" || strings -el "$link" | grep -q 'demo_2.0.exe' ||
  w_fail "the shortcut does not point at the copy"

lobby=$(wait_window '^name-demo游戏盒子$' 30)
[ "$(size_of "$lobby")" = 811x604 ] || w_fail "lobby size $(size_of "$lobby")"
wait_until 20 test -n "$(tray_window)" || w_fail "no tray window"
screenshot lobby

# The tray's right click opens the menu; its first item shows the lobby.
before=$(visible_ids)
tray_click 3
wait_until 10 new_window_since "$before" || w_fail "no tray menu"
screenshot tray-menu
tray_menu_choose 0
wait_until 10 no_new_window_since "$before" || w_fail "the tray menu stayed"
window_visible '^name-demo游戏盒子$' || w_fail "the lobby is not shown after the menu"

# The minimise button, then a tray double-click brings the lobby back.
xdotool mousemove --window "$lobby" 756 9 click 1
wait_until 10 window_hidden '^name-demo游戏盒子$' || {
  xprop -id "$lobby" _NET_WM_STATE WM_STATE | grep -qi 'iconic\|hidden' || w_fail "the lobby was not minimised"
}
tray_click 1 2
wait_until 10 window_visible '^name-demo游戏盒子$' || w_fail "the tray double-click did not bring the lobby back"
xprop -id "$lobby" WM_STATE | grep -qi iconic && w_fail "the lobby is still minimised"

# The official-site link opens its address in the default browser (Wine's browser
# launcher, pointed at a recorder); the link then shows the opened colour.
xdotool mousemove --window "$lobby" 140 594 click 1
wait_until 20 grep -q 'http://www.name-demo.com' "$W_TMP/opened.log" || w_fail "the link did not open its address"
# The signing key stays in the program: the browser it starts inherits the rest of its environment.
browser_env_file="$WINEPREFIX/drive_c/browser-environment.txt"
wait_until 10 test -s "$browser_env_file" || w_fail "the default browser's environment was not recorded"
browser_environment=$(tr -d '\r' <"$browser_env_file")
grep -q '^GAMEBOX_SITE_LOOKUP_HOST=' <<<"$browser_environment" ||
  w_fail "the default browser did not get the program's environment"
if grep -q '^GAMEBOX_SIGNING_KEY=' <<<"$browser_environment"; then
  w_fail "the default browser inherited GAMEBOX_SIGNING_KEY"
fi
# With the pointer gone, the text takes the opened colour, RGB(128, 0, 0).
xdotool mousemove --window "$lobby" 400 300
link_origin=$(xdotool getwindowgeometry "$lobby" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
link_colour_is() {
  set -- $link_origin "$1"
  local px
  px=$(screen_pixels "184x20+$(($1 + 48))+$(($2 + 584))") && grep -qi "$3" <<<"$px"
}
wait_until 10 link_colour_is '#800000' || w_fail "the opened link is not drawn in the opened colour (lobby at $link_origin)"
screenshot link-opened

# The browser control is asked for its current standards mode, per executable name.
wine reg query 'HKCU\Software\Microsoft\Internet Explorer\Main\FeatureControl\FEATURE_BROWSER_EMULATION' \
  /v demo.exe 2>/dev/null | grep -qi '0x2af9' || w_fail "no browser emulation value for demo.exe"

# The bottom bar is a picture box: a press on it drags the frameless lobby.
position_of() { xdotool getwindowgeometry "$1" | sed -n 's/.*Position: \([0-9-]*,[0-9-]*\).*/\1/p'; }
start_position=$(position_of "$lobby")
moved() { [ "$(position_of "$lobby")" != "$start_position" ]; }
# The move starts asynchronously (the window manager takes the pointer): keep moving
# in small steps until the window follows, within a bound.
drag_step() { xdotool mousemove_relative --sync 4 3; moved; }
xdotool mousemove --window "$lobby" 400 595 mousedown 1
wait_until 15 drag_step || { xdotool mouseup 1; w_fail "the lobby did not move when dragged by its bottom bar"; }
xdotool mouseup 1

# The close button asks; Escape cancels the question and the lobby stays.
xdotool mousemove --window "$lobby" 790 9 click 1
choice=$(wait_window '^关闭$' 10)
screenshot close-choice
keys_to "$choice" Escape
wait_until 10 window_gone '^关闭$' || w_fail "Escape did not close the choice"
window_visible '^name-demo游戏盒子$' || w_fail "the lobby went away with the choice"

# Return presses none of the choice's buttons; Tab reaches the first one ("取消"), Space presses it.
xdotool mousemove --window "$lobby" 790 9 click 1
choice=$(wait_window '^关闭$' 10)
keys_to "$choice" Return
window_visible '^关闭$' || w_fail "Return answered the close choice"
keys_to "$choice" Tab space
wait_until 10 window_gone '^关闭$' || w_fail "Tab and Space did not press the cancel button"
window_visible '^name-demo游戏盒子$' || w_fail "the cancel button took the lobby away"

# The tray menu's last item ends the program, and the tray icon goes with it.
tray_click 3
wait_until 10 new_window_since "$before" || w_fail "no tray menu"
tray_menu_choose 2
wait_until 20 program_gone 'demo.exe' || w_fail "the program did not end"
window_exists '^name-demo游戏盒子$' && w_fail "the lobby outlived the program"
wait_until 10 window_hidden '^Wine System Tray$' || w_fail "the tray icon outlived the program"
screenshot after-exit

# ---------------------------------------------------------------------------------
w_log "run 2: go.asp.exe, the hand-off to the game window"
start_program go.asp.exe
wait_until 60 lookup_count_is 2 || w_fail "no second lookup request"
grep -q '^REQUEST GET /api/mysite.asp?site=go.asp HTTP/1.0$' "$LOOKUP_LOG" || w_fail "second request line"

game=$(wait_window '^name-go.asp游戏盒子.' 40)
offer=$(wait_window '^信息：$' 30)
# Esc is the game's hotkey now, so Return answers: the default button, Cancel.
keys_to "$offer" Return
wait_until 10 window_gone '^信息：$' || w_fail "Return did not answer the offer"
[ -e "$APPDATA_DIR/www.name-go.asp.com" ] && w_fail "a declined offer wrote files"
# (The lobby itself is shown here: the hand-off ran inside the lobby's creation, and a
# window is shown when its creation is over; after a player's pick it stays hidden.)
screenshot game
wait_until 10 framed "$game" || w_fail "the game window has no frame"
normal_size=$(size_of "$game")

# Hotkeys reach the game window while a Wine window has the focus.
keys_to "$game" F11
wait_until 10 window_size_is "$game" 1280x1024 || w_fail "F11 did not switch to full screen ($(size_of "$game"))"
screenshot full-screen
keys_to "$game" F11
wait_until 10 window_size_is "$game" "$normal_size" || w_fail "F11 did not switch back ($(size_of "$game"))"
# The window manager frames the window again on its own time: wait for that before
# the next switch, or its late framing undoes the next move.
wait_until 10 framed "$game" || w_fail "the game window got no frame back"

keys_to "$game" Escape
wait_until 10 window_size_is "$game" 1280x1024 || w_fail "the Esc hotkey did not switch to full screen"
keys_to "$game" Escape
wait_until 10 window_size_is "$game" "$normal_size" || w_fail "the Esc hotkey did not switch back"
wait_until 10 framed "$game" || w_fail "the game window got no frame back"

keys_to "$game" ctrl+F11
wait_until 10 window_hidden '^name-go.asp游戏盒子.' || w_fail "the boss key did not hide the game"
tray_click 1 2
wait_until 10 window_visible '^name-go.asp游戏盒子.' || w_fail "the tray double-click did not bring the game back"

# Closing the game asks first; OK brings the lobby back.
keys_to "$game" alt+F4
question=$(wait_window '^信息：$' 10)
screenshot close-game-question
keys_to "$question" shift+Tab Return
wait_until 10 window_gone '^name-go.asp游戏盒子.' || w_fail "the game window stayed after OK"
wait_window '^name-go.asp游戏盒子$' 10 >/dev/null

before=$(visible_ids)
tray_click 3
wait_until 10 new_window_since "$before" || w_fail "no tray menu in the second run"
tray_menu_choose 2
wait_until 20 program_gone 'go.asp.exe' || w_fail "the second run did not end"

w_log "run 3: logged_2.0.exe, GAMEBOX_LOG=1 with nothing at the lookup host"
# Nothing answers the lookup and GAMEBOX_LOG=1: the default site, and standard error has
# the failed lookup's line, without the signing key.
PROGRAM_LOOKUP_HOST=127.0.0.1:1 PROGRAM_LOG=1 start_program logged_2.0.exe
wait_window '^qolvi游戏盒子$' 30 >/dev/null
logged="$W_TMP/program-logged_2.0.exe.log"
wait_until 10 grep -Eq '^gamebox: site lookup at 127\.0\.0\.1:1 failed \(.+\); using the default site qolvi' "$logged" ||
  w_fail "no diagnostic line for the failed lookup: $(grep -a gamebox: "$logged" | head -3)"
! grep -q abcdefghij "$logged" || w_fail "the signing key shows on standard error"
w_log "standard error: $(grep -a -m1 '^gamebox:' "$logged")"
before=$(visible_ids)
tray_click 3
wait_until 10 new_window_since "$before" || w_fail "no tray menu in the third run"
tray_menu_choose 2
wait_until 20 program_gone 'logged_2.0.exe' || w_fail "the third run did not end"
w_log "PASS"
