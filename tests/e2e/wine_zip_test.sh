#!/usr/bin/env bash
# A site's Windows zip as a player unpacks it, under Wine on display :69: tools/package-site makes
# ziptest-2.0-windows.zip; it holds ziptest.exe (version record: the site's display name, 2.0.0.0)
# and its gamebox.ini; unpacked into a folder of the prefix and started as ziptest.exe with no
# setting in the environment, the program reads the ini beside it, its lookup asks for
# site=ziptest, and the lobby and the first-run offer (a name without "_") come up.
set -euo pipefail
. "$(dirname "$0")/wine_lib.sh"

KEY=ziptest
NAME="压缩包游戏盒子"

wine_init 69
start_lookup

w_log "tools/package-site --only windows for $KEY"
GAMEBOX_SIGNING_KEY=abcdefghij "$WINE_E2E_ROOT/tools/package-site" --only windows --key "$KEY" \
  --lookup-host "127.0.0.1:$LOOKUP_PORT" --name "$NAME" --out "$W_TMP/dist" >"$W_TMP/package-site.log" 2>&1 ||
  { cat "$W_TMP/package-site.log"; w_fail "tools/package-site failed"; }
zip="$W_TMP/dist/$KEY-2.0-windows.zip"
[ -f "$zip" ] || w_fail "no $zip"
(cd "$W_TMP/dist" && sha256sum -c --status SHA256SUMS) || w_fail "SHA256SUMS does not match the zip"
[ "$(unzip -Z1 "$zip" | sort | tr '\n' ' ')" = "gamebox.ini $KEY.exe " ] || w_fail "zip holds: $(unzip -Z1 "$zip" | tr '\n' ' ')"

games="$WINEPREFIX/drive_c/games/$KEY"
mkdir -p "$games"
unzip -q "$zip" -d "$games"
grep -q "^SiteLookupHost=127.0.0.1:$LOOKUP_PORT"$'\r'"\$" "$games/gamebox.ini" || w_fail "gamebox.ini: no CR LF lookup line"

# The version record: product name and both version numbers.
python3 - "$games/$KEY.exe" "$NAME" <<'EOF' || w_fail "the version record does not name the site"
import struct, sys
data, name = open(sys.argv[1], "rb").read(), sys.argv[2]
def value(key):
    at = data.find(key.encode("utf-16-le") + b"\0\0")
    if at < 0:
        return None
    at += 2 * len(key) + 2
    at += (-at) % 4                       # values start on a 32-bit boundary
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")
fixed = data.find(struct.pack("<I", 0xFEEF04BD))
file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", data, fixed + 8)
problems = []
if value("ProductName") != name: problems.append("ProductName %r" % value("ProductName"))
if value("ProductVersion") != "2.0.0.0": problems.append("ProductVersion %r" % value("ProductVersion"))
if (file_ms, file_ls, product_ms, product_ls) != (0x20000, 0, 0x20000, 0): problems.append("fixed versions")
if problems:
    sys.exit("version record: " + ", ".join(problems))
EOF

w_log "starting C:\\games\\$KEY\\$KEY.exe"
(cd "$games" && env -u GAMEBOX_SITE_LOOKUP_HOST -u GAMEBOX_SIGNING_KEY \
   wine "C:\\games\\$KEY\\$KEY.exe" >"$W_TMP/program.log" 2>&1) &
PROGRAM_PID=$!
W_PIDS+=($PROGRAM_PID)

wait_until 60 grep -q '^END' "$LOOKUP_LOG" || w_fail "no lookup request"
grep -q "^REQUEST GET /api/mysite.asp?site=$KEY HTTP/1.0\$" "$LOOKUP_LOG" || w_fail "request line: $(grep REQUEST "$LOOKUP_LOG")"
grep -q '^PROBLEMS none$' "$LOOKUP_LOG" || w_fail "lookup request: $(grep PROBLEMS "$LOOKUP_LOG")"
wait_window "^name-$KEY游戏盒子\$" 30 >/dev/null
# Started from the unpacked name (no "_"), the program offers the desktop shortcut.
wait_window '^信息：$' 20 >/dev/null
screenshot zip-first-run
w_log "ok: the unpacked zip starts as $KEY.exe, reads its gamebox.ini and looks up site=$KEY"
