# Every monitor: on an X display of two 1024x768 monitors side by side (Xorg's dummy driver, two
# RandR outputs), Debian's xscreensaver daemon runs one hanerukao for each monitor, each on a
# window of its own (XSCREENSAVER_WINDOW) that covers its monitor. Each monitor shows the
# headless runner's frame fitted to 1024x768, exactly, in two shots a second apart; -deactivate
# ends both within a second, each releasing everything and reporting no X error, and the
# daemon's log reports no crash. At 24 bits and on an 8-bit palette screen, where the daemon
# gives each monitor's window a colormap of its own. Uses the daemon check's xss_* helpers.

check xscreensaver.monitors check_xscreensaver_monitors 24 32
check xscreensaver.monitors_8 check_xscreensaver_monitors 8 8

# shellcheck source=tools/lib/xorg-dummy.sh
source "$ROOT/tools/lib/xorg-dummy.sh"

MONITOR_SIZE=1024x768
MONITORS=2

# monitor_geometry I: WxH+X+Y of monitor I, left to right from 0.
monitor_geometry() {
  echo "$MONITOR_SIZE+$(($1 * ${MONITOR_SIZE%x*}))+0"
}

# window_geometry WINDOW: WxH+X+Y of the window, from the root's origin, and "unmapped" when it
# is not viewable.
window_geometry() {
  xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
    /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } /Map State:/ { m = $3 }
    END { printf "%sx%s+%s+%s%s\n", w, h, x, y, m == "IsViewable" ? "" : " unmapped" }'
}

# shot_monitors NAME PROGRAM-DEPTH STARTED: one shot a monitor (NAME-I), each matched exactly
# with the headless runner's frame fitted to the monitor; the frames in SCREEN_FRAMES. In
# direct colour the shots are cut from one shot of the root window, which shows what is on top;
# on a palette screen each is a shot of the hack's window (MONITOR_WINDOWS), whose colormap is
# its own and not the root's. The hacks put their frames independently: when a monitor shows
# no one frame, the shots are kept as NAME-torn-N and taken again, three tries in all.
shot_monitors() {
  local name=$1 bpp=$2 started=$3 try i f ok
  for try in 1 2 3; do
    SCREEN_FRAMES=()
    ok=1
    [ "$bpp" -eq 8 ] || shot "$name" root || return 1
    for ((i = 0; i < MONITORS; i++)); do
      if [ "$bpp" -eq 8 ]; then
        shot "$name-$i" "${MONITOR_WINDOWS[$i]}" || return 1
      else
        convert "$CHECK_DIR/$name.ppm" -crop "$(monitor_geometry "$i")" +repage "$CHECK_DIR/$name-$i.ppm"
        cp "$CHECK_DIR/$name.at" "$CHECK_DIR/$name-$i.at"
      fi
      if [ "$try" -lt 3 ]; then
        MATCH_QUIET=1 match "$name-$i" "$bpp" "$started" --fit || { ok=; break; }
      else
        match "$name-$i" "$bpp" "$started" --fit || ok=
      fi
      SCREEN_FRAMES+=("$FRAME")
    done
    [ -n "$ok" ] && return 0
    [ "$try" -eq 3 ] && return 1
    for f in "$CHECK_DIR/$name".* "$CHECK_DIR/$name"-[0-9]*.*; do
      mv "$f" "${f/"$CHECK_DIR/$name"/"$CHECK_DIR/$name-torn-$try"}" 2>/dev/null
    done
    note "$name: try $try showed no one frame on monitor $i (kept as $name-torn-$try)"
  done
}

# check_xscreensaver_monitors DEPTH PROGRAM-DEPTH
check_xscreensaver_monitors() {
  local depth=$1 bpp=$2
  local tool
  for tool in Xorg xrandr xhost xwininfo; do
    command -v "$tool" >/dev/null || { fail "no $tool (run tools/install-deps.sh)"; return; }
  done
  xss_install "hanerukao --root -verbose" || return
  xdummy_start "$CHECK_DIR/xorg" "$MONITOR_SIZE" "$MONITORS" "$depth" 2>>"$CHECK_DIR/failures" || return
  on_exit xdummy_stop
  export DISPLAY=$XDUMMY_DISPLAY
  note "Xorg $DISPLAY (dummy, depth $depth): $(tail -n +2 "$CHECK_DIR/xorg/monitors.txt" | sed 's/^ *//' | tr '\n' ';')"
  # The daemon and the hacks are another user's clients.
  xhost "+si:localuser:$XSS_USER" >>"$CHECK_DIR/command.log" 2>&1
  xss_activate || return
  xss_wait_hacks "$MONITORS" || return
  sleep 0.5
  local pid win geometry wins=() i
  MONITOR_WINDOWS=()
  for pid in "${XSS_PIDS[@]}"; do
    expect_eq "the program pid $pid runs" /usr/libexec/xscreensaver/hanerukao "$(as_root readlink "/proc/$pid/exe")"
    win=$(as_root cat "/proc/$pid/environ" | tr '\0' '\n' | sed -n 's/^XSCREENSAVER_WINDOW=//p')
    if [ -z "$win" ]; then
      fail "pid $pid ($(ps -o args= -p "$pid")) has no XSCREENSAVER_WINDOW"
      continue
    fi
    win=$(printf '0x%x' "$win")
    geometry=$(window_geometry "$win")
    note "pid $pid: $(ps -o args= -p "$pid") on window $win, $geometry"
    wins+=("$win")
    for ((i = 0; i < MONITORS; i++)); do
      [ "$geometry" = "$(monitor_geometry "$i")" ] && MONITOR_WINDOWS[i]=$win
    done
  done
  expect_eq "windows of the hacks, all different" "$MONITORS" "$(printf '%s\n' "${wins[@]}" | sort -u | wc -l)"
  expect_eq "windows of the hacks, none the root" "" "$(printf '%s\n' "${wins[@]}" | grep -ix "$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')")"
  for ((i = 0; i < MONITORS; i++)); do
    [ -n "${MONITOR_WINDOWS[$i]:-}" ] || fail "no hack's window covers monitor $i ($(monitor_geometry "$i")) exactly"
  done
  [ ${#MONITOR_WINDOWS[@]} -eq "$MONITORS" ] || return
  sleep 1
  local first=() second=()
  shot_monitors first "$bpp" "$XSS_ACTIVATED" && first=("${SCREEN_FRAMES[@]}")
  sleep 1
  shot_monitors second "$bpp" "$XSS_ACTIVATED" && second=("${SCREEN_FRAMES[@]}")
  if [ ${#first[@]} -eq "$MONITORS" ] && [ ${#second[@]} -eq "$MONITORS" ]; then
    for ((i = 0; i < MONITORS; i++)); do
      note "monitor $i:"
      expect_frames_advance "${first[$i]}" "${second[$i]}" "first-$i" "second-$i"
    done
  fi
  xss_deactivate
  xss_expect_no_crash
  # Each hack, told to end, released what it held and said which window it drew on.
  expect_eq "hacks that ended with nothing alive" "$MONITORS" "$(grep -c '^hanerukao: 0 objects alive at exit$' "$CHECK_DIR/daemon.err")"
  for win in "${wins[@]}"; do
    expect_in daemon.err "hanerukao: window $win (someone else's), MIT-SHM"
  done
  expect_eq "X errors the hacks reported" "" "$(grep '^hanerukao: X error' "$CHECK_DIR/daemon.err" | head -n 3)"
}
