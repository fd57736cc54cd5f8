# The one Wine set-up of every script that runs a Windows program: the Wine
# suite, the Wine benchmark, the example, the release test. Sourced by bash:
#
#   wine_display "$@"   runs the calling script again under a private virtual
#                       X display (1024x768, no TCP), once: the second time
#                       it returns at once
#   wine_prefix DIR     a scratch 32-bit prefix in DIR (exported for every
#                       wine call that follows): Wine's debug output off, no
#                       Mono or Gecko install prompts
#   wine_start          makes the prefix and keeps one Wine server and its
#                       services for the whole run, so each program starts in
#                       a fraction of a second instead of several
#   wine_stop           ends that server (for the caller's EXIT trap)
#   winpath PATH        the Windows form of a Linux path (Wine maps / to Z:)

wine_display() {
  [ -z "${SFX_WINE_DISPLAY_READY:-}" ] || return 0
  export SFX_WINE_DISPLAY_READY=1
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
}

wine_prefix() {
  export WINEPREFIX=$1 WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
}

wine_start() {
  mkdir -p "$WINEPREFIX"
  wineserver -p 900
  # The services wineboot starts keep their output away from the caller's pipes.
  wineboot -i >/dev/null 2>&1 </dev/null
}

wine_stop() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null || true; fi
}

winpath() { local p=${1//\//\\}; echo "Z:$p"; }
