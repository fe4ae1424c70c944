# A real client: Debian's xscreensaver daemon runs the hack installed from its Debian package.
# The daemon launches no hacks as root, so it runs as a user made for the check, with a private
# ~/.xscreensaver whose programs: line runs "hanerukao --root". xscreensaver-command -activate
# shows the faces over the whole screen by the scaling rule; -deactivate ends the hack within a
# second, and the daemon does not report it crashed. The package is removed again.

check xscreensaver.daemon check_xscreensaver_daemon

XSS_USER=hanerukao-e2e
XSS_LOCK=/tmp/hanerukao-e2e-dpkg.lock # one run at a time installs the package on this machine

remove_package() {
  as_root dpkg -r hanerukao >"$CHECK_DIR/dpkg-r.log" 2>&1 || fail "dpkg -r hanerukao failed: $(tail -n 3 "$CHECK_DIR/dpkg-r.log")"
}

check_xscreensaver_daemon() {
  [ -f "$DEB" ] || { fail "no package (build the linux preset, then cpack -G DEB in build/linux)"; return; }
  daemon_tools flock dpkg || return
  exec 9>"$XSS_LOCK"
  flock -w 300 9 || { fail "another run held $XSS_LOCK for 5 minutes"; return; }
  daemon_user "$XSS_USER" || return
  if ! as_root dpkg -i "$DEB" >"$CHECK_DIR/dpkg-i.log" 2>&1; then
    fail "dpkg -i ${DEB##*/} failed: $(tail -n 3 "$CHECK_DIR/dpkg-i.log")"
    return
  fi
  on_exit remove_package
  note "installed ${DEB##*/}: $(dpkg -L hanerukao | grep -E 'hanerukao(\.xml)?$' | tr '\n' ' ')"

  daemon_home
  daemon_config 0 "hanerukao --root"
  # -ac: the daemon and the hack are another user's clients.
  x_start 24 1920x1080 -ac || return
  daemon_start || return
  daemon_command -activate
  local started=$SECONDS deadline
  deadline=$((SECONDS + 15))
  until [ -n "$(hack_pids)" ]; do
    [ "$SECONDS" -ge "$deadline" ] && { fail "no hanerukao running 15 s after -activate"; return; }
    sleep 0.1
  done
  local pid
  pid=$(hack_pids | head -n1)
  note "the daemon runs: $(ps -o args= -p "$pid")"
  expect_eq "the program it runs" /usr/libexec/xscreensaver/hanerukao "$(as_root readlink "/proc/$pid/exe")"
  sleep 2
  shot screen root
  match screen 32 "$started" --fit
  daemon_command -deactivate
  local t0 t1
  t0=$(date +%s%3N)
  while [ -n "$(hack_pids)" ] && [ $(($(date +%s%3N) - t0)) -lt 3000 ]; do sleep 0.02; done
  t1=$(date +%s%3N)
  if [ -n "$(hack_pids)" ]; then
    fail "hanerukao still running 3 s after -deactivate"
  elif [ $((t1 - t0)) -gt 1000 ]; then
    fail "hanerukao ended $((t1 - t0)) ms after -deactivate (1000 at most)"
  else
    note "hanerukao gone $((t1 - t0)) ms after -deactivate"
  fi
  sleep 0.5
  expect_no_crash
  grep -h 'hanerukao' "$CHECK_DIR/daemon.err" | sed 's/^/daemon: /' >>"$CHECK_DIR/notes"
}
