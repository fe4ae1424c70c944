#!/usr/bin/env bash
# Measures what the saver costs beside the floor of its platform and prints the table that
# docs/performance.md holds: CPU under Wine beside e2e/reference.c (GDI and OpenGL renderers,
# 32 and 16 bits), the inactive and preview states, the pacing of the flips (with stalls),
# start-up time, memory and file descriptors, and the frame on the host (Google Benchmark and
# callgrind). Ratios come from runs of the two programs alternated in the same session.
# Installs what is missing (tools/install-deps.sh) and builds what it needs first.
#
# Last, the native Linux program (the hack hanerukao) beside the Windows build under Wine, both
# drawing 640x480 on a 24-bit Xvfb (tools/bench/native.sh): CPU with the X server, pacing,
# start-up, memory, and its cost on 1920x1080 and 3840x2160 screens beside a 640x480 window,
# with the instructions a frame of each part at each size.
#
# Usage: tools/bench.sh [--out DIR] [--quick] [--native]
#   --out DIR   raw results, logs, the plot (default build/bench-results)
#   --quick     a short run to try the script (seconds instead of minutes; figures unreliable)
#   --native    only the native program beside Wine (about 25 minutes; --quick: 3)
# Environment: BENCH_ROUNDS (3), BENCH_CPU_SECONDS (60), BENCH_GL_SECONDS (20),
#   BENCH_IDLE_SECONDS (30), BENCH_PACING_FRAMES (1100), BENCH_STARTS (5),
#   BENCH_CALLGRIND_SECONDS (20).
set -u -o pipefail
export LC_ALL=C
E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$E2E_ROOT" || exit 1

out="$E2E_ROOT/build/bench-results"
quick=""
native_only=""
while [ $# -gt 0 ]; do
  case $1 in
    --out) out=$(realpath -m "$2"); shift 2 ;;
    --quick) quick=1; shift ;;
    --native) native_only=1; shift ;;
    -h | --help) sed -n '2,/^set /{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    *) echo "bench: unknown argument $1" >&2; exit 2 ;;
  esac
done
ROUNDS=${BENCH_ROUNDS:-3}
CPU_SECONDS=${BENCH_CPU_SECONDS:-60}
GL_SECONDS=${BENCH_GL_SECONDS:-20}
IDLE_SECONDS=${BENCH_IDLE_SECONDS:-30}
PACING_FRAMES=${BENCH_PACING_FRAMES:-1100}
STARTS=${BENCH_STARTS:-5}
CALLGRIND_SECONDS=${BENCH_CALLGRIND_SECONDS:-20}
WARMUP=3 # seconds after the window shows before a measurement starts
if [ -n "$quick" ]; then
  ROUNDS=1 CPU_SECONDS=5 GL_SECONDS=3 IDLE_SECONDS=3 PACING_FRAMES=100 STARTS=2 CALLGRIND_SECONDS=5
fi

started=$SECONDS
say() { printf 'bench [%4ds] %s\n' $((SECONDS - started)) "$*"; }

tools/install-deps.sh || exit 1
mkdir -p "$out"
rm -rf "${out:?}"/*
say "building the windows, bench and linux presets"
{ cmake --preset windows && cmake --build --preset windows -j"$(nproc)" &&
  cmake --preset bench && cmake --build --preset bench -j"$(nproc)" &&
  cmake --preset linux && cmake --build --preset linux -j"$(nproc)"; } >"$out/build.log" 2>&1 ||
  { tail -n 30 "$out/build.log"; echo "bench: the build failed (see $out/build.log)" >&2; exit 1; }

{
  echo "cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -n1)"
  echo "cores=$(nproc) memory_kb=$(awk '/^MemTotal:/ { print $2 }' /proc/meminfo)"
  echo "kernel=$(uname -r) debian=$(cat /etc/debian_version 2>/dev/null) wine=$(wine --version 2>/dev/null)"
  echo "load=$(cut -d' ' -f1-3 /proc/loadavg)"
} >"$out/machine.txt"

WIN="$E2E_ROOT/build/windows"
HOSTBENCH="$E2E_ROOT/build/bench/tools/saver_frame_bench"
RESULTS="$out/results.txt"
: >"$RESULTS"
record() { echo "$*" >>"$RESULTS"; }

# ---- the host frame ----
if [ -z "$native_only" ]; then
say "host: Google Benchmark of the frame and the hand loop"
"$HOSTBENCH" --benchmark_repetitions="$([ -n "$quick" ] && echo 1 || echo 5)" \
  --benchmark_min_time="$([ -n "$quick" ] && echo 0.05 || echo 0.3)" \
  --benchmark_out="$out/host-benchmark.json" --benchmark_out_format=json >"$out/host-benchmark.txt" 2>&1 ||
  echo "bench: the host benchmark failed (see $out/host-benchmark.txt)" >&2
say "host: callgrind instruction counts of 20 frames"
for bpp in 16 32; do
  valgrind --tool=callgrind --callgrind-out-file="$out/callgrind-$bpp.out" \
    --toggle-collect='*ProductFrames*' --toggle-collect='*HandFrames*' \
    "$HOSTBENCH" --frames 20 "$bpp" >"$out/callgrind-$bpp.log" 2>&1 &&
    callgrind_annotate --inclusive=yes --auto=no --threshold=100 "$out/callgrind-$bpp.out" >"$out/callgrind-$bpp.txt" 2>&1 &&
    callgrind_annotate --auto=no --threshold=100 "$out/callgrind-$bpp.out" >"$out/callgrind-$bpp-self.txt" 2>&1 ||
    echo "bench: callgrind at $bpp bits failed (see $out/callgrind-$bpp.log)" >&2
done
fi

# ---- under Wine ----
for lib in session; do
  # shellcheck source=/dev/null
  source "$E2E_ROOT/e2e/lib/$lib.sh"
done
E2E_RUN=$(mktemp -d "${TMPDIR:-/tmp}/saver-bench.XXXXXX")
# shellcheck source=tools/bench/wine.sh
source "$E2E_ROOT/tools/bench/wine.sh"
# shellcheck source=tools/bench/native.sh
source "$E2E_ROOT/tools/bench/native.sh"
trap 'session_stop; session_remove "$E2E_RUN"' EXIT
trap 'exit 130' INT TERM
session_locale || exit 1
bench_sound_home

SAVER=$(winpath "$WIN/saver.scr")
TRACED=$(winpath "$WIN/saver_trace.scr")
REFERENCE=$(winpath "$WIN/reference.exe")
PARENT=$(winpath "$WIN/parent.exe")
RUN_INDEX=0

# next_run NAME: a fresh run folder, RUN_DIR, numbered in the order the runs were made.
next_run() {
  RUN_INDEX=$((RUN_INDEX + 1))
  RUN_DIR="$out/runs/$RUN_INDEX-$1"
  mkdir -p "$RUN_DIR"
}

# program NAME: the executable, window title and file of a program's runs.
program() {
  case $1 in
    saver) PROGRAM_EXE=$SAVER PROGRAM_TITLE=Untitled ;;
    traced) PROGRAM_EXE=$TRACED PROGRAM_TITLE=Untitled ;;
    reference) PROGRAM_EXE=$REFERENCE PROGRAM_TITLE=Reference ;;
  esac
}

# launch NAME: starts a program in a run folder of its own (RUN_DIR) and waits for its window.
launch() {
  program "$1"
  next_run "$1"
  if [ "$1" != reference ]; then
    bench_start "$RUN_DIR" "$PROGRAM_EXE" /s
  else
    bench_start "$RUN_DIR" "$PROGRAM_EXE" "$(winpath "$RUN_DIR/flips.txt")"
  fi
  echo "$BENCH_PID" >"$RUN_DIR/pid"
  if ! bench_window "$PROGRAM_TITLE" 30; then
    echo "bench: $1 showed no window (see $RUN_DIR/err.log)" >&2
    kill -KILL "$BENCH_PID" 2>/dev/null
    return 1
  fi
}

# finish NAME: ends the program as a user does (Escape) and waits for it.
finish() {
  program "$1"
  bench_stop "$BENCH_PID" "$PROGRAM_TITLE" 20
}

# cpu_run RENDERER BPP NAME ROUND SECONDS: one steady measurement of a running program.
cpu_run() {
  local renderer=$1 bpp=$2 name=$3 round=$4 secs=$5 t0 t1 m0 m1 w0 w1 ns0 ns1
  launch "$name" || return 1
  sleep "$WARMUP"
  ns0=$(date +%s%N) t0=$(ticks "$BENCH_PID") m0=$(ticks "$BENCH_PID" "$BENCH_PID")
  w0=$(ticks "$WINESERVER_PID")
  sleep "$secs"
  ns1=$(date +%s%N) t1=$(ticks "$BENCH_PID") m1=$(ticks "$BENCH_PID" "$BENCH_PID")
  w1=$(ticks "$WINESERVER_PID")
  record "cpu renderer=$renderer bpp=$bpp program=$name round=$round ticks=$((t1 - t0)) main=$((m1 - m0))" \
    "wineserver=$((w1 - w0)) seconds=$(((ns1 - ns0) / 1000000))e-3 hz=$(getconf CLK_TCK)" \
    "rss_kb=$(peak_rss_kb "$BENCH_PID") fds=$(open_fds "$BENCH_PID") threads=$(ls /proc/"$BENCH_PID"/task | wc -l)"
  thread_ticks "$BENCH_PID" >"$RUN_DIR/threads.txt"
  finish "$name"
}

# cpu_rounds RENDERER BPP SECONDS: the two programs alternated, the order swapped each round.
cpu_rounds() {
  local r
  for r in $(seq "$ROUNDS"); do
    if [ $((r % 2)) -eq 1 ]; then
      cpu_run "$1" "$2" saver "$r" "$3"
      cpu_run "$1" "$2" reference "$r" "$3"
    else
      cpu_run "$1" "$2" reference "$r" "$3"
      cpu_run "$1" "$2" saver "$r" "$3"
    fi
  done
}

# idle_measure PARENT-PID LABEL: IDLE_SECONDS of BENCH_PID's main thread and whole process,
# recorded after LABEL; then the session's processes are ended (a deactivated program does not
# take the keyboard back here, and the preview ends with its parent).
idle_measure() {
  local ppid=$1 label=$2 m0 m1 p0 p1 ns0 ns1
  ns0=$(date +%s%N) m0=$(ticks "$BENCH_PID" "$BENCH_PID") p0=$(ticks "$BENCH_PID")
  sleep "$IDLE_SECONDS"
  ns1=$(date +%s%N) m1=$(ticks "$BENCH_PID" "$BENCH_PID") p1=$(ticks "$BENCH_PID")
  record "$label main=$((m1 - m0)) process=$((p1 - p0))" \
    "seconds=$(((ns1 - ns0) / 1000000))e-3 hz=$(getconf CLK_TCK)"
  thread_ticks "$BENCH_PID" >"$RUN_DIR/threads.txt"
  session_restart_wineserver
  session_wait_pid "$BENCH_PID" 10
  session_wait_pid "$ppid" 10
}

# idle_run NAME: the program deactivated by another window, then measured per thread.
idle_run() {
  local name=$1 ppid
  launch "$name" || return 1
  sleep "$WARMUP"
  bench_start "$RUN_DIR/parent" "$PARENT" "$(winpath "$RUN_DIR/parent/hwnd.txt")" 300 200 $((IDLE_SECONDS + 60))
  ppid=$BENCH_PID
  BENCH_PID=$(cat "$RUN_DIR/pid")
  sleep 2
  idle_measure "$ppid" "inactive program=$name"
}

# preview_run: /p inside a parent window, idle in GetMessageA.
preview_run() {
  local ppid hwnd deadline
  next_run preview
  bench_start "$RUN_DIR/parent" "$PARENT" "$(winpath "$RUN_DIR/parent/hwnd.txt")" 300 200 $((IDLE_SECONDS + 60))
  ppid=$BENCH_PID
  deadline=$((SECONDS + 30))
  until hwnd=$(sed -n 's/^hwnd=\([0-9]*\) .*/\1/p' "$RUN_DIR/parent/hwnd.txt" 2>/dev/null) && [ -n "$hwnd" ]; do
    [ "$SECONDS" -ge "$deadline" ] && { echo "bench: no parent window" >&2; return 1; }
    sleep 0.1
  done
  bench_start "$RUN_DIR" "$SAVER" /p "$hwnd"
  # The preview is a child window: no X window of its own to wait for.
  sleep $((WARMUP + 2))
  kill -0 "$BENCH_PID" 2>/dev/null || { echo "bench: the preview ended at once" >&2; return 1; }
  idle_measure "$ppid" preview
}

# startup_rounds: process start to first flip, the two programs alternated. A 1x1 window of
# another program keeps the virtual desktop alive between the runs: without it the desktop
# sometimes closes with the last program and the next start pays for a new one.
startup_rounds() {
  local r name order
  bench_keep_desktop "$out/runs/keeper" 600
  for r in $(seq "$STARTS"); do
    order="traced reference"
    [ $((r % 2)) -eq 0 ] && order="reference traced"
    for name in $order; do
      launch "$name" || continue
      sleep 2
      finish "$name"
      record "startup program=$name round=$r dir=$RUN_DIR"
    done
  done
  bench_release_desktop "$out/runs/keeper"
}

# pacing_run: the traced build over PACING_FRAMES frames, then stopped for 120 ms and 400 ms.
pacing_run() {
  launch traced || return 1
  sleep "$(((PACING_FRAMES + 19) / 20))"
  kill -STOP "$BENCH_PID"; sleep 0.12; kill -CONT "$BENCH_PID"
  sleep 3
  kill -STOP "$BENCH_PID"; sleep 0.4; kill -CONT "$BENCH_PID"
  sleep 3
  finish traced
  record "pacing dir=$RUN_DIR frames=$PACING_FRAMES"
  # The reference's pacing, the same loop around the same flip: the platform's floor.
  launch reference || return 1
  sleep "$(((PACING_FRAMES + 19) / 20))"
  finish reference
  record "pacing_reference dir=$RUN_DIR frames=$PACING_FRAMES"
}

for depth in 24 16; do
  [ -n "$native_only" ] && break
  bpp=$([ "$depth" = 24 ] && echo 32 || echo 16) # Wine shows a 24-bit X screen as 32 bits
  say "wine: a prefix on a ${depth}-bit screen"
  bench_prefix "$depth" || { echo "bench: could not set up Wine" >&2; exit 1; }
  say "wine: CPU at $bpp bits, GDI renderer, $ROUNDS rounds of $CPU_SECONDS s each"
  cpu_rounds gdi "$bpp" "$CPU_SECONDS"
  if [ "$bpp" = 32 ]; then
    say "wine: pacing over $PACING_FRAMES frames and two stalls, then the reference's"
    pacing_run
    say "wine: start-up, $STARTS rounds"
    startup_rounds
    say "wine: inactive and preview, $IDLE_SECONDS s each"
    idle_run saver
    idle_run reference
    preview_run
  fi
  say "wine: CPU at $bpp bits, OpenGL renderer, 1 round of $GL_SECONDS s"
  bench_renderer gl
  ROUNDS_SAVED=$ROUNDS ROUNDS=1
  cpu_rounds gl "$bpp" "$GL_SECONDS"
  ROUNDS=$ROUNDS_SAVED
  session_stop
done

say "native: the hack beside saver.scr under Wine"
native_bench

say "report"
python3 "$E2E_ROOT/tools/bench/report.py" "$out" | tee "$out/table.md"
say "done; raw results in ${out#"$E2E_ROOT"/}/"
