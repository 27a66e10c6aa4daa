# Sourced by the scripts that run Windows builds under wine
# (scripts/test-windows.sh, scripts/test-packages.sh): `wine_start PREFIX`
# makes a fresh wine prefix in PREFIX and starts its server; `wine_stop`
# stops wine and removes the prefix. The caller sets its own EXIT trap to
# call wine_stop.
export WINEDEBUG=-all                     # no chatter, no hint about a missing wine32
export WINEDLLOVERRIDES="mscoree,mshtml=" # never offer to install Mono or Gecko
export LC_ALL=C.UTF-8                     # else wine mangles non-ASCII arguments and names

wine_stop() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  [ -z "${WINEPREFIX:-}" ] || rm -rf "$WINEPREFIX"
}

wine_start() {
  export WINEPREFIX=$1
  wine_stop
  mkdir -p "$WINEPREFIX"
  # A persistent server and the prefix's services start first, detached from any
  # output that a test runner reads: wine's background processes would otherwise
  # keep the runner's pipes open.
  wineserver -p < /dev/null > /dev/null 2>&1
  wineboot -i < /dev/null > /dev/null 2>&1
}
