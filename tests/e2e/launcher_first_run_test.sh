#!/usr/bin/env bash
# The first-run offer of the Linux launcher, on its own screen (:64) with a temporary HOME:
# started as demo.exe (no "_" in the name) it asks "信息：" while the lobby is visible; Escape and
# Return (Cancel is the default) write nothing; OK writes the per-site copy demo_2.0.exe, the
# desktop launcher, the applications-menu entry with its icon, the home-page file and the copy's
# private gamebox.ini (this run's lookup host and key), and a second OK writes them again; with no
# desktop folder, OK still makes the menu entry; the copy, started as its launcher says with no setting in
# its environment and no settings file of the user's, reaches the same site with a valid signature
# and asks no more.
# Prints "N passed, M failed" last. LAUNCHER_SHOTS=DIR keeps the screenshots.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/launcher_common.sh"

: "${GAMEBOX_EXE:?GAMEBOX_EXE must name the built program}"
e2e_init
require "the screen :64 with openbox and trayer comes up" start_desktop 64
require "the demo portal starts" start_portal
TRAY_BASELINE=$(tray_icon_count)
launcher=$(install_launcher demo.exe)

install_folder="$XDG_DATA_HOME/www.demo.com"
copy="$install_folder/demo_2.0.exe"
desktop_file="$HOME/Desktop/www.demo.com游戏盒子.desktop"
home_page="$install_folder/访问www.demo.com官方网站.html"
home_page_content="<meta http-equiv=refresh content='0;url=http://www.demo.com'>"
settings_file="$install_folder/gamebox.ini"
menu_entry="$XDG_DATA_HOME/applications/gamebox-www.demo.com.desktop"
menu_icon="$XDG_DATA_HOME/icons/hicolor/64x64/apps/gamebox-www.demo.com.png"

nothing_written() {
  [ ! -e "$install_folder" ] && [ -z "$(ls -A "$HOME/Desktop")" ] && [ ! -e "$menu_entry" ] && [ ! -e "$menu_icon" ] ||
    { e2e_log "found: $(find "$install_folder" "$HOME/Desktop" -mindepth 1 2>/dev/null | tr '\n' ' ')"; return 1; }
}

# start_asking PROGRAM RUN: starts the program and waits for its question; sets pid, lobby, question.
start_asking() {
  e2e_spawn "launcher-$2" "$1"
  pid=$E2E_LAST_PID lobby="" question=""
  wait_for "visible_titled $pid '^信息：\$'" 20 || return 1
  question=$(visible_titled "$pid" '^信息：$')
  lobby=$(window_of "$pid" "$LOBBY_SIZE" '^demo') || return 1
  wait_active "$question" 5
}

# end_run: start-up goes on to its tray icon; then the tray menu's 退出游戏盒子 ends the run.
end_run() {
  check "the question closes" wait_for "! is_mapped $question" 5
  check "start-up goes on to the tray icon" wait_for "[ \$(tray_icon_count) -gt $TRAY_BASELINE ]" 10 || return 1
  open_tray_menu "$pid" && pick_tray_menu_item 2
  check "退出游戏盒子 ends the run with exit code 0" eval 'wait_for_exit "$pid" 10 && [ "$EXIT_CODE" = 0 ]'
  wait_for "[ \$(tray_icon_count) -eq $TRAY_BASELINE ]" 5
}

echo "--- demo.exe, Escape"
require "started as demo.exe, the launcher asks 信息：" start_asking "$launcher" escape
check "the lobby is visible while it asks" is_mapped "$lobby"
check "the lobby is at the signed address meanwhile" wait_for_log 'index_2_0\.asp\?.* lobby=valid ' 15
check "there is no tray icon yet" equals "$TRAY_BASELINE" "$(tray_icon_count)"
shot first-run-question.png
xdotool key Escape
end_run
check "Escape writes nothing (no install folder, nothing on the desktop)" nothing_written

echo "--- demo.exe, Return (Cancel is the default button)"
require "the launcher asks again" start_asking "$launcher" return
xdotool key Return
end_run
check "Return writes nothing" nothing_written

echo "--- demo.exe, a click on OK"
require "the launcher asks again" start_asking "$launcher" ok
qsize=$(size_of "$question")
click_in "$question" $(( ${qsize%x*} / 4 )) $(( ${qsize#*x} - 20 ))   # OK, the left button
end_run
check "the copy demo_2.0.exe is in \$XDG_DATA_HOME/www.demo.com" test -f "$copy"
check "the copy is executable" test -x "$copy"
check "the copy is the program itself" cmp -s "$launcher" "$copy"
check "the desktop launcher www.demo.com游戏盒子.desktop is on the desktop" test -f "$desktop_file"
check "it is the only file written on the desktop" equals 1 "$(ls -A "$HOME/Desktop" | wc -l)"
exec_line=$(sed -n 's/^Exec=//p' "$desktop_file" 2>/dev/null)
exec_path=${exec_line#\"}; exec_path=${exec_path%\"}
check "its Exec starts the copy" equals "$copy" "$exec_path"
check "its Comment is www.demo.com盒子快捷方式" equals "www.demo.com盒子快捷方式" "$(sed -n 's/^Comment=//p' "$desktop_file" 2>/dev/null)"
check "its Type is Application" grep -qx 'Type=Application' "$desktop_file"
check "its Icon is the menu entry's program icon" equals "gamebox-www.demo.com" "$(sed -n 's/^Icon=//p' "$desktop_file" 2>/dev/null)"
check "desktop-file-validate accepts the desktop launcher" desktop-file-validate "$desktop_file"
check "the home-page file is in the install folder" test -f "$home_page"
check "it holds the one-line redirect, byte for byte (${#home_page_content} bytes, no line end)" \
  cmp -s "$home_page" <(printf '%s' "$home_page_content")
check "gamebox.ini beside the copy holds this run's lookup host and key, nothing else" \
  cmp -s "$settings_file" <(printf 'SiteLookupHost=%s\nSigningKey=%s\n' "$GAMEBOX_SITE_LOOKUP_HOST" "$GAMEBOX_SIGNING_KEY")
check "only the user may read or write it (mode 600)" equals 600 "$(stat -c %a "$settings_file" 2>/dev/null)"
check "the install folder holds the copy, the home-page file and gamebox.ini only" \
  equals "3" "$(ls -A "$install_folder" 2>/dev/null | wc -l)"
check "the applications menu has the entry gamebox-www.demo.com.desktop" test -f "$menu_entry"
check "desktop-file-validate accepts it" desktop-file-validate "$menu_entry"
check "its Exec starts the copy" equals "\"$copy\"" "$(sed -n 's/^Exec=//p' "$menu_entry" 2>/dev/null)"
check "its Icon names the program icon of the user's icon theme" \
  equals "gamebox-www.demo.com" "$(sed -n 's/^Icon=//p' "$menu_entry" 2>/dev/null)"
check "that icon is a 64 x 64 PNG" eval 'file -b "$menu_icon" | grep -q "^PNG image data, 64 x 64"'

echo "--- demo.exe, Tab then Return: a second OK writes the files again"
: >"$home_page"; rm -f "$desktop_file"
require "the launcher asks again" start_asking "$launcher" tab-return
xdotool key Tab; xdotool key Return
end_run
check "the home-page file is written again" cmp -s "$home_page" <(printf '%s' "$home_page_content")
check "the desktop launcher is written again" test -f "$desktop_file"

echo "--- demo.exe, OK with no desktop folder: the menu entry is still made"
rm -rf "$HOME/Desktop" "$menu_entry" "$menu_icon" "$settings_file"
require "the launcher asks again" start_asking "$launcher" no-desktop
xdotool key Tab; xdotool key Return
end_run
check "no desktop folder was made" test ! -e "$HOME/Desktop"
check "the menu entry is made all the same" desktop-file-validate "$menu_entry"
check "and its icon" test -s "$menu_icon"
check "the copy's settings are written again" test -s "$settings_file"
mkdir -p "$HOME/Desktop"

echo "--- the copy, as its desktop launcher starts it, with no setting of its own"
check "the user has no settings file of their own" test ! -e "$XDG_CONFIG_HOME/gamebox/gamebox.ini"
log_lines_before=$(wc -l <"$PORTAL_LOG")
new_portal_lines() { tail -n "+$((log_lines_before + 1))" "$PORTAL_LOG"; }
e2e_spawn launcher-copy env -u GAMEBOX_SITE_LOOKUP_HOST -u GAMEBOX_SIGNING_KEY "$exec_path"
pid=$E2E_LAST_PID
require "the copy shows the lobby" wait_for "mapped_window_of $pid $LOBBY_SIZE '^demo'" 20
check "the copy asks the site lookup of gamebox.ini for its key demo" \
  wait_for "new_portal_lines | grep -Eq '/api/mysite\.asp\?site=demo .*status=200 lookup=demo '" 20
check "the copy's lobby request is signed with the key of gamebox.ini" \
  wait_for "new_portal_lines | grep -Eq 'index_2_0\.asp\?.* lobby=valid '" 20
# The question would come before the tray icon: with the icon up, start-up has passed it.
check "start-up reaches the tray icon" wait_for "[ \$(tray_icon_count) -gt $TRAY_BASELINE ]" 10
check "the copy asked nothing (no 信息： window)" eval "! visible_titled $pid '^信息：\$'"
shot copy-lobby.png
open_tray_menu "$pid" && pick_tray_menu_item 2
check "the copy ends with exit code 0" eval 'wait_for_exit "$pid" 10 && [ "$EXIT_CODE" = 0 ]'

finish
