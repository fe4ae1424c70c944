# Retained-mode 3D: the 3D build (saver_3d.scr, RenderQuality3D 1) under both of Wine's
# Direct3D renderers, and the shipped build, which never calls into 3D.
# - GDI renderer: the driver lacks DDCAPS_3D, so DirectDraw is made on the default device and no
#   Direct3D device qualifies (only a mono emulation device could): the scene, camera and light
#   are made, the empty device line is logged and the z-buffer refused before any device is
#   asked for; the program ends with 0.
# - OpenGL renderer (32-bit Mesa): "DirectDraw HAL" is chosen and its HAL device qualifies; the
#   z-buffer is made in video memory and attached, both devices and the viewport made, and the
#   faces run as the headless 3D runner draws them. Another window taking the front takes the
#   display away; when the saver is in front again the display is built anew and the device
#   part is made again around the same scene, from the new DirectDraw object's Direct3D.
# - Without Wine's d3drm.dll (switched off, as Windows since Vista has none): the shipped build
#   runs as ever, and the 3D build, which loads it at run time, ends with its message.

E2E_SAVER_3D=${E2E_SAVER_3D:-$E2E_BUILD/saver_3d.scr}
E2E_HEADLESS_3D=${E2E_HEADLESS_3D:-$E2E_ROOT/build/host/tools/saver_headless_3d}
D3D_HAL_LINE="[Wine D3DDevice using WineD3D and OpenGL]を使用します"$'\n'
D3D_MODE_LINES=("現在のディスプレイモードは32bitカラーです"$'\n' "32bitカラーで起動します"$'\n')

e2e_check --depth 24 3d.gdi_no_device check_3d_gdi
e2e_check --depth 24 3d.opengl_hal check_3d_opengl
e2e_check --depth 24 3d.default_build_no_3d check_3d_never_in_default
e2e_check --depth 24 3d.no_d3drm_default_build check_no_d3drm_default
e2e_check --depth 24 3d.no_d3drm_3d_build check_no_d3drm_3d

# IID_IDirect3D2, as Wine's trace writes it.
IID_DIRECT3D2="6aae1ec1-662a-11d0-889d-00aa00bbb76a"

# without_d3drm: WINE_ENV with Wine's own d3drm.dll switched off besides the overrides the run
# sets, in NO_D3DRM_ENV (for a check's local WINE_ENV).
without_d3drm() {
  local e
  NO_D3DRM_ENV=()
  for e in "${WINE_ENV[@]}"; do
    [[ $e == WINEDLLOVERRIDES=* ]] && e+=";d3drm=d"
    NO_D3DRM_ENV+=("$e")
  done
}

# use_renderer gdi|gl: Wine's Direct3D renderer for programs started from now on; the prefix
# goes back to gdi when the check ends.
use_renderer() {
  session_reg_add 'HKCU\Software\Wine\Direct3D' renderer "$1" || check_fail "renderer $1 not set"
  [ "$1" = gdi ] || on_cleanup session_reg_add 'HKCU\Software\Wine\Direct3D' renderer gdi
}

# traced ID CHANNEL FUNCTION: how many calls of a traced Wine function the program made.
traced() { grep -ac "^[0-9a-f]*:[a-z]*:$2:$3 " "$CHECK_DIR/$1.err"; }

# trace_order ID PATTERN...: whether the first trace lines matching each PATTERN (extended
# regular expressions) come in this order.
trace_order() {
  local id=$1 last=0 n p
  shift
  for p in "$@"; do
    n=$(grep -anE -m1 "$p" "$CHECK_DIR/$id.err" | cut -d: -f1)
    if [ -z "$n" ] || [ "$n" -le "$last" ]; then
      check_fail "the trace has no [$p] after line $last"
      return 1
    fi
    last=$n
  done
  check_note "in order: $*"
}

# message_boxes ID: the texts of the message boxes the program showed (escaped CP932), one a line.
message_boxes() {
  local boxes
  boxes=$(grep '^window .* class="#32770" ' "$CHECK_DIR/$1.launch" | sed -n 's/.*hwnd=\([0-9]*\) .*/\1/p' |
    sort -u | paste -sd'|')
  [ -n "$boxes" ] || return 0
  grep -E "^window hwnd=[0-9]+ parent=($boxes) class=\"Static\" title=\"[^\"]" "$CHECK_DIR/$1.launch" |
    sed 's/.* title="\(\([^"\\]\|\\.\)*\)".*/\1/' | awk '!seen[$0]++'
}

check_3d_gdi() {
  local E2E_WINEDEBUG="$E2E_WINEDEBUG,+ddraw,+d3drm" exe=${E2E_SAVER_3D##*/}
  use_renderer gdi
  start_program saver 60 "$E2E_SAVER_3D" /s
  on_cleanup end_with_escape saver "$exe"
  wait_window saver 'class="#32770"' || return
  sleep 0.5
  expect_eq "message boxes" "$(cp932_escaped "Ｚバッファの作成に失敗しました")" "$(message_boxes saver)"
  send_keys "$exe" Return
  wait_exit saver || return
  expect_eq "exit code" 0 "$RUN_EXIT"
  expect_debug_output saver "標準のデバイスを使用します"$'\n' "${D3D_MODE_LINES[@]}" "[]を使用します"$'\n'
  expect_eq "Direct3DRMCreate calls" 1 "$(traced saver d3drm Direct3DRMCreate)"
  expect_eq "frames made (scene, camera)" 2 "$(traced saver d3drm d3drm2_CreateFrame)"
  expect_eq "ambient light" "type 0, color 0xff666666, light" \
    "$(sed -n 's/.*:d3drm2_CreateLight iface [0-9A-F]*, \(.*light\) [0-9A-F]*\.$/\1/p' "$CHECK_DIR/saver.err")"
  expect_eq "device enumerations" 1 "$(traced saver ddraw d3d2_EnumDevices)"
  # Before any device: no z-buffer asked of DirectDraw, no Direct3D or retained-mode device.
  expect_eq "surfaces made after the enumeration" 0 \
    "$(sed -n '/:d3d2_EnumDevices /,$p' "$CHECK_DIR/saver.err" | grep -ac ':ddraw1_CreateSurface ')"
  expect_eq "Direct3D devices asked for" 0 "$(traced saver ddraw d3d2_CreateDevice)"
  expect_eq "retained-mode devices asked for" 0 "$(traced saver d3drm d3drm2_CreateDeviceFromD3D)"
}

check_3d_opengl() {
  local E2E_WINEDEBUG="$E2E_WINEDEBUG,+ddraw,+d3drm${D3D_EXTRA_DEBUG:-}" exe=${E2E_SAVER_3D##*/} free
  use_renderer gl
  # The pointer rests where the saver's screen covers it, so that the mode changes of the
  # rebuild below report it at one place (see check_scene_mouse).
  DISPLAY="$CHECK_DISPLAY" xdotool mousemove 100 100
  start_scene "$E2E_SAVER_3D" || return
  trace_order saver ':d3d2_EnumDevices ' 'OutputDebugStringA "\[Wine D3DDevice' \
    'DDSD_CAPS : DDSCAPS_VIDEOMEMORY DDSCAPS_ZBUFFER' 'DDSD_PIXELFORMAT : \( DDPF_ZBUFFER , Z bits: 16\)' \
    ':ddraw_surface1_AddAttachedSurface ' ':d3d2_CreateDevice ' ':d3drm2_CreateDeviceFromD3D ' \
    ':d3drm_device2_SetQuality iface [0-9A-F]*, quality 136' \
    ':d3drm2_CreateViewport iface [0-9A-F]*, device [0-9A-F]*, camera [0-9A-F]*, x 0, y 0, width 640, height 480' \
    ':d3drm_viewport1_SetBack iface [0-9A-F]*, back 1\.00000000e\+03'
  # Wine's device takes no mip-mapped filter: the nearest one follows.
  expect_eq "texture qualities asked" "2 0" "$(sed -n 's/.*:d3drm_device2_SetTextureQuality iface [0-9A-F]*, quality \([0-9]*\)\.$/\1/p' \
    "$CHECK_DIR/saver.err" | head -n2 | paste -sd' ')"
  # The free video memory the device choice compares with is above 2^31: only an unsigned
  # comparison puts the z-buffer in video memory.
  free=$(sed -n '/:d3d2_EnumDevices /,/End of enumeration/s/.*Free video memory \(0x[0-9a-f]*\)\.$/\1/p' \
    "$CHECK_DIR/saver.err" | tail -n1)
  if [ -n "$free" ] && ((free >= 0x80000000)); then
    check_note "free video memory $free ($((free)))"
  else
    check_fail "free video memory at the device choice: \"$free\""
  fi
  shot_of_a_frame running
  match_frame running "$E2E_HEADLESS_3D"
  expect_faces running

  # Another window in front: the saver loses the display; then it is in front again.
  start_program switch 30 "$E2E_HELPERS/switch.exe" "Class Korvane" 1500
  wait_exit switch || return
  expect_eq "switch exit code" 0 "$RUN_EXIT"
  sleep 1.5
  expect_running saver
  shot_of_a_frame after
  match_frame after "$E2E_HEADLESS_3D"
  expect_faces after
  expect_running saver # the mouse rests
  DISPLAY="$CHECK_DISPLAY" xdotool mousemove 180 140
  wait_ended saver 5 "the mouse moved in x and y" || return
  expect_eq "message boxes" "" "$(message_boxes saver)"
  # Wine puts the desktop's mode back when the saver loses the front, so the flip chain cannot
  # be restored: the display is built anew (a new DirectDraw object) and the 3D device part is
  # made again on its back buffer, through the new object's Direct3D interface.
  expect_rebuilt_on_the_new_object saver
  expect_debug_output saver "[DirectDraw HAL]を使用します"$'\n' "${D3D_MODE_LINES[@]}" \
    "$D3D_HAL_LINE" "BUFFER LOST:スクリーンバッファを再構築します。"$'\n' \
    "[DirectDraw HAL]を使用します"$'\n' "${D3D_MODE_LINES[@]}" \
    "BUFFER LOST:BMP[TEST1]をリロードします。"$'\n'
  expect_eq "device enumerations" 1 "$(traced saver ddraw d3d2_EnumDevices)"
  expect_eq "frames made (scene, camera)" 2 "$(traced saver d3drm d3drm2_CreateFrame)"
  expect_eq "Direct3D devices made" 2 "$(traced saver ddraw d3d2_CreateDevice)"
  expect_eq "retained-mode devices made" 2 "$(traced saver d3drm d3drm2_CreateDeviceFromD3D)"
  expect_eq "viewports made" 2 "$(traced saver d3drm d3drm2_CreateViewport)"
  expect_eq "z-buffers attached" 2 "$(traced saver ddraw ddraw_surface1_AddAttachedSurface)"
}

# expect_rebuilt_on_the_new_object ID: the trace shows the display made twice, the first
# DirectDraw object (its Direct3D interface released first) gone before the second is made, and
# Direct3D queried from each object once, the second time from the second object.
expect_rebuilt_on_the_new_object() {
  local err="$CHECK_DIR/$1.err" objects queried created gone
  mapfile -t objects < <(sed -n 's/^[0-9a-f]*:trace:ddraw:ddraw1_SetCooperativeLevel iface \([0-9A-F]*\), .*/\1/p' "$err")
  mapfile -t queried < <(sed -n "s/^[0-9a-f]*:trace:ddraw:ddraw1_QueryInterface iface \([0-9A-F]*\), riid {$IID_DIRECT3D2}.*/\1/p" "$err")
  expect_eq "DirectDraw objects given a cooperative level" 2 "${#objects[@]}"
  expect_eq "Direct3D queried from" "${objects[*]}" "${queried[*]}"
  # The first object's IDirectDraw goes to 0 references (its Direct3D released before), and
  # only then is the second one made.
  created=$(grep -an ':trace:ddraw:DirectDrawCreate ' "$err" | sed -n '2s/:.*//p')
  gone=$(grep -an ":trace:ddraw:ddraw1_Release [0-9A-F]* decreasing refcount to 0\." "$err" | sed -n '1s/:.*//p')
  if [ -n "$created" ] && [ -n "$gone" ] && [ "$gone" -lt "$created" ] &&
    [ -n "$(sed -n "1,${gone}p" "$err" | grep -a ':trace:ddraw:d3d2_Release ')" ]; then
    check_note "the first DirectDraw object and its Direct3D released (line $gone) before the second is made (line $created)"
  else
    check_fail "the first DirectDraw object is not gone (line \"$gone\") before the second is made (line \"$created\")"
  fi
}

# The shipped build (RenderQuality3D -1) runs without asking for anything of 3D.
check_3d_never_in_default() {
  local E2E_WINEDEBUG="$E2E_WINEDEBUG,+ddraw,+d3drm" exe=${E2E_SAVER##*/}
  start_scene || return
  send_keys "$exe" Escape
  wait_exit saver || return
  expect_eq "exit code after Escape" 0 "$RUN_EXIT"
  expect_eq "retained-mode calls" 0 "$(grep -ac ':d3drm:' "$CHECK_DIR/saver.err")"
  # Calls through the program's IDirectDraw are ddraw1_*; Wine's own go through ddraw7_*.
  expect_eq "interfaces asked of its DirectDraw object" 0 "$(traced saver ddraw ddraw1_QueryInterface)"
  expect_eq "Direct3D calls" 0 "$(grep -acE ':ddraw:d3d[0-9]_' "$CHECK_DIR/saver.err")"
  expect_at_least "DirectDraw calls traced" 10 "$(grep -ac ':ddraw:ddraw' "$CHECK_DIR/saver.err")"
}

# The shipped build without Wine's d3drm.dll: it never needed it. Its faces as the headless
# runner draws them; a movement of the mouse ends it.
check_no_d3drm_default() {
  local E2E_WINEDEBUG="$E2E_WINEDEBUG,+loaddll"
  without_d3drm
  local WINE_ENV=("${NO_D3DRM_ENV[@]}")
  DISPLAY="$CHECK_DISPLAY" xdotool mousemove 100 100
  start_scene || return
  shot_of_a_frame running
  match_frame running
  expect_faces running
  expect_eq "message boxes" "" "$(message_boxes saver)"
  expect_mouse_rule saver 100 100 || return
  expect_eq "d3drm.dll loads" 0 "$(grep -aci 'd3drm\.dll' "$CHECK_DIR/saver.err")"
}

# The 3D build without Wine's d3drm.dll: the library cannot be loaded, which ends the 3D start
# as a failed Direct3DRMCreate does, with its message; no retained-mode call is made.
check_no_d3drm_3d() {
  local E2E_WINEDEBUG="$E2E_WINEDEBUG,+ddraw,+d3drm" exe=${E2E_SAVER_3D##*/}
  without_d3drm
  local WINE_ENV=("${NO_D3DRM_ENV[@]}")
  use_renderer gdi
  start_program saver 60 "$E2E_SAVER_3D" /s
  on_cleanup end_with_escape saver "$exe"
  wait_window saver 'class="#32770"' || return
  sleep 0.5
  expect_eq "message boxes" "$(cp932_escaped "Direct3D RMの構築に失敗しました")" "$(message_boxes saver)"
  send_keys "$exe" Return
  wait_exit saver || return
  expect_eq "exit code" 0 "$RUN_EXIT"
  expect_eq "Direct3D queried of DirectDraw" 1 \
    "$(grep -ac ":trace:ddraw:ddraw1_QueryInterface iface [0-9A-F]*, riid {$IID_DIRECT3D2}" "$CHECK_DIR/saver.err")"
  expect_eq "retained-mode calls" 0 "$(grep -ac ':d3drm:' "$CHECK_DIR/saver.err")"
  expect_eq "device enumerations" 0 "$(traced saver ddraw d3d2_EnumDevices)"
}
