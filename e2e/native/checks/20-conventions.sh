# XScreenSaver's conventions: -window-id beats -root in either order, XSCREENSAVER_WINDOW is
# honoured, -root alone draws on the root window, the close signals end it with 0 within a
# second and nothing alive, a window destroyed under it or a lost connection end it quietly
# within a second, a resize is followed, -fps draws its figures, bad options give the usage.

check conventions.window_id_beats_root check_window_id_beats_root
check conventions.xscreensaver_window check_xscreensaver_window
check conventions.root_window check_root_window
check conventions.signals check_signals
check conventions.window_destroyed check_window_destroyed
check conventions.connection_lost check_connection_lost
check conventions.resize check_resize
check conventions.fps check_fps
check conventions.usage check_usage

# expect_root_untouched SHOT: the root window outside the helper's 640x480 window stays black.
expect_root_untouched() {
  local n
  n=$(count_colour "$1" '#000000' 384x288+640+480)
  expect_eq "black pixels of the root beside the helper's window ($1)" $((384 * 288)) "$n"
}

check_window_id_beats_root() {
  x_start 24 || return
  hold 640 480 || return
  local order
  for order in root-first id-first; do
    if [ "$order" = root-first ]; then
      hack_start hack -- --root --window-id "$WIN"
    else
      hack_start hack -- -window-id "$WIN" -root
    fi
    sleep 1.5
    shot "$order"
    shot "$order-root" root
    kill -TERM "$PID_hack"
    expect_exit hack 1 0 "SIGTERM ($order)"
    match "$order" 32 "$START_hack"
    expect_root_untouched "$order-root"
    rm -f "$CHECK_DIR/hack.rc"
  done
}

check_xscreensaver_window() {
  x_start 24 || return
  hold 640 480 || return
  hack_start hack "XSCREENSAVER_WINDOW=$WIN" -- -root
  sleep 1.5
  shot window
  shot root root
  kill -TERM "$PID_hack"
  expect_exit hack 1 0 SIGTERM
  match window 32 "$START_hack"
  expect_root_untouched root
  # Decimal as well as hexadecimal.
  rm -f "$CHECK_DIR/hack.rc"
  hack_start hack "XSCREENSAVER_WINDOW=$((WIN))" -- --root
  sleep 1.5
  shot decimal
  kill -TERM "$PID_hack"
  expect_exit hack 1 0 SIGTERM
  match decimal 32 "$START_hack"
}

check_root_window() {
  x_start 24 1920x1080 || return
  hack_start hack -- -root
  sleep 1.5
  shot root root
  kill -TERM "$PID_hack"
  expect_exit hack 1 0 SIGTERM
  match root 32 "$START_hack" --fit
  expect_clean_stderr hack
}

check_signals() {
  x_start 24 || return
  hold 640 480 || return
  local sig
  for sig in TERM INT HUP; do
    hack_start "$sig" -- -window-id "$WIN" -verbose
    sleep 1
    kill -"$sig" "$(eval echo "\$PID_$sig")"
    expect_exit "$sig" 1 0 "SIG$sig"
    expect_in "$sig.err" "0 objects alive at exit"
  done
}

check_window_destroyed() {
  x_start 24 || return
  hold 640 480 || return
  hack_start hack -- -window-id "$WIN"
  sleep 1.5
  "$XWIN" destroy "$WIN"
  expect_exit hack 1 0 "its window was destroyed"
  expect_clean_stderr hack
}

check_connection_lost() {
  x_start 24 || return
  hold 640 480 || return
  hack_start hack -- -window-id "$WIN"
  sleep 1.5
  kill -KILL "$X_PID"
  expect_exit hack 1 0 "the X server went away"
  expect_clean_stderr hack
}

check_resize() {
  x_start 24 1920x1080 || return
  hold 640 480 || return
  hack_start hack -- -window-id "$WIN"
  sleep 1.5
  shot at640x480
  match at640x480 32 "$START_hack"
  local size
  for size in 1280x960 300x225 1000x480; do
    "$XWIN" resize "$WIN" "${size%x*}" "${size#*x}"
    sleep 0.5
    shot "at$size"
    match "at$size" 32 "$START_hack" --fit
  done
  kill -TERM "$PID_hack"
  expect_exit hack 1 0 SIGTERM
}

check_fps() {
  x_start 24 || return
  hold 640 480 || return
  hack_start plain -- -window-id "$WIN"
  sleep 1.5
  shot plain
  kill -TERM "$PID_plain"
  expect_exit plain 1 0 SIGTERM
  hack_start fps -- -window-id "$WIN" -fps
  sleep 2.5
  shot fps
  kill -TERM "$PID_fps"
  expect_exit fps 1 0 SIGTERM
  # The faces hold no pure white (it is their key colour); the figures are white.
  expect_eq "white pixels without -fps" 0 "$(count_colour plain '#FFFFFF')"
  local n
  n=$(count_colour fps '#FFFFFF' 320x24+0+456)
  if [ "${n:-0}" -ge 50 ]; then note "white pixels of the figures at the bottom left: $n"; else fail "no figures drawn with -fps (white pixels at the bottom left: ${n:-none})"; fi
}

check_usage() {
  local rc
  "$HACK" --bogus >"$CHECK_DIR/bogus.out" 2>"$CHECK_DIR/bogus.err"
  expect_eq "exit code of an unknown option" 1 "$?"
  expect_in bogus.err "usage: hanerukao"
  expect_in bogus.err "unknown option --bogus"
  "$HACK" -window-id nonsense >"$CHECK_DIR/id.out" 2>"$CHECK_DIR/id.err"
  expect_eq "exit code of a bad window id" 1 "$?"
  "$HACK" --help >"$CHECK_DIR/help.out" 2>"$CHECK_DIR/help.err"
  rc=$?
  expect_eq "exit code of --help" 0 "$rc"
  expect_in help.out "usage: hanerukao"
  x_start 24 || return
  "$HACK" -window-id 0x7ffffff >"$CHECK_DIR/nowin.out" 2>"$CHECK_DIR/nowin.err"
  expect_eq "exit code for a window that does not exist" 1 "$?"
  expect_in nowin.err "there is no window 0x7ffffff"
}
