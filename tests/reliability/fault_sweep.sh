#!/usr/bin/env bash
# The fault sweep: every failure point of the clean run (fault_driver --points), each in a
# process of its own, in parallel. Fails when a call of the clean run is in neither table of
# fault_table.cpp, or when any point crashes, hangs, leaks, reports twice or exits non-zero.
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

# One point: CALL NTH RESULT-NAME VALUE. A real-time limit catches a hang the virtual
# clock cannot see (a loop that never sleeps).
export driver work
run_point() {
  local out rc
  out=$(timeout 60 "$driver" "$1" "$2" "$4" 2>&1)
  rc=$?
  if [ "$rc" -ne 0 ] || ! grep -q '^ok ' <<<"$out"; then
    {
      echo "-- $1 #$2 -> $3 ($4): exit $rc"
      tail -n 30 <<<"$out"
    } >"$work/fail.$1.$2.$3"
    return 0
  fi
  grep -q 'second close' <<<"$out" && echo "$1 #$2 -> $3" >>"$work/second-close.txt"
  return 0
}
export -f run_point
started=$SECONDS
xargs -P "$jobs" -L 1 bash -c 'run_point "$@"' _ <"$work/run.txt"

failed=$(find "$work" -name 'fail.*' | wc -l)
second=0
[ -f "$work/second-close.txt" ] && second=$(wc -l <"$work/second-close.txt")
echo "fault sweep ($(basename "$driver")): $points failure points driven over $calls calls," \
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
