# -window, the default: a 640x480 window of its own titled 跳ねる顔, resizable, closed by the
# window manager's close button and by the saver's own rules: a key released (not while it is
# held), the mouse moved on both axes (not along one), a button released, Escape. A key or a
# button tapped far quicker than a frame ends it too, every time.

check window.title_size_resize check_window_title
check window.close_button check_window_close_button
check window.key_release check_window_key_release
check window.mouse check_window_mouse
check window.button check_window_button
check window.escape check_window_escape
check window.tap_key_space check_window_taps key space
check window.tap_key_a check_window_taps key a
check window.tap_click_1 check_window_taps click 1
check window.tap_click_3 check_window_taps click 3

TAPS_TRIES=${TAPS_TRIES:-10}

# own_window: the hack with no option; sets WIN to its window.
own_window() {
  x_start 24 || return 1
  hack_own_window hack || return 1
  sleep 1
}

# hack_own_window NAME: the hack with no option, as NAME; sets WIN to its window once it shows.
hack_own_window() {
  hack_start "$1" -- -verbose
  local deadline=$((SECONDS + 10))
  WIN=
  until [ -n "$WIN" ]; do
    WIN=$(xdotool search --name '^hanerukao$' 2>/dev/null | head -n1)
    [ "$SECONDS" -ge "$deadline" ] && { fail "no window named hanerukao"; return 1; }
    [ -n "$WIN" ] || sleep 0.05
  done
}

# wait_faces: until WIN shows the faces' colours, which the first frame draws (a release before
# the first frame is not taken for the user's: the key may have been down since before).
wait_faces() {
  local deadline=$((SECONDS + 10)) colours
  while :; do
    colours=$(import -window "$WIN" -format '%k' info: 2>/dev/null)
    [ "${colours:-0}" -ge 3 ] && return 0
    [ "$SECONDS" -ge "$deadline" ] && { fail "no frame in the window 10 s after it showed"; return 1; }
    sleep 0.02
  done
}

# check_window_taps INPUT...: TAPS_TRIES fresh hacks, each sent the xdotool command INPUT (key
# space, click 1, ...) with the pointer resting in its window; each must end with 0 at once.
check_window_taps() {
  x_start 24 || return
  local n ended=0 pid
  for ((n = 1; n <= TAPS_TRIES; n++)); do
    hack_own_window "tap$n" || return
    xdotool mousemove --window "$WIN" 100 100
    wait_faces || return
    xdotool "$@"
    if wait_quietly "tap$n" 2; then
      expect_eq "exit code of try $n after $*" 0 "$RC"
      [ "$RC" = 0 ] && ended=$((ended + 1))
    else
      fail "try $n still running 2 s after $*"
      pid="PID_tap$n"
      kill "${!pid}"
      wait_quietly "tap$n" 5
    fi
  done
  expect_eq "tries that $* ended" "$TAPS_TRIES" "$ended"
}

check_window_title() {
  own_window || return
  local title geometry
  title=$(xprop -id "$WIN" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')
  expect_eq "_NET_WM_NAME" "跳ねる顔" "$title"
  geometry=$(xdotool getwindowgeometry "$WIN" | sed -n 's/^ *Geometry: //p')
  expect_eq "size" 640x480 "$geometry"
  expect_in hack.err "(our own)"
  shot own
  match own 32 "$START_hack"
  "$XWIN" resize "$WIN" 800 450
  sleep 0.5
  shot resized
  match resized 32 "$START_hack" --fit
  "$XWIN" delete "$WIN"
  expect_exit hack 1 0 "the close button"
}

check_window_close_button() {
  own_window || return
  "$XWIN" delete "$WIN"
  expect_exit hack 1 0 "the close button"
  expect_in hack.err "0 objects alive at exit"
}

check_window_key_release() {
  own_window || return
  xdotool mousemove --window "$WIN" 100 100 keydown space
  # Longer than the server's autorepeat delay (660 ms): a repeat must not look like a release.
  sleep 1.2
  expect_running hack "space held down"
  xdotool keyup space
  expect_exit hack 1 0 "space released"
}

check_window_mouse() {
  own_window || return
  xdotool mousemove --window "$WIN" 100 100
  sleep 0.3
  xdotool mousemove --window "$WIN" 300 100
  sleep 0.3
  expect_running hack "a movement along x alone"
  xdotool mousemove --window "$WIN" 100 300
  sleep 0.3
  expect_running hack "a movement along y alone"
  xdotool mousemove --window "$WIN" 200 200
  expect_exit hack 1 0 "a movement on both axes"
}

check_window_button() {
  own_window || return
  xdotool mousemove --window "$WIN" 100 100 mousedown 1
  sleep 0.6
  expect_running hack "button 1 held down"
  xdotool mouseup 1
  expect_exit hack 1 0 "button 1 released"
}

check_window_escape() {
  own_window || return
  xdotool mousemove --window "$WIN" 100 100 keydown Escape
  expect_exit hack 1 0 "Escape went down"
  xdotool keyup Escape
}
