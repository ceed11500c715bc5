# Sourced by the scripts that run Fennick.exe under Wine: a display of our own
# (Xvfb on a free number), a Wine prefix of our own, and their clean-up.
# Offers: fennick_start_xvfb, fennick_stop_xvfb, fennick_wine_prefix, fennick_wine_stop.

FENNICK_ROOT=${FENNICK_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
# Quiet Wine, and no offer to download Mono or Gecko (nothing can be fetched).
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Our own prefix, the one the win32 test preset names too.
export WINEPREFIX=$FENNICK_ROOT/build/wineprefix

# The first display number tried; numbers in use by others are skipped.
FENNICK_FIRST_DISPLAY=57
# Tries before giving up on finding a free display number.
FENNICK_DISPLAY_TRIES=40
# The screen, and the Wine desktop on it: room for the dialog and its About box.
FENNICK_SCREEN=1024x768
FENNICK_XVFB_PID=

# Starts Xvfb on the first free display number from FENNICK_FIRST_DISPLAY on
# and exports DISPLAY.
fennick_start_xvfb() {
  local n
  for ((n = FENNICK_FIRST_DISPLAY; n < FENNICK_FIRST_DISPLAY + FENNICK_DISPLAY_TRIES; n++)); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 "${FENNICK_SCREEN}x24" -nolisten tcp >/dev/null 2>&1 &
    FENNICK_XVFB_PID=$!
    local waited
    for ((waited = 0; waited < 50; waited++)); do
      if [ -e "/tmp/.X11-unix/X$n" ]; then
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$FENNICK_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$FENNICK_XVFB_PID" 2>/dev/null || true
    FENNICK_XVFB_PID=
  done
  echo "wine-env: no free X display from :$FENNICK_FIRST_DISPLAY on" >&2
  return 1
}

fennick_stop_xvfb() {
  if [ -n "$FENNICK_XVFB_PID" ]; then
    kill "$FENNICK_XVFB_PID" 2>/dev/null || true
    wait "$FENNICK_XVFB_PID" 2>/dev/null || true
    FENNICK_XVFB_PID=
  fi
}

# Makes the prefix once: wineboot, then one virtual desktop for every program.
# The desktop draws title bars without a window manager, and hiding a window
# does not wait for a window manager that never answers.
fennick_wine_prefix() {
  local stamp="$WINEPREFIX/.fennick-prefix-ready"
  [ -e "$stamp" ] && return 0
  mkdir -p "$WINEPREFIX"
  echo "wine-env: preparing the Wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$FENNICK_SCREEN" /f >/dev/null 2>&1
  # The title bars' buttons are glyphs of Marlett, which Wine finds only here.
  local marlett=/usr/share/wine/fonts/marlett.ttf
  [ -e "$marlett" ] && cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/"
  # The desktop that wineboot started is not the virtual one: end the prefix's
  # processes, so that the next program starts it from the settings above.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  touch "$stamp"
}

# Ends the processes of our prefix (the desktop and Wine's services).
fennick_wine_stop() {
  wineserver -k >/dev/null 2>&1 || true
}
