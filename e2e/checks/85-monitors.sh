# Several monitors: Xorg with its dummy driver and two RandR outputs of 1024x768 side by side
# (tools/lib/xorg-dummy.sh), Wine on it without a virtual desktop, so that it sees two monitors.
# The saver takes the primary: its output goes to 640x480 and the other one moves to x 640, as
# RandR keeps them adjacent. The primary shows the headless runner's frames and the other
# monitor is black, covered by a window of the saver's that never takes the foreground; a
# movement over it ends the saver, and so does a click there. Afterwards the layout is as it was
# and the other monitor shows again what it showed before: the root in a colour of its own, and
# another program's window.

# shellcheck source=/dev/null
source "$E2E_ROOT/tools/lib/xorg-dummy.sh"

MONITORS_ROOT=#336699         # the desktop, where no window is
MONITORS_SECOND=1024x768+640+0 # the second monitor while the saver runs
MONITORS_END=20                # seconds an ending may take: the outputs' modes change twice
MONITORS_COVER='class="Class Korvane Cover" title="" rect=640,0,1664,768 '
MONITORS_HELPER=320x200+1300+200 # another program's window on the second monitor, before and after

e2e_check monitors.cover_and_move check_monitors_cover_and_move
e2e_check monitors.click check_monitors_click

# monitors_layout: the outputs as "NAME WxH+X+Y", one a line.
monitors_layout() {
  DISPLAY="$CHECK_DISPLAY" xrandr --listmonitors 2>>"$CHECK_DIR/xrandr.log" |
    sed -n 's/^ *[0-9]*: +\*\{0,1\}\([A-Z0-9]*\) \([0-9]*\)\/[0-9]*x\([0-9]*\)\/[0-9]*\(+[0-9]*+[0-9]*\) .*/\1 \2x\3\4/p' |
    paste -sd' '
}

# wait_layout LAYOUT SECONDS: waits until the outputs lie so; MONITORS_SEEN holds the last seen.
wait_layout() {
  local rc
  wait_value "$1" "$2" monitors_layout
  rc=$?
  MONITORS_SEEN=$WAITED_VALUE
  return "$rc"
}

# monitors_begin: the check's own X server with two outputs, its root painted, and Wine's
# programs on it without a virtual desktop; Wine is asked until it sees both monitors (a fresh
# wineserver reads the layout anew).
monitors_begin() {
  local try seen
  if ! xdummy_start "$CHECK_DIR/xorg" 1024x768 2; then
    check_fail "no Xorg with two dummy outputs (see $CHECK_DIR/xorg/)"
    return 1
  fi
  on_cleanup monitors_end
  CHECK_DISPLAY=$XDUMMY_DISPLAY
  CHECK_DESKTOP=""
  DISPLAY="$CHECK_DISPLAY" xsetroot -solid "$MONITORS_ROOT"
  for try in 1 2 3; do
    session_restart_wineserver
    start_program "probe$try" 30 "$E2E_HELPERS/monitors.exe" "$(winpath "$CHECK_DIR/probe$try.txt")"
    wait_exit "probe$try" || return 1
    seen=$(tr -d '\r' <"$CHECK_DIR/probe$try.txt" 2>/dev/null | paste -sd'|')
    [ "$seen" = "count=2 virtual=0,0,2048,768|monitor 0,0,1024,768 primary=1|monitor 1024,0,2048,768 primary=0" ] &&
      break
  done
  expect_eq "the monitors as Wine sees them" \
    "count=2 virtual=0,0,2048,768|monitor 0,0,1024,768 primary=1|monitor 1024,0,2048,768 primary=0" "$seen"
  expect_eq "the outputs before" "DUMMY0 1024x768+0+0 DUMMY1 1024x768+1024+0" "$(monitors_layout)"
}

# Ends whatever of the prefix still runs on that server before the server goes.
monitors_end() {
  session_restart_wineserver
  xdummy_stop
}

# monitors_start_saver: the saver with /s, until its screen and the cover are up.
monitors_start_saver() {
  SCENE_STARTED=$SECONDS
  start_saver saver 60 /s
  wait_record saver 'class="Class Korvane" title="Untitled" rect=0,0,640,480 ' 20 || return 1
  wait_window saver "$MONITORS_COVER" || return 1
  if wait_layout "DUMMY0 640x480+0+0 DUMMY1 1024x768+640+0" 10; then
    check_note "the outputs while it runs: $MONITORS_SEEN"
  else
    check_fail "the outputs while it runs: $MONITORS_SEEN"
  fi
  sleep 1 # some frames, and the cover painted
}

# expect_main_in_front: the main window is the foreground window as the launcher last saw it,
# and no record ever showed a cover there.
expect_main_in_front() {
  local file="$CHECK_DIR/saver.launch"
  expect_eq "the main window in the foreground" "foreground=1" \
    "$(grep -F 'class="Class Korvane" ' "$file" | tail -n1 | grep -o 'foreground=[01]')"
  expect_cover_never_in_front
}
expect_cover_never_in_front() {
  expect_eq "cover records in the foreground" 0 \
    "$(grep -F 'class="Class Korvane Cover"' "$CHECK_DIR/saver.launch" | grep -c ' foreground=1 ')"
}

# start_helper_window: another program's X window (ImageMagick's display, a checkerboard) at
# MONITORS_HELPER, over the root, until the check ends.
start_helper_window() {
  local w h x y
  IFS='x+' read -r w h x y <<<"$MONITORS_HELPER"
  convert -size "${w}x$h" pattern:checkerboard -fill red -draw "rectangle 10,10,60,60" \
    "$CHECK_DIR/helper.png" 2>>"$CHECK_DIR/screenshots.log"
  DISPLAY="$CHECK_DISPLAY" display -geometry "+$x+$y" -title helper "$CHECK_DIR/helper.png" \
    >"$CHECK_DIR/helper.log" 2>&1 &
  session_track $!
  on_cleanup stop_helper_window $!
  sleep 1
}
stop_helper_window() { kill "$1" 2>/dev/null; } # gone with its server, as a rule

# expect_desktop_back: the outputs as before, and the second monitor showing the desktop.
expect_desktop_back() {
  if wait_layout "DUMMY0 1024x768+0+0 DUMMY1 1024x768+1024+0" 10; then
    check_note "the outputs as before"
  else
    check_fail "the outputs afterwards: $MONITORS_SEEN"
  fi
  sleep 0.5
  screenshot after
  expect_eq "pixels of the primary not the root's afterwards (after.png)" 0 \
    "$(count_pixels after 1024x768+0+0 "$MONITORS_ROOT")"
  if [ -f "$CHECK_DIR/before.png" ]; then
    expect_eq "pixels of the second monitor changed since before (after.png)" 0 \
      "$(crop_difference before after 1024x768+1024+0)"
  else
    expect_eq "pixels of the second monitor not the root's afterwards (after.png)" 0 \
      "$(count_pixels after 1024x768+1024+0 "$MONITORS_ROOT")"
  fi
}

# crop_difference SHOT1 SHOT2 GEOMETRY: how many pixels of that part differ between the shots.
crop_difference() {
  local n
  n=$(convert "$CHECK_DIR/$1.png" "$CHECK_DIR/$2.png" -crop "$3" +repage -alpha off \
    -compose difference -composite -channel RGB -threshold 0 +channel -separate \
    -evaluate-sequence max -format '%[fx:mean*w*h]' info: 2>>"$CHECK_DIR/screenshots.log")
  as_count "$n"
}

check_monitors_cover_and_move() {
  monitors_begin || return
  start_helper_window
  DISPLAY="$CHECK_DISPLAY" xdotool mousemove 1500 300
  screenshot before
  expect_eq "pixels of the helper window unlike the root (before.png)" $((320 * 200)) \
    "$(count_pixels before "$MONITORS_HELPER" "$MONITORS_ROOT")"
  monitors_start_saver || return
  shot_of_a_frame running
  match_frame running
  expect_faces running
  expect_all_black running "$MONITORS_SECOND" "the second monitor"
  # Resting on the second monitor, then along x alone: no movement; then in x and y.
  DISPLAY="$CHECK_DISPLAY" xdotool mousemove 1500 300
  sleep 0.5
  DISPLAY="$CHECK_DISPLAY" xdotool mousemove 1540 300
  sleep 0.5
  expect_running saver
  expect_main_in_front
  DISPLAY="$CHECK_DISPLAY" xdotool mousemove 1580 340
  wait_ended saver "$MONITORS_END" "the mouse moved in x and y over the second monitor" || return
  expect_desktop_back
}

check_monitors_click() {
  monitors_begin || return
  monitors_start_saver || return
  DISPLAY="$CHECK_DISPLAY" xdotool mousemove 1200 500
  sleep 0.5
  expect_running saver
  expect_main_in_front
  # A quick click, as a tap-to-click: down and up between two frames.
  DISPLAY="$CHECK_DISPLAY" xdotool click 1
  wait_ended saver "$MONITORS_END" "a click on the second monitor" || return
  expect_cover_never_in_front
  expect_desktop_back
}
