#!/usr/bin/env bash
# The hack's soak (tools/soak.sh --native): Debian's xscreensaver daemon on an Xvfb of its own
# runs the hack (the linux preset's build, as packaged) as its only program and starts it anew
# every cycle (the daemon's SIGTERM ends the running one) for a long time, then runs it once
# without cycling. Checks, as e2e/native's daemon cycle check does in a few seconds:
#   - every start shows the frames: a screenshot 2 s after it is one of the headless runner's
#     frames fitted to the screen, 0 pixels differing;
#   - every SIGTERM ends the hack within 1000 ms with exit code 0 (seen by the exit watch, its
#     parent); a second later it is gone, no process of the daemon's user is a zombie, and no
#     shared-memory segment it made is left;
#   - the daemon's log names no crash;
#   - in the long run, the hack's resident memory and open descriptors stay flat: sampled every
#     5 s, the samples after the first minute keep one descriptor count, their resident memory
#     spans at most RSS_SPAN kB, and the last minute's mean is at most RSS_GROWTH kB above the
#     second minute's;
#   - the long run's frames against its time: 20 a second within 4 frames.
#
# Usage: tools/soak.sh --native [--minutes N] [--run-minutes N] [--cycle SECONDS] [--size WxH]
#   --minutes N       the cycling part (default 60)
#   --run-minutes N   the run without cycling (default 10)
#   --cycle SECONDS   the daemon's cycle (default 60)
#   --size WxH        the Xvfb's screen (default 1920x1080, 24 bits)
#   --out DIR         where the figures go (default build/soak-native)
# Writes build/soak-native/: soak.txt (the figures), starts (start, pid, frame, kB, fds), ends
# (pid, signal, ms, status), samples (s, kB, fds), the screenshots and the daemon's log.
set -u -o pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$ROOT" || exit 1
MINUTES=60
RUN_MINUTES=10
CYCLE=60
SIZE=1920x1080
CHECK_DIR="$ROOT/build/soak-native"
RSS_SPAN=1024
RSS_GROWTH=128
while [ $# -gt 0 ]; do
  case $1 in
    --minutes) MINUTES=$2; shift 2 ;;
    --run-minutes) RUN_MINUTES=$2; shift 2 ;;
    --cycle) CYCLE=$2; shift 2 ;;
    --size) SIZE=$2; shift 2 ;;
    --out) CHECK_DIR=$(realpath -m "$2"); shift 2 ;;
    -h | --help) sed -n '2,/^set /{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    *) echo "soak: unknown option $1" >&2; exit 2 ;;
  esac
done
export LC_ALL=C.UTF-8

tools/install-deps.sh >/dev/null || exit 1
mkdir -p build
# The hack as shipped; the matcher optimised (a 10-minute run's frame at 1920x1080 is 12000
# fitted frames to look through).
{ cmake --preset linux && cmake --build --preset linux -j4 --target hanerukao &&
  cmake --preset bench && cmake --build build/bench -j4 --target saver_headless saver_xwin saver_exitwatch; } \
  >build/soak-native-build.log 2>&1 || { cat build/soak-native-build.log; exit 1; }
HACK_SHIPPED="$ROOT/build/linux/hack/hanerukao"
HEADLESS="$ROOT/build/bench/tools/saver_headless"
XWIN="$ROOT/build/bench/saver_xwin"
EXITWATCH="$ROOT/build/bench/saver_exitwatch"

rm -rf "$CHECK_DIR"
mkdir -p "$CHECK_DIR"
: >"$CHECK_DIR/failures"
source "$ROOT/e2e/native/lib.sh"
source "$ROOT/e2e/native/daemon.sh"
trap run_cleanups EXIT
trap 'exit 130' INT TERM
report="$CHECK_DIR/soak.txt"
say() { echo "soak: $*" | tee -a "$report"; }

# cycle_part: the daemon cycling for MINUTES; START_N the starts so far.
cycle_part() {
  local until=$((SECONDS + MINUTES * 60)) pid
  daemon_config "$(printf '0:%02d:%02d' $((CYCLE / 60)) $((CYCLE % 60)))" "$PROGRAM"
  daemon_start || return 1
  daemon_command -activate
  START_N=1
  cycle_wait_start 1 15 || return 1
  while :; do
    pid=$CYCLE_PID
    cycle_check_start "$START_N" "$pid" "$CYCLE_STARTED"
    [ "$SECONDS" -ge "$until" ] && break
    cycle_wait_start $((START_N + 1)) $((CYCLE + 15)) || return 1
    cycle_check_end "$pid" 5
    START_N=$((START_N + 1))
    [ $((START_N % 10)) -eq 0 ] && say "$START_N starts, $(wc -l <"$CHECK_DIR/failures") failures"
  done
  daemon_command -deactivate
  cycle_check_end "$pid" 5
  daemon_stop
}

# long_run: one start without cycling for RUN_MINUTES, sampled every 5 s.
long_run() {
  local pid started t0 t
  daemon_config 0 "$PROGRAM"
  daemon_start || return 1
  daemon_command -activate
  START_N=$((START_N + 1))
  cycle_wait_start "$START_N" 15 || return 1
  pid=$CYCLE_PID started=$CYCLE_STARTED
  cycle_check_start "$START_N" "$pid" "$started"
  local first=$FRAME
  t0=$(date +%s%3N)
  : >"$CHECK_DIR/samples"
  while :; do
    t=$((($(date +%s%3N) - t0) / 1000))
    printf '%s %s %s\n' "$t" "$(proc_rss "$pid")" "$(proc_fds "$pid")" >>"$CHECK_DIR/samples"
    [ "$t" -ge $((RUN_MINUTES * 60)) ] && break
    [ -e "/proc/$pid" ] || { fail "the long run's hack $pid ended by itself after $t s"; return 1; }
    sleep $((5 - ($(date +%s%3N) - t0) / 1000 % 5))
  done
  WIN=root shot_frame run-end 32 "$started" --fit
  local last=$FRAME
  daemon_command -deactivate
  cycle_check_end "$pid" 5
  daemon_stop
  if [ -n "$first" ] && [ -n "$last" ]; then
    expect_frames_advance "$first" "$last" "start-$START_N" run-end
    say "long run: frames $first to $last in $(($(cat "$CHECK_DIR/run-end.at") - $(cat "$CHECK_DIR/start-$START_N.at"))) ms"
  fi
}

# judge_samples: the flatness rule over CHECK_DIR/samples (see the top).
judge_samples() {
  local verdict
  verdict=$(awk -v span="$RSS_SPAN" -v growth="$RSS_GROWTH" '
    { t[NR] = $1; r[NR] = $2; f[NR] = $3 }
    END {
      last = t[NR]
      for (i = 1; i <= NR; i++) {
        if (t[i] < 60) continue
        if (!n++) { fds = f[i]; lo = hi = r[i] }
        if (f[i] != fds) fdbad = fdbad " " t[i] "s:" f[i]
        if (r[i] < lo) lo = r[i]
        if (r[i] > hi) hi = r[i]
        if (t[i] < 120) { a += r[i]; na++ }
        if (t[i] > last - 60) { b += r[i]; nb++ }
      }
      printf "samples %d (%d after the first minute); fds %d%s; rss %d to %d kB (span %d); second minute mean %.0f kB, last minute mean %.0f kB (growth %.0f)\n",
        NR, n, fds, fdbad ? ", changed at" fdbad : " throughout", lo, hi, hi - lo, a / na, b / nb, b / nb - a / na
      if (fdbad) print "FAIL descriptors changed"
      if (hi - lo > span) print "FAIL resident memory spans " hi - lo " kB (" span " at most)"
      if (b / nb - a / na > growth) print "FAIL resident memory grew " b / nb - a / na " kB (" growth " at most)"
    }' "$CHECK_DIR/samples")
  say "long run: $(head -n1 <<<"$verdict")"
  while read -r line; do
    [ "${line%% *}" = FAIL ] && fail "long run: ${line#FAIL }"
  done <<<"$verdict"
}

# summary: the figures of the starts and the ends.
summary() {
  say "starts: $(wc -l <"$CHECK_DIR/starts") showed a frame of the headless runner exactly, of $START_N"
  awk '{ r[NR] = $4; f[NR] = $5 } END { if (!NR) exit
    lo = hi = r[1]; flo = fhi = f[1]
    for (i = 2; i <= NR; i++) { if (r[i] < lo) lo = r[i]; if (r[i] > hi) hi = r[i]; if (f[i] < flo) flo = f[i]; if (f[i] > fhi) fhi = f[i] }
    printf "at 2 s after each start: rss %d to %d kB, fds %d to %d\n", lo, hi, flo, fhi }' "$CHECK_DIR/starts" | while read -r l; do say "$l"; done
  sort -n -k3 "$CHECK_DIR/ends" | awk '{ ms[NR] = $3; s[$4 " " $5]++ } END { if (!NR) exit
    printf "ends: %d, SIGTERM to exit: min %d ms, median %d ms, p95 %d ms, max %d ms; status:", NR, ms[1], ms[int((NR + 1) / 2)], ms[int(NR * 0.95 + 0.999)], ms[NR]
    for (k in s) printf " %s x%d", k, s[k]; printf "\n" }' | while read -r l; do say "$l"; done
  # The daemon's own count: the CPU each ended hack used (its "CPU used: Uu, Ss" after the
  # watch's end), the long run's included.
  awk '/child pid .*exitwatch/ { f = 1; next }
    f && /CPU used/ { match($0, /CPU used: [0-9.]+u, [0-9.]+s/); split(substr($0, RSTART + 10, RLENGTH - 10), a, /[us, ]+/)
      u += a[1]; s += a[2]; n++; f = 0 }
    END { if (n) printf "the daemon counted %d ended hacks: CPU %.1f s user, %.1f s system\n", n, u, s }' \
    "$CHECK_DIR/daemon.err" | while read -r l; do say "$l"; done
}

# The whole run in one function: bash has read all of it before it starts, so the file may
# change while a soak runs.
main() {
  daemon_tools || { cat "$CHECK_DIR/failures"; exit 1; }
  daemon_user hanerukao-soak || exit 1
  daemon_home
  x_start 24 "$SIZE" -ac || { cat "$CHECK_DIR/failures"; exit 1; }
  PROGRAM=$(cycle_program "$HACK_SHIPPED" --root)
  say "the daemon ($(xscreensaver --version 2>&1 | head -n1 | cut -d, -f1)) on Xvfb $DISPLAY ${SIZE}x24," \
    "cycling every $CYCLE s for $MINUTES min, then one run of $RUN_MINUTES min; started $(date -u +%FT%TZ)"
  say "program: $PROGRAM"
  soak_started=$SECONDS
  cycle_part
  say "cycling: $START_N starts in $(((SECONDS - soak_started) / 60)) min"
  long_run && judge_samples
  expect_no_crash
  expect_no_user_shm
  summary
  say "ended $(date -u +%FT%TZ) after $(((SECONDS - soak_started) / 60)) min"
  if [ -s "$CHECK_DIR/failures" ]; then
    sed 's/^/soak: FAIL /' "$CHECK_DIR/failures" | tee -a "$report"
    exit 1
  fi
  say "every check passed; figures in ${report#"$ROOT"/}"
}
main "$@"; exit
