# The live program under AddressSanitizer (with UBSan and leak checking) and ThreadSanitizer, as
# built by the asan and tsan presets: a few seconds in a window of the helper, closed by SIGTERM,
# with nothing reported; under AddressSanitizer also in a window twice that size, where the X
# server enlarges the frame.

check sanitizers.asan check_sanitizer asan 640 480
check sanitizers.asan_scaled check_sanitizer asan 1280 960 --fit
check sanitizers.tsan check_sanitizer tsan 640 480

# check_sanitizer PRESET W H [--fit]
check_sanitizer() {
  local preset=$1 w=$2 h=$3
  shift 3
  HACK_BIN="$ROOT/build/$preset/hack/hanerukao"
  [ -x "$HACK_BIN" ] || { fail "no $HACK_BIN (build the $preset preset)"; return; }
  x_start 24 1920x1080 || return
  hold "$w" "$h" || return
  hack_start hack ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 TSAN_OPTIONS=halt_on_error=0 \
    -- -window-id "$WIN" -verbose
  sleep 3
  shot_frame running 32 "$START_hack" "$@"
  kill -TERM "$PID_hack"
  expect_exit hack 5 0 SIGTERM
  expect_in hack.err "0 objects alive at exit"
  if grep -qE 'ERROR: (Address|Leak)Sanitizer|WARNING: ThreadSanitizer|runtime error:' "$CHECK_DIR/hack.err"; then
    fail "the $preset build reported: $(grep -m3 -E 'Sanitizer|runtime error' "$CHECK_DIR/hack.err")"
  else
    note "the $preset build reported nothing"
  fi
}
