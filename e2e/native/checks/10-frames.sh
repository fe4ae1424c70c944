# The frames are the program's: in a 640x480 window of the X helper, at 24, 16 and 8 bits, the
# hack's screen equals the headless runner's frame pixel for pixel; in a window twice that size
# and one the size of a settings preview, it equals that frame fitted by the scaling rule:
# enlarged by the X server (RENDER) where it has the extension, by the program where it has
# not or at 8 bits, and shrunk by the program. Each
# shot is matched as it is taken, the second a second after the first, and 20 frames a second
# hold over the measured time between them. SIGTERM ends it with 0 and nothing left alive; on
# the helper's window it selected only StructureNotify and Exposure.
#
# Later, after some 300 frames of which the hack put only the parts that changed, the frames
# still match, at each depth, scaled with bars and without MIT-SHM; a window mapped over the
# hack's and taken away again (an Expose) leaves no hole.

check frames.24 check_frames 24 32 640 480
check frames.16 check_frames 16 16 640 480
check frames.8 check_frames 8 8 640 480
check frames.scaled_1280x960 check_frames 24 32 1280 960 --fit
check frames.scaled_no_render check_frames 24 32 1280 960 --fit --no-render
check frames.scaled_preview check_frames 24 32 300 225 --fit
check frames.no_mit_shm check_frames 24 32 640 480 --no-shm
check frames.later_24 check_frames_later 24 32 640 480
check frames.later_16_1920x1080 check_frames_later 16 16 1920 1080 --fit
check frames.later_8_1000x700 check_frames_later 8 8 1000 700 --fit
check frames.later_no_mit_shm check_frames_later 24 32 1280 960 --fit --no-shm
check frames.later_no_render_16_1920x1080 check_frames_later 16 16 1920 1080 --fit --no-render

# frames_start DEPTH W H [--fit] [--no-shm] [--no-render]: the hack (-verbose) in a W x H
# window of the helper on a 1920x1080 Xvfb of that depth, without MIT-SHM or RENDER if asked;
# sets FIT, the matcher's arguments, and FITTER, who should enlarge the frame.
frames_start() {
  local depth=$1 w=$2 h=$3 xargs=() opt
  shift 3
  FIT=()
  FITTER="the X server (RENDER)"
  for opt in "$@"; do
    case $opt in
      --fit) FIT=(--fit) ;;
      --no-shm) xargs+=(-extension MIT-SHM) ;;
      --no-render) xargs+=(-extension RENDER) FITTER="the program" ;;
    esac
  done
  # Shrinking, and a colormap's pixels, are the program's.
  if [ "$w" -lt 640 ] || [ "$depth" = 8 ]; then FITTER="the program"; fi
  x_start "$depth" 1920x1080 "${xargs[@]}" || return
  hold "$w" "$h" || return
  hack_start hack -- -window-id "$WIN" -verbose
}

# expect_fitter W H: with -verbose the hack said who fits its frame into a W x H window.
expect_fitter() {
  [ "$1x$2" = 640x480 ] && return 0
  expect_in hack.err "frame fitted to"
  expect_in hack.err "by $FITTER"
}

# frames_shots PROGRAM-DEPTH: two shots a second apart, each one frame of the headless runner
# exactly (FIRST and SECOND, its numbers), 20 frames a second between them; then SIGTERM ends
# the hack with 0.
frames_shots() {
  FIRST= SECOND=
  shot_frame first "$1" "$START_hack" "${FIT[@]}" && FIRST=$FRAME
  sleep 1
  shot_frame second "$1" "$START_hack" "${FIT[@]}" && SECOND=$FRAME
  kill -TERM "$PID_hack"
  expect_exit hack 1 0 SIGTERM
  [ -n "$FIRST" ] && [ -n "$SECOND" ] && expect_frames_advance "$FIRST" "$SECOND" first second
}

# check_frames DEPTH PROGRAM-DEPTH W H [--fit] [--no-shm]
check_frames() {
  local depth=$1 bpp=$2 w=$3 h=$4
  shift 4
  frames_start "$depth" "$w" "$h" "$@" || return
  sleep 1.5
  "$XWIN" masks "$WIN" >"$CHECK_DIR/masks"
  frames_shots "$bpp"
  expect_in hack.err "0 objects alive at exit"
  expect_fitter "$w" "$h"
  if [[ " $* " == *" --no-shm "* ]]; then
    expect_in hack.err "XPutImage"
  else
    expect_in hack.err "MIT-SHM"
  fi
  # The helper selects StructureNotify (0x20000) itself; the hack adds Exposure (0x8000) only.
  expect_eq "events selected on the helper's window while the hack ran" 0x28000 "$(cat "$CHECK_DIR/masks" 2>/dev/null)"
}

# check_frames_later DEPTH PROGRAM-DEPTH W H [--fit] [--no-shm]
check_frames_later() {
  local depth=$1 bpp=$2 w=$3 h=$4 stats all whole parts
  shift 4
  frames_start "$depth" "$w" "$h" "$@" || return
  sleep 17
  # A window over the hack's for a moment: taking it away exposes what it covered.
  "$XWIN" hold 200 150 0.5 >"$CHECK_DIR/cover" 2>&1
  sleep 0.2
  frames_shots "$bpp"
  expect_fitter "$w" "$h"
  [ -n "$FIRST" ] && [ "$FIRST" -lt 300 ] && fail "the first shot is frame $FIRST: fewer than 300 frames before it"
  # The hack's count at exit: 300 frames or more, and 9 in 10 at least, went out in parts.
  stats=$(sed -n 's/^hanerukao: \([0-9]*\) frames presented: \([0-9]*\) whole, \([0-9]*\) in parts.*/\1 \2 \3/p' "$CHECK_DIR/hack.err")
  read -r all whole parts <<<"$stats"
  if [ -n "${parts:-}" ] && [ "$parts" -ge 300 ] && [ $((parts * 10)) -ge $((all * 9)) ]; then
    note "$all frames presented: $whole whole, $parts in parts"
  else
    fail "expected 300 frames or more, and 9 in 10, put in parts: \"$(grep 'frames presented' "$CHECK_DIR/hack.err")\""
  fi
}
