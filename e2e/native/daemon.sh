# Helpers of the checks that run the hack under Debian's xscreensaver daemon (sourced after
# lib.sh by e2e/native/run.sh and by tools/soak.sh --native). The daemon launches no hacks as
# root, so it runs as a user made for the check (XSS_USER), with a private home (XSS_HOME) whose
# ~/.xscreensaver names the hack as its only program.
#
# The cycle helpers put the X helper's exit watch (e2e/native/exitwatch.c) in front of the hack
# in the programs: line: from the hack's parent it logs when the hack started, when the daemon's
# SIGTERM came, when the hack ended and with what status, to XSS_HOME/watch.log.

# as_root COMMAND...: COMMAND as root: itself when the run is root's (CI), else through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# as_user COMMAND...: COMMAND as the check's user, with its HOME and the check's display.
as_user() {
  as_root runuser -u "$XSS_USER" -- env -i HOME="$XSS_HOME" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin \
    LANG=C.UTF-8 "$@"
}

# daemon_tools TOOL...: the daemon's tools and these are there, and the run may act as root.
daemon_tools() {
  if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
    fail "this check makes a user: run it as root or with sudo"
    return 1
  fi
  local tool
  for tool in xscreensaver xscreensaver-command runuser "$@"; do
    command -v "$tool" >/dev/null || { fail "no $tool (run tools/install-deps.sh)"; return 1; }
  done
}

# daemon_user NAME: sets XSS_USER, making the user when there is none.
daemon_user() {
  XSS_USER=$1
  id "$XSS_USER" >/dev/null 2>&1 ||
    as_root useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$XSS_USER" ||
    { fail "could not make the user $XSS_USER"; return 1; }
}

# daemon_home: a private home for the user (XSS_HOME), removed when the check ends.
daemon_home() {
  XSS_HOME=$(mktemp -d /tmp/hanerukao-xss.XXXXXX)
  chmod 755 "$XSS_HOME"
  on_exit as_root rm -rf "$XSS_HOME"
  : >"$XSS_HOME/watch.log"
  as_root chown -R "$XSS_USER" "$XSS_HOME"
}

# daemon_config CYCLE PROGRAM: the user's ~/.xscreensaver: PROGRAM the only one (mode one, the
# first of the list: the daemon merges its own hacks in after it), a new one every CYCLE
# (H:MM:SS, 0 for never), no lock, fade, splash or power saving, no blanking of its own.
daemon_config() {
  cat >"$XSS_HOME/.xscreensaver" <<XSS
mode:		one
selected:	0
lock:		False
fade:		False
unfade:		False
splash:		False
dpmsEnabled:	False
timeout:	1:00:00
cycle:		$1
programs:	$2	\\n
XSS
  as_root chown "$XSS_USER" "$XSS_HOME/.xscreensaver"
}

# daemon_start: the daemon on DISPLAY as the user, answering commands; its output in
# CHECK_DIR/daemon.out and daemon.err, its pid in DAEMON_PID.
daemon_start() {
  as_user xscreensaver -no-splash -verbose >>"$CHECK_DIR/daemon.out" 2>>"$CHECK_DIR/daemon.err" &
  DAEMON_PID=$!
  on_exit as_root kill "$DAEMON_PID"
  # 30 s: on a machine just set up, the first start once took longer than 15.
  local deadline=$((SECONDS + 30))
  until as_user xscreensaver-command -time >/dev/null 2>&1; do
    [ "$SECONDS" -ge "$deadline" ] && { fail "the daemon did not answer within 30 s: $(tail -n 2 "$CHECK_DIR/daemon.err" | tr '\n' ' ')"; return 1; }
    sleep 0.1
  done
}

# daemon_command ARG...: xscreensaver-command ARG..., its output in CHECK_DIR/command.log.
daemon_command() {
  as_user xscreensaver-command "$@" >>"$CHECK_DIR/command.log" 2>&1
}

# daemon_stop: the daemon told to exit and waited for (5 s at most).
daemon_stop() {
  daemon_command -exit
  local deadline=$((SECONDS + 5))
  while kill -0 "$DAEMON_PID" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
}

# hack_pids: the user's hanerukao processes still running (an ended one may wait, defunct,
# for its parent).
hack_pids() {
  ps -u "$XSS_USER" -o pid=,stat=,comm= 2>/dev/null | awk '$3 == "hanerukao" && $2 !~ /^Z/ { print $1 }'
}

# expect_no_crash: the daemon's log names no crash of the hack, nor of itself. Under the daemon
# a hack that was killed ends by its SIGTERM or with status 0; a crash is a fatal signal, a core
# or another status.
expect_no_crash() {
  local bad
  bad=$(cat "$CHECK_DIR/daemon.err" "$CHECK_DIR/daemon.out" 2>/dev/null |
    grep -Ei 'crash|core dump|SIG(SEGV|ABRT|BUS|FPE|ILL|KILL|TRAP)|child pid .*hanerukao|xscreensaver-gfx exited' |
    grep -Ev 'exited (abnormally|normally) with (status 0|SIGTERM)\.?$|xscreensaver-gfx exited with SIGTERM$')
  if [ -n "$bad" ]; then
    fail "the daemon's log: $(head -n 3 <<<"$bad")"
  else
    note "the daemon's log names no crash"
  fi
}

# ---- cycles: the hack behind the exit watch

# cycle_program HACK ARG...: the programs: line that runs HACK under the exit watch. The watch
# and HACK are copied into XSS_HOME first: the user may not reach the build, and a build made
# while a soak runs must not change what it runs.
cycle_program() {
  local hack=$1
  shift
  as_root install -m 755 -o "$XSS_USER" "$EXITWATCH" "$XSS_HOME/exitwatch"
  as_root install -m 755 -o "$XSS_USER" "$hack" "$XSS_HOME/${hack##*/}"
  printf '%s ' "$XSS_HOME/exitwatch" "$XSS_HOME/watch.log" "$XSS_HOME/${hack##*/}" "$@" | sed 's/ $//'
}

# cycle_wait_start N SECONDS: waits for the Nth start of the hack; sets CYCLE_PID (the hack's
# pid) and CYCLE_STARTED (SECONDS when it was seen).
cycle_wait_start() {
  local deadline=$((SECONDS + $2)) line
  while :; do
    line=$(grep '^start ' "$XSS_HOME/watch.log" | sed -n "$1p")
    [ -n "$line" ] && break
    [ "$SECONDS" -ge "$deadline" ] && { fail "start $1 of the hack: none within $2 s"; return 1; }
    sleep 0.1
  done
  CYCLE_STARTED=$SECONDS
  read -r _ CYCLE_PID _ <<<"$line"
}

# cycle_check_start N PID STARTED: start N shows the frames: a shot of the screen 2 s after the
# hack started is one of the headless runner's frames fitted to the screen, 0 pixels differing.
# Its resident memory and descriptors then go to CHECK_DIR/starts.
cycle_check_start() {
  local wait_until=$(($3 + 2)) WIN=root
  while [ "$SECONDS" -lt "$wait_until" ]; do sleep 0.1; done
  if shot_frame "start-$1" 32 "$3" --fit; then
    printf '%s %s %s %s %s\n' "$1" "$2" "$FRAME" "$(proc_rss "$2")" "$(proc_fds "$2")" >>"$CHECK_DIR/starts"
  fi
}

# proc_rss PID, proc_fds PID: its resident memory (kB), its open descriptors.
proc_rss() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status" 2>/dev/null; }
proc_fds() { as_root ls "/proc/$1/fd" 2>/dev/null | wc -l; }

# gfx_wake: wakes the daemon's graphics process when it has taken its SIGTERM (its handler is
# gone) and sleeps on; fails when there is none such. 6.06's xscreensaver-gfx takes SIGTERM with
# a one-shot handler that only marks it for its event loop: caught just before the loop's poll,
# it sleeps until the poll's timeout (up to 20 s) before it kills the hacks. A signal it catches
# wakes the poll, and the loop then sees the mark.
gfx_wake() {
  local pid caught
  pid=$(ps -u "$XSS_USER" -o pid=,args= 2>/dev/null | awk '$2 ~ /(^|\/)xscreensaver-gfx$/ { print $1; exit }')
  [ -n "$pid" ] || return 1
  caught=$(awk '/^SigCgt:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
  [ -n "$caught" ] && [ $((0x$caught & (1 << 14))) -eq 0 ] || return 1
  note "xscreensaver-gfx (pid $pid) had taken its SIGTERM and slept on: woken with SIGCHLD"
  as_root kill -CHLD "$pid"
}

# cycle_check_end PID SECONDS: the hack PID ends within SECONDS (its watch's end line), at most
# 1000 ms after the daemon's SIGTERM, with exit code 0; a second later it is gone, no process of
# the user is a zombie and no shared-memory segment it made is left. One line to CHECK_DIR/ends.
cycle_check_end() {
  local pid=$1 deadline=$((SECONDS + $2)) waited=0 woken= line sig ms how code
  while :; do
    line=$(grep "^end $pid " "$XSS_HOME/watch.log")
    [ -n "$line" ] && break
    [ "$SECONDS" -ge "$deadline" ] && { fail "hack $pid: no end within $2 s"; return 1; }
    if [ -z "$woken" ] && [ "$waited" -ge 5 ] && gfx_wake; then
      woken=1
      deadline=$((SECONDS + $2))
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  read -r _ _ _ sig ms how code <<<"$line"
  printf '%s %s %s %s %s\n' "$pid" "$sig" "$ms" "$how" "$code" >>"$CHECK_DIR/ends"
  if [ "$sig" != 15 ]; then
    fail "hack $pid ended without the daemon's SIGTERM (signal $sig, $how $code)"
  elif [ "$ms" -gt 1000 ]; then
    fail "hack $pid ended $ms ms after SIGTERM (1000 at most)"
  fi
  [ "$how $code" = "exit 0" ] || fail "hack $pid ended by SIGTERM with $how $code (exit 0 expected)"
  sleep 1
  [ -e "/proc/$pid" ] && fail "hack $pid still there 1 s after it ended: $(ps -o stat=,comm= -p "$pid")"
  # A zombie is its parent's to reap. The daemon's graphics process ends right after its
  # SIGTERM to the last hack, which then waits for pid 1, whose reaping is the machine's.
  local zombies orphans left
  zombies=$(ps -u "$XSS_USER" -o pid=,ppid=,stat=,comm= | awk '$3 ~ /^Z/ && $2 != 1')
  orphans=$(ps -u "$XSS_USER" -o pid=,ppid=,stat=,comm= | awk '$3 ~ /^Z/ && $2 == 1')
  [ -z "$zombies" ] || fail "zombies 1 s after hack $pid ended: $(tr '\n' ';' <<<"$zombies")"
  [ -z "$orphans" ] || note "1 s after hack $pid ended, not yet reaped by pid 1: $(tr '\n' ';' <<<"$orphans")"
  # /proc/sysvipc/shm: key shmid perms size cpid lpid nattch uid ...
  left=$(awk -v p="$pid" 'NR > 1 && $5 == p { print "shmid " $2 " (" $4 " bytes, " $7 " attached)" }' /proc/sysvipc/shm)
  [ -z "$left" ] || fail "hack $pid left shared memory: $left"
}

# expect_no_user_shm: no shared-memory segment of the user is left.
expect_no_user_shm() {
  local uid left
  uid=$(id -u "$XSS_USER")
  left=$(awk -v u="$uid" 'NR > 1 && $8 == u { print "shmid " $2 " of pid " $5 }' /proc/sysvipc/shm)
  if [ -n "$left" ]; then fail "shared memory of $XSS_USER left: $(tr '\n' ';' <<<"$left")"; else note "no shared memory of $XSS_USER left (ipcs -m)"; fi
}
