# The packager's branding under Wine: a self-extractor made by mksfx with an
# icon, version texts, a title and --admin, read back through the platform's
# own interfaces, run, and signed. Sourced by run.sh after scenarios.sh.

BRANDED_TITLE="Демо Tools 2.1 Setup"
# 2024-05-06 07:08:10 UTC: the packed files' time.
BRANDED_TIME=1714979290

# pack ARGS...: mksfx with the stub under test; the native build's when there
# is one, else mksfx.exe under Wine. Paths in ARGS are relative to the
# scenario's folder, which both read the same way.
pack() {
  local native=${SFX_MKSFX:-$ROOT/build/native/tools/mksfx/mksfx}
  if [ -x "$native" ]; then
    "$native" --stub "$STUB" "$@"
  else
    wine "$BUILD/tools/mksfx/mksfx.exe" --stub "$(winpath "$STUB")" "$@" </dev/null 2>&1 | tr -d '\r'
    [ "${PIPESTATUS[0]}" = 0 ]
  fi
}

# branded_sfx NAME: the tree src (made once) packed with every branding option.
branded_sfx() {
  if [ ! -d src ]; then
    mkdir -p src/docs src/bin
    for i in $(seq 30); do echo "line $i of the guide"; done >src/docs/guide.txt
    echo "read me" >src/readme.txt
    head -c 5000 /dev/urandom >src/bin/tool.dat
    find src -type f -exec touch -d "@$BRANDED_TIME" {} +
    python3 "$ROOT/tests/mksfx/make_ico.py" demo.ico 16:bmp:32 32:bmp:32 48:bmp:8 256:png:32
  fi
  pack --icon demo.ico --title "$BRANDED_TITLE" --admin \
    --version-info FileVersion=2.1.0.7 --version-info "ProductName=Демо Tools" \
    --version-info "CompanyName=Kovarin Demo" --version-info "LegalCopyright=© 2024 Kovarin Demo" \
    --description "Demo Tools 2.1: the tools and their guide." -o "$1" src
}

# The version texts and numbers read back through GetFileVersionInfoW, the
# execution level through the loader's activation context, then the SFX
# under its title: the dialog and its message, the tree exactly, and each
# file's time as its DOS time read in the user's zone (UTC when packed).
scenario_branded_sfx() {
  branded_sfx branded.exe
  local exe
  exe=$(winpath "$SCENARIO_DIR/branded.exe")
  drive <<EOF
version-text "$exe" FileVersion 2.1.0.7
version-text "$exe" ProductVersion 2.1.0.7
version-text "$exe" ProductName "Демо Tools"
version-text "$exe" CompanyName "Kovarin Demo"
version-text "$exe" LegalCopyright "© 2024 Kovarin Demo"
version-text "$exe" FileDescription "$BRANDED_TITLE"
version-text "$exe" OriginalFilename branded.exe
version-number "$exe" file 2.1.0.7
version-number "$exe" product 2.1.0.7
run-level "$exe" requireAdministrator
run-level "$(winpath "$STUB")" asInvoker
start "$exe"
window "$BRANDED_TITLE"
text DescriptionField "Demo Tools 2.1: the tools and their guide."
set-text FolderField "$(winpath "$SCENARIO_DIR/out")"
click ExtractButton
message "$BRANDED_TITLE" information "$SUCCESS"
exit 0
EOF
  diff -r src out || fail "the extracted tree differs from the packed one"
  # The DOS fields hold the UTC time; the stub takes them as local time, with
  # the zone's offset of today, as LocalFileTimeToFileTime does.
  local offset shown expected
  offset=$(date +%z)
  offset=$(( ${offset:0:1}1 * (10#${offset:1:2} * 3600 + 10#${offset:3:2} * 60) ))
  expected=$(date -d "@$((BRANDED_TIME - offset))" '+%Y-%m-%d %H:%M:%S')
  shown=$(find out -type f -printf '%TY-%Tm-%Td %TH:%TM:%TS\n' | sed 's/\.[0-9]*$//' | sort -u)
  [ "$shown" = "$expected" ] || fail "extracted times $shown, expected $expected: the packed UTC time read as local time"
}

# The same SFX signed with osslsigncode and a throwaway certificate: the
# signature verifies, --info reads the archive up to it, and the signed
# program still extracts exactly.
scenario_branded_sfx_signed() {
  command -v osslsigncode >/dev/null && command -v openssl >/dev/null ||
    fail "osslsigncode and openssl are needed (scripts/setup.sh installs them)"
  branded_sfx branded.exe
  openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
    -subj "/CN=Kovarin Demo test signer" 2>/dev/null
  osslsigncode sign -certs cert.pem -key key.pem -n "$BRANDED_TITLE" -in branded.exe -out signed.exe >/dev/null
  osslsigncode verify -CAfile cert.pem -in signed.exe >verify.txt 2>&1 || { cat verify.txt; fail "the signature does not verify"; }
  pack --info signed.exe >info.txt
  grep -q "^Signature: a certificate table of" info.txt || fail "--info does not see the signature"
  grep -q "execution level:      requireAdministrator" info.txt || fail "--info does not see the execution level"
  local exe
  exe=$(winpath "$SCENARIO_DIR/signed.exe")
  drive <<EOF
run-level "$exe" requireAdministrator
version-text "$exe" FileVersion 2.1.0.7
start "$exe"
window "$BRANDED_TITLE"
set-text FolderField "$(winpath "$SCENARIO_DIR/out")"
click ExtractButton
message "$BRANDED_TITLE" information "$SUCCESS"
exit 0
EOF
  diff -r src out || fail "the signed SFX extracts another tree"
}

# Not a test: the branded dialog and its message for the README, taken on
# request by scripts/screenshots.sh.
scenario_screenshots_branded() {
  [ -n "${SFX_SCREENSHOTS_DIR:-}" ] || fail "SFX_SCREENSHOTS_DIR is not set"
  # The Cyrillic of the title in a font that has it, as on Windows.
  screenshot_prefix fonts
  branded_sfx branded.exe
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/branded.exe")"
window "$BRANDED_TITLE"
set-text FolderField "C:\\Program Files\\Demo Tools"
capture "$(winpath "$SCENARIO_DIR/branded.bmp")"
set-text FolderField "$(winpath "$SCENARIO_DIR/out")"
click ExtractButton
capture-message "$(winpath "$SCENARIO_DIR/branded-message.bmp")"
message "$BRANDED_TITLE" information "$SUCCESS"
exit 0
EOF
  mkdir -p "$SFX_SCREENSHOTS_DIR"
  for shot in branded branded-message; do
    convert "$SCENARIO_DIR/$shot.bmp" "$SFX_SCREENSHOTS_DIR/$shot.png"
  done
}
