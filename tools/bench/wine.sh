# Running the Windows programs of the benchmark under Wine, one at a time, and reading what the
# kernel knows of them. Sourced by tools/bench.sh after e2e/lib/session.sh; needs E2E_RUN.
#
# The prefix runs every program in one Wine virtual desktop ("Default", 1024x768), so that a
# program is started as itself (`wine EXE`) and its process is the one we started: its pid is
# known, and nothing else (a desktop launcher) is timed with it.

BENCH_HOME="$E2E_RUN/home"

# Wine's DirectSound opens ALSA's default device; CI has no sound card, so every Wine process
# gets a HOME whose .asoundrc makes the default device a null one.
bench_sound_home() {
  mkdir -p "$BENCH_HOME"
  cat >"$BENCH_HOME/.asoundrc" <<'ASOUND'
pcm.!default { type null }
ctl.!default { type hw card 0 }
ASOUND
}

# The session's environment for Wine, with that HOME.
session_wine_env() {
  WINE_ENV=(env "${E2E_LOCALE_ENV[@]}" HOME="$BENCH_HOME" WINEPREFIX="$WINEPREFIX" WINEARCH=win32
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
}

# bench_prefix DEPTH: Xvfb of that depth and a fresh prefix drawing through GDI, every program
# in the one virtual desktop.
bench_prefix() {
  session_start_display "$1" || return 1
  BENCH_DISPLAY=$(session_display "$1")
  session_prefix "$BENCH_DISPLAY" || return 1
  session_reg_add 'HKCU\Software\Wine\Explorer' Desktop Default || return 1
  session_reg_add 'HKCU\Software\Wine\Explorer\Desktops' Default 1024x768 || return 1
  session_restart_wineserver
}

# bench_renderer gdi|gl: Wine's DirectDraw renderer for the programs started from now on.
bench_renderer() {
  session_reg_add 'HKCU\Software\Wine\Direct3D' renderer "$1"
}

# bench_start DIR EXE [ARG...]: starts EXE in folder DIR (its working folder: files it writes
# land there); BENCH_PID is its process, DIR/start.ns the CLOCK_MONOTONIC_RAW nanoseconds (the clock of Wine's QueryPerformanceCounter) just
# before it was executed.
bench_start() {
  local dir=$1 exe=$2
  shift 2
  mkdir -p "$dir"
  (cd "$dir" && exec "${WINE_ENV[@]}" DISPLAY="$BENCH_DISPLAY" WINEDEBUG="${BENCH_WINEDEBUG:--all}" \
    python3 -c 'import os, sys, time
open("start.ns", "w").write("%d\n" % time.clock_gettime_ns(time.CLOCK_MONOTONIC_RAW))
os.execvp(sys.argv[1], sys.argv[1:])' wine "$exe" "$@") >"$dir/out.log" 2>"$dir/err.log" &
  BENCH_PID=$!
  session_track "$BENCH_PID"
}

# bench_keep_desktop DIR SECONDS: a 1x1 window of another program (parent.exe) keeps the
# virtual desktop up, for at most SECONDS, until bench_release_desktop DIR: a program started
# meanwhile finds the desktop there, as a user's is, instead of starting a new one with it.
bench_keep_desktop() {
  mkdir -p "$1"
  bench_start "$1" "$PARENT" "$(winpath "$1/hwnd.txt")" 1 1 "$2" "$(winpath "$1/stop")"
  BENCH_KEEPER=$BENCH_PID
  sleep 3
}

bench_release_desktop() {
  : >"$1/stop"
  session_wait_pid "$BENCH_KEEPER" 10 || kill -KILL "$BENCH_KEEPER" 2>/dev/null
}

# bench_window TITLE SECONDS: waits until a visible X window of that name shows.
bench_window() {
  local deadline=$((SECONDS + $2))
  until DISPLAY="$BENCH_DISPLAY" xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}

# bench_key TITLE KEY: clicks into the program's window (its X window carries the title),
# which activates it, and types a key into it.
bench_key() {
  local w
  w=$(DISPLAY="$BENCH_DISPLAY" xdotool search --name "^$1\$" 2>/dev/null | head -n1)
  [ -n "$w" ] || return 1
  DISPLAY="$BENCH_DISPLAY" timeout 10 xdotool mousemove --window "$w" 20 20 click 1 2>/dev/null
  sleep 0.3
  DISPLAY="$BENCH_DISPLAY" timeout 10 xdotool windowfocus --sync "$w" key "$2" 2>/dev/null
}

# bench_stop PID TITLE SECONDS: Escape into the program, then waits for it to end; kills it
# when it does not.
bench_stop() {
  bench_key "$2" Escape
  if ! session_wait_pid "$1" "$3"; then
    echo "bench: $2 ($1) did not end on Escape; killed" >&2
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    return 1
  fi
}

# ticks PID [TID]: user + system clock ticks of a process (all its threads) or one thread.
ticks() {
  local f=/proc/$1/stat
  [ -n "${2:-}" ] && f=/proc/$1/task/$2/stat
  # Fields after the command name, which is in parentheses and may hold blanks.
  sed 's/^.*) //' "$f" 2>/dev/null | awk '{ print $12 + $13 }'
}

# thread_ticks PID: "TID TICKS NAME" for every thread.
thread_ticks() {
  local t
  for t in /proc/$1/task/*; do
    printf '%s %s %s\n' "${t##*/}" "$(ticks "$1" "${t##*/}")" "$(cat "$t/comm" 2>/dev/null)"
  done
}

# peak_rss_kb PID, open_fds PID
peak_rss_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null; }
open_fds() { find "/proc/$1/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l; }
