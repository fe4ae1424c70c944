# The display: /s takes the screen exclusively at 640x480 in the desktop's colour depth, shows the
# scene on black and gives the desktop back as it was on Escape; the Mode X build runs at
# 320x240x8. (The faces themselves are the scene's checks.)
# Wine's virtual desktop stands for the monitor: a mode change resizes its X window, at the top
# left of the screen. A keeper window (e2e/parent.c) holds the desktop open across the saver's
# run, so that the desktop can be looked at afterwards, and puts something on the screen that the
# saver's black must cover.

E2E_SAVER_MODEX=${E2E_SAVER_MODEX:-$E2E_BUILD/saver_modex.scr}

# Xvfb keeps a 24-bit screen at 32 bits a pixel, and Wine reports 32.
e2e_check --depth 24 display.desktop24 check_display "$E2E_SAVER" 0x13 640x480x32 \
  "現在のディスプレイモードは32bitカラーです" "32bitカラーで起動します"
e2e_check --depth 16 display.desktop16 check_display "$E2E_SAVER" 0x13 640x480x16 \
  "現在のディスプレイモードは16bitカラーです" "16bitカラーで起動します"
# At 8 bits the 16-colour face leaves the palette to the built-in colours, and says so.
DISPLAY_PALETTE_LINE="パレット取得に失敗しました。ビットマップが256色以外です。"
e2e_check --depth 8 display.desktop8 check_display "$E2E_SAVER" 0x13 640x480x8 \
  "現在のディスプレイモードは8bitカラーです" "8bitカラーで起動します" "$DISPLAY_PALETTE_LINE"
e2e_check --depth 24 display.modex check_display "$E2E_SAVER_MODEX" 0x51 320x240x8 \
  "MODEXで起動します" "$DISPLAY_PALETTE_LINE"

DISPLAY_FACES_AT_MOST=$((64 * 32 * 32)) # pixels 64 faces of 32x32 can cover

# expect_debug_lines ID TEXT...: the program's debugger output is a device line (the default
# device's, or an enumerated driver's "[description]") followed by exactly these lines.
expect_debug_lines() {
  local id=$1 lines first expected="" text
  shift
  mapfile -t lines < <(debug_lines "$id")
  first=${lines[0]:-}
  if [ "$first" = "$(cp932_escaped "標準のデバイスを使用します"$'\n')" ]; then
    check_note "the default device"
  elif [[ $first == \[*"$(cp932_escaped "]を使用します"$'\n')" ]]; then
    check_note "the driver ${first%%]*}]"
  else
    check_fail "the first debugger line is not a device line: \"$first\""
  fi
  for text in "$@"; do expected+=$(cp932_escaped "$text"$'\n')$'\n'; done
  expect_eq "debugger lines after it" "${expected%$'\n'}" "$(printf '%s\n' "${lines[@]:1}")"
}

# expect_black_screen SHOT WIDTH HEIGHT: the saver's screen, at the top left, is black but for
# what the faces can cover; at 640x480 they never reach the last 32 columns and rows.
expect_black_screen() {
  local shot=$1 width=$2 height=$3 others
  others=$(count_pixels "$shot" "${width}x$height+0+0" black)
  if [ -n "$others" ] && [ "$others" -le "$DISPLAY_FACES_AT_MOST" ]; then
    check_note "the ${width}x$height screen black but for $others pixels ($shot.png)"
  else
    check_fail "the ${width}x$height screen: ${others:-?} pixels not black, more than faces cover ($shot.png)"
  fi
  if [ "$width" = 640 ]; then
    expect_all_black "$shot" "32x480+608+0" "its right edge"
    expect_all_black "$shot" "640x32+0+448" "its bottom edge"
  fi
}

# expect_at_least WHAT MINIMUM COUNT
expect_at_least() {
  if [ "$3" -ge "$2" ]; then
    check_note "$1 $3"
  else
    check_fail "$1: $3, expected at least $2"
  fi
}

# check_display EXE FLAGS WIDTHxHEIGHTxBITS TEXT...: EXE /s sets the cooperative level FLAGS on
# its main window and that display mode, shows its screen on black, logs the device line and
# the TEXTs, and on Escape exits with 0, leaving the desktop as it was.
check_display() {
  local exe=$1 flags=$2 mode=$3
  shift 3
  local width=${mode%%x*} rest=${mode#*x}
  local height=${rest%x*} bpp=${rest#*x}
  local area="${width}x${height}+0+0" screen="$E2E_SCREEN+0+0" desktop hwnd xwin shot
  local E2E_WINEDEBUG="$E2E_WINEDEBUG,+ddraw"

  start_parent keeper 200 100 || return
  if ! wait_desktop_geometry "$screen" 10; then
    check_fail "the desktop window is \"$DESKTOP_GEOMETRY\", not $screen"
    return 1
  fi
  desktop=$(launch_desktop_mode keeper)
  check_note "desktop $desktop"
  sleep 0.5 # the keeper's window painted
  screenshot before
  expect_at_least "pixels of $area not black before" 1 "$(count_pixels before "$area" black)"

  start_program saver 30 "$exe" /s
  on_cleanup end_with_escape saver "${exe##*/}"
  if wait_record saver "class=\"Class Korvane\" title=\"Untitled\" rect=0,0,$width,$height " 10; then
    wait_desktop_geometry "$area" 10
    expect_eq "desktop window in the saver's mode" "$area" "$DESKTOP_GEOMETRY"
    xwin=$(x_windows "${exe##*/}" | head -n1 | cut -d' ' -f1)
    expect_eq "the saver's X window" "$area" "$(x_geometry "$xwin")"
    sleep 1 # some frames presented
    # The two buffers of the flip chain take turns on the screen: look more than once.
    for shot in running1 running2 running3; do
      screenshot "$shot"
      expect_black_screen "$shot" "$width" "$height"
      sleep 0.13
    done
  fi
  expect_running saver
  send_keys "${exe##*/}" Escape
  wait_exit saver || return
  expect_eq "exit code after Escape" 0 "$RUN_EXIT"
  expect_windows_of_class saver "Class Korvane"
  expect_debug_lines saver "$@"
  hwnd=$(field "$(grep -m1 '^window .*class="Class Korvane"' "$CHECK_DIR/saver.launch")" hwnd)

  # What Wine's DirectDraw was asked to do, by the program itself.
  expect_eq "cooperative level of the main window" "$flags" "$(ddraw_calls saver \
    ddraw_set_cooperative_level | sed -n "s/^ddraw [0-9A-F]*, window 0*$(printf '%X' "$hwnd"), \
flags \(0x[0-9a-f]*\),.*/\1/p")"
  expect_eq "display mode set" "$mode" "$(ddraw_calls saver ddraw1_SetDisplayMode |
    sed -n 's/^iface [0-9A-F]*, width \([0-9]*\), height \([0-9]*\), bpp \([0-9]*\)\.$/\1x\2x\3/p')"
  expect_at_least "flips" 2 "$(ddraw_calls saver ddraw_surface1_Flip | grep -c .)"
  if [ "$bpp" = 8 ]; then
    expect_at_least "palettes set on a surface" 1 \
      "$(ddraw_calls saver ddraw_surface1_SetPalette | grep -vc 'palette 00000000')"
  fi
  expect_at_least "display modes restored" 1 "$(ddraw_calls saver ddraw1_RestoreDisplayMode | grep -c .)"

  # The desktop as it was.
  wait_desktop_geometry "$screen" 10
  expect_eq "desktop window after" "$screen" "$DESKTOP_GEOMETRY"
  if wait_screen_like before after 3; then
    check_note "the screen as before"
    repaint_desktop probe
  else
    # After a change of depth Wine does not always repaint what the saver covered, even when
    # asked to: that part may still show the saver's last screen (after.png), with the saver
    # gone. The rest of the screen must be as before.
    repaint_desktop probe
    if wait_screen_like before repainted 2; then
      check_note "the screen as before once repainted"
    else
      check_note "$SCREEN_DIFFERENCE pixels of the saver's screen left unpainted"
      expect_eq "pixels changed outside the saver's screen (repainted.png)" 0 \
        "$(screen_changes before repainted "$area")"
    fi
  fi
  expect_eq "desktop mode after" "$desktop" "$DESKTOP_MODE"
}
