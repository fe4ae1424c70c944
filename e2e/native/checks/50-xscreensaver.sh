# A real client: Debian's xscreensaver daemon runs the hack installed from its Debian package.
# The daemon launches no hacks as root, so it runs as a user made for the check, with a private
# ~/.xscreensaver whose programs: line runs "hanerukao --root". xscreensaver-command -activate
# shows the faces over the whole screen by the scaling rule; -deactivate ends the hack within a
# second, and the daemon does not report it crashed. The package is removed again. The xss_*
# helpers (over e2e/native/daemon.sh's) serve the checks that run the packaged hack.

check xscreensaver.daemon check_xscreensaver_daemon

XSS_USER=hanerukao-e2e
XSS_LOCK=/tmp/hanerukao-e2e-dpkg.lock # one run at a time installs the package on this machine

remove_package() {
  as_root dpkg -r hanerukao >"$CHECK_DIR/dpkg-r.log" 2>&1 || fail "dpkg -r hanerukao failed: $(tail -n 3 "$CHECK_DIR/dpkg-r.log")"
}

# xss_install PROGRAM: the package installed (removed when the check ends), the check's user,
# and its home XSS_HOME whose ~/.xscreensaver runs PROGRAM alone, without fades or locking.
# Holds the machine's lock on the package for the rest of the check.
xss_install() {
  [ -f "$DEB" ] || { fail "no package (build the linux preset, then cpack -G DEB in build/linux)"; return 1; }
  daemon_tools flock dpkg || return 1
  exec 9>"$XSS_LOCK"
  flock -w 300 9 || { fail "another run held $XSS_LOCK for 5 minutes"; return 1; }
  daemon_user "$XSS_USER" || return 1
  if ! as_root dpkg -i "$DEB" >"$CHECK_DIR/dpkg-i.log" 2>&1; then
    fail "dpkg -i ${DEB##*/} failed: $(tail -n 3 "$CHECK_DIR/dpkg-i.log")"
    return 1
  fi
  on_exit remove_package
  note "installed ${DEB##*/}: $(dpkg -L hanerukao | grep -E 'hanerukao(\.xml)?$' | tr '\n' ' ')"
  daemon_home
  daemon_config 0 "$1"
}

# xss_activate: the daemon started as the user on DISPLAY, its log in daemon.out and
# daemon.err, and told to blank; sets XSS_ACTIVATED (when, in SECONDS).
xss_activate() {
  daemon_start || return 1
  daemon_command -activate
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
  daemon_command -deactivate
  local t0 t1 woken=
  t0=$(date +%s%3N)
  while [ -n "$(hack_pids)" ] && [ $(($(date +%s%3N) - t0)) -lt 3000 ]; do
    # The hacks are timed from the graphics process's wake-up when it slept on (gfx_wake).
    if [ -z "$woken" ] && [ $(($(date +%s%3N) - t0)) -ge 500 ] && gfx_wake; then
      woken=1
      t0=$(date +%s%3N)
    fi
    sleep 0.02
  done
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

# xss_expect_no_crash: the daemon's log names no crash (expect_no_crash); its lines about
# hanerukao go to the notes.
xss_expect_no_crash() {
  sleep 0.5
  expect_no_crash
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
