# The frames are the program's: in a 640x480 window of the X helper, at 24, 16 and 8 bits, the
# hack's screen equals the headless runner's frame pixel for pixel; in a window twice that size
# and one the size of a settings preview, it equals that frame fitted by the scaling rule. Each
# shot is matched as it is taken, the second a second after the first, and 20 frames a second
# hold over the measured time between them. SIGTERM ends it with 0 and nothing left alive; on
# the helper's window it selected only StructureNotify and Exposure.

check frames.24 check_frames 24 32 640 480
check frames.16 check_frames 16 16 640 480
check frames.8 check_frames 8 8 640 480
check frames.scaled_1280x960 check_frames 24 32 1280 960 --fit
check frames.scaled_preview check_frames 24 32 300 225 --fit
check frames.no_mit_shm check_frames 24 32 640 480 --no-shm

# check_frames DEPTH PROGRAM-DEPTH W H [--fit] [--no-shm]
check_frames() {
  local depth=$1 bpp=$2 w=$3 h=$4 fit=() xargs=() a b
  shift 4
  for opt in "$@"; do
    case $opt in
      --fit) fit=(--fit) ;;
      --no-shm) xargs=(-extension MIT-SHM) ;;
    esac
  done
  x_start "$depth" 1920x1080 "${xargs[@]}" || return
  hold "$w" "$h" || return
  hack_start hack -- -window-id "$WIN" -verbose
  sleep 1.5
  "$XWIN" masks "$WIN" >"$CHECK_DIR/masks"
  shot_frame first "$bpp" "$START_hack" "${fit[@]}" && a=$FRAME
  sleep 1
  shot_frame second "$bpp" "$START_hack" "${fit[@]}" && b=$FRAME
  kill -TERM "$PID_hack"
  expect_exit hack 1 0 SIGTERM
  [ -n "${a:-}" ] && [ -n "${b:-}" ] && expect_frames_advance "$a" "$b" first second
  expect_in hack.err "0 objects alive at exit"
  if [ ${#xargs[@]} -gt 0 ]; then
    expect_in hack.err "XPutImage"
  else
    expect_in hack.err "MIT-SHM"
  fi
  # The helper selects StructureNotify (0x20000) itself; the hack adds Exposure (0x8000) only.
  expect_eq "events selected on the helper's window while the hack ran" 0x28000 "$(cat "$CHECK_DIR/masks" 2>/dev/null)"
}
