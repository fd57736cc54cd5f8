#!/usr/bin/env bash
# The main job on the bundled example: packs examples/demo into a
# self-extractor with mksfx (a description, a default folder, and setup.cmd to
# run afterwards), checks it as a ZIP, extracts it natively with the stub's own
# code, then runs the real sfx.exe under Wine: the dialog opens, Extract is
# pressed, the success message is read, and setup.cmd runs.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=out/example
# shellcheck source=tests/wine/wine_env.sh
. tests/wine/wine_env.sh

if [ -z "${SFX_WINE_DISPLAY_READY:-}" ]; then
  ./scripts/setup.sh
  ./scripts/build.sh >/dev/null
  rm -rf "$OUT"
  mkdir -p "$OUT"

  echo "== Packing examples/demo"
  dist/mksfx --description "Demo Tools 1.0 - unpacked by a Kovarin self-extractor" \
    --folder 'C:\DemoTools' --run '##setup.cmd' -o "$OUT/demo-setup.exe" examples/demo
  dist/mksfx --info "$OUT/demo-setup.exe"

  echo
  echo "== The SFX is also a ZIP"
  unzip -t "$OUT/demo-setup.exe"

  echo
  echo "== Extracting natively with sfx-extract"
  dist/sfx-extract "$OUT/demo-setup.exe" "$OUT/native"
  diff -r examples/demo "$OUT/native" && echo "native extraction matches examples/demo"

  # The rest needs a display: a private virtual one.
  wine_display "$@"
fi

echo
echo "== Running demo-setup.exe under Wine"
wine_prefix "$PWD/$OUT/wineprefix"
trap wine_stop EXIT
wine_start
sfx_win=$(winpath "$(realpath "$OUT/demo-setup.exe")")
cat >"$OUT/press-extract.txt" <<SCRIPT
start "$sfx_win"
window "Kovarin Browser"
text FolderField "C:\\DemoTools"
text DescriptionField "Demo Tools 1.0 - unpacked by a Kovarin self-extractor"
click ExtractButton
message "Kovarin Browser" information "All files have been successfully extracted."
exit 0
SCRIPT
wine build/win32/sfxdriver.exe "$(winpath "$(realpath "$OUT/press-extract.txt")")" </dev/null 2>&1 | tr -d '\r'

target=$WINEPREFIX/drive_c/DemoTools
for _ in $(seq 60); do [ -f "$target/installed.txt" ] && break; sleep 0.5; done
diff -r -x installed.txt examples/demo "$target" && echo "Wine extraction matches examples/demo"
echo "setup.cmd wrote: $(tr -d '\r' <"$target/installed.txt")"
