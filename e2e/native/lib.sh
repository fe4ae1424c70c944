# Helpers of the hack's end-to-end checks (sourced by e2e/native/run.sh). Each check runs in a
# subshell of its own with its own Xvfb, in the folder CHECK_DIR; what it saw goes to
# CHECK_DIR/notes, what went wrong to CHECK_DIR/failures.

note() { printf '%s\n' "$*" >>"$CHECK_DIR/notes"; }
fail() { printf '%s\n' "$*" >>"$CHECK_DIR/failures"; }

# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
  if [ "$2" == "$3" ]; then note "$1: $3"; else fail "$1: expected \"$2\", saw \"$3\""; fi
}

# on_exit COMMAND...: run when the check ends.
CLEANUPS=()
on_exit() { CLEANUPS+=("$(printf '%q ' "$@")"); }
run_cleanups() {
  local i
  for ((i = ${#CLEANUPS[@]} - 1; i >= 0; i--)); do eval "${CLEANUPS[$i]}" 2>/dev/null; done
}

# x_start DEPTH [WxH] [XVFB-ARG...]: an Xvfb of its own; sets DISPLAY and X_PID.
x_start() {
  local depth=$1 size=${2:-1024x768} fifo
  shift 2 2>/dev/null || shift $#
  fifo="$CHECK_DIR/displayfd"
  mkfifo "$fifo"
  # -noreset: without it the server resets when its last client leaves, and a hack started
  # in that moment cannot open the display (a check that starts one hack after another).
  Xvfb -displayfd 3 -screen 0 "${size}x$depth" -nolisten tcp -noreset "$@" 3>"$fifo" >"$CHECK_DIR/xvfb.log" 2>&1 &
  X_PID=$!
  on_exit kill "$X_PID"
  local n
  if ! read -r -t 10 n <"$fifo"; then
    fail "Xvfb did not start (see xvfb.log)"
    return 1
  fi
  export DISPLAY=:$n
  note "Xvfb $DISPLAY ${size}x$depth $*"
}

# hold W H: a window of the X helper's, mapped at 0,0; sets WIN.
hold() {
  "$XWIN" hold "$1" "$2" 120 >"$CHECK_DIR/hold.$1x$2" 2>&1 &
  on_exit kill "$!"
  local deadline=$((SECONDS + 10))
  WIN=
  while [ -z "$WIN" ]; do
    WIN=$(head -n1 "$CHECK_DIR/hold.$1x$2" 2>/dev/null | grep -o '^0x[0-9a-f]*')
    [ "$SECONDS" -ge "$deadline" ] && { fail "the helper's window did not show"; return 1; }
    [ -n "$WIN" ] || sleep 0.05
  done
}

# hack_start NAME [ENV=VALUE...] -- ARG...: runs the hack (HACK, or HACK_BIN when set); its
# output in NAME.out and NAME.err, its pid in PID_NAME, its start time in START_NAME.
hack_start() {
  local name=$1 envs=() bin=${HACK_BIN:-$HACK}
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  env "${envs[@]}" "$bin" "$@" >"$CHECK_DIR/$name.out" 2>"$CHECK_DIR/$name.err" &
  printf -v "PID_$name" '%s' "$!"
  printf -v "START_$name" '%s' "$SECONDS"
  on_exit kill -KILL "$!"
}

# wait_quietly NAME SECONDS: waits up to SECONDS (fractions allowed) for the hack to end; its
# exit code in NAME.rc and RC. False when it still runs.
wait_quietly() {
  local pid_var="PID_$1" end rc
  [ -e "$CHECK_DIR/$1.rc" ] && { RC=$(cat "$CHECK_DIR/$1.rc"); return 0; }
  end=$(($(date +%s%3N) + $(awk -v s="$2" 'BEGIN { print int(s * 1000) }')))
  local st
  while :; do
    st=$(ps -o stat= -p "${!pid_var}" 2>/dev/null)
    { [ -z "$st" ] || [ "${st:0:1}" = Z ]; } && break
    [ "$(date +%s%3N)" -ge "$end" ] && return 1
    sleep 0.02
  done
  wait "${!pid_var}"
  rc=$?
  echo "$rc" >"$CHECK_DIR/$1.rc"
  RC=$rc
  return 0
}

# expect_exit NAME SECONDS CODE WHAT: the hack ends within SECONDS of WHAT with CODE.
expect_exit() {
  if wait_quietly "$1" "$2"; then
    expect_eq "exit code of $1 after $4" "$3" "$RC"
  else
    fail "$1 still running $2 s after $4"
  fi
}

# expect_running NAME WHAT
expect_running() {
  if wait_quietly "$1" 0; then fail "$1 ended (code $RC) after $2"; else note "$1 still running after $2"; fi
}

# shot NAME [WINDOW]: the window's (default WIN) pixels in NAME.ppm and NAME.png; when they were
# taken (ms, the middle of the capture) in NAME.at.
shot() {
  local before after
  before=$(date +%s%3N)
  "$XWIN" shot "${2:-$WIN}" "$CHECK_DIR/$1.ppm" || { fail "no screenshot $1"; return 1; }
  after=$(date +%s%3N)
  echo $(((before + after) / 2)) >"$CHECK_DIR/$1.at"
  convert "$CHECK_DIR/$1.ppm" "$CHECK_DIR/$1.png" 2>/dev/null
}

# match SHOT DEPTH STARTED [--fit]: the headless runner's frame that the shot shows, exactly (no
# channel off by anything, no pixel differing); sets FRAME. STARTED: when the hack started.
match() {
  local shot=$1 depth=$2 started=$3 out frames
  shift 3
  frames=$(((SECONDS - started + 3) * 20))
  out=$("$HEADLESS" --match "$CHECK_DIR/$shot.ppm" --max-frames "$frames" --depth "$depth" \
    --tolerance 0 --threshold 0 "$@" 2>&1)
  printf '%s\n' "$out" >"$CHECK_DIR/$shot.match"
  FRAME=$(sed -n 's/.*best frame \([0-9]*\) at 0,0: 0 pixels differ.*/\1/p' <<<"$out")
  if [ -z "$FRAME" ] || grep -q ': no match' <<<"$out"; then
    [ -n "${MATCH_QUIET:-}" ] || fail "$shot matches no frame of the headless runner exactly: $(head -c 300 <<<"$out")"
    FRAME=
    return 1
  fi
  note "$shot is frame $FRAME of the headless runner, 0 pixels differ${*:+ ($*)}"
}

# shot_frame SHOT DEPTH STARTED [--fit]: a shot of WIN that shows one whole frame, matched as
# match does; sets FRAME. Without MIT-SHM, Xlib sends a frame this big in several PutImage
# requests, and the server may copy the window between two of them: a shot showing parts of
# two frames is kept as SHOT-torn-N and another one taken, three tries in all.
shot_frame() {
  local name=$1 try f
  shift
  for try in 1 2 3; do
    shot "$name" || return 1
    if [ "$try" -lt 3 ]; then MATCH_QUIET=1 match "$name" "$@" && return 0; else match "$name" "$@"; return; fi
    for f in ppm png at match; do mv "$CHECK_DIR/$name.$f" "$CHECK_DIR/$name-torn-$try.$f" 2>/dev/null; done
    note "$name: try $try showed no one frame (kept as $name-torn-$try)"
  done
}

# expect_frames_advance A B SHOT-A SHOT-B: frame numbers A then B, seen in those shots, differ as
# 20 frames a second say over the time between the captures (within 4 frames either way). The
# time is measured, not assumed: on a loaded machine the PNG conversion between shots is slow.
expect_frames_advance() {
  local d=$(($2 - $1)) ms want
  ms=$(($(cat "$CHECK_DIR/$4.at") - $(cat "$CHECK_DIR/$3.at")))
  want=$(((ms * 20 + 500) / 1000))
  if [ "$d" -ge $((want - 4)) ] && [ "$d" -le $((want + 4)) ]; then
    note "frames $1 -> $2 in $ms ms ($want expected)"
  else
    fail "frames $1 -> $2 in $ms ms: $want expected"
  fi
}

# count_colour SHOT COLOUR [GEOMETRY]: pixels of that colour (#RRGGBB) in the shot.
count_colour() {
  local crop=()
  [ -n "${3:-}" ] && crop=(-crop "$3" +repage)
  convert "$CHECK_DIR/$1.ppm" "${crop[@]}" -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:round(mean*w*h)]' info: 2>/dev/null
}

# expect_clean_stderr NAME: the hack wrote nothing to standard error.
expect_clean_stderr() {
  if [ -s "$CHECK_DIR/$1.err" ]; then
    fail "$1 wrote to standard error: $(head -c 300 "$CHECK_DIR/$1.err")"
  else
    note "$1 wrote nothing to standard error"
  fi
}

# expect_in FILE TEXT: the file holds the text (a fixed string).
expect_in() {
  if grep -qF -- "$2" "$CHECK_DIR/$1"; then note "$1 has \"$2\""; else fail "$1 lacks \"$2\": $(head -c 300 "$CHECK_DIR/$1")"; fi
}
