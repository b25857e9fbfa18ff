#!/usr/bin/env bash
# A site's Windows zip as a player unpacks it, under Wine on display :69: made without the
# code-signing options its program carries no signature; made with a code-signing certificate the
# test makes (its own CA, and a time-stamping service on 127.0.0.1), tools/package-site writes
# ziptest-2.0-windows.zip holding ziptest.exe (version record: the site's display name, 2.0.0.0;
# an Authenticode signature, SHA-256 and time-stamped, that verifies against the test's CA and
# fails once a byte is changed; the certificate's password on no command line and in no log) and
# its gamebox.ini. Unpacked into a folder of the prefix and started as ziptest.exe with no setting
# in the environment, the signed program reads the ini beside it, its lookup asks for
# site=ziptest, and the lobby and the first-run offer (a name without "_") come up.
set -euo pipefail
. "$(dirname "$0")/wine_lib.sh"

KEY=ziptest
NAME="压缩包游戏盒子"

wine_init 69
start_lookup

package_site() {   # OUT-DIR LOG [OPTION...]
  local out=$1 log=$2
  shift 2
  GAMEBOX_SIGNING_KEY=abcdefghij "$WINE_E2E_ROOT/tools/package-site" --only windows --key "$KEY" \
    --lookup-host "127.0.0.1:$LOOKUP_PORT" --name "$NAME" --out "$out" "$@" >"$log" 2>&1 ||
    { cat "$log"; w_fail "tools/package-site $* failed"; }
}

w_log "tools/package-site --only windows for $KEY, without a certificate"
package_site "$W_TMP/dist-unsigned" "$W_TMP/package-site-unsigned.log"
mkdir -p "$W_TMP/unsigned"
unzip -q "$W_TMP/dist-unsigned/$KEY-2.0-windows.zip" "$KEY.exe" -d "$W_TMP/unsigned"
if osslsigncode verify -in "$W_TMP/unsigned/$KEY.exe" >"$W_TMP/verify-unsigned.log" 2>&1; then
  w_fail "the program of a zip made without a certificate carries a signature"
fi

# The certificates: a CA of the test's own, and a code-signing and a time-stamping certificate
# issued by it; the code-signing one with its key in a PKCS#12 file whose password has a blank.
certs="$W_TMP/certs"
mkdir -p "$certs"
printf '%s\n' "[code_signing]" "basicConstraints = critical, CA:FALSE" "keyUsage = critical, digitalSignature" \
  "extendedKeyUsage = codeSigning" "subjectKeyIdentifier = hash" "authorityKeyIdentifier = keyid" \
  "[time_stamping]" "basicConstraints = critical, CA:FALSE" "keyUsage = critical, digitalSignature" \
  "extendedKeyUsage = critical, timeStamping" "subjectKeyIdentifier = hash" "authorityKeyIdentifier = keyid" \
  >"$certs/ext.cnf"
issue() {   # NAME SUBJECT EXTENSIONS
  openssl req -newkey rsa:2048 -nodes -keyout "$certs/$1.key" -out "$certs/$1.csr" -subj "$2" &&
    openssl x509 -req -in "$certs/$1.csr" -CA "$certs/ca.pem" -CAkey "$certs/ca.key" -CAcreateserial \
      -days 2 -extfile "$certs/ext.cnf" -extensions "$3" -out "$certs/$1.pem"
} >>"$certs/openssl.log" 2>&1
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$certs/ca.key" -out "$certs/ca.pem" -days 2 \
  -subj "/CN=gamebox test CA" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" >>"$certs/openssl.log" 2>&1 || w_fail "no test CA"
issue signer "/CN=ziptest site/O=gamebox test" code_signing || w_fail "no code-signing certificate"
issue tsa "/CN=gamebox test time stamps" time_stamping || w_fail "no time-stamping certificate"
PASSWORD="zip test $RANDOM$RANDOM"
printf '%s\n' "$PASSWORD" >"$certs/password"
openssl pkcs12 -export -inkey "$certs/signer.key" -in "$certs/signer.pem" -certfile "$certs/ca.pem" \
  -passout "file:$certs/password" -out "$certs/signer.p12" >>"$certs/openssl.log" 2>&1 || w_fail "no PKCS#12 file"

python3 "$WINE_E2E_ROOT/tests/fixtures/timestamp_server.py" --cert "$certs/tsa.pem" --key "$certs/tsa.key" \
  --chain "$certs/ca.pem" --dir "$certs/tsa" >"$W_TMP/timestamps.log" 2>&1 &
W_PIDS+=($!)
wait_until 10 grep -q '^PORT ' "$W_TMP/timestamps.log" || w_fail "the time-stamping service did not start"
TSA_PORT=$(sed -n 's/^PORT //p' "$W_TMP/timestamps.log")

# The signing tool behind a wrapper that keeps its command lines.
mkdir -p "$W_TMP/wrap"
{
  echo '#!/bin/sh'
  echo "printf '%s\\n' \"\$*\" >>'$W_TMP/osslsigncode-args.log'"
  echo "exec '$(command -v osslsigncode)' \"\$@\""
} >"$W_TMP/wrap/osslsigncode"
chmod +x "$W_TMP/wrap/osslsigncode"

w_log "tools/package-site --only windows for $KEY, signed and time-stamped"
PATH="$W_TMP/wrap:$PATH" package_site "$W_TMP/dist" "$W_TMP/package-site.log" \
  --code-signing-pkcs12 "$certs/signer.p12" --code-signing-password-file "$certs/password" \
  --code-signing-timestamp "http://127.0.0.1:$TSA_PORT/"
zip="$W_TMP/dist/$KEY-2.0-windows.zip"
[ -f "$zip" ] || w_fail "no $zip"
(cd "$W_TMP/dist" && sha256sum -c --status SHA256SUMS) || w_fail "SHA256SUMS does not match the zip"
[ "$(unzip -Z1 "$zip" | sort | tr '\n' ' ')" = "gamebox.ini $KEY.exe " ] || w_fail "zip holds: $(unzip -Z1 "$zip" | tr '\n' ' ')"
grep -q '^sign .*-readpass ' "$W_TMP/osslsigncode-args.log" || w_fail "the signing tool was not given the password file"
if grep -qF -- "$PASSWORD" "$W_TMP/osslsigncode-args.log" "$W_TMP/package-site.log"; then
  w_fail "the certificate's password is on the signing tool's command line or in package-site's output"
fi
grep -q '^STAMPED$' "$W_TMP/timestamps.log" || w_fail "the time-stamping service was not asked"

mkdir -p "$W_TMP/signed"
unzip -q "$zip" "$KEY.exe" -d "$W_TMP/signed"
verify() { osslsigncode verify -CAfile "$certs/ca.pem" -TSA-CAfile "$certs/ca.pem" -in "$1"; }
verify "$W_TMP/signed/$KEY.exe" >"$W_TMP/verify.log" 2>&1 || { cat "$W_TMP/verify.log"; w_fail "the zip's program does not verify"; }
grep -q '^Signature verification: ok$' "$W_TMP/verify.log" || w_fail "no verified signature"
grep -q '^Timestamp Server Signature verification: ok$' "$W_TMP/verify.log" || w_fail "no verified time stamp"
grep -qF 'Subject: /CN=ziptest site/O=gamebox test' "$W_TMP/verify.log" || w_fail "signed by someone else"
grep -q 'Message digest algorithm *: SHA256' "$W_TMP/verify.log" || w_fail "not a SHA-256 signature"
grep -qF "Text description: $NAME" "$W_TMP/verify.log" || w_fail "the signature does not name the site"
cp "$W_TMP/signed/$KEY.exe" "$W_TMP/tampered.exe"
# One byte inside the program's code, well before the signature at the file's end.
python3 -c 'import sys; d = bytearray(open(sys.argv[1], "rb").read()); d[len(d) // 3] ^= 1; open(sys.argv[1], "wb").write(d)' \
  "$W_TMP/tampered.exe"
if verify "$W_TMP/tampered.exe" >"$W_TMP/verify-tampered.log" 2>&1; then
  w_fail "a program with a changed byte still verifies"
fi
grep -q 'MISMATCH' "$W_TMP/verify-tampered.log" ||
  w_fail "the changed byte is not what failed: $(tail -n 3 "$W_TMP/verify-tampered.log")"
w_log "ok: the zip's program is signed and time-stamped and verifies; with a byte changed it does not"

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
