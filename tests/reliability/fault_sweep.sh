#!/usr/bin/env bash
# The fault sweep: every failure point of the clean run (fault_driver --points), and those of
# a report's own calls on a run that shows one, each in a process of its own, in parallel.
# Fails when a call of either run is in neither table of fault_table.cpp, or when any point
# crashes, hangs, leaks, reports twice or exits non-zero.
#   fault_sweep.sh DRIVER [JOBS]
set -u -o pipefail
driver=${1:?usage: fault_sweep.sh DRIVER [JOBS]}
jobs=${2:-${SWEEP_JOBS:-6}}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! "$driver" --points >"$work/points.txt" 2>"$work/points.err"; then
  echo "fault sweep: the clean run failed or found calls in neither table:"
  sed -n 's/^uncovered /  uncovered: /p; /^FAIL/p' "$work/points.txt"
  cat "$work/points.err"
  echo "add each uncovered call to FaultRows (with its documented failures) or to Exclusions"
  echo "in tests/reliability/fault_table.cpp"
  exit 1
fi
grep -v -e '^excluded ' -e '^uncovered ' "$work/points.txt" >"$work/run.txt"
points=$(wc -l <"$work/run.txt")
excluded=$(grep -c '^excluded ' "$work/points.txt")
calls=$(cut -d' ' -f1 "$work/run.txt" | sort -u | wc -l)

# The clean run shows no box, so the calls of a report (the box, its texts' conversion) are
# driven on a run whose start fails at the sound device and says so: each point of a call
# that the clean run never makes, with that failure armed beneath it.
REPORT=(DirectSoundCreate 1 0x88780078) # DSERR_NODRIVER
if ! "$driver" --under "${REPORT[@]}" --points >"$work/report-points.txt" 2>"$work/report.err"; then
  echo "fault sweep: the run with a report failed or found calls in neither table:"
  sed -n 's/^uncovered /  uncovered: /p; /^FAIL/p' "$work/report-points.txt"
  cat "$work/report.err"
  exit 1
fi
sed 's/^\(excluded\|uncovered\) //' "$work/points.txt" | cut -d' ' -f1 | sort -u >"$work/clean-calls.txt"
grep -v -e '^excluded ' -e '^uncovered ' "$work/report-points.txt" |
  awk 'NR == FNR { clean[$1] = 1; next } !($1 in clean)' "$work/clean-calls.txt" - |
  sed "s/^/--under ${REPORT[*]} /" >"$work/report-run.txt"
report_points=$(wc -l <"$work/report-run.txt")
report_calls=$(cut -d' ' -f5 "$work/report-run.txt" | sort -u | paste -sd' ')
if [ "$report_points" -eq 0 ]; then
  echo "fault sweep: the report made no call of its own to drive"
  exit 1
fi
cat "$work/report-run.txt" >>"$work/run.txt"

# One point: CALL NTH RESULT-NAME VALUE. A real-time limit catches a hang the virtual
# clock cannot see (a loop that never sleeps).
export driver work
# With "--under CALL NTH VALUE" first, the same on the run where that failure is armed too.
run_point() {
  local out rc under=() tag=""
  if [ "$1" = --under ]; then
    under=("$1" "$2" "$3" "$4")
    tag=" under $2"
    shift 4
  fi
  out=$(timeout 60 "$driver" "${under[@]}" "$1" "$2" "$4" 2>&1)
  rc=$?
  if [ "$rc" -ne 0 ] || ! grep -q '^ok ' <<<"$out"; then
    {
      echo "-- $1 #$2 -> $3 ($4)$tag: exit $rc"
      tail -n 30 <<<"$out"
    } >"$work/fail.$1.$2.$3${tag// /.}"
    return 0
  fi
  grep -q 'second close' <<<"$out" && echo "$1 #$2 -> $3$tag" >>"$work/second-close.txt"
  return 0
}
export -f run_point
started=$SECONDS
xargs -P "$jobs" -L 1 bash -c 'run_point "$@"' _ <"$work/run.txt"

failed=$(find "$work" -name 'fail.*' | wc -l)
second=0
[ -f "$work/second-close.txt" ] && second=$(wc -l <"$work/second-close.txt")
echo "fault sweep ($(basename "$driver")): $points failure points driven over $calls calls," \
  "and $report_points of the report ($report_calls) under ${REPORT[0]}," \
  "$excluded calls excluded, $second ended on a second close, $failed failed," \
  "$((SECONDS - started)) s"
if [ "$second" -gt 0 ]; then
  echo "ended on the second close:"
  sed 's/^/  /' "$work/second-close.txt"
fi
if [ "$failed" -gt 0 ]; then
  cat "$work"/fail.*
  exit 1
fi
