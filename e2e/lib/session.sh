# One run's surroundings: Xvfb screens, a locale for CP932 texts, a throwaway Wine prefix with its
# own wineserver, and the cleanup of every process the run started.
# Sourced by e2e/run.sh and tools/run-saver.sh; needs E2E_RUN (a scratch folder) to be set.

E2E_SCREEN=${E2E_SCREEN:-1024x768}   # Xvfb screen and Wine virtual desktop size
SESSION_PIDS=()                      # every background process the run started
declare -A SESSION_DISPLAYS=()       # Xvfb display by colour depth
declare -A SESSION_XPIDS=()          # and its process

session_track() { SESSION_PIDS+=("$1"); }

# session_wait_pid PID SECONDS: waits for a process we started; 1 when it is still running.
session_wait_pid() {
  local pid=$1 deadline=$((SECONDS + $2))
  while kill -0 "$pid" 2>/dev/null; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.05
  done
  wait "$pid" 2>/dev/null
  return 0
}

# session_start_display DEPTH: starts an Xvfb screen of that depth on a free display number,
# unless there is one already; session_display DEPTH then prints its display name.
session_start_display() {
  local depth=$1 file="$E2E_RUN/xvfb-$1.display" pid i
  [ -n "${SESSION_DISPLAYS[$depth]:-}" ] && return 0
  : >"$file"
  Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN}x${depth}" -nolisten tcp -noreset 3>"$file" \
    >"$E2E_RUN/xvfb-$depth.log" 2>&1 &
  pid=$!
  session_track "$pid"
  for i in $(seq 100); do
    [ -s "$file" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -s "$file" ]; then
    echo "e2e: Xvfb did not start with depth $depth (see $E2E_RUN/xvfb-$depth.log)" >&2
    return 1
  fi
  SESSION_DISPLAYS[$depth]=":$(head -n1 "$file")"
  SESSION_XPIDS[$depth]=$pid
}
session_display() { printf '%s' "${SESSION_DISPLAYS[$1]}"; }

# A locale whose ANSI code page is 932, so that Wine passes CP932 texts on unchanged:
# the system's ja_JP.UTF-8, or one built into the scratch folder.
session_locale() {
  if locale -a 2>/dev/null | grep -qixE 'ja_JP\.utf-?8'; then
    E2E_LOCALE_ENV=(LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8)
    return 0
  fi
  mkdir -p "$E2E_RUN/locale"
  if ! localedef -i ja_JP -f UTF-8 "$E2E_RUN/locale/ja_JP.UTF-8" >"$E2E_RUN/localedef.log" 2>&1; then
    echo "e2e: no ja_JP.UTF-8 locale and localedef failed (run tools/install-deps.sh)" >&2
    return 1
  fi
  E2E_LOCALE_ENV=(LOCPATH="$E2E_RUN/locale" LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8)
}

# session_null_sound: every Wine process of the run gets a private HOME whose .asoundrc makes
# ALSA's default device a null sink, so DirectSound can be made on a machine without a sound
# card (CI); the machine's own ALSA set-up is left alone. Call before session_prefix.
session_null_sound() {
  SESSION_HOME="$E2E_RUN/home"
  mkdir -p "$SESSION_HOME"
  printf '%s\n' 'pcm.!default { type null }' 'ctl.!default { type hw card 0 }' \
    >"$SESSION_HOME/.asoundrc"
}

# wine_env COMMAND...: runs COMMAND in the environment of every Wine process of the run (also
# as the array WINE_ENV, for exec). No Mono or Gecko prompts, no menu entries in HOME.
wine_env() { "${WINE_ENV[@]}" "$@"; }
session_wine_env() {
  local home=()
  [ -n "${SESSION_HOME:-}" ] && home=(HOME="$SESSION_HOME")
  WINE_ENV=(env "${E2E_LOCALE_ENV[@]}" "${home[@]}"
    WINEPREFIX="$WINEPREFIX" WINEARCH=win32
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
}

session_start_wineserver() {
  # Not through wine_env: a backgrounded function is a subshell, and $! would be its pid, not
  # the server's (env and the wineserver wrapper exec, so the pid stays the server's).
  "${WINE_ENV[@]}" wineserver -f -p >>"$E2E_RUN/wineserver.log" 2>&1 &
  WINESERVER_PID=$!
  session_track "$WINESERVER_PID"
}

# Kills every Windows process of the prefix and starts a fresh server (after a hung check).
session_restart_wineserver() {
  wine_env wineserver -k 2>/dev/null
  session_wait_pid "$WINESERVER_PID" 10 || kill -KILL "$WINESERVER_PID" 2>/dev/null
  session_start_wineserver
}

# session_prefix DISPLAY: creates the run's Wine prefix (the slow part: once per run).
session_prefix() {
  export WINEPREFIX="$E2E_RUN/prefix"
  SESSION_BOOT_DISPLAY=$1
  rm -rf "$WINEPREFIX"
  session_wine_env
  session_start_wineserver
  if ! DISPLAY="$SESSION_BOOT_DISPLAY" wine_env WINEDEBUG=-all wine wineboot -i \
    >"$E2E_RUN/wineboot.log" 2>&1; then
    echo "e2e: wineboot failed (see $E2E_RUN/wineboot.log)" >&2
    return 1
  fi
  # Wine's DirectDraw draws with GDI: OpenGL on a software renderer costs far more.
  session_reg_add 'HKCU\Software\Wine\Direct3D' renderer gdi || return 1
  # The services wineboot leaves behind make every later start seconds slower (RPC timeouts):
  # start afresh.
  session_restart_wineserver
}

# session_reg_add KEY NAME VALUE: a string value in the prefix's registry.
session_reg_add() {
  DISPLAY="$SESSION_BOOT_DISPLAY" wine_env WINEDEBUG=-all wine reg add "$1" /v "$2" /d "$3" /f \
    >>"$E2E_RUN/registry.log" 2>&1
}

# Stops everything the run started: the prefix's Windows processes and server first (the server
# saves the registry as it goes), then our own processes, newest first. Called from EXIT traps.
session_stop() {
  local i pid
  if [ -n "${WINESERVER_PID:-}" ] && kill -0 "$WINESERVER_PID" 2>/dev/null; then
    wine_env wineserver -k 2>/dev/null
    session_wait_pid "$WINESERVER_PID" 10 || kill -KILL "$WINESERVER_PID" 2>/dev/null
  fi
  for ((i = ${#SESSION_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${SESSION_PIDS[i]}
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; continue; }
    kill -TERM "$pid" 2>/dev/null
    session_wait_pid "$pid" 5 || { kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
  done
  SESSION_PIDS=()
  SESSION_DISPLAYS=()
  SESSION_XPIDS=()
  if [ -z "${E2E_KEEP:-}" ] && [ -n "${WINEPREFIX:-}" ]; then session_remove "$WINEPREFIX"; fi
}

# session_remove DIR: removes a folder, trying again while a dying process still writes into it.
session_remove() {
  local i
  for i in 1 2 3 4 5; do
    rm -rf -- "$1" 2>/dev/null && return 0
    sleep 1
  done
  echo "e2e: could not remove $1" >&2
  return 1
}

# winpath FILE: the Windows name of a file (Wine's drive Z: is the Unix root).
winpath() {
  local p
  p=$(realpath -m -- "$1")
  printf 'Z:%s' "${p//\//\\}"
}
