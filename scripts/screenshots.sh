#!/bin/sh
# Takes PNG screenshots of a sample SFX under Wine on a virtual display and
# writes them to docs/screenshots/: the main dialog (main.png), the file list
# (filelist.png), the password prompt (password.png) and the same after a
# wrong password (password-wrong.png), the main dialog while it extracts
# (progress.png), and filelist-unicode.png, message-unicode.png and
# password-unicode.png with names
# in several scripts, and branded.png and branded-message.png of an SFX that
# mksfx gave an icon and a title. Needs the win32 build (scripts/build.sh).
set -eu
cd "$(dirname "$0")/.."
SFX_SCREENSHOTS_DIR=$(pwd)/docs/screenshots exec tests/wine/run.sh screenshots screenshots_unicode screenshots_branded
