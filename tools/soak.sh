#!/usr/bin/env bash
# The soak: saver.scr /s under Wine in its own Xvfb for a long time (default 10 minutes).
# At the start and at the end it records, for every Wine process of the run, the resident
# memory and the count of open file descriptors, and takes a screenshot that the headless
# runner matches with a simulated frame: the frames between the two against the elapsed time
# show whether the saver keeps its 20 a second. Ends the saver with Escape and expects exit 0.
#   tools/soak.sh                    600 s
#   SOAK_SECONDS=60 tools/soak.sh    shorter
#   tools/soak.sh --native [...]     the hack under xscreensaver instead (tools/soak/native.sh)
# Writes build/soak/ (screenshots, the Wine logs, soak.txt with the figures).
set -u -o pipefail
E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ "${1:-}" = --native ]; then
  shift
  exec bash "$E2E_ROOT/tools/soak/native.sh" "$@"
fi
cd "$E2E_ROOT" || exit 1
SOAK_SECONDS=${SOAK_SECONDS:-600}
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6

tools/install-deps.sh >/dev/null || exit 1
mkdir -p build
{ cmake --preset windows && cmake --build --preset windows -j"$jobs" &&
  cmake --preset host && cmake --build --preset host -j"$jobs" --target saver_headless; } \
  >build/soak-build.log 2>&1 || { cat build/soak-build.log; exit 1; }

export LC_ALL=C
E2E_SAVER="$E2E_ROOT/build/windows/saver.scr"
E2E_HELPERS="$E2E_ROOT/build/windows"
E2E_WINEDEBUG=fixme-all,+debugstr
HEADLESS="$E2E_ROOT/build/host/tools/saver_headless"
out="$E2E_ROOT/build/soak"
for lib in session text win32 programs checks; do
  # shellcheck source=/dev/null
  source "$E2E_ROOT/e2e/lib/$lib.sh"
done
E2E_RUN=$(mktemp -d "${TMPDIR:-/tmp}/saver-soak.XXXXXX")
trap 'session_stop; session_remove "$E2E_RUN"' EXIT
trap 'exit 130' INT TERM
session_locale || exit 1
report="$out/soak.txt"

# wine_processes: "PID NAME" of every process whose environment names this run's prefix.
wine_processes() {
  local p env
  for p in /proc/[0-9]*; do
    # Read whole first: under pipefail an early grep -q would fail the pipe.
    env=$( { tr '\0' '\n' <"$p/environ"; } 2>/dev/null) || continue
    grep -qxF "WINEPREFIX=$WINEPREFIX" <<<"$env" || continue
    printf '%s %s\n' "${p#/proc/}" "$( { tr -d '\n' <"$p/comm"; } 2>/dev/null)"
  done
}

# measure LABEL: one line per Wine process (RSS in kB, open descriptors) and the totals.
measure() {
  local pid name rss fds total_rss=0 total_fds=0 n=0
  while read -r pid name; do
    rss=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null)
    fds=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
    [ -n "$rss" ] || continue
    printf '%s: %-16s pid %-7s rss %7s kB  fds %4s\n' "$1" "$name" "$pid" "$rss" "$fds" >>"$report"
    total_rss=$((total_rss + rss))
    total_fds=$((total_fds + fds))
    n=$((n + 1))
  done < <(wine_processes)
  printf '%s: %d Wine processes, rss %d kB, fds %d\n' "$1" "$n" "$total_rss" "$total_fds" | tee -a "$report"
}

# frame_of SHOT: the simulated frame the screenshot shows (empty when none matches, as for a
# shot that caught a frame half drawn).
frame_of() {
  "$HEADLESS" --match "$CHECK_DIR/$1.png" --region 0,0,640,480 --depth 32 \
    --max-frames $(((SECONDS - soak_started + 10) * 20)) >"$CHECK_DIR/$1.match" 2>&1
  sed -n 's/.*best frame \([0-9]*\) at 0,0: 0 pixels differ.*/\1/p' "$CHECK_DIR/$1.match"
}

# shots LABEL: five screenshots in a row (LABEL-1.png ...), their times in SHOT_TIMES. They are
# matched later (match LABEL): a shot may catch a frame half drawn, and matching takes a while.
shots() {
  local i
  SHOT_TIMES=()
  for i in 1 2 3 4 5; do
    SHOT_TIMES+=("$(date +%s.%N)")
    screenshot "$1-$i"
  done
}

# match LABEL: SHOT_FRAME and SHOT_TIME of the first of the shots that one simulated frame
# matches; SHOT_FRAME stays empty when none does.
match() {
  local i
  SHOT_FRAME=
  for i in 1 2 3 4 5; do
    SHOT_FRAME=$(frame_of "$1-$i")
    SHOT_TIME=${SHOT_TIMES[$((i - 1))]}
    [ -n "$SHOT_FRAME" ] && return 0
  done
  return 1
}

session_start_display 24 || exit 1
session_null_sound # the saver's DirectSound plays into ALSA's null device, its mixer running
session_prefix "$(session_display 24)" || exit 1
rm -rf "$out"
check_begin "$out" Soak "$(session_display 24)"
: >"$report"
echo "soak: saver.scr /s for $SOAK_SECONDS s in Xvfb $(session_display 24), started $(date -u +%FT%TZ)" | tee -a "$report"
start_saver saver $((SOAK_SECONDS + 120)) /s
wait_window saver 'class="Class Korvane"' || { check_report; exit 1; }
soak_started=$SECONDS
sleep 5
measure start
shots start
start_times=("${SHOT_TIMES[@]}")
while [ $((SECONDS - soak_started)) -lt "$SOAK_SECONDS" ]; do
  exited saver && break
  sleep 5
done
if exited saver; then
  echo "soak: saver.scr ended by itself after $((SECONDS - soak_started)) s" | tee -a "$report"
  check_fail "saver.scr ended before the soak did"
else
  measure end
  shots end
  end_times=("${SHOT_TIMES[@]}")
  # Escape first: matching takes a while, and the first ten-minute run found no X window of
  # the saver to type into by the time it had matched.
  send_keys saver.scr Escape
fi
wait_exit saver
if [ -n "${end_times:-}" ]; then
  SHOT_TIMES=("${start_times[@]}")
  match start || echo "soak: no screenshot at the start matched a frame" | tee -a "$report"
  frame1=$SHOT_FRAME t1=$SHOT_TIME
  SHOT_TIMES=("${end_times[@]}")
  match end || echo "soak: no screenshot at the end matched a frame" | tee -a "$report"
  frame2=$SHOT_FRAME t2=$SHOT_TIME
  if [ -n "$frame1" ] && [ -n "$frame2" ]; then
    awk -v f1="$frame1" -v f2="$frame2" -v a="$t1" -v b="$t2" 'BEGIN {
      printf "frames: %d to %d, %d frames in %.1f s: %.2f a second (20 expected)\n",
        f1, f2, f2 - f1, b - a, (f2 - f1) / (b - a) }' | tee -a "$report"
  fi
fi
check_cleanup
echo "exit code: ${RUN_EXIT:-none}" | tee -a "$report"
[ "${RUN_EXIT:-}" = 0 ] || check_fail "saver.scr exited with ${RUN_EXIT:-no code}"
for f in "${CHECK_FAILURES[@]}"; do echo "soak: $f" | tee -a "$report"; done
echo "soak: figures in ${report#"$E2E_ROOT"/}"
[ ${#CHECK_FAILURES[@]} -eq 0 ]
