# The soak in a few seconds (tools/soak.sh --native runs it for an hour): Debian's xscreensaver
# daemon runs the hack, behind the exit watch, as its only program, and xscreensaver-command
# -cycle makes it kill the hack and start it anew, three times (-next would go on to the next of
# the daemon's own hacks). Every start shows the fitted frames; every SIGTERM ends the hack
# within a second with exit code 0, leaving no zombie and no shared-memory segment; the daemon
# logs no crash.

check xscreensaver.cycle check_xscreensaver_cycle

check_xscreensaver_cycle() {
  daemon_tools || return
  daemon_user hanerukao-cycle || return
  daemon_home
  x_start 24 1024x768 -ac || return
  daemon_config 0 "$(cycle_program "$HACK" --root)"
  daemon_start || return
  daemon_command -activate
  local n pid starts=4
  for ((n = 1; n <= starts; n++)); do
    cycle_wait_start "$n" 15 || return
    pid=$CYCLE_PID
    cycle_check_start "$n" "$pid" "$CYCLE_STARTED"
    [ "$n" -eq "$starts" ] && break
    daemon_command -cycle
    cycle_wait_start $((n + 1)) 15 || return
    cycle_check_end "$pid" 5
  done
  daemon_command -deactivate
  cycle_check_end "$pid" 5
  daemon_stop
  expect_no_crash
  expect_no_user_shm
  note "starts (start pid frame kB fds): $(tr '\n' ';' <"$CHECK_DIR/starts" 2>/dev/null)"
  note "ends (pid signal ms status): $(tr '\n' ';' <"$CHECK_DIR/ends" 2>/dev/null)"
  expect_eq "starts that showed a frame" "$starts" "$(cat "$CHECK_DIR/starts" 2>/dev/null | wc -l)"
}
