# Another program takes the display while the saver runs (e2e/takeover.c: a topmost full-screen
# window, the exclusive level and 800x600x16, or 640x480x16, for two seconds) and gives it back.
# The saver comes back full screen in its mode with its faces, its window exactly the 640x480
# screen at (0, 0), logs the loss once, keeps running while the mouse rests, ends on a movement
# in x and y, and leaves the desktop as it was.

TAKEOVER_SECONDS=${TAKEOVER_SECONDS:-2}

e2e_check --depth 24 takeover.comes_back check_takeover 32
# The other program in the saver's own size: the window still comes back at the screen's size.
e2e_check --depth 24 takeover.comes_back_640 check_takeover 32 640x480x16
# On a palette display the palette is realised while the primary is still lost (Wine asks
# before WM_ACTIVATE); Wine shows 8-bit screens in fewer colours, so no frame is matched there.
e2e_check --depth 8 takeover.comes_back8 check_takeover 8

# saver_record: the saver's main window as its launcher last saw it.
saver_record() { grep '^window .*class="Class Korvane"' "$CHECK_DIR/saver.launch" | tail -n1; }

# check_takeover BITS [MODE]: the saver runs at 640x480xBITS (what Wine reports for the screen);
# the other program takes MODE (WIDTHxHEIGHTxBITS, default 800x600x16).
check_takeover() {
  local bits=$1 taken=${2:-800x600x16} screen="$E2E_SCREEN+0+0" desktop style rect lost
  local tw th tb
  local E2E_WINEDEBUG="$E2E_WINEDEBUG,+ddraw"
  # The pointer rests inside the window as it first shows (centred) and inside the screen it
  # then takes: Wine reports it in the centred window's coordinates first, and where it really
  # is once the display is back.
  DISPLAY="$CHECK_DISPLAY" xdotool mousemove 400 300
  start_scene || return
  desktop=$(launch_desktop_mode saver)

  # It stays, windowless to the user, until the saver has ended: the desktop stays open.
  rm -f "$CHECK_DIR/takeover.stop"
  IFS=x read -r tw th tb <<<"$taken"
  start_program takeover 60 "$E2E_HELPERS/takeover.exe" "$(winpath "$CHECK_DIR/takeover.steps")" \
    "$TAKEOVER_SECONDS" "$(winpath "$CHECK_DIR/takeover.stop")" "$taken"
  on_cleanup touch "$CHECK_DIR/takeover.stop"
  if wait_desktop_geometry "${tw}x$th+0+0" 10; then
    check_note "the desktop in the other program's mode"
  else
    check_fail "the desktop never took ${tw}x$th: \"$DESKTOP_GEOMETRY\""
  fi
  screenshot taken
  wait_takeover_given_back || return
  expect_eq "the other program's mode" "mode taken width=$tw height=$th bpp=$tb" \
    "$(grep '^mode taken' "$CHECK_DIR/takeover.steps")"

  # The saver in front again, full screen in its own mode.
  wait_desktop_geometry 640x480+0+0 10
  expect_eq "desktop window in the saver's mode again" 640x480+0+0 "$DESKTOP_GEOMETRY"
  sleep 1
  style=$(field "$(saver_record)" style)
  rect=$(field "$(saver_record)" rect)
  expect_bits "the saver's window style" "$style" 0x10000000 0x20000000 # visible, not minimised
  # Exactly the screen, as after the start: not the desktop's size Wine gave it while away.
  expect_eq "the saver's window" 0,0,640,480 "$rect"
  expect_eq "the saver in front" 1 "$(field "$(saver_record)" foreground)"
  # Wine's DirectDraw sets the saver's mode again as it is activated; restoring the surfaces
  # was enough, so the saver set its mode only once, at the start.
  expect_eq "display modes the saver set" "640x480x$bits" "$(ddraw_calls saver ddraw1_SetDisplayMode |
    sed -n 's/^iface [0-9A-F]*, width \([0-9]*\), height \([0-9]*\), bpp \([0-9]*\)\.$/\1x\2x\3/p' | paste -sd' ')"

  # Wine asks for the palette as the window is activated again, at any depth: one more
  # palette than the start made (one at 8 bits).
  expect_eq "palettes made" "$([ "$bits" = 8 ] && echo 2 || echo 1)" \
    "$(ddraw_calls saver ddraw1_CreatePalette | grep -c .)"

  # Its faces, frames of the headless runner again.
  if [ "$bits" = 8 ]; then
    screenshot back
    expect_faces back
  else
    shot_of_a_frame back
    expect_faces back
    match_frame back
  fi

  lost=$(cp932_escaped "BUFFER LOST:スクリーンバッファを再構築します。"$'\n')
  expect_eq "\"BUFFER LOST\" lines" 1 "$(debug_lines saver | grep -cF -- "$lost")"

  sleep 1
  expect_running saver # the mouse rests where it was
  expect_mouse_rule saver 400 300 || return

  # The desktop as it was.
  wait_desktop_geometry "$screen" 10
  expect_eq "desktop window after" "$screen" "$DESKTOP_GEOMETRY"
  : >"$CHECK_DIR/takeover.stop"
  wait_exit takeover || return
  expect_eq "takeover exit code" 0 "$RUN_EXIT"
  expect_eq "desktop mode after" "mode end width=${desktop%%x*} height=$(cut -dx -f2 <<<"$desktop") bpp=${desktop##*x}" \
    "$(grep '^mode end' "$CHECK_DIR/takeover.steps")"
}

# wait_takeover_given_back: the helper has given the display back.
wait_takeover_given_back() {
  local deadline=$((SECONDS + TAKEOVER_SECONDS + 20))
  until grep -q '^given back' "$CHECK_DIR/takeover.steps" 2>/dev/null; do
    if [ "$SECONDS" -ge "$deadline" ] || exited takeover; then
      check_fail "takeover did not give the display back: $(tail -n1 "$CHECK_DIR/takeover.steps" 2>/dev/null)"
      return 1
    fi
    sleep 0.05
  done
  check_note "takeover gave the display back"
}
