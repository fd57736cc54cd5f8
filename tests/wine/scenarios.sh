# The end-to-end scenarios, one function each; run.sh runs every function
# named scenario_* in a fresh folder $SCENARIO_DIR, with set -e.
#
# Captions and message texts are the exact ones the user sees. Every run ends
# with its exit code: 0 complete, 1 cancelled, 2 failed, 3 unreadable.
BROWSER="Kovarin Browser"
STARTUP_CAPTION="Kovarin Self-Extracting       "
SUCCESS="All files have been successfully extracted."
# The success when existing files were kept (overwriting off).
KEPT="$SUCCESS%N%Existing files were not overwritten."
FAILURE="Couldn't extract the selected files."
# The failure report's line with the number of entries that failed, the first next.
failed() { echo "$FAILURE%N%Failed entries: $1. First:%N%"; }
CANCELLED="Extraction cancelled."

# ------------------------------------------------------------ main dialog ----

# The main dialog as it opens, for the OptionsBlock variants that decide it:
# name, flags ("none": no block), overwrite box checked, box present,
# FileList button and its hint shown.
scenario_initial_state() {
  local rows=(
    "no-block    none  1 1 1"
    "flags-0A    0x0A  1 1 1"
    "flags-02    0x02  0 1 1"
    "flags-1A    0x1A  0 1 1"
    "flags-01    0x01  0 1 0"
    "flags-00    0x00  0 1 0"
    "flags-0E    0x0E  1 0 1"
    "flags-06    0x06  0 0 1"
  )
  mkdir -p cwd
  local script="" name flags checked box list
  for row in "${rows[@]}"; do
    read -r name flags checked box list <<<"$row"
    if [ "$flags" = none ]; then sfx "$name.exe" "$FIXTURES/basic.zip"; else sfx "$name.exe" "$FIXTURES/basic.zip" --flags "$flags"; fi
    script+="
# $name
start \"$(winpath "$SCENARIO_DIR/$name.exe")\" \"$(winpath "$SCENARIO_DIR/cwd")\"
window \"$BROWSER\"
text FolderField \"$(winpath "$SCENARIO_DIR/cwd")\"
focus FolderField
all-selected FolderField
text DescriptionField \"\"
visible OverwriteCheckBox $box
visible FileListButton $list
visible FileListHint $list
visible ExtractButton 1
visible BrowseButton 1
"
    [ "$box" = 1 ] && script+="checked OverwriteCheckBox $checked
"
    script+="click CancelButton
exit 1
"
  done
  drive <<<"$script"
  [ ! -e "$SCENARIO_DIR/cwd/a.txt" ] || fail "Cancel extracted files"
}

# A description and a default folder from the OptionsBlock; a folder ending in
# a backslash shows with it, and extraction goes there.
scenario_description_and_default_folder() {
  local target=$SCENARIO_DIR/chosen
  sfx pkg.exe "$FIXTURES/basic.zip" --flags 0x0A --description "Kovarin test package, version 1.0" \
    --folder "$(winpath "$target")\\"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
text DescriptionField "Kovarin test package, version 1.0"
text FolderField "$(winpath "$target")\\"
click ExtractButton
message "$BROWSER" information "$SUCCESS"
exit 0
EOF
  same_tree "$target" "$FIXTURES/basic.zip"
}

# "##" as the default folder is a fresh folder in the temporary folder, gone
# again when the dialog is cancelled; a folder text that only begins with "##"
# is taken as written.
scenario_temp_folder_marker() {
  sfx temp.exe "$FIXTURES/basic.zip" --flags 0x0A --folder "##"
  sfx literal.exe "$FIXTURES/basic.zip" --flags 0x0A --folder "##x"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/temp.exe")"
window "$BROWSER"
text-starts FolderField "%TEMP%sfx" 16
click CancelButton
exit 1
start "$(winpath "$SCENARIO_DIR/literal.exe")"
window "$BROWSER"
text FolderField "##x"
click CancelButton
exit 1
EOF
}

# Extract into a fresh folder typed into the field: folders are created,
# every file equals unzip's, with the entries' times.
scenario_extract_fresh_folder() {
  sfx pkg.exe "$FIXTURES/basic.zip"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
set-text FolderField "$(winpath "$SCENARIO_DIR/new/deeper")"
click ExtractButton
message "$BROWSER" information "$SUCCESS"
exit 0
EOF
  same_tree "$SCENARIO_DIR/new/deeper" "$FIXTURES/basic.zip"
}

# An emptied folder field means the current folder, and the field shows it.
scenario_empty_field_is_current_folder() {
  mkdir -p cwd
  sfx pkg.exe "$FIXTURES/basic.zip"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")" "$(winpath "$SCENARIO_DIR/cwd")"
window "$BROWSER"
set-text FolderField ""
click ExtractButton
message "$BROWSER" information "$SUCCESS"
exit 0
EOF
  same_tree "$SCENARIO_DIR/cwd" "$FIXTURES/basic.zip"
}

# Existing files with the overwrite switch on (by default, or toggled on) are
# replaced, a read-only one too, and the new file has the entry's attributes;
# with it off (by flags, or toggled off) they are kept, count as done, and the
# success message says so. Rows: name, flags, clicks on the box, files replaced.
scenario_overwrite_switch() {
  local rows=(
    "default-on  none 0 1"
    "flags-off   0x02 0 0"
    "toggled-on  0x02 1 1"
    "toggled-off 0x0A 1 0"
    "hidden-on   0x0E 0 1"
    "hidden-off  0x06 0 0"
  )
  local name flags clicks replaced
  for row in "${rows[@]}"; do
    read -r name flags clicks replaced <<<"$row"
    local out=$SCENARIO_DIR/$name
    mkdir -p "$out/Docs"
    echo "kept" >"$out/a.txt"
    echo "kept" >"$out/Docs/readme.txt"
    chmod 444 "$out/a.txt"
    if [ "$flags" = none ]; then sfx "$name.exe" "$FIXTURES/basic.zip"; else sfx "$name.exe" "$FIXTURES/basic.zip" --flags "$flags"; fi
    local toggles=""
    if [ "$clicks" = 1 ]; then
      toggles="checked OverwriteCheckBox $((1 - replaced))
click OverwriteCheckBox
sleep 300
checked OverwriteCheckBox $replaced"
    fi
    drive <<EOF
start "$(winpath "$SCENARIO_DIR/$name.exe")"
window "$BROWSER"
set-text FolderField "$(winpath "$out")"
$toggles
click ExtractButton
message "$BROWSER" information "$([ "$replaced" = 1 ] && echo "$SUCCESS" || echo "$KEPT")"
exit 0
EOF
    if [ "$replaced" = 1 ]; then
      same_tree "$out" "$FIXTURES/basic.zip"
      [ -z "$(find "$out" -name '~sfx*')" ] || fail "$name: a temporary file was left"
      # The read-only file was replaced, and the new one has the entry's attributes.
      [ "$(stat -c %a "$out/a.txt")" != 444 ] || fail "$name: a.txt kept the old file's read-only attribute"
    else
      [ "$(cat "$out/a.txt")" = kept ] && [ "$(cat "$out/Docs/readme.txt")" = kept ] || fail "$name: an existing file was replaced"
      [ -f "$out/Zeta.txt" ] && [ -f "$out/Docs/Deep/data.bin" ] || fail "$name: missing files were not extracted"
    fi
  done
}

# The overwrite box toggles on each click and never by itself.
scenario_overwrite_box_toggles() {
  sfx pkg.exe "$FIXTURES/basic.zip" --flags 0x02
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
checked OverwriteCheckBox 0
click OverwriteCheckBox
sleep 300
checked OverwriteCheckBox 1
click OverwriteCheckBox
sleep 300
checked OverwriteCheckBox 0
click CancelButton
exit 1
EOF
}

# Cancel, Escape and the close box end the SFX without writing anything.
scenario_cancel_and_escape() {
  mkdir -p cwd
  sfx pkg.exe "$FIXTURES/basic.zip"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")" "$(winpath "$SCENARIO_DIR/cwd")"
window "$BROWSER"
click CancelButton
exit 1
start "$(winpath "$SCENARIO_DIR/pkg.exe")" "$(winpath "$SCENARIO_DIR/cwd")"
window "$BROWSER"
key FolderField escape
exit 1
start "$(winpath "$SCENARIO_DIR/pkg.exe")" "$(winpath "$SCENARIO_DIR/cwd")"
window "$BROWSER"
close
exit 1
EOF
  [ -z "$(ls -A cwd)" ] || fail "files were written: $(ls -A cwd)"
}

# The folder browser says what to choose and opens at the folder in the field
# or, when that does not exist yet, at the nearest folder above it.
scenario_browse_opens_at_the_field() {
  # Folders of the prefix's drive C: that Wine's browser shows reliably (it
  # does not show the folders of Z:, and misses folders just made).
  sfx pkg.exe "$FIXTURES/basic.zip"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
set-text FolderField "C:\\windows\\system32"
click BrowseButton
browse-text "Choose the folder to extract to."
browse-ok
window "$BROWSER"
text FolderField "C:\\windows\\system32"
set-text FolderField "C:\\windows\\not\\made\\yet"
click BrowseButton
browse-ok
window "$BROWSER"
text FolderField "C:\\windows"
click CancelButton
exit 1
EOF
}

# A cancelled folder browser leaves the field as the user typed it.
scenario_browse_cancelled() {
  sfx pkg.exe "$FIXTURES/basic.zip"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
set-text FolderField "C:\\typed by hand"
click BrowseButton
browse-cancel
window "$BROWSER"
text FolderField "C:\\typed by hand"
click CancelButton
exit 1
EOF
}

# ---------------------------------------------------------------- file list ----

# The file list shows every entry, sorted without regard to case, all
# selected; extracting a few rows writes only those and closes both dialogs.
scenario_file_list_some_rows() {
  local out=$SCENARIO_DIR/out
  sfx pkg.exe "$FIXTURES/basic.zip"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
# The file list extracts into the folder that the field shows.
set-text FolderField "$(winpath "$out")"
click FileListButton
window "File List"
rows MainList ${BASIC_ROWS[*]}
selected MainList 0 1 2 3 4 5
select MainList 0 0
select MainList 2 0
select MainList 5 0
selected MainList 1 3 4
click ExtractButton
message "$BROWSER" information "$SUCCESS"
exit 0
EOF
  [ "$(cd "$out" && find . -type f | sort | tr '\n' ' ')" = "./Docs/readme.txt ./beta.txt ./tiny.txt " ] ||
    fail "extracted: $(cd "$out" && find . -type f | sort | tr '\n' ' ')"
  cmp "$out/beta.txt" "$FIXTURES/basic/beta.txt"
}

# No row selected: Extract writes nothing, says nothing, and the list stays;
# Cancel and reopen selects every row again.
scenario_file_list_nothing_selected() {
  mkdir -p cwd
  sfx pkg.exe "$FIXTURES/basic.zip"
  local deselect=""
  for i in 0 1 2 3 4 5; do deselect+="select MainList $i 0
"; done
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")" "$(winpath "$SCENARIO_DIR/cwd")"
window "$BROWSER"
click FileListButton
window "File List"
$deselect
selected MainList
click ExtractButton
stays 2
no-message
click CancelButton
closes
window "$BROWSER"
click FileListButton
window "File List"
selected MainList 0 1 2 3 4 5
click CancelButton
closes
window "$BROWSER"
click CancelButton
exit 1
EOF
  [ -z "$(ls -A cwd)" ] || fail "files were written: $(ls -A cwd)"
}

# A file that cannot be created fails the pass; only its row stays selected,
# and Extract again after the cause is gone finishes the job.
scenario_file_list_retry_after_failure() {
  local out=$SCENARIO_DIR/out
  mkdir -p "$out/Zeta.txt"   # a folder where a file must go
  sfx pkg.exe "$FIXTURES/basic.zip" --flags 0x0A --folder "$(winpath "$out")"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
click FileListButton
window "File List"
click ExtractButton
ask "$BROWSER" exclamation "Cannot open file $(winpath "$out")\\Zeta.txt%N%A folder of that name is in the way." ok
message "$BROWSER" stop "$(failed 1)Zeta.txt: cannot create the file"
selected MainList 5
rmdir "$(winpath "$out")\\Zeta.txt"
click ExtractButton
message "$BROWSER" information "$SUCCESS"
exit 0
EOF
  same_tree "$out" "$FIXTURES/basic.zip"
}

# ---------------------------------------------------------------- password ----

# The prompt names its entry in any script: a Japanese name, then a Cyrillic
# one (each with its own password), read back in UTF-16.
scenario_password_prompt_unicode_names() {
  local out=$SCENARIO_DIR/out
  sfx pkg.exe "$FIXTURES/encrypted-unicode.zip"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
set-text FolderField "$(winpath "$out")"
click ExtractButton
window "Password"
text PasswordEntryName "資料/説明書.txt"
set-text PasswordField "first"
click Ok
closes
window "Password"
text PasswordEntryName "Юрий/отчёт.txt"
set-text PasswordField "second"
click Ok
closes
message "$BROWSER" information "$SUCCESS"
exit 0
EOF
  [ "$(cat "$out/資料/説明書.txt")" = "content of 資料/説明書.txt" ] || fail "the Japanese entry was not written"
  [ "$(cat "$out/Юрий/отчёт.txt")" = "content of Юрий/отчёт.txt" ] || fail "the Cyrillic entry was not written"
}

# The prompt names its entry and, from the second try on, says that the last
# password was wrong. Three wrong passwords: a box names the entry, and OK
# goes on with the next one; Escape leaves that one's prompt, skipping it. The
# report names the first of the two. Extract again with the right password
# writes both encrypted entries with one prompt (the password is remembered).
scenario_password_prompt() {
  local out=$SCENARIO_DIR/out
  sfx pkg.exe "$FIXTURES/encrypted.zip"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
set-text FolderField "$(winpath "$out")"
click ExtractButton
window "Password"
text PasswordField ""
text PasswordEntryName "secret1.txt"
text WrongPasswordNote ""
set-text PasswordField "wrong"
click Ok
closes
window "Password"
text PasswordField ""
text PasswordEntryName "secret1.txt"
text WrongPasswordNote "Wrong password, try again."
click Ok
closes
window "Password"
text WrongPasswordNote "Wrong password, try again."
set-text PasswordField "Kovarin"
click Ok
closes
ask "$BROWSER" exclamation "Wrong password, not extracted: secret1.txt" ok
window "Password"
text PasswordEntryName "sub/secret2.txt"
text WrongPasswordNote ""
key PasswordField escape
closes
message "$BROWSER" stop "$(failed 2)secret1.txt: wrong password"
window "$BROWSER"
stays 1
click ExtractButton
window "Password"
text PasswordEntryName "secret1.txt"
text WrongPasswordNote ""
set-text PasswordField "kovarin"
click Ok
closes
message "$BROWSER" information "$SUCCESS"
exit 0
EOF
  same_tree "$out" "$FIXTURES/encrypted.zip" -P kovarin
}

# Three wrong passwords, and Cancel in the box that names the entry: the pass
# stops there as Cancel stops it: the entry before is written, the encrypted
# ones are not, nothing is started, and the run ends as cancelled.
scenario_password_three_wrong() {
  local out=$SCENARIO_DIR/out
  sfx pkg.exe "$FIXTURES/encrypted.zip"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
set-text FolderField "$(winpath "$out")"
click ExtractButton
window "Password"
set-text PasswordField "one"
click Ok
closes
window "Password"
set-text PasswordField "two"
click Ok
closes
window "Password"
set-text PasswordField "three"
click Ok
closes
ask "$BROWSER" exclamation "Wrong password, not extracted: secret1.txt" cancel
message "$BROWSER" exclamation "$CANCELLED"
gone "Password"
exit 1
EOF
  [ "$(cd "$out" && find . -type f)" = "./plain.txt" ] || fail "written: $(cd "$out" && find . -type f | tr '\n' ' ')"
  cmp "$out/plain.txt" "$FIXTURES/encrypted/plain.txt"
}

# The prompt left with its Cancel button, or with its close box: that entry
# is skipped, the next one asks for its own password and is written, and the
# report names the skipped entry; the dialog stays for another try.
scenario_password_prompt_left() {
  sfx pkg.exe "$FIXTURES/encrypted.zip"
  local way out
  for way in "click Cancel" "close"; do
    out=$SCENARIO_DIR/out-${way// /-}
    drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
set-text FolderField "$(winpath "$out")"
click ExtractButton
window "Password"
text PasswordEntryName "secret1.txt"
set-text PasswordField "kovarin"
$way
closes
window "Password"
text PasswordEntryName "sub/secret2.txt"
text WrongPasswordNote ""
set-text PasswordField "kovarin"
click Ok
closes
message "$BROWSER" stop "$(failed 1)secret1.txt: no password"
window "$BROWSER"
stays 1
click CancelButton
exit 2
EOF
    [ "$(cd "$out" && find . -type f | sort | tr '\n' ' ')" = "./plain.txt ./sub/secret2.txt " ] ||
      fail "$way: written: $(cd "$out" && find . -type f | tr '\n' ' ')"
    cmp "$out/sub/secret2.txt" "$FIXTURES/encrypted/sub/secret2.txt"
  done
}

# ---------------------------------------------------------------- launch ----

# After a successful extraction the LaunchCommand starts: "##" is the target
# folder, text after "|" the parameters.
scenario_launch_after_success() {
  local out=$SCENARIO_DIR/out
  sfx pkg.exe "$FIXTURES/launch.zip" --flags 0x0A --folder "$(winpath "$out")" --command "##run.bat|hello"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
click ExtractButton
message "$BROWSER" information "$SUCCESS"
exit 0
EOF
  wait_for_file "$out/marker.txt" || fail "the LaunchCommand did not run"
  sleep 0.5
  [ "$(tr -d '\r' <"$out/marker.txt")" = "launched hello" ] || fail "marker: $(cat "$out/marker.txt")"
  rm "$out/marker.txt"
  same_tree "$out" "$FIXTURES/launch.zip"
}

# A failed extraction launches nothing.
scenario_no_launch_after_failure() {
  local out=$SCENARIO_DIR/out
  mkdir -p "$out/payload.txt"
  sfx pkg.exe "$FIXTURES/launch.zip" --flags 0x0A --folder "$(winpath "$out")" --command "##run.bat"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
click ExtractButton
ask "$BROWSER" exclamation "Cannot open file $(winpath "$out")\\payload.txt%N%A folder of that name is in the way." ok
message "$BROWSER" stop "$(failed 1)payload.txt: cannot create the file"
stays 1
click CancelButton
exit 2
EOF
  sleep 2
  [ ! -e "$out/marker.txt" ] || fail "the LaunchCommand ran after a failure"
}

# A command that cannot be started is named in a message after the success
# message, and the run ends as failed.
scenario_launch_failure_is_reported() {
  local out=$SCENARIO_DIR/out
  sfx pkg.exe "$FIXTURES/launch.zip" --flags 0x0A --folder "$(winpath "$out")" --command "##missing.exe|/quiet"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
click ExtractButton
message "$BROWSER" information "$SUCCESS"
message "$BROWSER" stop "Cannot start program $(winpath "$out")\\missing.exe"
exit 2
EOF
  same_tree "$out" "$FIXTURES/launch.zip"
}

# ---------------------------------------------------------------- no dead ends ----

# Folder texts that cannot be folders end the pass with "Error in directory "
# (they used to crash the SFX); the dialog stays for a better folder. The
# archive's first entry lies at its top, so the folder named is the text.
scenario_folder_texts_that_are_no_folder() {
  local text
  sfx pkg.exe "$FIXTURES/launch.zip"
  for text in 'CC:\out\x' ' C:\lead' 'C:\out\a:b\c'; do
    drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
set-text FolderField "$text"
click ExtractButton
message "$BROWSER" exclamation "Error in directory $text"
message "$BROWSER" stop "$FAILURE"
window "$BROWSER"
stays 1
click CancelButton
exit 2
EOF
  done
}

# A file where the target folder, or a folder above it, should be: one
# message naming the folder ends the pass, not one message per entry.
scenario_file_in_place_of_the_folder() {
  echo "a file" >blocker
  sfx pkg.exe "$FIXTURES/launch.zip"
  local target
  for target in "$SCENARIO_DIR/blocker" "$SCENARIO_DIR/blocker/below"; do
    drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
set-text FolderField "$(winpath "$target")"
click ExtractButton
message "$BROWSER" exclamation "Error in directory $(winpath "$target")"
message "$BROWSER" stop "$FAILURE"
window "$BROWSER"
no-message
click CancelButton
exit 2
EOF
  done
  [ "$(cat blocker)" = "a file" ] || fail "the file was changed"
}

# ---------------------------------------------------------------- progress ----

# A 1 GiB entry: the percentage moves on while it is written, the window
# answers all along, the bar stands at 100% under the success message, and
# the file is whole.
scenario_progress_large_entry() {
  local out=$SCENARIO_DIR/out
  sfx pkg.exe "$(big_archive)"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
text ProgressPercent ""
set-text FolderField "$(winpath "$out")"
click ExtractButton
progress ProgressPercent 100 5
text ProgressPercent "100%"
message "$BROWSER" information "$SUCCESS"
exit 0
EOF
  [ "$(stat -c %s "$out/2-big.bin")" = 1073741824 ] || fail "2-big.bin has $(stat -c %s "$out/2-big.bin") bytes"
  [ -z "$(tr -d '\0' <"$out/2-big.bin" | head -c 1)" ] || fail "2-big.bin is not all zeros"
  rm "$out/2-big.bin"
  [ "$(cat "$out/3-last.txt")" = last ] || fail "3-last.txt differs"
}

# Cancel, Escape and the close box, each used while the 1 GiB entry is being
# written: everything else is disabled meanwhile; the pass stops within a
# second, the unfinished file is removed, the entries before it stay, one
# message says so, the command is not started, and the run ends as cancelled.
scenario_cancel_during_extraction() {
  sfx pkg.exe "$(big_archive)" --flags 0x0A --command "##0-run.bat|launched"
  local way out
  for way in "click CancelButton" "key CancelButton escape" "close"; do
    out=$SCENARIO_DIR/out-${way// /-}
    drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
set-text FolderField "$(winpath "$out")"
click ExtractButton
progress ProgressPercent 5 1
enabled ExtractButton 0
enabled FileListButton 0
enabled BrowseButton 0
enabled CancelButton 1
$way
within 1000
message "$BROWSER" exclamation "$CANCELLED"
exit 1
EOF
    [ "$(cat "$out/1-first.txt")" = first ] || fail "$way: the entry before was not kept"
    [ ! -e "$out/2-big.bin" ] || fail "$way: the unfinished file was left"
    [ ! -e "$out/3-last.txt" ] || fail "$way: an entry after the cancel was written"
  done
  sleep 2
  [ -z "$(ls "$SCENARIO_DIR"/out-*/marker.txt 2>/dev/null)" ] || fail "the command was started after a cancel"
}

# Cancel while an entry is written over a file of the user's (overwriting
# on): the entry was going to a temporary file beside it, which goes; the
# user's file stays as it was: its bytes, its time, its read-only attribute.
scenario_cancel_keeps_the_users_file() {
  local out=$SCENARIO_DIR/out
  mkdir -p "$out"
  echo "the user's" >"$out/2-big.bin"
  touch -d "2020-02-02 10:00:00" "$out/2-big.bin"
  chmod 444 "$out/2-big.bin"
  local before
  before=$(stat -c '%s %Y %a' "$out/2-big.bin")
  sfx pkg.exe "$(big_archive)" --flags 0x0A
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
set-text FolderField "$(winpath "$out")"
click ExtractButton
progress ProgressPercent 5 1
click CancelButton
within 1000
message "$BROWSER" exclamation "$CANCELLED"
exit 1
EOF
  [ "$(stat -c '%s %Y %a' "$out/2-big.bin")" = "$before" ] || fail "the user's file changed: $(stat -c '%s %Y %a' "$out/2-big.bin")"
  [ "$(cat "$out/2-big.bin")" = "the user's" ] || fail "the user's file lost its content"
  [ "$(cd "$out" && ls -A | tr '\n' ' ')" = "0-run.bat 1-first.txt 2-big.bin " ] ||
    fail "left in the folder: $(cd "$out" && ls -A | tr '\n' ' ')"
}

# Two SFX writing the same folder at once (two installers started together)
# never leave a mix: each file is whole, and a writer that could not replace
# a file says so. First the same package twice at once, whatever the order
# of their steps; then a package with a file of the same name while the
# first is held halfway through writing that file.
scenario_two_sfx_at_once() {
  mkdir -p src
  for n in $(seq 100); do echo "file $n of the package" >"src/file$n.txt"; done
  head -c 200000000 /dev/zero >src/large.bin
  find src -exec touch -d "2021-03-04 05:06:08" {} +
  (cd src && zip -q -X -D -1 "$SCENARIO_DIR/pkg.zip" large.bin file*.txt)
  rm -rf src
  sfx pkg.exe pkg.zip --flags 0x0A --folder "$(winpath "$SCENARIO_DIR/out")"
  # The runs' boxes depend on the order of their steps: each script presses
  # OK in every box and prints it, and the exit code.
  drive >first.log <<EOF &
patience 60
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
click ExtractButton
answer-all
EOF
  local first=$!
  SCRIPT_COUNT=$((SCRIPT_COUNT + 1))
  drive >second.log <<EOF
patience 60
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
click ExtractButton
answer-all
EOF
  wait "$first"
  cat first.log second.log
  same_tree out pkg.zip
  local log
  for log in first.log second.log; do
    case $(sed -n 's/^exit: //p' $log) in
      0) grep -qxF "box: $SUCCESS" $log || fail "$log: success without its message" ;;
      2) grep -q "^box: Cannot .*%N%The file is in use by another program.$" $log || fail "$log: a failure without its reason" ;;
      *) fail "$log: exit code $(sed -n 's/^exit: //p' $log)" ;;
    esac
  done
  [ -z "$(find out -name '~sfx*')" ] || fail "a temporary file was left: $(find out -name '~sfx*')"

  # The package with 1 GiB in 2-big.bin, held at a fifth of it; meanwhile a
  # small package with its own 2-big.bin cannot replace the file and says
  # why. Then the first finishes, and the file is wholly its own.
  mkdir -p small && echo "the small package's 2-big.bin" >small/2-big.bin
  (cd small && zip -q -X "$SCENARIO_DIR/small.zip" 2-big.bin)
  sfx big.exe "$(big_archive)" --flags 0x0A --folder "$(winpath "$SCENARIO_DIR/mid")"
  sfx small.exe small.zip --flags 0x0A --folder "$(winpath "$SCENARIO_DIR/mid")"
  drive >big.log <<EOF &
start "$(winpath "$SCENARIO_DIR/big.exe")"
window "$BROWSER"
click ExtractButton
progress ProgressPercent 20 1
suspend
touch "$(winpath "$SCENARIO_DIR/held")"
patience 60
wait-file "$(winpath "$SCENARIO_DIR/small-done")"
resume
message "$BROWSER" information "$SUCCESS"
exit 0
EOF
  local big=$!
  SCRIPT_COUNT=$((SCRIPT_COUNT + 1))
  wait_for_file held || fail "the big package was not held"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/small.exe")"
window "$BROWSER"
click ExtractButton
ask "$BROWSER" exclamation "Cannot write file $(winpath "$SCENARIO_DIR/mid")\\2-big.bin%N%The file is in use by another program." ok
message "$BROWSER" stop "$(failed 1)2-big.bin: cannot write"
window "$BROWSER"
click CancelButton
exit 2
EOF
  touch small-done
  wait "$big" || { cat big.log; fail "the big package failed"; }
  [ "$(stat -c %s mid/2-big.bin)" = 1073741824 ] && [ -z "$(tr -d '\0' <mid/2-big.bin | head -c 1)" ] ||
    fail "2-big.bin is not the big package's, whole"
  rm mid/2-big.bin
  [ -z "$(find mid -name '~sfx*')" ] || fail "a temporary file was left: $(find mid -name '~sfx*')"
}

# write_protect DIR / write_unprotect DIR: a folder the user may not write.
# Root writes anywhere, so for root the folder is made immutable instead.
write_protect() {
  if [ "$(id -u)" = 0 ]; then chattr +i "$1" || fail "cannot make $1 immutable (chattr +i needs CAP_LINUX_IMMUTABLE)"
  else chmod a-w "$1"; fi
}
write_unprotect() {
  if [ "$(id -u)" = 0 ]; then chattr -i "$1"; else chmod u+w "$1"; fi
}

# A folder the user may not write: each file's box says why and offers to
# stop. Cancel in the second box ends the pass as Cancel does; OK in every
# box tries every file, and the report counts them and names the first.
scenario_write_protected_folder() {
  local out=$SCENARIO_DIR/out
  mkdir -p "$out"
  python3 - "$SCENARIO_DIR/three.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as archive:
    for name in ["one.txt", "two.txt", "three.txt"]:
        archive.writestr(name, "content of " + name)
PY
  sfx pkg.exe three.zip --flags 0x0A --folder "$(winpath "$out")"
  write_protect "$out"
  trap 'write_unprotect "$SCENARIO_DIR/out"' EXIT
  local denied="%N%Access is denied."
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
click ExtractButton
ask "$BROWSER" exclamation "Cannot open file $(winpath "$out")\\one.txt$denied" ok
ask "$BROWSER" exclamation "Cannot open file $(winpath "$out")\\two.txt$denied" cancel
message "$BROWSER" exclamation "$CANCELLED"
exit 1
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
click ExtractButton
ask "$BROWSER" exclamation "Cannot open file $(winpath "$out")\\one.txt$denied" ok
ask "$BROWSER" exclamation "Cannot open file $(winpath "$out")\\two.txt$denied" ok
ask "$BROWSER" exclamation "Cannot open file $(winpath "$out")\\three.txt$denied" ok
message "$BROWSER" stop "$(failed 3)one.txt: cannot create the file"
window "$BROWSER"
stays 1
click CancelButton
exit 2
EOF
  write_unprotect "$out"
  [ -z "$(ls -A "$out")" ] || fail "written: $(ls -A "$out")"
}

# ---------------------------------------------------------------- start-up ----

# The SFX cannot open its own file: one box with the full path, no dialog.
scenario_startup_cannot_open_self() {
  sfx pkg.exe "$FIXTURES/basic.zip"
  drive <<EOF
start-locked "$(winpath "$SCENARIO_DIR/pkg.exe")"
message "$STARTUP_CAPTION" stop "Cannot open file $(winpath "$SCENARIO_DIR/pkg.exe")"
exit 3
gone "$BROWSER"
EOF
}

# An archive without entries: the list pass says so before the dialog shows,
# twice when the file list is not offered (the archive is walked twice).
scenario_empty_archive() {
  sfx pkg.exe "$FIXTURES/empty.zip"
  sfx nolist.exe "$FIXTURES/empty.zip" --flags 0x08
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
message "$BROWSER" exclamation "Cannot read archive header"
window "$BROWSER"
click CancelButton
exit 3
start "$(winpath "$SCENARIO_DIR/nolist.exe")"
message "$BROWSER" exclamation "Cannot read archive header"
message "$BROWSER" exclamation "Cannot read archive header"
window "$BROWSER"
visible FileListButton 0
click CancelButton
exit 3
EOF
}

# A download cut short: one message naming the damage, no dialog, nothing
# written, no command started, and a non-zero exit code.
scenario_cut_download_is_refused() {
  local out=$SCENARIO_DIR/out
  sfx whole.exe "$FIXTURES/launch.zip" --flags 0x0A --folder "$(winpath "$out")" --command "##run.bat|hello"
  head -c "$(($(stat -c %s whole.exe) - 40))" whole.exe >cut.exe
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/cut.exe")"
message "$STARTUP_CAPTION" stop "The archive is damaged or incomplete. Nothing has been extracted."
exit 3
gone "$BROWSER"
EOF
  sleep 1
  [ ! -e "$out" ] || fail "something was written from a cut archive"
}

# Layouts that unzip and 7-Zip read: Python's zipfile with its directory in
# reverse order, then bytes appended behind it (as a download tool may leave
# them). And a file of the archive where a later entry's folder should be:
# that entry fails, named, and the entries after it are written.
scenario_other_layouts_and_a_collision() {
  local out=$SCENARIO_DIR/out clash=$SCENARIO_DIR/clash
  make_tree "$SCENARIO_DIR/src" a.txt sub/b.txt sub/deep/c.bin
  python3 - "$SCENARIO_DIR/src" "$SCENARIO_DIR/reversed.zip" "$SCENARIO_DIR/clash.zip" <<'PY'
import os, sys, zipfile
src, reversed_zip, clash_zip = sys.argv[1:]
with zipfile.ZipFile(reversed_zip, "w", zipfile.ZIP_DEFLATED) as archive:
    for name in ["a.txt", "sub/b.txt", "sub/deep/c.bin"]:
        archive.write(os.path.join(src, name), name)
    archive.filelist.reverse()
with zipfile.ZipFile(clash_zip, "w") as archive:
    for name in ["a", "a/b.txt", "c.txt"]:
        archive.writestr(name, "content of " + name)
PY
  head -c 3000 /dev/urandom >>reversed.zip
  sfx pkg.exe reversed.zip --flags 0x0A --folder "$(winpath "$out")"
  sfx clash.exe clash.zip --flags 0x0A --folder "$(winpath "$clash")"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
click ExtractButton
message "$BROWSER" information "$SUCCESS"
exit 0
start "$(winpath "$SCENARIO_DIR/clash.exe")"
window "$BROWSER"
click ExtractButton
ask "$BROWSER" exclamation "Error in directory $(winpath "$clash")\\a" ok
message "$BROWSER" stop "$(failed 1)a/b.txt: cannot create the file"
stays 1
click CancelButton
exit 2
EOF
  same_tree "$out" reversed.zip
  [ "$(cat "$clash/a")" = "content of a" ] || fail "the file a"
  [ "$(cat "$clash/c.txt")" = "content of c.txt" ] || fail "c.txt was not written after the failed entry"
}

# Opening an SFX and pressing Cancel changes nothing of the user's files, and
# a streamed archive (sizes only in data descriptors) extracts whole.
scenario_cancel_touches_nothing_and_streamed_extracts() {
  local out=$SCENARIO_DIR/out
  mkdir -p "$SCENARIO_DIR/src/sub" "$out"
  printf 'streamed text\r\n' >"$SCENARIO_DIR/src/a.txt"
  head -c 20000 /dev/urandom >"$SCENARIO_DIR/src/sub/b.bin"
  chmod 444 "$SCENARIO_DIR/src/a.txt"
  # DOS times have two-second steps; unzip reads the exact time from an extra field.
  touch -d "2024-01-06 10:20:30" "$SCENARIO_DIR/src/a.txt" "$SCENARIO_DIR/src/sub/b.bin" "$SCENARIO_DIR/src/sub"
  (cd "$SCENARIO_DIR/src" && bsdtar -a -cf "$SCENARIO_DIR/streamed.zip" a.txt sub)
  sfx pkg.exe "$SCENARIO_DIR/streamed.zip" --flags 0x0A --folder "$(winpath "$out")"
  echo "the user's own" >"$out/a.txt"
  chmod 644 "$out/a.txt"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
click CancelButton
exit 1
EOF
  [ "$(stat -c %a "$out/a.txt")" = 644 ] || fail "Cancel changed the attributes of a.txt"
  rm -rf "$out"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
click ExtractButton
message "$BROWSER" information "$SUCCESS"
exit 0
EOF
  same_tree "$out" "$SCENARIO_DIR/streamed.zip"
}

# Many small files in nested folders, stored in no particular order: every
# file arrives as unzip writes it, folders are made as the entries need them;
# again with overwriting off, an existing file is kept and the rest counts as
# done.
scenario_many_files_in_folders() {
  mkdir -p src
  python3 - src <<'PY'
import os, sys
for n in range(600):
    folder = f"{sys.argv[1]}/part{n % 3}/group{n // 3 % 20}/set{n % 7}"
    os.makedirs(folder, exist_ok=True)
    with open(f"{folder}/file{n}.txt", "w") as f:
        f.write(f"file {n} " * (n % 50 + 1) + "\n")
PY
  find src -exec touch -d "2021-03-04 05:06:08" {} +
  (cd src && zip -q -r -9 -D "$SCENARIO_DIR/many.zip" .)
  sfx pkg.exe many.zip
  sfx keep.exe many.zip --flags 0x02
  drive <<EOF
patience 120
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
set-text FolderField "$(winpath "$SCENARIO_DIR/out")"
click ExtractButton
message "$BROWSER" information "$SUCCESS"
exit 0
EOF
  same_tree "$SCENARIO_DIR/out" many.zip
  echo "the user's" >out/part1/group5/set2/file16.txt
  drive <<EOF
patience 120
start "$(winpath "$SCENARIO_DIR/keep.exe")"
window "$BROWSER"
set-text FolderField "$(winpath "$SCENARIO_DIR/out")"
click ExtractButton
message "$BROWSER" information "$KEPT"
exit 0
EOF
  [ "$(cat out/part1/group5/set2/file16.txt)" = "the user's" ] || fail "an existing file was replaced"
}

# ---------------------------------------------------------------- the image ----

# The shipped stub: a 32-bit Windows GUI executable of exactly 32768 bytes
# that imports only system DLLs (which Windows loads from System32, never
# from the folder the SFX sits in), with address randomisation and no-execute
# data, and a manifest that asks for no elevation.
scenario_image_is_a_small_gui_pe32() {
  local objdump=i686-w64-mingw32-objdump
  [ "$(stat -c %s "$STUB")" = 32768 ] || fail "the stub is $(stat -c %s "$STUB") bytes, not 32768"
  $objdump -f "$STUB" | grep -q "file format pei-i386" || fail "not a 32-bit PE image"
  local headers
  headers=$($objdump -p "$STUB")
  grep -q "^Magic[[:space:]]*010b[[:space:]]*(PE32)" <<<"$headers" || fail "not PE32"
  grep -q "^Subsystem[[:space:]]*00000002[[:space:]]*(Windows GUI)" <<<"$headers" || fail "not a GUI executable"
  grep -q "DYNAMIC_BASE" <<<"$headers" || fail "no address randomisation"
  grep -q "NX_COMPAT" <<<"$headers" || fail "not marked for no-execute data"
  # Randomisation needs the base relocations.
  grep -q "^Entry 5 0*[1-9a-f][0-9a-f]* 0*[1-9a-f]" <<<"$headers" || fail "no base relocations"
  # No section is both writable and executable: code is always read-only.
  local sections
  sections=$($objdump -h "$STUB")
  if grep "CODE" <<<"$sections" | grep -qv "READONLY"; then fail "a writable code section"; fi
  # The headers describe every byte: the last section's data (PointerToRawData + SizeOfRawData)
  # ends at the file's end, where the OptionsBlock or the archive begins.
  local end
  end=$(python3 - "$STUB" <<'PY'
import struct, sys
image = open(sys.argv[1], 'rb').read()
pe = struct.unpack_from('<I', image, 0x3C)[0]
count, optional = struct.unpack_from('<H12xH', image, pe + 6)
table = pe + 24 + optional
print(max(sum(struct.unpack_from('<II', image, table + 40 * i + 16)) for i in range(count)))
PY
)
  [ "$end" = 32768 ] || fail "the image's headers describe $end bytes, not 32768"
  # The resources come last, so that they can be replaced whole.
  [ "$(awk '$1 ~ /^[0-9]+$/ { last = $2 } END { print last }' <<<"$sections")" = .rsrc ] ||
    fail "the resources are not the last section"
  local dlls
  dlls=$(grep "DLL Name:" <<<"$headers" | awk '{print toupper($3)}' | sort | tr '\n' ' ')
  echo "imports: $dlls"
  for dll in $dlls; do
    case $dll in
      KERNEL32.DLL | USER32.DLL | SHELL32.DLL) ;;
      *) fail "imports $dll, which is not a system DLL Windows always takes from System32" ;;
    esac
  done
  grep -q 'level="asInvoker"' "$STUB" || fail "no asInvoker manifest"
  $objdump -h "$STUB" | grep -q "\.rsrc" || fail "no resources"
}

# ---------------------------------------------------------------- unicode ----

# Names from every kind of writer arrive on disk (the Linux side of the drive)
# as written, and the file list shows them, read in UTF-16.
scenario_unicode_names() {
  local out=$SCENARIO_DIR/out
  sfx pkg.exe "$FIXTURES/unicode.zip" --flags 0x0A --folder "$(winpath "$out")"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
click FileListButton
window "File List"
rows MainList $(printf '"%s" ' "${UNICODE_ROWS[@]}")
click ExtractButton
message "$BROWSER" information "$SUCCESS"
exit 0
EOF
  local got want
  got=$(cd "$out" && find . -type f | sed 's|^\./||' | sort)
  want=$(printf '%s\n' "${UNICODE_FILES[@]}" | sort)
  [ "$got" = "$want" ] || fail "extracted:
$got"
  for name in "${UNICODE_FILES[@]}"; do
    [ "$(cat "$out/$name")" = "content of $name" ] || fail "content of $name"
  done
}

# Names Windows would open as devices, whatever their extension or letter case
# (the console's CONIN$ and CONOUT$, COM with a superscript digit), and a file
# named "." are refused, each with its message, and nothing is written for
# them; bsdtar's "./name" extracts where it stands, and the pass goes on.
scenario_device_and_dot_names_are_refused() {
  local out=$SCENARIO_DIR/out
  python3 - "$SCENARIO_DIR/names.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as archive:
    for name in ["./plain.txt", "CONIN$", "conout$.txt", "COM\u00b9.log", "q/.", "after.txt"]:
        archive.writestr(name, "content of " + name)
PY
  sfx pkg.exe "$SCENARIO_DIR/names.zip" --flags 0x0A --folder "$(winpath "$out")"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
click ExtractButton
ask "$BROWSER" exclamation "Invalid filename CONIN\$" ok
ask "$BROWSER" exclamation "Invalid filename conout\$.txt" ok
ask "$BROWSER" exclamation "Invalid filename COM¹.log" ok
ask "$BROWSER" exclamation "Invalid filename q/." ok
message "$BROWSER" stop "$(failed 4)CONIN\$: invalid name"
stays 1
click CancelButton
exit 2
EOF
  local got
  got=$(cd "$out" && find . | sort | tr '\n' ' ')
  [ "$got" = ". ./after.txt ./plain.txt " ] || fail "written: $got"
  [ "$(cat "$out/plain.txt")" = "content of ./plain.txt" ] || fail "content of plain.txt"
}

# Attributes go only to what the pass wrote, under the name it wrote it: a
# Unicode Path field that names a file beside the target folder, the folder
# holding it or the folder itself is refused (in both records) or makes the
# archive damaged (in the central record alone), and none of them changes;
# a file the pass wrote gets its attributes. An entry "./" that makes the
# folder leaves it as it is.
scenario_attributes_stay_inside() {
  local target=$SCENARIO_DIR/target out=$SCENARIO_DIR/target/out
  mkdir -p "$target"
  echo "the user's" >"$target/victim.txt"
  python3 - "$SCENARIO_DIR" <<'PY'
import struct, sys, zlib
def unicode_path(stored, text):
    data = struct.pack("<BI", 1, zlib.crc32(stored)) + text.encode()
    return struct.pack("<HH", 0x7075, len(data)) + data
def archive(entries):
    local = central = b""
    for name, attributes, local_extra, central_extra in entries:
        data = b"content of " + name
        fields = struct.pack("<HHHIII", 0, 0x6000, 0x5A21, zlib.crc32(data), len(data), len(data))
        central += (b"PK\x01\x02" + struct.pack("<HHH", 20, 20, 0) + fields +
                    struct.pack("<HHHHHII", len(name), len(central_extra), 0, 0, 0, attributes, len(local)) +
                    name + central_extra)
        local += (b"PK\x03\x04" + struct.pack("<HH", 20, 0) + fields +
                  struct.pack("<HH", len(name), len(local_extra)) + name + local_extra + data)
    count = len(entries)
    return local + central + b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, count, count, len(central), len(local), 0)
def both(name, text):
    return (name, 0x27, unicode_path(name, text), unicode_path(name, text))
open(sys.argv[1] + "/both.zip", "wb").write(archive([
    both(b"a.txt", "../victim.txt"), both(b"b.txt", ".."), both(b"c.txt", ""),
    (b"./", 0x17, b"", b""), (b"ok.txt", 0x21, b"", b"")]))
open(sys.argv[1] + "/central.zip", "wb").write(
    archive([(b"a.txt", 0x27, b"", unicode_path(b"a.txt", "../victim.txt"))]))
PY
  sfx both.exe "$SCENARIO_DIR/both.zip" --flags 0x0A --folder "$(winpath "$out")"
  sfx central.exe "$SCENARIO_DIR/central.zip" --flags 0x0A --folder "$(winpath "$out")"
  local modes
  modes=$(stat -c %a "$target" "$target/victim.txt")
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/central.exe")"
message "$STARTUP_CAPTION" stop "The archive is damaged or incomplete. Nothing has been extracted.%N%Entry: ../victim.txt"
exit 3
attributes "$(winpath "$target/victim.txt")" 0
attributes "$(winpath "$target")" 0
start "$(winpath "$SCENARIO_DIR/both.exe")"
window "$BROWSER"
click ExtractButton
ask "$BROWSER" exclamation "Invalid filename ../victim.txt" ok
ask "$BROWSER" exclamation "Invalid filename .." ok
ask "$BROWSER" exclamation "Invalid filename %Q%%Q%" ok
message "$BROWSER" stop "$(failed 3)../victim.txt: invalid name"
click CancelButton
exit 2
attributes "$(winpath "$target/victim.txt")" 0
attributes "$(winpath "$target")" 0
attributes "$(winpath "$out")" 0
attributes "$(winpath "$out/ok.txt")" 1
EOF
  [ "$(stat -c %a "$target" "$target/victim.txt")" = "$modes" ] || fail "the modes outside the folder changed"
  [ "$(cat "$target/victim.txt")" = "the user's" ] || fail "victim.txt changed"
  local got
  got=$(cd "$out" && find . | sort | tr '\n' ' ')
  [ "$got" = ". ./ok.txt " ] || fail "written: $got"
}

# An SFX started from a folder outside the ANSI code page (a Cyrillic user
# profile on a Western system) opens itself, proposes that folder and
# extracts into it.
scenario_cyrillic_start_folder() {
  local home="$SCENARIO_DIR/Юрий/Downloads"
  mkdir -p "$home"
  sfx "Юрий/Downloads/setup.exe" "$FIXTURES/basic.zip"
  drive <<EOF
start "$(winpath "$home/setup.exe")" "$(winpath "$home")"
window "$BROWSER"
text FolderField "$(winpath "$home")"
click ExtractButton
message "$BROWSER" information "$SUCCESS"
exit 0
EOF
  rm "$home/setup.exe"
  same_tree "$home" "$FIXTURES/basic.zip"
}

# "##" is a fresh folder in the temporary folder of such a profile, and
# extraction goes there.
scenario_cyrillic_temp_folder() {
  local temp="$SCENARIO_DIR/Юрий/Temp"
  mkdir -p "$temp"
  sfx temp.exe "$FIXTURES/basic.zip" --flags 0x0A --folder "##"
  drive <<EOF
setenv TMP "$(winpath "$temp")"
setenv TEMP "$(winpath "$temp")"
start "$(winpath "$SCENARIO_DIR/temp.exe")"
window "$BROWSER"
text-starts FolderField "$(winpath "$temp")\\sfx" 16
click ExtractButton
message "$BROWSER" information "$SUCCESS"
exit 0
EOF
  same_tree "$temp"/sfx* "$FIXTURES/basic.zip"
}

# Texts of the options block in UTF-8 (flag bit 0x20) show as written and
# serve as folder and command; a block in the ANSI code page shows as before.
scenario_options_texts_in_utf8() {
  local target="$SCENARIO_DIR/Программы/Café"
  sfx utf8.exe "$FIXTURES/launch-unicode.zip" --flags 0x2A --encoding utf-8 \
    --description "Café – Über 日本 Юрий" --folder "$(winpath "$target")" --command "##запуск.bat|привет"
  sfx ansi.exe "$FIXTURES/basic.zip" --flags 0x0A --encoding cp1252 --description "Café – Über" \
    --folder 'C:\Programme\Café'
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/utf8.exe")"
window "$BROWSER"
text DescriptionField "Café – Über 日本 Юрий"
text FolderField "$(winpath "$target")"
click ExtractButton
message "$BROWSER" information "$SUCCESS"
exit 0
start "$(winpath "$SCENARIO_DIR/ansi.exe")"
window "$BROWSER"
text DescriptionField "Café – Über"
text FolderField "C:\Programme\Café"
click CancelButton
exit 1
EOF
  wait_for_file "$target/marker.txt" || fail "the command in UTF-8 did not start"
  [ -f "$target/запуск.bat" ] || fail "no запуск.bat"
}

# A target deeper than 260 characters is written.
scenario_long_target() {
  local out
  out=$SCENARIO_DIR/$(printf 'folder-%02d/' $(seq 1 8))out
  sfx deep.exe "$FIXTURES/deep.zip"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/deep.exe")"
window "$BROWSER"
set-text FolderField "$(winpath "$out")"
click ExtractButton
message "$BROWSER" information "$SUCCESS"
exit 0
EOF
  local longest
  longest=$(winpath "$out/$DEEP_NAME")
  [ "${#longest}" -gt 260 ] || fail "the target is only ${#longest} characters"
  same_tree "$out" "$FIXTURES/deep.zip"
}

# ---------------------------------------------------------------- screenshots ----

# The screenshots' prefix: without a window manager Wine draws the captions
# and frames itself; with "fonts", the dialog fonts are DejaVu Sans, which has
# the Cyrillic and more that Windows' fonts have.
screenshot_prefix() {
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
  [ "${1:-}" = fonts ] || return 0
  local font
  for font in 'MS Sans Serif' Tahoma; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /t REG_SZ /d 'DejaVu Sans' /f >/dev/null 2>&1
  done
}

# Not a test: pictures of the dialogs for the README, taken on request by
# scripts/screenshots.sh into $SFX_SCREENSHOTS_DIR: the main dialog, the file
# list, the password prompt before and after a wrong password, and the main
# dialog while it extracts.
scenario_screenshots() {
  [ -n "${SFX_SCREENSHOTS_DIR:-}" ] || fail "SFX_SCREENSHOTS_DIR is not set"
  screenshot_prefix
  sfx pkg.exe "$FIXTURES/encrypted.zip" --flags 0x0A --folder 'C:\Program Files\Kovarin Demo' \
    --description "Kovarin Demo 1.0: sample files and the demo program."
  sfx big.exe "$(big_archive)" --flags 0x0A --folder 'C:\Program Files\Kovarin Demo' \
    --description "Kovarin Demo 1.0: sample files and the demo program."
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
capture "$(winpath "$SCENARIO_DIR/main.bmp")"
click FileListButton
window "File List"
select MainList 1 0
capture "$(winpath "$SCENARIO_DIR/filelist.bmp")"
click CancelButton
closes
window "$BROWSER"
set-text FolderField "$(winpath "$SCENARIO_DIR/out")"
click ExtractButton
window "Password"
capture "$(winpath "$SCENARIO_DIR/password.bmp")"
set-text PasswordField "wrong"
click Ok
closes
window "Password"
capture "$(winpath "$SCENARIO_DIR/password-wrong.bmp")"
set-text PasswordField "kovarin"
click Ok
closes
message "$BROWSER" information "$SUCCESS"
exit 0
start "$(winpath "$SCENARIO_DIR/big.exe")"
window "$BROWSER"
set-text FolderField "$(winpath "$SCENARIO_DIR/big")"
click ExtractButton
progress ProgressPercent 40 1
capture "$(winpath "$SCENARIO_DIR/progress.bmp")"
click CancelButton
message "$BROWSER" exclamation "$CANCELLED"
exit 1
EOF
  # The installer's dialog asks for no folder; Cancel ends it with 1602.
  sfx setup.exe "$FIXTURES/installer.zip" --flags 0x48 --folder "##" --command "##setup.exe|--setup shot 0" \
    --description "Kovarin Demo 1.0 setup: installs the demo program."
  printf '%s\n' "start \"$(winpath "$SCENARIO_DIR/setup.exe")\"" "window \"$BROWSER\"" \
    "capture \"$(winpath "$SCENARIO_DIR/installer.bmp")\"" "click CancelButton" "exit 1602" | drive
  mkdir -p "$SFX_SCREENSHOTS_DIR"
  for shot in main filelist password password-wrong progress installer; do
    convert "$SCENARIO_DIR/$shot.bmp" "$SFX_SCREENSHOTS_DIR/$shot.png"
  done
}

# Not a test: the file list and a message with names in several scripts, for
# the README, taken on request by scripts/screenshots.sh.
scenario_screenshots_unicode() {
  [ -n "${SFX_SCREENSHOTS_DIR:-}" ] || fail "SFX_SCREENSHOTS_DIR is not set"
  screenshot_prefix fonts
  # Windows links its dialog font to fonts with the CJK characters; Wine is
  # told here where this machine has them (linking needs a TrueType font).
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v 'DejaVu Sans' \
    /t REG_MULTI_SZ /d 'DroidSansFallbackFull.ttf,Droid Sans Fallback' /f >/dev/null 2>&1
  local out="$SCENARIO_DIR/Программы/Demo"
  # A folder where the file 日本語.txt should be: that entry cannot be written.
  mkdir -p "$out/日本語.txt"
  sfx pkg.exe "$FIXTURES/unicode.zip" --flags 0x2A --encoding utf-8 --folder "$(winpath "$out")" \
    --description "Démo: names in every script, as their writers meant them."
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/pkg.exe")"
window "$BROWSER"
click FileListButton
window "File List"
capture "$(winpath "$SCENARIO_DIR/filelist-unicode.bmp")"
click CancelButton
closes
window "$BROWSER"
click ExtractButton
capture-message "$(winpath "$SCENARIO_DIR/message-unicode.bmp")"
ask "$BROWSER" exclamation "Cannot open file $(winpath "$out")\\日本語.txt%N%A folder of that name is in the way." ok
message "$BROWSER" stop "$(failed 1)日本語.txt: cannot create the file"
click CancelButton
exit 2
EOF
  sfx secret.exe "$FIXTURES/encrypted-unicode.zip"
  drive <<EOF
start "$(winpath "$SCENARIO_DIR/secret.exe")"
window "$BROWSER"
set-text FolderField "$(winpath "$SCENARIO_DIR/secret")"
click ExtractButton
window "Password"
text PasswordEntryName "資料/説明書.txt"
capture "$(winpath "$SCENARIO_DIR/password-unicode.bmp")"
set-text PasswordField "first"
click Ok
closes
window "Password"
set-text PasswordField "second"
click Ok
closes
message "$BROWSER" information "$SUCCESS"
exit 0
EOF
  mkdir -p "$SFX_SCREENSHOTS_DIR"
  for shot in filelist-unicode message-unicode password-unicode; do
    convert "$SCENARIO_DIR/$shot.bmp" "$SFX_SCREENSHOTS_DIR/$shot.png"
  done
}


# ------------------------------------------------------------- installers ----
# Installer mode (flag 0x40) with "##": each SFX extracts into a fresh folder
# of its own inside the temporary folder, starts its setup there, waits for
# it, ends with the setup's code and removes the folder. The stand-in setup
# (tests/wine/sfxdriver.cpp, --setup) notes its folder and command line in
# $SCENARIO_DIR/marks. Installer runs end with Windows Installer's codes.

# installer_env: a temporary folder of the scenario's own (with a setup.exe
# planted in it, as another program could leave one: it would note the
# temporary folder itself), the marks folder, and the variable the SFX and its
# setup inherit; prints the driver's lines.
installer_env() {
  mkdir -p temp marks outside
  cp "$BUILD/sfxsetup.exe" temp/setup.exe
  echo "keep" >outside/keep.txt
  echo "setenv TEMP \"$(winpath "$SCENARIO_DIR/temp")\""
  echo "setenv TMP \"$(winpath "$SCENARIO_DIR/temp")\""
  echo "setenv SFX_MARKS \"$(winpath "$SCENARIO_DIR/marks")\""
}

# setup_folder NAME: the folder setup NAME ran in, as a Linux path.
setup_folder() { head -1 "marks/$1.txt" | tr -d '\r' | sed 's/^Z://; s/\\/\//g; s/\/$//'; }

# Two installers one after the other, then one while the other's setup still
# runs (with a link to a folder outside made in its folder meanwhile), then
# one whose setup leaves a file open; a setup.cmd planted in the temporary
# folder never runs.
scenario_installer_runs() {
  local env a b c w h waiting
  env=$(installer_env)
  sfx a.exe "$FIXTURES/installer.zip" --flags 0x4A --folder "##" --command "##setup.exe|--setup a 0"
  sfx b.exe "$FIXTURES/installer.zip" --flags 0x4A --folder "##" --command "##setup.exe|--setup b 3010"
  sfx c.exe "$FIXTURES/installer.zip" --flags 0x4A --folder "##" --command "##setup.exe|--setup c 1"
  sfx w.exe "$FIXTURES/installer.zip" --flags 0x4A --folder "##" --command "##setup.exe|--setup w 0 wait"
  sfx h.exe "$FIXTURES/installer.zip" --flags 0x4A --folder "##" --command "##setup.exe|--setup h 0 hold"
  printf '%s\n' "$env" \
    "start-args \"$(winpath "$SCENARIO_DIR/a.exe")\" \"\" \"/S\"" "exit-unseen 0" \
    "start-args \"$(winpath "$SCENARIO_DIR/b.exe")\" \"\" \"/S\"" "exit-unseen 3010" | drive
  a=$(setup_folder a)
  b=$(setup_folder b)
  case $a in "$SCENARIO_DIR/temp/sfx"*) ;; *) fail "setup a ran in $a" ;; esac
  [ "$a" != "$b" ] || fail "both setups ran in $a"
  [ "$(ls temp)" = setup.exe ] || fail "a fresh folder was left: $(ls temp)"

  # w's setup waits while c runs from start to end.
  printf '%s\n' "$env" "patience 60" \
    "start-args \"$(winpath "$SCENARIO_DIR/w.exe")\" \"\" \"/S\"" "exit-unseen 0" | drive >w.out 2>&1 &
  waiting=$!
  SCRIPT_COUNT=$((SCRIPT_COUNT + 1))  # the background drive took one
  wait_for_file marks/w.txt || fail "w's setup did not start"
  w=$(setup_folder w)
  ln -s "$SCENARIO_DIR/outside" "$w/link"
  printf '%s\n' "$env" "start-args \"$(winpath "$SCENARIO_DIR/c.exe")\" \"\" \"/S\"" "exit-unseen 1" | drive
  c=$(setup_folder c)
  [ "$c" != "$w" ] || fail "c ran in w's folder"
  [ ! -e "$c" ] || fail "c's folder stayed"
  touch marks/w.go
  wait "$waiting" || { cat w.out; fail "w did not end as expected"; }
  [ "$(cat outside/keep.txt)" = keep ] || fail "the link's target was touched"
  # Windows removes the link itself; Wine cannot remove a Unix link to a
  # folder, so only the files are checked here.
  [ -z "$(find "$w" -type f 2>/dev/null)" ] || fail "files of w stayed: $(find "$w" -type f)"

  # h's setup leaves held/data.bin open in a process of its own: that file
  # and its folder stay, the rest goes.
  printf '%s\n' "$env" "start-args \"$(winpath "$SCENARIO_DIR/h.exe")\" \"\" \"/S\"" "exit-unseen 0" | drive
  h=$(setup_folder h)
  [ -f "$h/held/data.bin" ] || fail "the file in use was removed"
  [ ! -e "$h/setup.cmd" ] && [ ! -e "$h/Docs" ] || fail "the rest of h's folder stayed: $(find "$h")"
  touch marks/release
  for name in a b c w h; do
    case $(setup_folder $name) in "$SCENARIO_DIR/temp/sfx"*) ;; *) fail "setup $name ran in $(setup_folder $name)" ;; esac
  done
}

# /S with /D= (blanks, no quotes), /X, -- arguments, a damaged archive and a
# wrong switch: each ends with its code and shows nothing; without /S the
# wrong switch is named.
scenario_unattended_switches() {
  local env target="$SCENARIO_DIR/target dir"
  env=$(installer_env)
  sfx s.exe "$FIXTURES/installer.zip" --flags 0x0A --command "##setup.exe|--setup s 3010"
  head -c 4000 "$FIXTURES/installer.zip" >damaged.zip
  sfx d.exe damaged.zip --flags 0x0A --command "##setup.exe|--setup d 0"
  printf '%s\n' "$env" \
    "start-args \"$(winpath "$SCENARIO_DIR/s.exe")\" \"\" \"/S /D=$(winpath "$target") -- /norestart %Q%x y%Q%\"" \
    "exit-unseen 3010" \
    "start-args \"$(winpath "$SCENARIO_DIR/s.exe")\" \"\" \"/s /x /d=$(winpath "$SCENARIO_DIR/only")\"" \
    "exit-unseen 0" \
    "start-args \"$(winpath "$SCENARIO_DIR/d.exe")\" \"\" \"/S /D=$(winpath "$SCENARIO_DIR/damaged")\"" \
    "exit-unseen 1620" \
    "start-args \"$(winpath "$SCENARIO_DIR/s.exe")\" \"\" \"/S /Q /D=$(winpath "$SCENARIO_DIR/wrong")\"" \
    "exit-unseen 1639" \
    "start-args \"$(winpath "$SCENARIO_DIR/s.exe")\" \"\" \"/Q\"" \
    "message \"$STARTUP_CAPTION\" stop \"Unknown switch /Q\"" "exit 1639" | drive
  same_tree "$target" "$FIXTURES/installer.zip"
  [ "$(setup_folder s)" = "$target" ] || fail "the setup ran in $(setup_folder s)"
  grep -q 's 3010 /norestart "x y"' marks/s.txt || fail "the arguments did not reach the setup: $(cat marks/s.txt)"
  same_tree only "$FIXTURES/installer.zip"
  [ ! -e damaged ] && [ ! -e wrong ] || fail "something was written by a run that ended early"
  [ "$(ls marks)" = "s.txt" ] || fail "a setup ran where none should: $(ls marks)"
}

# The installer's dialog asks for no folder; the setup's code is the SFX's.
scenario_installer_dialog() {
  local env
  env=$(installer_env)
  sfx i.exe "$FIXTURES/installer.zip" --flags 0x4A --folder "##" --command "##setup.exe|--setup i 1641" \
    --description "Kovarin test package: setup"
  printf '%s\n' "$env" \
    "start \"$(winpath "$SCENARIO_DIR/i.exe")\"" \
    "window \"$BROWSER\"" \
    "visible FolderField 0" "visible FolderLabel 0" "visible BrowseButton 0" \
    "visible ExtractButton 1" "visible CancelButton 1" "focus ExtractButton" \
    "capture \"$(winpath "$SCENARIO_DIR/installer.bmp")\"" \
    "click ExtractButton" \
    "message \"$BROWSER\" information \"$SUCCESS\"" \
    "exit 1641" | drive
  case $(setup_folder i) in "$SCENARIO_DIR/temp/sfx"*) ;; *) fail "the setup ran in $(setup_folder i)" ;; esac
  [ "$(ls temp)" = setup.exe ] || fail "the fresh folder stayed: $(ls temp)"
}
