# The screen as a person sees it and what Wine's DirectDraw was asked to do: X window
# geometry, pixel counts of screenshots, the desktop's mode as a new program finds it, and the
# ddraw trace channel (start the program with E2E_WINEDEBUG="$E2E_WINEDEBUG,+ddraw").
# Geometries are X's "WIDTHxHEIGHT+X+Y", positions on the root window.

# x_geometry X-WINDOW: the geometry of an X window.
x_geometry() {
  DISPLAY="$CHECK_DISPLAY" xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
    END { if (w != "") printf "%sx%s+%s+%s", w, h, x, y }'
}

# wait_record ID PATTERN SECONDS: waits until the program's record has a window line containing
# PATTERN (a fixed string) that shows it visible in the foreground, and sets WINDOW to it; after
# SECONDS, or when the program ends, records a failure naming the last line containing CLASS.
wait_record() {
  local id=$1 pattern=$2 deadline=$((SECONDS + $3)) file="$CHECK_DIR/$1.launch"
  WINDOW=
  while :; do
    WINDOW=$(grep -F -- "$pattern" "$file" 2>/dev/null | grep -m1 -- ' foreground=1 visible=1$')
    [ -n "$WINDOW" ] && return 0
    if exited "$id" || [ "$SECONDS" -ge "$deadline" ]; then
      check_fail "$id: no window with [$pattern] in the foreground; last: \
$(grep '^window ' "$file" | tail -n1)"
      return 1
    fi
    sleep 0.05
  done
}

# desktop_geometry: the geometry of the check's Wine virtual desktop window (empty when none).
desktop_geometry() {
  local w
  w=$(DISPLAY="$CHECK_DISPLAY" xdotool search --name "^$CHECK_DESKTOP - Wine desktop\$" 2>/dev/null |
    head -n1)
  [ -n "$w" ] && x_geometry "$w"
}

# wait_value VALUE SECONDS COMMAND...: runs COMMAND until it prints VALUE; WAITED_VALUE holds
# what it printed last. 1 when that never came.
wait_value() {
  local want=$1 deadline=$((SECONDS + $2))
  shift 2
  while :; do
    WAITED_VALUE=$("$@")
    [ "$WAITED_VALUE" = "$want" ] && return 0
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.05
  done
}

# wait_desktop_geometry GEOMETRY SECONDS: waits until the desktop window has that geometry;
# DESKTOP_GEOMETRY holds the last one seen. 1 when it never came.
wait_desktop_geometry() {
  local rc
  wait_value "$1" "$2" desktop_geometry
  rc=$?
  DESKTOP_GEOMETRY=$WAITED_VALUE
  return "$rc"
}

# count_pixels SHOT GEOMETRY COLOUR [FUZZ]: how many pixels of CHECK_DIR/SHOT.png inside GEOMETRY
# differ from COLOUR (an ImageMagick colour) by more than FUZZ (e.g. 10%; default: at all).
count_pixels() {
  local crop="$CHECK_DIR/$1.crop.png" n
  convert "$CHECK_DIR/$1.png" -crop "$2" +repage -alpha off "$crop" 2>>"$CHECK_DIR/screenshots.log" ||
    return 1
  n=$(compare -metric AE -fuzz "${4:-0}" "$crop" -size "${2%%+*}" "xc:$3" null: 2>&1)
  rm -f "$crop"
  as_count "$n"
}

# as_count NUMBER: ImageMagick's count (which may come as 1.2e+06) as an integer; nothing and 1
# when it is not a number (an error message).
as_count() {
  [[ $1 =~ ^[0-9]+(\.[0-9]+)?(e\+?[0-9]+)?$ ]] || return 1
  printf '%.0f' "$1"
}

# expect_all_black SHOT GEOMETRY WHAT: every pixel of that part of the screenshot is black.
expect_all_black() {
  local others
  others=$(count_pixels "$1" "$2" black)
  if [ "$others" = 0 ]; then
    check_note "$3 black ($1.png)"
  else
    check_fail "$3: ${others:-?} pixels of $2 not black ($1.png)"
  fi
}

# screen_difference SHOT1 SHOT2: how many pixels differ between two screenshots.
screen_difference() {
  local n
  n=$(compare -metric AE "$CHECK_DIR/$1.png" "$CHECK_DIR/$2.png" null: 2>&1)
  as_count "$n"
}

# wait_screen_like SHOT NAME SECONDS: takes screenshots NAME until one is the same as SHOT;
# 1 when none was within SECONDS (the last one stays, for people to look at).
wait_screen_like() {
  local deadline=$((SECONDS + $3))
  while :; do
    DISPLAY="$CHECK_DISPLAY" import -window root "$CHECK_DIR/$2.png" 2>>"$CHECK_DIR/screenshots.log"
    SCREEN_DIFFERENCE=$(screen_difference "$1" "$2")
    [ "$SCREEN_DIFFERENCE" = 0 ] && return 0
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.2
  done
}

# screen_changes SHOT1 SHOT2 GEOMETRY: how many pixels differ between the two screenshots
# outside GEOMETRY.
screen_changes() {
  local w h x y n
  IFS='x+' read -r w h x y <<<"$3"
  # White where any channel differs, then the geometry blacked out.
  n=$(convert "$CHECK_DIR/$1.png" "$CHECK_DIR/$2.png" -alpha off -compose difference -composite \
    -channel RGB -threshold 0 +channel -separate -evaluate-sequence max \
    -fill black -draw "rectangle $x,$y,$((x + w - 1)),$((y + h - 1))" \
    -format '%[fx:mean*w*h]' info: 2>>"$CHECK_DIR/screenshots.log")
  as_count "$n"
}

# launch_desktop_mode ID: "WIDTHxHEIGHTxBITS" of the desktop as the program found it when it
# started (GetSystemMetrics and GetDeviceCaps, from the launcher's record).
launch_desktop_mode() {
  sed -n '1s/^desktop width=\([0-9]*\) height=\([0-9]*\) bpp=\([0-9]*\)$/\1x\2x\3/p' \
    "$CHECK_DIR/$1.launch"
}

# repaint_desktop ID: has every window of the desktop repainted (e2e/repaint.c), and sets
# DESKTOP_MODE to the desktop's mode as that program found it.
repaint_desktop() {
  DESKTOP_MODE=
  start_program "$1" 20 "$E2E_HELPERS/repaint.exe"
  wait_exit "$1" || return 1
  DESKTOP_MODE=$(launch_desktop_mode "$1")
  [ "$RUN_EXIT" = 0 ] || check_fail "$1: exit code $RUN_EXIT"
}

# ddraw_calls ID FUNCTION: the arguments of each traced call of a Wine ddraw function (as the
# trace names it: ddraw1_SetDisplayMode is a call through the first IDirectDraw interface, that
# is one the program made), one a line.
ddraw_calls() {
  sed -n "s/^[0-9a-f]*:trace:ddraw:$2 //p" "$CHECK_DIR/$1.err"
}

# expect_windows_of_class ID CLASS: every window the program showed is of that class (a
# message box, "#32770", is not).
expect_windows_of_class() {
  local others
  others=$(shown_windows "$1" | grep -vF "class=\"$2\"" | grep -v 'class="IME"')
  if [ -z "$others" ]; then
    check_note "$1 showed only $2 windows"
  else
    check_fail "$1 showed another window: ${others%%$'\n'*}"
  fi
}

# end_with_escape ID EXE-NAME: types Escape into the program when it still runs (a cleanup, so
# that a check that stopped early still lets the program end by itself).
end_with_escape() {
  exited "$1" || send_keys "$2" Escape >/dev/null 2>&1
}
