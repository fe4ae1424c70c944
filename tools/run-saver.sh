#!/usr/bin/env bash
# Builds the Windows program and runs it under Wine with /s, in a fresh Wine prefix that draws
# DirectDraw through GDI. With a display ($DISPLAY) it runs in a 1024x768 Wine virtual desktop
# window until it ends (Escape, a key, a mouse button, moving the mouse); without one it runs in
# its own Xvfb for a few seconds and writes screenshots to build/run-saver/.
#
# With --native it builds the native Linux program instead (the hack hanerukao, preset linux)
# and runs it in a window of its own: until it ends with a display, else for a few seconds in
# its own Xvfb, with screenshots in build/run-saver-native/.
# Installs what is missing first (tools/install-deps.sh).
set -u -o pipefail
E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$E2E_ROOT" || exit 1
RUN_SECONDS=${RUN_SECONDS:-6}   # how long the run without a display lasts
native=""
case ${1:-} in
  --native) native=1 ;;
  "") ;;
  *) echo "usage: tools/run-saver.sh [--native]" >&2; exit 2 ;;
esac

tools/install-deps.sh || exit 1
if [ -n "$native" ]; then
  exec tools/run-saver-native.sh
fi
mkdir -p build
{ cmake --preset windows && cmake --build --preset windows -j"$(nproc)"; } >build/run-saver-build.log 2>&1 ||
  { cat build/run-saver-build.log; exit 1; }

export LC_ALL=C
E2E_SAVER="$E2E_ROOT/build/windows/saver.scr"
E2E_HELPERS="$E2E_ROOT/build/windows"
E2E_WINEDEBUG=fixme-all,+debugstr
out="$E2E_ROOT/build/run-saver"
for lib in session text win32 programs checks; do
  # shellcheck source=/dev/null
  source "$E2E_ROOT/e2e/lib/$lib.sh"
done
E2E_RUN=$(mktemp -d "${TMPDIR:-/tmp}/saver-run.XXXXXX")
trap 'session_stop; session_remove "$E2E_RUN"' EXIT
trap 'exit 130' INT TERM
session_locale || exit 1

if [ -n "${DISPLAY:-}" ]; then
  echo "run-saver: preparing a Wine prefix (about 15 s)"
  session_prefix "$DISPLAY" || exit 1
  check_begin "$out" Saver "$DISPLAY"
  echo "run-saver: running saver.scr /s in a Wine desktop window; Escape or the mouse ends it"
  start_saver saver 86400 /s
  wait_exit saver
else
  session_start_display 24 || exit 1
  echo "run-saver: no display; running saver.scr /s in Xvfb $(session_display 24) for $RUN_SECONDS s"
  session_null_sound # headless: DirectSound plays into ALSA's null device
  session_prefix "$(session_display 24)" || exit 1
  check_begin "$out" Saver "$(session_display 24)"
  start_saver saver 120 /s
  if wait_window saver 'class="Class Korvane"'; then
    for i in $(seq "$RUN_SECONDS"); do
      sleep 1
      screenshot "shot-$i"
    done
    if exited saver; then
      echo "run-saver: saver.scr ended by itself"
    else
      wait_foreground saver 'class="Class Korvane"' && send_keys saver.scr Escape
    fi
  fi
  wait_exit saver
fi
check_cleanup

echo "run-saver: debugger output:"
debug_text saver | sed 's/^/  /'
[ -n "$RUN_EXIT" ] && echo "run-saver: saver.scr exited with code $RUN_EXIT"
for f in "${CHECK_FAILURES[@]}"; do echo "run-saver: $f"; done
shots=("$out"/shot-*.png)
[ -e "${shots[0]}" ] && echo "run-saver: screenshots in ${out#"$E2E_ROOT"/}/: $(cd "$out" && ls shot-*.png | sort -V | tr '\n' ' ')"
echo "run-saver: logs in ${out#"$E2E_ROOT"/}/ (saver.launch: windows and exit code; saver.err: Wine's output)"
[ ${#CHECK_FAILURES[@]} -eq 0 ]
