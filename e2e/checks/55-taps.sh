# Quick taps: a key or a button pressed and released within a few milliseconds, far less than
# the 50 ms between two frames, ends the saver every time, as a key or button held over frames
# does on its release (and not before).

TAPS_TRIES=${TAPS_TRIES:-10}

e2e_check --depth 24 scene.taps_key_space check_scene_taps key space
e2e_check --depth 24 scene.taps_key_a check_scene_taps key a
e2e_check --depth 24 scene.taps_click_1 check_scene_taps click 1
e2e_check --depth 24 scene.taps_click_3 check_scene_taps click 3
e2e_check --depth 24 scene.held_over_frames check_scene_held_over_frames

# tap_start ID: the saver, /s, once its screen is up and the first frame is on it. A release
# before the first frame is not taken for the user's (the key may have been down since before
# the saver came), so a tap must come after it: the faces' colours on the screen tell that it
# ran (the desktop, and the screen before the first frame, are of one colour).
tap_start() {
  local deadline=$((SECONDS + 10)) colours
  start_program "$1" 30 "$E2E_SAVER" /s
  on_cleanup end_with_escape "$1" "${E2E_SAVER##*/}"
  wait_record "$1" 'class="Class Korvane" title="Untitled" rect=0,0,640,480 ' 10 || return
  while :; do
    colours=$(DISPLAY="$CHECK_DISPLAY" import -window root -crop 640x480+0+0 +repage \
      -format '%k' info: 2>>"$CHECK_DIR/screenshots.log")
    [ "${colours:-0}" -ge 3 ] && return 0
    if [ "$SECONDS" -ge "$deadline" ]; then
      check_fail "$1: no frame on the screen 10 s after it showed"
      return 1
    fi
    sleep 0.02
  done
}

# tap_try ID INPUT...: a fresh saver, then the xdotool command INPUT (key space, click 1, ...)
# into its window; true when it ended within 2 s with exit code 0. The misses are recorded.
tap_try() {
  local id=$1 win deadline
  shift
  tap_start "$id" || return 1
  win=$(x_windows "${E2E_SAVER##*/}" | head -n1 | cut -d' ' -f1)
  [ -n "$win" ] || { check_fail "$id: no X window of the saver"; return 1; }
  if [ "$1" = key ]; then
    DISPLAY="$CHECK_DISPLAY" timeout 10 xdotool windowfocus --sync "$win" "$@"
  else
    DISPLAY="$CHECK_DISPLAY" timeout 10 xdotool "$@" # where the pointer rests: no movement
  fi
  deadline=$(($(date +%s%3N) + 2000))
  until exited "$id"; do
    if [ "$(date +%s%3N)" -ge "$deadline" ]; then
      check_fail "$id: still running 2 s after $*"
      send_keys "${E2E_SAVER##*/}" Escape
      wait_exit "$id"
      expect_desktop_closed quiet
      return 1
    fi
    sleep 0.02
  done
  wait_exit "$id" || return 1
  [ "$RUN_EXIT" = 0 ] || { check_fail "$id: exit code $RUN_EXIT after $*"; return 1; }
  expect_desktop_closed quiet
}

# check_scene_taps INPUT...: the xdotool command INPUT ends a fresh saver every time.
check_scene_taps() {
  local input="$*" n ended=0 started=$SECONDS id
  DISPLAY="$CHECK_DISPLAY" xdotool mousemove 400 300
  for ((n = 1; n <= TAPS_TRIES; n++)); do
    id="${input// /_}.$n"
    tap_try "$id" "$@" && ended=$((ended + 1))
  done
  if [ "$ended" -eq "$TAPS_TRIES" ]; then
    check_note "$input ended it $ended times in $TAPS_TRIES ($((SECONDS - started)) s)"
  else
    check_fail "$input ended it $ended times in $TAPS_TRIES"
  fi
}

# A key and a button down for longer than the keyboard's repeat delay: the repeats are no
# release, and the saver runs until the real one.
check_scene_held_over_frames() {
  local exe=${E2E_SAVER##*/}
  DISPLAY="$CHECK_DISPLAY" xdotool mousemove 400 300
  tap_start key || return
  x_key keydown "$exe" space || return
  sleep 1.5
  expect_running key
  x_key keyup "$exe" space
  wait_ended key 5 "space was released after 1.5 s" || return
  expect_desktop_closed
  tap_start button || return
  DISPLAY="$CHECK_DISPLAY" xdotool mousedown 1
  sleep 1.5
  expect_running button
  DISPLAY="$CHECK_DISPLAY" xdotool mouseup 1
  wait_ended button 5 "button 1 was released after 1.5 s" || return
  expect_desktop_closed
}
