#!/usr/bin/env bash
# End-to-end checks of the hack (hanerukao) on real X servers: each check starts an Xvfb of
# its own, runs the hack in a window of our X helper (e2e/native/xwin.c), on the root window or
# in a window of its own, and looks at what it shows (screenshots matched with the headless
# runner's frames), what it selects, how it ends. The XScreenSaver daemon check installs the
# Debian package (dpkg -i, as root) and runs Debian's xscreensaver as a user made for it; the
# daemon cycle check has it start the build's hack anew a few times.
#
# Usage: e2e/native/run.sh [--build DIR] [--deb FILE] [--out DIR] [--jobs N] [--list] [PATTERN...]
#   --build DIR   a host build (default build/host): the hack, the X helper, the headless runner,
#                 the exit watch
#   --deb FILE    the package of the daemon check (default build/linux/hanerukao_*.deb)
#   --out DIR     logs and screenshots, a folder per check (default build/e2e-native)
#   --jobs N      checks run at once (default 6)
#   PATTERN       only the checks whose names match one of these shell patterns
# Ends with "N passed, N failed"; exits 1 when a check failed, 2 when the run could not start.
set -u -o pipefail
export LC_ALL=C.UTF-8
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD="$ROOT/build/host"
DEB=""
OUT="$ROOT/build/e2e-native"
JOBS=6
list_only=""
patterns=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) BUILD=$(realpath -m "$2"); shift 2 ;;
    --deb) DEB=$(realpath -m "$2"); shift 2 ;;
    --out) OUT=$(realpath -m "$2"); shift 2 ;;
    --jobs) JOBS=$2; shift 2 ;;
    --list) list_only=1; shift ;;
    -h | --help) sed -n '2,/^set /{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    -*) echo "e2e-native: unknown option $1" >&2; exit 2 ;;
    *) patterns+=("$1"); shift ;;
  esac
done
HACK="$BUILD/hack/hanerukao"
XWIN="$BUILD/saver_xwin"
HEADLESS="$BUILD/tools/saver_headless"
EXITWATCH="$BUILD/saver_exitwatch"
if [ -z "$DEB" ]; then
  DEB=$(ls "$ROOT"/build/linux/hanerukao_*.deb 2>/dev/null | head -n1)
fi

CHECK_NAMES=()
declare -A CHECK_CMD=()
# check NAME FUNCTION [ARG...]
check() {
  local name=$1
  shift
  CHECK_NAMES+=("$name")
  CHECK_CMD[$name]=$(printf '%q ' "$@")
}
source "$ROOT/e2e/native/lib.sh"
source "$ROOT/e2e/native/daemon.sh"
for f in "$ROOT"/e2e/native/checks/*.sh; do
  # shellcheck source=/dev/null
  source "$f"
done

selected=()
for name in "${CHECK_NAMES[@]}"; do
  if [ ${#patterns[@]} -eq 0 ]; then selected+=("$name"); continue; fi
  for p in "${patterns[@]}"; do
    # shellcheck disable=SC2053
    if [[ $name == $p ]]; then selected+=("$name"); break; fi
  done
done
if [ -n "$list_only" ]; then printf '%s\n' "${selected[@]}"; exit 0; fi
[ ${#selected[@]} -gt 0 ] || { echo "e2e-native: no check matches ${patterns[*]}" >&2; exit 2; }

missing=""
for tool in Xvfb xdotool xprop convert; do command -v "$tool" >/dev/null || missing+=" $tool"; done
for f in "$HACK" "$XWIN" "$HEADLESS" "$EXITWATCH"; do [ -x "$f" ] || missing+=" $f"; done
if [ -n "$missing" ]; then
  echo "e2e-native: missing:$missing (run tools/install-deps.sh and build the host preset)" >&2
  exit 2
fi

mkdir -p "$OUT"
started=$SECONDS
echo "e2e-native: ${#selected[@]} checks of ${HACK#"$ROOT"/}, logs in ${OUT#"$ROOT"/}/"

# run_one NAME: the check in a subshell of its own; its verdict in OUT/NAME/verdict.
run_one() {
  local name=$1
  (
    CHECK_DIR="$OUT/$name"
    rm -rf "$CHECK_DIR"
    mkdir -p "$CHECK_DIR"
    trap run_cleanups EXIT
    t0=$SECONDS
    eval "${CHECK_CMD[$name]}"
    if [ -s "$CHECK_DIR/failures" ]; then
      echo "FAIL $((SECONDS - t0))" >"$CHECK_DIR/verdict"
    else
      echo "PASS $((SECONDS - t0))" >"$CHECK_DIR/verdict"
    fi
  ) </dev/null >"$OUT/$name.log" 2>&1
}

running=0
for name in "${selected[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

passed=0
failed=0
for name in "${selected[@]}"; do
  read -r verdict secs <"$OUT/$name/verdict" 2>/dev/null || { verdict=FAIL secs=?; echo "the check broke (see $name.log)" >>"$OUT/$name/failures"; }
  if [ "$verdict" = PASS ]; then
    passed=$((passed + 1))
    echo "ok   $name (${secs} s)"
  else
    failed=$((failed + 1))
    echo "FAIL $name (${secs} s)"
    sed 's/^/       /' "$OUT/$name/failures" 2>/dev/null
  fi
  [ -n "${E2E_NATIVE_VERBOSE:-}" ] && sed 's/^/       . /' "$OUT/$name/notes" 2>/dev/null
done
echo "e2e-native: ran in $((SECONDS - started)) s"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
