# A real client: Debian's xscreensaver daemon runs the hack installed from its Debian package.
# The daemon launches no hacks as root, so it runs as a user made for the check, with a private
# ~/.xscreensaver whose programs: line runs "hanerukao --root". xscreensaver-command -activate
# shows the faces over the whole screen by the scaling rule; -deactivate ends the hack within a
# second, and the daemon does not report it crashed. The package is removed again. The xss_*
# helpers serve every check that runs the daemon.

check xscreensaver.daemon check_xscreensaver_daemon

XSS_USER=hanerukao-e2e
XSS_LOCK=/tmp/hanerukao-e2e-dpkg.lock # one run at a time installs the package on this machine

# as_root COMMAND...: COMMAND as root: itself when the run is root's (CI), else through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# as_user COMMAND...: COMMAND as the check's user, with its HOME and the check's display.
as_user() {
  as_root runuser -u "$XSS_USER" -- env -i HOME="$XSS_HOME" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin \
    LANG=C.UTF-8 "$@"
}

# hack_pids: the user's hanerukao processes still running (an ended one may wait, defunct,
# for its parent).
hack_pids() {
  ps -u "$XSS_USER" -o pid=,stat=,comm= 2>/dev/null | awk '$3 == "hanerukao" && $2 !~ /^Z/ { print $1 }'
}

remove_package() {
  as_root dpkg -r hanerukao >"$CHECK_DIR/dpkg-r.log" 2>&1 || fail "dpkg -r hanerukao failed: $(tail -n 3 "$CHECK_DIR/dpkg-r.log")"
}

# xss_install PROGRAM: the package installed (removed when the check ends), the check's user,
# and its home XSS_HOME whose ~/.xscreensaver runs PROGRAM alone, without fades or locking.
# Holds the machine's lock on the package for the rest of the check.
xss_install() {
  if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
    fail "this check installs a package and makes a user: run it as root or with sudo"
    return 1
  fi
  [ -f "$DEB" ] || { fail "no package (build the linux preset, then cpack -G DEB in build/linux)"; return 1; }
  local tool
  for tool in xscreensaver xscreensaver-command runuser flock dpkg; do
    command -v "$tool" >/dev/null || { fail "no $tool (run tools/install-deps.sh)"; return 1; }
  done
  exec 9>"$XSS_LOCK"
  flock -w 300 9 || { fail "another run held $XSS_LOCK for 5 minutes"; return 1; }
  id "$XSS_USER" >/dev/null 2>&1 ||
    as_root useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$XSS_USER" ||
    { fail "could not make the user $XSS_USER"; return 1; }
  if ! as_root dpkg -i "$DEB" >"$CHECK_DIR/dpkg-i.log" 2>&1; then
    fail "dpkg -i ${DEB##*/} failed: $(tail -n 3 "$CHECK_DIR/dpkg-i.log")"
    return 1
  fi
  on_exit remove_package
  note "installed ${DEB##*/}: $(dpkg -L hanerukao | grep -E 'hanerukao(\.xml)?$' | tr '\n' ' ')"

  XSS_HOME=$(mktemp -d /tmp/hanerukao-xss.XXXXXX)
  on_exit as_root rm -rf "$XSS_HOME"
  cat >"$XSS_HOME/.xscreensaver" <<XSS
mode:		one
selected:	0
lock:		False
fade:		False
unfade:		False
splash:		False
dpmsEnabled:	False
timeout:	1:00:00
programs:	$1	\n
XSS
  as_root chown -R "$XSS_USER" "$XSS_HOME"
}

# xss_activate: the daemon started as the user on DISPLAY, its log in daemon.out and
# daemon.err, and told to blank; sets XSS_ACTIVATED (when, in SECONDS).
xss_activate() {
  as_user xscreensaver -no-splash -verbose >"$CHECK_DIR/daemon.out" 2>"$CHECK_DIR/daemon.err" &
  local daemon=$! deadline
  on_exit as_root kill "$daemon"
  deadline=$((SECONDS + 15))
  until as_user xscreensaver-command -time >/dev/null 2>&1; do
    [ "$SECONDS" -ge "$deadline" ] && { fail "the daemon did not answer (see daemon.err)"; return 1; }
    sleep 0.1
  done
  as_user xscreensaver-command -activate >>"$CHECK_DIR/command.log" 2>&1
  XSS_ACTIVATED=$SECONDS
}

# xss_wait_hacks COUNT: waits until COUNT hanerukao run; their pids in XSS_PIDS.
xss_wait_hacks() {
  local deadline=$((SECONDS + 15))
  XSS_PIDS=()
  until [ "$(hack_pids | wc -l)" -ge "$1" ]; do
    [ "$SECONDS" -ge "$deadline" ] && { fail "$(hack_pids | wc -l) hanerukao running 15 s after -activate, $1 expected"; return 1; }
    sleep 0.1
  done
  mapfile -t XSS_PIDS < <(hack_pids)
}

# xss_deactivate: -deactivate ends every hanerukao within a second.
xss_deactivate() {
  as_user xscreensaver-command -deactivate >>"$CHECK_DIR/command.log" 2>&1
  local t0 t1
  t0=$(date +%s%3N)
  while [ -n "$(hack_pids)" ] && [ $(($(date +%s%3N) - t0)) -lt 3000 ]; do sleep 0.02; done
  t1=$(date +%s%3N)
  if [ -n "$(hack_pids)" ]; then
    # 6.06's graphics process kills the hacks when the daemon tells it to end, and says so.
    grep -q 'SIGTERM: unblanking' "$CHECK_DIR/daemon.err" ||
      note "xscreensaver-gfx did not say \"SIGTERM: unblanking\": it had not passed -deactivate on"
    fail "hanerukao still running 3 s after -deactivate"
  elif [ $((t1 - t0)) -gt 1000 ]; then
    fail "hanerukao ended $((t1 - t0)) ms after -deactivate (1000 at most)"
  else
    note "hanerukao gone $((t1 - t0)) ms after -deactivate"
  fi
}

# xss_expect_no_crash: the daemon's log reports no crash: of a hack (6.06 says a signal
# "unexpectedly terminated" it, a status that it "exited abnormally") or of the daemon's
# graphics process. Its lines about hanerukao go to the notes.
xss_expect_no_crash() {
  sleep 0.5
  local bad
  bad=$(grep -hiE 'crashed|unexpectedly terminated|exited abnormally|stopped with|xscreensaver-gfx exited unexpectedly' \
    "$CHECK_DIR/daemon.err" "$CHECK_DIR/daemon.out" | head -n 3)
  if [ -n "$bad" ]; then
    fail "the daemon's log: $bad"
  else
    note "the daemon's log reports no crash"
  fi
  grep -h 'hanerukao' "$CHECK_DIR/daemon.err" | sed 's/^/daemon: /' >>"$CHECK_DIR/notes"
}

check_xscreensaver_daemon() {
  xss_install "hanerukao --root" || return
  # -ac: the daemon and the hack are another user's clients.
  x_start 24 1920x1080 -ac || return
  xss_activate || return
  xss_wait_hacks 1 || return
  local pid=${XSS_PIDS[0]}
  note "the daemon runs: $(ps -o args= -p "$pid")"
  expect_eq "the program it runs" /usr/libexec/xscreensaver/hanerukao "$(as_root readlink "/proc/$pid/exe")"
  sleep 2
  shot screen root
  match screen 32 "$XSS_ACTIVATED" --fit
  xss_deactivate
  xss_expect_no_crash
}
