# A saver left behind: another program's window comes to the front and stays (e2e/front.c, a
# plain window as a prompt would be), so DirectDraw minimises the saver. When the system starts
# the saver again, the new instance ends at once with 0 and shows nothing, but first brings the
# running saver back: restored, in front, full screen in its own mode, drawing its faces; a
# movement of the mouse in x and y then ends it with 0. A preview start before it leaves the
# saver where it is.

e2e_check --depth 24 instance.brings_back_left_behind check_left_behind

# first_record: the first saver's main window as its launcher last saw it.
first_record() { grep '^window .*class="Class Korvane"' "$CHECK_DIR/saver.launch" | tail -n1; }

# wait_front_foreground PATTERN SECONDS: waits until front.exe last saw a foreground window
# whose line contains PATTERN.
wait_front_foreground() {
  local deadline=$((SECONDS + $2))
  until grep '^foreground ' "$CHECK_DIR/front.steps" 2>/dev/null | tail -n1 | grep -qF -- "$1"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      check_fail "the foreground never became [$1]; front.exe saw: $(grep '^foreground ' \
        "$CHECK_DIR/front.steps" 2>/dev/null | tail -n1)"
      return 1
    fi
    sleep 0.05
  done
}

check_left_behind() {
  local screen="$E2E_SCREEN+0+0" started elapsed hwnd lost
  local E2E_WINEDEBUG="$E2E_WINEDEBUG,+ddraw"
  # The pointer rests where neither the other window nor the saver's screen edge is (see
  # check_takeover).
  DISPLAY="$CHECK_DISPLAY" xdotool mousemove 400 300
  start_scene || return
  hwnd=$(field "$(first_record)" hwnd)

  # Another program's window in front, and it stays there.
  rm -f "$CHECK_DIR/front.stop"
  start_program front 120 "$E2E_HELPERS/front.exe" "$(winpath "$CHECK_DIR/front.steps")" \
    "$(winpath "$CHECK_DIR/front.stop")"
  on_cleanup touch "$CHECK_DIR/front.stop"
  wait_front_foreground 'class="E2E Front"' 10 || return
  wait_desktop_geometry "$screen" 10
  expect_eq "the desktop's mode while the other window is in front" "$screen" "$DESKTOP_GEOMETRY"
  sleep 1
  expect_bits "the saver's window style, left behind" "$(field "$(first_record)" style)" \
    $((WS_VISIBLE | WS_MINIMIZE)) 0
  expect_running saver
  screenshot behind

  # A preview start leaves it where it is.
  started=$SECONDS
  start_saver preview 20 /p 12345
  wait_exit preview || return
  # A start that ends at once, in this session as it is: the yardstick for the next one.
  local preview_took=$((SECONDS - started))
  expect_eq "preview start exit code" 0 "$RUN_EXIT"
  sleep 0.5
  expect_bits "the saver's window style after a preview start" "$(field "$(first_record)" style)" \
    $((WS_VISIBLE | WS_MINIMIZE)) 0
  wait_front_foreground 'class="E2E Front"' 1

  # The system starts the saver again.
  started=$SECONDS
  start_saver second 20 /s
  wait_exit second || return
  elapsed=$((SECONDS - started))
  expect_eq "second exit code" 0 "$RUN_EXIT"
  expect_no_window second
  # At once: as long as the preview start, which also ends at once, give or take a busy machine.
  local limit=$((preview_took + 3))
  [ "$limit" -ge 5 ] || limit=5
  if [ "$elapsed" -le "$limit" ]; then
    check_note "the second start ended after ${elapsed} s (the preview start after ${preview_took} s)"
  else
    check_fail "the second start took ${elapsed} s (the preview start ${preview_took} s)"
  fi

  # The first one is back: restored, in front, its screen exactly the 640x480 mode.
  wait_desktop_geometry 640x480+0+0 10
  expect_eq "desktop window in the saver's mode again" 640x480+0+0 "$DESKTOP_GEOMETRY"
  wait_front_foreground "hwnd=$hwnd class=\"Class Korvane\" iconic=0" 10
  sleep 1
  expect_bits "the saver's window style, back" "$(field "$(first_record)" style)" \
    "$WS_VISIBLE" "$WS_MINIMIZE"
  expect_eq "the saver's window" 0,0,640,480 "$(field "$(first_record)" rect)"
  expect_eq "the saver in front" 1 "$(field "$(first_record)" foreground)"
  shot_of_a_frame back
  expect_faces back
  match_frame back
  expect_eq "message boxes" "" "$(grep '^window .* class="#32770" ' "$CHECK_DIR/saver.launch")"
  # Wine's DirectDraw set the saver's mode again as it was activated, so restoring the surfaces
  # was enough: the loss found once, the mode set only at the start.
  lost=$(cp932_escaped "BUFFER LOST:スクリーンバッファを再構築します。"$'\n')
  expect_eq "\"BUFFER LOST\" lines" 1 "$(debug_lines saver | grep -cF -- "$lost")"
  expect_eq "display modes the saver set" "640x480x32" "$(ddraw_calls saver ddraw1_SetDisplayMode |
    sed -n 's/^iface [0-9A-F]*, width \([0-9]*\), height \([0-9]*\), bpp \([0-9]*\)\.$/\1x\2x\3/p' | paste -sd' ')"

  sleep 1
  expect_running saver # the mouse rests where it was
  expect_mouse_rule saver 400 300 || return

  : >"$CHECK_DIR/front.stop"
  wait_exit front || return
  expect_eq "front exit code" 0 "$RUN_EXIT"
}
