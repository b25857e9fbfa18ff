#!/usr/bin/env bash
# A site's Debian package as a player's machine meets it, on its own screen (:66): tools/package-site
# refuses a table of bad keys (exit code 2, nothing built or written), then
# makes the package for the site "pkgtest" against the demo portal, lintian finds no error or warning,
# apt-get installs it, the menu entry validates, the program started as the entry's Exec line says
# looks up "pkgtest", opens a lobby whose signature the portal accepts and asks no first-run
# question; then the package is removed and none of its files are left.
# The package is removed at the end whatever happened. Prints "N passed, M failed" last.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/launcher_common.sh"

KEY=pkgtest
PACKAGE="gamebox-$KEY"
ENTRY="/usr/share/applications/$PACKAGE.desktop"

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo -n "$@"; fi; }
installed() { dpkg-query -W -f='${Status}' "$PACKAGE" 2>/dev/null | grep -q 'install ok installed'; }
remove_package() {
  if dpkg-query -W "$PACKAGE" >/dev/null 2>&1; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q "$PACKAGE" >>"${E2E_TMP:-/tmp}/apt-remove.log" 2>&1
  fi
}

e2e_init
trap 'remove_package; e2e_cleanup' EXIT
trap 'remove_package; e2e_cleanup; trap - EXIT; exit 130' INT TERM

require "this account may install packages (root or sudo -n)" as_root true
remove_package   # a package left by an earlier, killed run
require "the screen :66 with openbox and trayer comes up" start_desktop 66
require "the demo portal starts" start_portal
TRAY_BASELINE=$(tray_icon_count)

echo "--- bad keys: exit code 2 and a reason, nothing built or written"
# A cmake ahead on the PATH leaves a mark: a build that starts shows up even when it then fails.
mkdir -p "$E2E_TMP/stubs"
printf '#!/bin/sh\ntouch "%s"\nexit 1\n' "$E2E_TMP/cmake-ran" >"$E2E_TMP/stubs/cmake"
chmod +x "$E2E_TMP/stubs/cmake"
long_key() { head -c "$1" /dev/zero | tr '\0' a; }
# key | what the message says
bad_keys=(
  "$(long_key 300)|too long (300 bytes, at most 233)"
  "$(long_key 234)|too long (234 bytes, at most 233)"
  "a..|may not hold \"..\" or end in \".\""
  "a..b|may not hold \"..\" or end in \".\""
  "a.|may not hold \"..\" or end in \".\""
  "abc.|may not hold \"..\" or end in \".\""
  "..|must be lower-case letters"
  ".abc|must be lower-case letters"
  "Abc|must be lower-case letters"
  "a_b|may not hold \"_\" or \"-\""
  "a-b|may not hold \"_\" or \"-\""
  "a/b|path separator"
  "|the site key is missing"
)
refused_quietly() {   # KEY MESSAGE
  local out="$E2E_TMP/bad-dist" rc=0
  rm -rf "$out" "$E2E_TMP/cmake-ran"
  PATH="$E2E_TMP/stubs:$PATH" GAMEBOX_SIGNING_KEY="$GAMEBOX_SIGNING_KEY" "$E2E_ROOT/tools/package-site" --key "$1" \
    --lookup-host "127.0.0.1:$PORTAL_PORT" --name "测试游戏盒子" --out "$out" >"$E2E_TMP/bad.out" 2>"$E2E_TMP/bad.err" || rc=$?
  [ "$rc" = 2 ] || { e2e_log "exit code $rc"; cat "$E2E_TMP/bad.err" >&2; return 1; }
  head -n 1 "$E2E_TMP/bad.err" | grep -qF -- "$2" || { e2e_log "said: $(head -n 1 "$E2E_TMP/bad.err")"; return 1; }
  [ ! -s "$E2E_TMP/bad.out" ] || { e2e_log "printed: $(cat "$E2E_TMP/bad.out")"; return 1; }
  [ ! -e "$out" ] || { e2e_log "wrote $out"; return 1; }
  [ ! -e "$E2E_TMP/cmake-ran" ] || { e2e_log "started a build"; return 1; }
}
for row in "${bad_keys[@]}"; do
  bad_key=${row%%|*}
  shown=$bad_key
  [ "${#bad_key}" -le 20 ] || shown="a×${#bad_key}"
  check "the key \"$shown\" is refused: ${row#*|}" refused_quietly "$bad_key" "${row#*|}"
done

echo "--- tools/package-site"
# The key reaches package-site through the environment only, as an operator's would.
require "tools/package-site makes the Linux package for $KEY" \
  env GAMEBOX_SIGNING_KEY="$GAMEBOX_SIGNING_KEY" "$E2E_ROOT/tools/package-site" --only linux --key "$KEY" \
  --lookup-host "127.0.0.1:$PORTAL_PORT" --name "测试游戏盒子" --out "$E2E_TMP/dist"
deb="$E2E_TMP/dist/${PACKAGE}_2.0_amd64.deb"
check "the package is named ${PACKAGE}_2.0_amd64.deb" test -f "$deb"
check "SHA256SUMS holds its sum" eval "(cd '$E2E_TMP/dist' && sha256sum -c --status SHA256SUMS && grep -q ' ${PACKAGE}_2.0_amd64.deb\$' SHA256SUMS)"
lintian "$deb" >"$E2E_TMP/lintian.txt" 2>&1
check "lintian reports no errors and no warnings" eval "! grep -E '^(E|W): ' '$E2E_TMP/lintian.txt'"
check "the package's key did not reach the build's output" eval "! grep -rqF -- '$GAMEBOX_SIGNING_KEY' '$E2E_TMP'/*.log '$E2E_TMP/lintian.txt'"

echo "--- installed"
apt_get() { as_root env DEBIAN_FRONTEND=noninteractive apt-get -y -q "$@" >>"$E2E_TMP/apt.log" 2>&1 || { cat "$E2E_TMP/apt.log"; return 1; }; }
require "apt-get installs it" apt_get install --no-install-recommends "$deb"
dpkg -L "$PACKAGE" >"$E2E_TMP/files.txt"
program="/usr/lib/$PACKAGE/${KEY}_2.0.exe"
toolkit="/usr/lib/$PACKAGE/gamebox-toolkit.so"
check "the program is $program with its toolkit module beside it, both stripped and under 1 MB together" \
  eval "[ -x '$program' ] && [ -f '$toolkit' ] && [ \$((\$(stat -c %s '$program') + \$(stat -c %s '$toolkit'))) -lt 1000000 ] &&
        ! file -b '$program' '$toolkit' | grep -q 'not stripped'"
check "the package depends on libcurl, which the program loads itself" \
  eval "dpkg-query -W -f='\${Depends}' '$PACKAGE' | grep -q 'libcurl4'"
check "its gamebox.ini beside it names the lookup host and is readable by players" \
  eval "grep -qx 'SiteLookupHost=127.0.0.1:$PORTAL_PORT' '/usr/lib/$PACKAGE/gamebox.ini' && [ \$(stat -c %a '/usr/lib/$PACKAGE/gamebox.ini') = 644 ]"
check "the page process's start signal is beside it" \
  eval "[ -f '/usr/lib/$PACKAGE/web-extensions/gamebox-page-start.so' ]"
icons_at() {
  local size
  for size in "$@"; do
    identify "/usr/share/icons/hicolor/${size}x${size}/apps/$PACKAGE.png" | grep -q " ${size}x${size} " || return 1
  done
}
check "the icon is in the hicolor theme at 16, 24, 32 and 48 pixels" icons_at 16 24 32 48
check "a file manager types the program as a program, not as a Windows one" \
  equals "application/x-executable" "$(gio info -a standard::content-type "$program" | sed -n 's/^ *standard::content-type: //p')"
check "desktop-file-validate accepts the menu entry" desktop-file-validate "$ENTRY"
exec_line=$(sed -n 's/^Exec=//p' "$ENTRY" | head -n 1)
check "the menu entry starts the program by its full path" equals "$program" "$exec_line"
check "the menu entry's icon is the package's" grep -qx "Icon=$PACKAGE" "$ENTRY"

echo "--- started from the menu entry"
read -r -a menu_command <<<"$exec_line"
# Only the package's own settings: the portal's environment settings are taken away.
e2e_spawn program env -u GAMEBOX_SITE_LOOKUP_HOST -u GAMEBOX_SIGNING_KEY "${menu_command[@]}"
pid=$E2E_LAST_PID
check "the lookup asks for site=$KEY" wait_for_log "GET /api/mysite\.asp\?site=$KEY host=127\.0\.0\.1:$PORTAL_PORT status=200 lookup=$KEY " 20
check "the portal finds the lobby signature valid" \
  wait_for_log "GET http://www\.$KEY\.com/client/index_2_0\.asp\?tid=[0-9a-f]{16}&time=-?[0-9]+&sign=[0-9a-f]{32}&version=2\.0 .*lobby=valid " 20
require "the lobby shows" wait_for "mapped_window_of $pid $LOBBY_SIZE '^$KEY'" 20
# The question would come before the tray icon: with the icon up, start-up has passed it.
check "start-up reaches the tray icon" wait_for "[ \$(tray_icon_count) -gt $TRAY_BASELINE ]" 10
check "no first-run question (no 信息： window)" eval "! visible_titled $pid '^信息：\$'"
check "nothing written to the desktop" eval "[ -z \"\$(ls -A '$HOME/Desktop')\" ]"
shot package-lobby.png
open_tray_menu "$pid" && pick_tray_menu_item 2
check "退出游戏盒子 ends the program with exit code 0" eval 'wait_for_exit "$pid" 10 && [ "$EXIT_CODE" = 0 ]'

echo "--- removed"
check "apt-get removes it" apt_get remove --purge "$PACKAGE"
check "dpkg no longer knows it" eval "! dpkg-query -W '$PACKAGE' >/dev/null 2>&1"
left_over() {
  local path left=""
  while IFS= read -r path; do
    case "$path" in
      /usr/lib/$PACKAGE*|/usr/share/doc/$PACKAGE*) [ -e "$path" ] && left+=" $path" ;;
      *) [ -f "$path" ] && left+=" $path" ;;   # shared folders stay; the package's files do not
    esac
  done <"$E2E_TMP/files.txt"
  [ -z "$left" ] || { e2e_log "left behind:$left"; return 1; }
}
check "none of its $(wc -l <"$E2E_TMP/files.txt") paths is left" left_over

finish
