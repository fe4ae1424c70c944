# The scene: faces bouncing over a black 640x480 screen, white keyed out; the screen is the one
# the headless runner computes for some frame, and frames follow at 20 a second. A mouse
# movement in both x and y ends it, a key's release ends it, Escape ends it as it goes down.
# The Mode X build shows its 320x240 screen through its palette, the faces in their own colours.

E2E_HEADLESS=${E2E_HEADLESS:-$E2E_ROOT/build/host/tools/saver_headless}
E2E_HEADLESS_MODEX=${E2E_HEADLESS_MODEX:-$E2E_ROOT/build/host/tools/saver_headless_modex}
E2E_SAVER_MODEX=${E2E_SAVER_MODEX:-$E2E_BUILD/saver_modex.scr}
SCENE_AREA=640x480+0+0
SCENE_NEAR_WHITE=10% # nothing in the face is this close to white (resources/test1.txt)

e2e_check --depth 24 scene.faces check_scene_faces
e2e_check --depth 24 scene.mouse check_scene_mouse
e2e_check --depth 24 scene.key_release check_scene_key_release
e2e_check --depth 24 scene.escape_press check_scene_escape_press
e2e_check --depth 24 scene.modex_colours check_scene_modex_colours

# start_scene [EXE WIDTH HEIGHT]: the saver (default E2E_SAVER, 640x480), /s, once its screen
# is up and some frames are drawn.
start_scene() {
  local exe=${1:-$E2E_SAVER} width=${2:-640} height=${3:-480}
  SCENE_STARTED=$SECONDS
  start_program saver 60 "$exe" /s
  on_cleanup end_with_escape saver "${exe##*/}"
  wait_record saver "class=\"Class Korvane\" title=\"Untitled\" rect=0,0,$width,$height " 10 ||
    return
  sleep 1
}

# face_boxes SHOT GEOMETRY: "WxH+X+Y" of each group of touching pixels that are not black.
face_boxes() {
  convert "$CHECK_DIR/$1.png" -crop "$2" +repage -alpha off -fill white +opaque black \
    -define connected-components:verbose=true -connected-components 8 null: \
    2>>"$CHECK_DIR/screenshots.log" | awk '/srgb\(255,255,255\)|gray\(255\)|white/ { print $2 }'
}

# near_white_in_boxes SHOT GEOMETRY BOX...: how many pixels inside the boxes (relative to
# GEOMETRY) are near white.
near_white_in_boxes() {
  local shot=$1 geometry=$2 box w h x y draw=() n
  shift 2
  for box in "$@"; do
    IFS='x+' read -r w h x y <<<"$box"
    draw+=(-draw "rectangle $x,$y,$((x + w - 1)),$((y + h - 1))")
  done
  n=$(convert "$CHECK_DIR/$shot.png" -crop "$geometry" +repage -alpha off \
    -fuzz "$SCENE_NEAR_WHITE" -fill black +opaque white -fill white -opaque white \
    \( -size "${geometry%%+*}" xc:black -fill white "${draw[@]}" \) -compose multiply -composite \
    -format '%[fx:mean*w*h]' info: 2>>"$CHECK_DIR/screenshots.log")
  as_count "$n"
}

# expect_faces SHOT: faces on black, none with its white ground, none past the play area.
expect_faces() {
  local boxes face_pixels
  mapfile -t boxes < <(face_boxes "$1" "$SCENE_AREA")
  face_pixels=$(count_pixels "$1" "$SCENE_AREA" black)
  expect_at_least "groups of face pixels in $1.png" 8 "${#boxes[@]}"
  expect_eq "near-white pixels inside them" 0 "$(near_white_in_boxes "$1" "$SCENE_AREA" "${boxes[@]}")"
  check_note "$face_pixels face pixels"
  expect_all_black "$1" "32x480+608+0" "the right edge faces never reach"
  expect_all_black "$1" "640x32+0+448" "the bottom edge faces never reach"
}

# face_colours SHOT: the distinct colours (#RRGGBB) of the shot's pixels that are not black.
face_colours() {
  convert "$CHECK_DIR/$1.png" -alpha off -depth 8 -unique-colors txt:- 2>>"$CHECK_DIR/screenshots.log" |
    grep -o '#[0-9A-F]\{6\}' | grep -vx '#000000' | tr '\n' ' ' | sed 's/ $//'
}

# match_frame SHOT [RUNNER WIDTH HEIGHT]: sets FRAME to the frame of the headless run (default
# E2E_HEADLESS, 640x480) that the screenshot shows at the top left.
match_frame() {
  local runner=${2:-$E2E_HEADLESS} width=${3:-640} height=${4:-480} out
  FRAME=
  if [ ! -x "$runner" ]; then
    check_fail "no $runner to match frames with (build the host preset)"
    return 1
  fi
  # The Xvfb screen is 24-bit, which Wine shows programs as 32.
  out=$("$runner" --match "$CHECK_DIR/$1.png" --region "0,0,$width,$height" \
    --max-frames $(((SECONDS - SCENE_STARTED + 5) * 20)) --depth 32 2>&1)
  printf '%s\n' "$out" >"$CHECK_DIR/$1.match"
  FRAME=$(sed -n 's/.*best frame \([0-9]*\) at 0,0: \([0-9]*\) pixels differ.*/\1/p' <<<"$out")
  if [ -z "$FRAME" ] || grep -q ': no match' <<<"$out"; then
    [ -n "${MATCH_QUIET:-}" ] || check_fail "$1.png matches no frame: $(head -n1 <<<"$out")"
    FRAME=
    return 1
  fi
  [ -n "${MATCH_QUIET:-}" ] ||
    check_note "$1.png is frame $FRAME ($(sed -n 's/.*at 0,0: \([0-9]*\) pixels differ.*/\1/p' <<<"$out") pixels differ)"
}

# expect_desktop_closed [quiet]: the desktop goes once the saver has ended, so nothing else runs
# in it; quiet: no note when it did.
expect_desktop_closed() {
  local deadline=$((SECONDS + 10))
  while [ -n "$(desktop_geometry)" ]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      check_fail "the desktop is still open: something of the saver still runs"
      return 1
    fi
    sleep 0.1
  done
  [ "${1:-}" = quiet ] || check_note "the desktop closed"
}

# expect_mouse_rule ID X Y: the pointer resting at X,Y, a move along x alone leaves the program
# running and one in both x and y ends it with exit code 0.
expect_mouse_rule() {
  DISPLAY="$CHECK_DISPLAY" xdotool mousemove $(($2 + 40)) "$3"
  sleep 0.5
  expect_running "$1" # moved in x only
  DISPLAY="$CHECK_DISPLAY" xdotool mousemove $(($2 + 80)) $(($3 + 40))
  wait_ended "$1" 5 "the mouse moved in x and y"
}

# wait_ended ID SECONDS WHAT: the program ends within SECONDS of WHAT, with exit code 0.
wait_ended() {
  local deadline=$((SECONDS + $2))
  until exited "$1"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      check_fail "$1 still running $2 s after $3"
      return 1
    fi
    sleep 0.05
  done
  wait_exit "$1" && expect_eq "exit code after $3" 0 "$RUN_EXIT"
}

# x_key keydown|keyup EXE-NAME KEY: one half of a key stroke, into the program's X window.
x_key() {
  local win
  win=$(x_windows "$2" | head -n1 | cut -d' ' -f1)
  if [ -z "$win" ]; then
    check_fail "no X window of $2 to type into"
    return 1
  fi
  DISPLAY="$CHECK_DISPLAY" timeout 10 xdotool windowfocus --sync "$win" "$1" "$3"
}

# shot_of_a_frame NAME: a screenshot NAME.png that shows one whole frame, taken at SHOT_TIME. X
# copies the screen while Wine may be drawing the next frame into it, so a shot can show parts
# of two frames; such a shot is kept as NAME-torn-N.png and another one taken.
shot_of_a_frame() {
  local try
  for try in 1 2 3; do
    SHOT_TIME=$(date +%s.%N)
    screenshot "$1"
    MATCH_QUIET=1 match_frame "$1" && break
    mv "$CHECK_DIR/$1.png" "$CHECK_DIR/$1-torn-$try.png"
  done
  [ -f "$CHECK_DIR/$1.png" ] || cp "$CHECK_DIR/$1-torn-3.png" "$CHECK_DIR/$1.png"
}

check_scene_faces() {
  local t1 t2 frame1 expected
  start_scene || return
  shot_of_a_frame faces1
  t1=$SHOT_TIME
  sleep 2
  shot_of_a_frame faces2
  t2=$SHOT_TIME
  expect_faces faces1
  expect_faces faces2
  if match_frame faces1; then
    frame1=$FRAME
    if match_frame faces2; then
      expected=$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%d", (b - a) * 20 + 0.5 }')
      # Frames are run on a 50 ms grid, catching up when late: allow a few either way.
      if [ $((FRAME - frame1)) -ge $((expected * 8 / 10)) ] &&
        [ $((FRAME - frame1)) -le $((expected * 12 / 10 + 1)) ]; then
        check_note "$((FRAME - frame1)) frames in $(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.2f", b - a }') s"
      else
        check_fail "$((FRAME - frame1)) frames between the screenshots, $expected expected at 20 a second"
      fi
    fi
  fi
  send_keys "${E2E_SAVER##*/}" Escape
  wait_exit saver || return
  expect_eq "exit code after Escape" 0 "$RUN_EXIT"
  expect_desktop_closed
}

check_scene_mouse() {
  # The pointer rests outside the main window as it first shows (centred, before the mode
  # change) and inside the screen it then takes. The position that movements are compared
  # with is where the running screen came under it (Wine reports that as a movement) or the
  # first movement: moves along x alone leave the saver running either way.
  DISPLAY="$CHECK_DISPLAY" xdotool mousemove 100 100
  start_scene || return
  DISPLAY="$CHECK_DISPLAY" xdotool mousemove 140 100
  sleep 0.3
  DISPLAY="$CHECK_DISPLAY" xdotool mousemove 180 100
  sleep 0.5
  expect_running saver # moved in x only
  DISPLAY="$CHECK_DISPLAY" xdotool mousemove 220 140
  wait_ended saver 5 "the mouse moved in x and y" || return
  expect_desktop_closed
}

check_scene_key_release() {
  local exe=${E2E_SAVER##*/}
  start_scene || return
  x_key keydown "$exe" space || return
  sleep 0.5
  expect_running saver # the key is down, not yet released
  x_key keyup "$exe" space
  wait_ended saver 5 "space was released" || return
  expect_desktop_closed
}

check_scene_escape_press() {
  local exe=${E2E_SAVER##*/}
  start_scene || return
  x_key keydown "$exe" Escape || return
  wait_ended saver 5 "Escape went down"
  DISPLAY="$CHECK_DISPLAY" xdotool keyup Escape
  expect_desktop_closed
}

# The palette in force is built from the built-in colour table; on a 24-bit screen Wine shows
# it as it is, so the screen is the headless Mode X runner's, faces in their own colours.
check_scene_modex_colours() {
  local colours
  local try
  start_scene "$E2E_SAVER_MODEX" 320 240 || return
  for try in 1 2 3; do # a shot may catch a frame half drawn (see shot_of_a_frame)
    screenshot modex
    convert "$CHECK_DIR/modex.png" -crop 320x240+0+0 +repage -alpha off \
      "$CHECK_DIR/modex_screen.png" 2>>"$CHECK_DIR/screenshots.log"
    MATCH_QUIET=1 match_frame modex_screen "$E2E_HEADLESS_MODEX" 320 240 && break
  done
  match_frame modex_screen "$E2E_HEADLESS_MODEX" 320 240
  colours=$(face_colours modex_screen)
  check_note "face colours: $colours"
  expect_at_least "colours of the face pixels" 3 "$(wc -w <<<"$colours")"
  send_keys "${E2E_SAVER_MODEX##*/}" Escape
  wait_exit saver || return
  expect_eq "exit code after Escape" 0 "$RUN_EXIT"
  expect_desktop_closed
}

# The pointer rests inside the window as it first shows, centred: Wine queues a movement in that
# window's coordinates before the mode change moves it to the corner. A move along x alone
# still leaves the saver running; one in both x and y ends it.
e2e_check --depth 24 scene.mouse_inside check_scene_mouse_inside

check_scene_mouse_inside() {
  DISPLAY="$CHECK_DISPLAY" xdotool mousemove 400 300
  start_scene || return
  expect_running saver # resting
  expect_mouse_rule saver 400 300 || return
  expect_desktop_closed
}
