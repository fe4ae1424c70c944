#!/usr/bin/env bash
# End-to-end checks of the Windows build under Wine, in Xvfb, one Wine virtual desktop per check.
#
# Usage: e2e/run.sh [--build DIR] [--saver FILE] [--depth BITS] [--out DIR] [--keep] [--list]
#                   [PATTERN...]
#   --build DIR   the windows preset's build folder (default build/windows): helpers and saver.scr
#   --saver FILE  the program under test (default DIR/saver.scr)
#   --depth BITS  colour depth of the default screen: 24 (default), 16 or 8
#   --out DIR     logs and screenshots, one folder per check (default build/e2e)
#   --keep        keep the Wine prefix (its folder is printed)
#   --jobs N      run the checks N at once, in N sessions of their own (Xvfb, Wine prefix,
#                 wineserver), each taking the next check from one queue (default 1). Faster, but
#                 on a loaded machine the checks that time taps and mode changes can miss
#   --list        list the checks and exit
#   PATTERN       run only the checks whose names match one of these shell patterns
# Checks live in e2e/checks/*.sh (see e2e/lib/checks.sh). Ends with "N passed, N failed";
# exits with 1 when a check failed, 2 when the run could not start.
set -u -o pipefail
export LC_ALL=C

E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
E2E_BUILD="$E2E_ROOT/build/windows"
E2E_SAVER=""
E2E_DEPTH=24
E2E_OUT="$E2E_ROOT/build/e2e"
E2E_KEEP=""
E2E_JOBS=1
E2E_QUEUE=""
E2E_WINEDEBUG=${E2E_WINEDEBUG:-fixme-all,+debugstr}
list_only=""
patterns=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) E2E_BUILD=$(realpath -m "$2"); shift 2 ;;
    --saver) E2E_SAVER=$(realpath -m "$2"); shift 2 ;;
    --depth) E2E_DEPTH=$2; shift 2 ;;
    --out) E2E_OUT=$(realpath -m "$2"); shift 2 ;;
    --keep) E2E_KEEP=1; shift ;;
    --jobs) E2E_JOBS=$2; shift 2 ;;
    --queue) E2E_QUEUE=$(realpath -m "$2"); shift 2 ;; # a session of --jobs: checks from FILE
    --list) list_only=1; shift ;;
    -h | --help) sed -n '2,/^set /{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    -*) echo "e2e: unknown option $1" >&2; exit 2 ;;
    *) patterns+=("$1"); shift ;;
  esac
done
E2E_SAVER=${E2E_SAVER:-$E2E_BUILD/saver.scr}
E2E_HELPERS=$E2E_BUILD

for lib in session text win32 programs display checks; do
  # shellcheck source=/dev/null
  source "$E2E_ROOT/e2e/lib/$lib.sh"
done
for f in "$E2E_ROOT"/e2e/checks/*.sh; do
  # shellcheck source=/dev/null
  source "$f"
done

selected=()
for name in "${CHECK_NAMES[@]}"; do
  if [ ${#patterns[@]} -eq 0 ]; then
    selected+=("$name")
    continue
  fi
  for p in "${patterns[@]}"; do
    # shellcheck disable=SC2053  # patterns are globs
    if [[ $name == $p ]]; then
      selected+=("$name")
      break
    fi
  done
done
if [ -n "$list_only" ]; then
  printf '%s\n' "${selected[@]}"
  exit 0
fi
if [ ${#selected[@]} -eq 0 ]; then
  echo "e2e: no check matches ${patterns[*]}" >&2
  exit 2
fi
case $E2E_JOBS in '' | *[!0-9]* | 0) echo "e2e: --jobs takes a number from 1" >&2; exit 2 ;; esac

# Several sessions: each takes the next check from one queue until it is empty; their lines come
# as they are made, and the counts are summed at the end.
if [ "$E2E_JOBS" -gt 1 ] && [ ${#selected[@]} -gt 1 ]; then
  mkdir -p "$E2E_OUT"
  run_started=$SECONDS
  queue="$E2E_OUT/queue"
  printf '%s\n' "${selected[@]}" >"$queue"
  session_pids=()
  trap 'kill "${session_pids[@]}" 2>/dev/null; exit 130' INT TERM
  for ((i = 0; i < E2E_JOBS && i < ${#selected[@]}; i++)); do
    "$0" --build "$E2E_BUILD" --saver "$E2E_SAVER" --depth "$E2E_DEPTH" --out "$E2E_OUT" \
      ${E2E_KEEP:+--keep} --queue "$queue" "${selected[@]}" 2>&1 |
      tee "$E2E_OUT/session-$i.log" | grep --line-buffered -vE '^[0-9]+ passed, [0-9]+ failed$' &
    session_pids+=($!)
  done
  wait
  passed=0 failed=0
  for ((i = 0; i < ${#session_pids[@]}; i++)); do
    line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$E2E_OUT/session-$i.log" | tail -n1)
    if [ -n "$line" ]; then
      passed=$((passed + ${line%% passed*}))
      failed=$((failed + $(sed -E 's/.* ([0-9]+) failed$/\1/' <<<"$line")))
    else
      echo "e2e: session $i ended without its counts (see ${E2E_OUT#"$E2E_ROOT"/}/session-$i.log)"
      failed=$((failed + 1))
    fi
  done
  echo "e2e: ${#selected[@]} checks in ${#session_pids[@]} sessions ran in $((SECONDS - run_started)) s"
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ] || exit 1
  exit 0
fi

missing=""
for tool in Xvfb wine wineserver xdotool import iconv localedef; do
  command -v "$tool" >/dev/null || missing+=" $tool"
done
for f in "$E2E_SAVER" "$E2E_HELPERS"/{launch,parent,say,repaint,takeover,modstream,mcimovie,switch,monitors}.exe; do
  [ -f "$f" ] || missing+=" $f"
done
if [ -n "$missing" ]; then
  echo "e2e: missing:$missing (run tools/install-deps.sh and build the windows preset)" >&2
  exit 2
fi

E2E_RUN=$(mktemp -d "${TMPDIR:-/tmp}/saver-e2e.XXXXXX")
finish() {
  session_stop
  if [ -n "$E2E_KEEP" ]; then
    echo "e2e: kept $E2E_RUN"
  else
    session_remove "$E2E_RUN"
  fi
}
trap finish EXIT
trap 'exit 130' INT TERM
mkdir -p "$E2E_OUT"

run_started=$SECONDS
if [ -n "$E2E_QUEUE" ]; then
  echo "e2e: a session taking checks of ${E2E_SAVER#"$E2E_ROOT"/} from the queue, logs in ${E2E_OUT#"$E2E_ROOT"/}/"
else
  echo "e2e: ${#selected[@]} checks of ${E2E_SAVER#"$E2E_ROOT"/}, logs in ${E2E_OUT#"$E2E_ROOT"/}/"
fi
session_null_sound # no sound card needed: DirectSound plays into ALSA's null device
if ! session_locale || ! session_start_display "$E2E_DEPTH" ||
  ! session_prefix "$(session_display "$E2E_DEPTH")"; then
  echo "e2e: could not set up Xvfb and Wine" >&2
  exit 2
fi
echo "e2e: Xvfb $(session_display "$E2E_DEPTH") ${E2E_SCREEN}x$E2E_DEPTH, Wine prefix ready in $((SECONDS - run_started)) s"

# queue_take FILE: prints the first check of the queue and takes it out; false when it is empty.
queue_take() {
  local first
  exec {lock}>>"$1.lock"
  flock "$lock"
  first=$(head -n1 "$1")
  [ -n "$first" ] && sed -i 1d "$1"
  exec {lock}>&-
  [ -n "$first" ] && printf '%s' "$first"
}

if [ -n "$E2E_QUEUE" ]; then
  while name=$(queue_take "$E2E_QUEUE"); do
    run_check "$name"
  done
else
  for name in "${selected[@]}"; do
    run_check "$name"
  done
fi

echo "e2e: ran in $((SECONDS - run_started)) s"
echo "$CHECKS_PASSED passed, $CHECKS_FAILED failed"
[ "$CHECKS_FAILED" -eq 0 ] || exit 1
