# The hack beside the Windows build under Wine, measured in one run (sourced by tools/bench.sh
# after tools/bench/wine.sh): CPU of each with its X server over a steady run, the pacing of
# the hack's frames, start-up to the first frame, peak memory, and the hack's cost on the root
# of a 1920x1080 and a 3840x2160 screen beside a 640x480 window, with where the time goes
# (callgrind) at each size. Both draw a 640x480 picture on a 24-bit Xvfb: the hack in a window
# of its own, the saver in a 640x480 Wine virtual desktop.

NATIVE_SIZES=(640x480 1920x1080 3840x2160) # a 640x480 window, then -root on screens that size

NATIVE_HACK="$E2E_ROOT/build/linux/hack/hanerukao"           # as shipped (Release)
NATIVE_TRACED="$E2E_ROOT/build/bench/hack/hanerukao_trace"   # a timestamp per frame

NATIVE_XWIN="$E2E_ROOT/build/bench/saver_xwin"

# native_xvfb SIZE: an Xvfb of its own (24 bits); sets NATIVE_DISPLAY and NATIVE_XPID.
native_xvfb() {
  local file="$E2E_RUN/native-xvfb.$RUN_INDEX" i
  : >"$file"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$file" >"$file.log" 2>&1 &
  NATIVE_XPID=$!
  session_track "$NATIVE_XPID"
  for i in $(seq 100); do [ -s "$file" ] && break; sleep 0.05; done
  NATIVE_DISPLAY=":$(head -n1 "$file")"
}

native_xvfb_stop() {
  # The helper's window first: it would report the server going away.
  [ -n "${NATIVE_HOLDER:-}" ] && { kill "$NATIVE_HOLDER" 2>/dev/null; session_wait_pid "$NATIVE_HOLDER" 5; }
  NATIVE_HOLDER=
  kill "$NATIVE_XPID" 2>/dev/null
  session_wait_pid "$NATIVE_XPID" 10
}

# native_start DIR EXE ARG...: the hack in DIR (its working folder: the traced build writes its
# timestamps there), DIR/start.ns the CLOCK_MONOTONIC nanoseconds (the hack's clock) just
# before it was executed; NATIVE_PID its process.
native_start() {
  local dir=$1 exe=$2
  shift 2
  mkdir -p "$dir"
  (cd "$dir" && exec env DISPLAY="$NATIVE_DISPLAY" python3 -c 'import os, sys, time
open("start.ns", "w").write("%d\n" % time.clock_gettime_ns(time.CLOCK_MONOTONIC))
os.execvp(sys.argv[1], sys.argv[1:])' "$exe" "$@") >"$dir/out.log" 2>"$dir/err.log" &
  NATIVE_PID=$!
  session_track "$NATIVE_PID"
}

# native_stop [SECONDS]: SIGTERM, as the daemon ends a hack, then up to SECONDS (5) for it to end.
native_stop() {
  kill -TERM "$NATIVE_PID" 2>/dev/null
  session_wait_pid "$NATIVE_PID" "${1:-5}" || { kill -KILL "$NATIVE_PID" 2>/dev/null; return 1; }
}

# prefix_pids: the processes of the Wine prefix (wineserver included), by their environment.
prefix_pids() {
  local p
  for p in /proc/[0-9]*; do
    grep -qzx "WINEPREFIX=$WINEPREFIX" "$p/environ" 2>/dev/null && echo "${p#/proc/}"
  done
}

# ticks_of PID...: "PID TICKS" of each.
ticks_of() {
  local p
  for p in "$@"; do echo "$p $(ticks "$p")"; done
}

# sum_delta BEFORE AFTER: ticks run between two ticks_of listings (a process that started in
# between counts whole).
sum_delta() {
  awk 'NR == FNR { b[$1] = $2; next } { s += $2 - ($1 in b ? b[$1] : 0) } END { print s + 0 }' "$1" "$2"
}

# native_measure SECONDS: CPU ticks of the hack (MEASURED_PROG) and its X server (MEASURED_X)
# over SECONDS, and the time they were measured over (MEASURED_SECONDS, "NNNe-3").
native_measure() {
  local ns0 ns1 h0 h1 x0 x1
  ns0=$(date +%s%N) h0=$(ticks "$NATIVE_PID") x0=$(ticks "$NATIVE_XPID")
  sleep "$1"
  ns1=$(date +%s%N) h1=$(ticks "$NATIVE_PID") x1=$(ticks "$NATIVE_XPID")
  MEASURED_PROG=$((h1 - h0)) MEASURED_X=$((x1 - x0)) MEASURED_SECONDS="$(((ns1 - ns0) / 1000000))e-3"
}

# native_holder SECONDS: a 640x480 window of the helper on the native Xvfb for SECONDS, its id
# in NATIVE_WIN (in RUN_DIR/win.txt); native_xvfb_stop ends it.
native_holder() {
  DISPLAY="$NATIVE_DISPLAY" "$NATIVE_XWIN" hold 640 480 "$1" >"$RUN_DIR/win.txt" &
  NATIVE_HOLDER=$!
  session_track "$NATIVE_HOLDER"
  sleep 0.5
  NATIVE_WIN=$(head -n1 "$RUN_DIR/win.txt")
}

# native_cpu_hack ROUND SECONDS: the hack in its own 640x480 window.
native_cpu_hack() {
  next_run native-hack
  native_xvfb 1024x768
  native_start "$RUN_DIR" "$NATIVE_HACK"
  sleep "$WARMUP"
  local rss rc=0
  native_measure "$2"
  rss=$(peak_rss_kb "$NATIVE_PID")
  native_stop || rc=1
  wait "$NATIVE_PID" 2>/dev/null || rc=$?
  record "native_cpu program=hack round=$1 prog=$MEASURED_PROG xserver=$MEASURED_X wineserver=0 others=0" \
    "seconds=$MEASURED_SECONDS hz=$(getconf CLK_TCK) rss_kb=$rss total_rss_kb=$rss exit=$rc"
  native_xvfb_stop
}

# native_cpu_wine ROUND SECONDS: saver.scr /s in the 640x480 Wine desktop, with every process of
# the prefix and the X server. The prefix's processes are listed before the run starts (reading
# every process's environment takes a while) and once more after it (one that started during
# the run counts whole).
native_cpu_wine() {
  local before="$E2E_RUN/prefix-before" after="$E2E_RUN/prefix-after" ns0 ns1 s0 s1 w0 w1 x0 x1 all rss total p pids
  launch saver || return 1
  sleep "$WARMUP"
  pids=$(prefix_pids)
  ns0=$(date +%s%N)
  ticks_of $pids >"$before"
  s0=$(ticks "$BENCH_PID") w0=$(ticks "$WINESERVER_PID") x0=$(ticks "$BENCH_XPID")
  sleep "$2"
  ticks_of $pids >"$after"
  s1=$(ticks "$BENCH_PID") w1=$(ticks "$WINESERVER_PID") x1=$(ticks "$BENCH_XPID")
  ns1=$(date +%s%N)
  for p in $(prefix_pids); do
    grep -q "^$p " "$after" || ticks_of "$p" >>"$after"
  done
  all=$(sum_delta "$before" "$after")
  rss=$(peak_rss_kb "$BENCH_PID")
  total=0
  for p in $(cut -d' ' -f1 "$after"); do total=$((total + $(peak_rss_kb "$p" || echo 0))); done
  cp "$after" "$RUN_DIR/prefix-ticks.txt"
  for p in $(cut -d' ' -f1 "$after"); do echo "$p $(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | cut -c1-80)"; done >"$RUN_DIR/prefix-processes.txt"
  # A saver that crashed or ended during the run measured nothing: kept out of the ratio.
  local how=0
  if ! kill -0 "$BENCH_PID" 2>/dev/null || grep -q "^wine: Unhandled" "$RUN_DIR/err.log"; then
    how=failed
    echo "bench: saver.scr failed during CPU round $1 (see $RUN_DIR/err.log)" >&2
  fi
  finish saver
  record "native_cpu program=wine round=$1 prog=$((s1 - s0)) xserver=$((x1 - x0)) wineserver=$((w1 - w0))" \
    "others=$((all - (s1 - s0) - (w1 - w0))) seconds=$(((ns1 - ns0) / 1000000))e-3 hz=$(getconf CLK_TCK)" \
    "rss_kb=$rss total_rss_kb=$total exit=$how"
}

# native_at SIZE SECONDS: an Xvfb for SIZE and the hack's arguments there (NATIVE_ARGS): at
# 640x480 a window of the helper on a 1024x768 screen, kept for SECONDS; else the root window of
# a screen that size.
native_at() {
  if [ "$1" = 640x480 ]; then
    native_xvfb 1024x768
    native_holder "$2"
    NATIVE_ARGS=(-window-id "$NATIVE_WIN")
  else
    native_xvfb "$1"
    NATIVE_ARGS=(-root)
  fi
}

# native_pacing FRAMES SIZE: the traced hack over FRAMES frames, ended by SIGTERM; at 640x480 in
# a window of its own.
native_pacing() {
  local seconds=$((($1 + 19) / 20 + 1))
  next_run native-pacing-$2
  if [ "$2" = 640x480 ]; then
    native_xvfb 1024x768
    NATIVE_ARGS=()
  else
    native_at "$2" "$seconds"
  fi
  native_start "$RUN_DIR" "$NATIVE_TRACED" "${NATIVE_ARGS[@]}"
  sleep "$seconds"
  native_stop
  record "native_pacing dir=$RUN_DIR frames=$1 size=$2"
  native_xvfb_stop
}

# native_startup_rounds N: the traced hack and the traced saver, alternated; each from its
# process start to its first frame.
native_startup_rounds() {
  local r name
  # As in the Wine start-up rounds, the virtual desktop stays up between the saver's runs.
  bench_keep_desktop "$out/runs/native-keeper" 600
  for r in $(seq "$1"); do
    for name in hack traced; do
      if [ "$name" = hack ]; then
        next_run native-startup
        native_xvfb 1024x768
        sleep 0.5
        native_start "$RUN_DIR" "$NATIVE_TRACED"
        sleep 2
        native_stop
        native_xvfb_stop
        record "native_startup program=hack round=$r dir=$RUN_DIR"
      else
        launch traced || continue
        sleep 2
        finish traced
        record "native_startup program=wine round=$r dir=$RUN_DIR"
      fi
    done
  done
  bench_release_desktop "$out/runs/native-keeper"
}

# native_scale ROUND SECONDS: the hack's CPU with its X server at each size, the sizes in a
# different order each round.
native_scale() {
  local i size
  for i in 0 1 2; do
    size=${NATIVE_SIZES[$(((i + $1 - 1) % 3))]}
    next_run native-$size
    native_at "$size" $(($2 + WARMUP + 10))
    native_start "$RUN_DIR" "$NATIVE_HACK" "${NATIVE_ARGS[@]}"
    sleep "$WARMUP"
    native_measure "$2"
    native_stop
    record "native_scale size=$size round=$1 prog=$MEASURED_PROG xserver=$MEASURED_X" \
      "seconds=$MEASURED_SECONDS hz=$(getconf CLK_TCK)"
    native_xvfb_stop
  done
}

# native_callgrind SECONDS: instruction counts of the hack at each size, by function, over
# SECONDS of steady frames (counting starts once the program has run for a while: the first
# frame is put whole, and start-up is not a frame's cost); with -verbose, its count of frames put
# whole and in parts. RUN_DIR/collect.us: CLOCK_MONOTONIC microseconds when counting started.
native_callgrind() {
  local size
  for size in "${NATIVE_SIZES[@]}"; do
    next_run native-callgrind-$size
    native_at "$size" $(($1 + 40))
    native_start "$RUN_DIR" valgrind --tool=callgrind --instr-atstart=no \
      --callgrind-out-file="$RUN_DIR/callgrind.out" "$NATIVE_TRACED" "${NATIVE_ARGS[@]}" -verbose
    sleep 10
    python3 -c 'import time; print(time.clock_gettime_ns(time.CLOCK_MONOTONIC) // 1000)' \
      >"$RUN_DIR/collect.us"
    callgrind_control -i on "$NATIVE_PID" >"$RUN_DIR/callgrind_control.log" 2>&1
    sleep "$1"
    native_stop 60 # valgrind writes its counts as the program ends
    callgrind_annotate --inclusive=yes --auto=no --threshold=100 "$RUN_DIR/callgrind.out" \
      >"$RUN_DIR/callgrind.txt" 2>&1
    record "native_callgrind size=$size dir=$RUN_DIR"
    native_xvfb_stop
  done
}

# native_bench: the whole comparison, on a fresh 24-bit prefix whose desktop is 640x480.
native_bench() {
  bench_prefix 24 || { echo "bench: could not set up Wine" >&2; return 1; }
  BENCH_XPID=${SESSION_XPIDS[24]}
  session_reg_add 'HKCU\Software\Wine\Explorer\Desktops' Default 640x480 || return 1
  session_restart_wineserver
  local r
  # The virtual desktop stays up between the saver's runs, as a user's desktop is there before
  # the saver starts. A saver started with the desktop's own start-up sometimes crashed in
  # Wine 8's GDI (reading the screen for GetDC on the primary) when both were 640x480.
  bench_keep_desktop "$out/runs/native-desktop" 3600
  say "native: CPU with the X server, the hack and saver.scr alternated, $ROUNDS rounds of $CPU_SECONDS s"
  for r in $(seq "$ROUNDS"); do
    if [ $((r % 2)) -eq 1 ]; then
      native_cpu_hack "$r" "$CPU_SECONDS"
      native_cpu_wine "$r" "$CPU_SECONDS"
    else
      native_cpu_wine "$r" "$CPU_SECONDS"
      native_cpu_hack "$r" "$CPU_SECONDS"
    fi
  done
  bench_release_desktop "$out/runs/native-desktop"
  local size
  for size in "${NATIVE_SIZES[@]}"; do
    say "native: the hack's pacing over $PACING_FRAMES frames at $size"
    native_pacing "$PACING_FRAMES" "$size"
  done
  say "native: start-up, $STARTS rounds"
  native_startup_rounds "$STARTS"
  say "native: 640x480 beside 1920x1080 and 3840x2160, $ROUNDS rounds of $CPU_SECONDS s"
  for r in $(seq "$ROUNDS"); do native_scale "$r" "$CPU_SECONDS"; done
  say "native: where the time goes (callgrind, $CALLGRIND_SECONDS s at each size)"
  native_callgrind "$CALLGRIND_SECONDS"
  session_stop
}
