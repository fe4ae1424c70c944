# Checks: registration, expectations, running one check in its own desktop, the summary.
#
# A check is a shell function registered with e2e_check; it starts programs (programs.sh), waits
# for what they show and states what it expects. A failed expectation is recorded and the check
# goes on; a check returns early only when nothing further can be seen.

CHECK_NAMES=()
declare -A CHECK_FUNC=() CHECK_ARGV=() CHECK_DEPTH=() CHECK_LIMITS=()
CHECKS_PASSED=0
CHECKS_FAILED=0
CHECK_INDEX=0

# e2e_check [--depth BITS] NAME FUNCTION [ARG...]: the runner calls FUNCTION ARG... as check
# NAME, on a screen of BITS colour depth (default: the run's --depth).
e2e_check() {
  local depth=""
  if [ "$1" = --depth ]; then
    depth=$2
    shift 2
  fi
  local name=$1 func=$2
  shift 2
  CHECK_NAMES+=("$name")
  CHECK_FUNC[$name]=$func
  CHECK_DEPTH[$name]=$depth
  CHECK_ARGV[$name]=$(printf '%q ' "$@")
}

check_fail() { CHECK_FAILURES+=("$*"); }
check_note() { CHECK_NOTES+=("$*"); }

# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
  if [ "$2" == "$3" ]; then
    check_note "$1 \"$3\""
  else
    check_fail "$1: expected \"$2\", saw \"$3\""
  fi
}

# expect_bits WHAT VALUE SET CLEAR: VALUE has every bit of SET and none of CLEAR.
expect_bits() {
  local what=$1 value=$(($2)) lacks has
  lacks=$((($3) & ~value))
  has=$((value & ($4)))
  if ((lacks == 0 && has == 0)); then
    check_note "$what $2"
  else
    ((lacks)) && check_fail "$what $2: lacks $(printf '0x%08x' "$lacks")"
    ((has)) && check_fail "$what $2: has $(printf '0x%08x' "$has"), which should be clear"
  fi
  return 0
}

# expect_debug_output ID TEXT...: the program wrote exactly these texts (UTF-8 here, so many
# OutputDebugStringA calls with their CP932 bytes there; "\n" where the program writes one) to the
# debugger, in this order.
expect_debug_output() {
  local id=$1 want="" got line text
  shift
  for text in "$@"; do
    line=$(cp932_escaped "$text") || { check_fail "not CP932: $text"; return 0; }
    want+="$line"$'\n'
  done
  got=$(debug_lines "$id")
  [ -n "$got" ] && got+=$'\n'
  if [ "$want" == "$got" ]; then
    check_note "$id debugger output \"$(paste -sd'|' <<<"${got%$'\n'}")\""
  else
    check_fail "$id debugger output: expected \"$(paste -sd'|' <<<"${want%$'\n'}")\"," \
      "saw \"$(paste -sd'|' <<<"${got%$'\n'}")\""
  fi
}

# expect_no_window ID: the program showed no window.
expect_no_window() {
  local shown
  shown=$(shown_windows "$1")
  if [ -z "$shown" ]; then
    check_note "$1 showed no window"
  else
    check_fail "$1 showed a window: ${shown%%$'\n'*}"
  fi
}

# expect_running ID: the program has not ended.
expect_running() {
  if exited "$1"; then
    check_fail "$1 ended ($(sed -n 's/^exit //p' "$CHECK_DIR/$1.launch")) while it should still run"
  else
    check_note "$1 still running"
  fi
}

# on_cleanup COMMAND...: runs COMMAND when the check ends, however it ends (ends helpers).
on_cleanup() { CHECK_CLEANUPS+=("$(printf '%q ' "$@")"); }

# Ends what a check left running and waits for its desktop to close.
check_cleanup() {
  local id pid cmd deadline stuck=""
  for cmd in "${CHECK_CLEANUPS[@]}"; do eval "$cmd"; done
  deadline=$((SECONDS + 10))
  for id in "${CHECK_RUNS[@]}"; do
    while ! exited "$id" && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
    if ! exited "$id"; then
      check_fail "$id was still running at the end of the check"
      stuck=1
    fi
  done
  [ -n "$stuck" ] && session_restart_wineserver
  for pid in "${CHECK_PIDS[@]}"; do
    if ! session_wait_pid "$pid" 15; then
      check_fail "the desktop did not close"
      session_restart_wineserver
      session_wait_pid "$pid" 5 || kill -KILL "$pid" 2>/dev/null
    fi
  done
}

# check_begin DIR DESKTOP DISPLAY: a fresh context for the functions of programs.sh: files in
# DIR (emptied), programs in the virtual desktop DESKTOP on DISPLAY.
check_begin() {
  CHECK_DIR=$1
  CHECK_DESKTOP=$2
  CHECK_DISPLAY=$3
  CHECK_FAILURES=()
  CHECK_NOTES=()
  CHECK_PIDS=()
  CHECK_RUNS=()
  CHECK_CLEANUPS=()
  CHECK_LIMITS=()
  rm -rf "$CHECK_DIR"
  mkdir -p "$CHECK_DIR"
}

# run_check NAME
run_check() {
  local name=$1 started=$SECONDS depth
  CHECK_INDEX=$((CHECK_INDEX + 1))
  depth=${CHECK_DEPTH[$name]:-$E2E_DEPTH}
  if session_start_display "$depth"; then
    check_begin "$E2E_OUT/$name" "e2e$CHECK_INDEX" "$(session_display "$depth")"
    if ! eval "${CHECK_FUNC[$name]} ${CHECK_ARGV[$name]}" && [ ${#CHECK_FAILURES[@]} -eq 0 ]; then
      check_fail "the check stopped early without saying why"
    fi
    check_cleanup
  else
    check_begin "$E2E_OUT/$name" "e2e$CHECK_INDEX" ""
    check_fail "no ${depth}-bit screen"
  fi
  check_report "$name" $((SECONDS - started))
}

check_report() {
  local name=$1 secs=$2 notes f
  notes=$(printf '%s; ' "${CHECK_NOTES[@]}")
  notes=${notes%; }
  if [ ${#CHECK_FAILURES[@]} -eq 0 ]; then
    CHECKS_PASSED=$((CHECKS_PASSED + 1))
    printf 'PASS  %s [%ss]  %s\n' "$name" "$secs" "$notes"
  else
    CHECKS_FAILED=$((CHECKS_FAILED + 1))
    printf 'FAIL  %s [%ss]\n' "$name" "$secs"
    for f in "${CHECK_FAILURES[@]}"; do printf '        %s\n' "$f"; done
    [ -n "$notes" ] && printf '        seen: %s\n' "$notes"
    printf '        logs: %s/\n' "${CHECK_DIR#"$E2E_ROOT"/}"
  fi
}
