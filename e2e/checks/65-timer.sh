# The timer period: the saver asks for 1 ms once it is going to run and gives it back on its way
# out, after a normal close and after a failed start; a preview asks for none.
#
# Wine 8's winmm traces neither timeBeginPeriod(1) nor timeEndPeriod(1) on any channel (+mmtime
# shows timeGetDevCaps, and warns only of periods above 1), so these checks read the relay trace
# of the three timer functions: each call with its arguments and its result.

e2e_check timer.normal_close check_timer_normal_close
e2e_check timer.failed_start check_timer_failed_start
e2e_check timer.preview_none check_timer_preview

TIMER_RELAY='winmm.timeGetDevCaps;winmm.timeBeginPeriod;winmm.timeEndPeriod'
# What the saver's start-up and its return make of them.
TIMER_HELD='timeGetDevCaps(8)=0 timeBeginPeriod(1)=0 timeEndPeriod(1)=0'

# timer_relay: the relay trace, of the timer functions only, for the programs this check starts.
timer_relay() {
  session_reg_add 'HKCU\Software\Wine\Debug' RelayInclude "$TIMER_RELAY" ||
    check_fail "RelayInclude not set"
  on_cleanup timer_relay_off
  # The caller's own copy (local E2E_WINEDEBUG): later checks must not inherit the relay trace.
  E2E_WINEDEBUG="$E2E_WINEDEBUG,+relay"
}
timer_relay_off() {
  DISPLAY="$SESSION_BOOT_DISPLAY" wine_env WINEDEBUG=-all wine reg delete \
    'HKCU\Software\Wine\Debug' /v RelayInclude /f >>"$E2E_RUN/registry.log" 2>&1
}

# timer_calls ID: "LINE THREAD NAME ARGS RESULT" for each relayed timer call of the program, in
# order (LINE: where its return is in ID.err).
timer_calls() {
  awk '
    match($0, /^[0-9a-f]+:Call winmm\.time[A-Za-z]+\(/) {
      split($0, p, ":"); name = substr($0, RSTART + length(p[1]) + 12, RLENGTH - length(p[1]) - 13)
      args = substr($0, RSTART + RLENGTH); sub(/\).*/, "", args); pending[p[1] " " name] = args
    }
    match($0, /^[0-9a-f]+:Ret  winmm\.time[A-Za-z]+\(\) retval=[0-9a-f]+/) {
      split($0, p, ":"); name = $0; sub(/^[0-9a-f]+:Ret  winmm\./, "", name); sub(/\(.*/, "", name)
      result = $0; sub(/.* retval=/, "", result); sub(/ .*/, "", result)
      print NR, p[1], name, pending[p[1] " " name], result
    }' "$CHECK_DIR/$1.err"
}

# timer_summary ID: the calls as "NAME(ARG)=RESULT" in decimal, the pointer of timeGetDevCaps
# left out.
timer_summary() {
  local line tid name args result arg out=()
  while read -r line tid name args result; do
    arg=${args##*,}
    out+=("$name($((16#$arg)))=$((16#$result))")
  done < <(timer_calls "$1")
  printf '%s' "${out[*]}"
}

# expect_timer_around_devices ID: every timer call comes from the thread that wrote the saver's
# device line, the request before that line and the return of the period after it.
expect_timer_around_devices() {
  local device tid lines threads
  device=$(grep -n -m1 ':debugstr:OutputDebugStringA' "$CHECK_DIR/$1.err")
  tid=${device#*:}
  tid=${tid%%:*}
  threads=$(timer_calls "$1" | cut -d' ' -f2 | sort -u | paste -sd' ')
  expect_eq "thread of the timer calls" "$tid" "$threads"
  lines=$(timer_calls "$1" | awk -v d="${device%%:*}" '
    $3 == "timeBeginPeriod" { b = ($1 < d) ? "before" : "after" }
    $3 == "timeEndPeriod" { e = ($1 > d) ? "after" : "before" }
    END { print "begin " b " the devices, end " e }')
  expect_eq "order" "begin before the devices, end after" "$lines"
}

check_timer_normal_close() {
  local E2E_WINEDEBUG=$E2E_WINEDEBUG
  timer_relay
  start_saver saver 60 /s
  wait_foreground saver "$MAIN_CLASS" || return
  sleep 1
  screenshot running
  expect_eq "timer calls while running" 'timeGetDevCaps(8)=0 timeBeginPeriod(1)=0' \
    "$(timer_summary saver)"
  send_keys "${E2E_SAVER##*/}" Escape
  wait_exit saver || return
  expect_eq "exit code after Escape" 0 "$RUN_EXIT"
  expect_eq "timer calls" "$TIMER_HELD" "$(timer_summary saver)"
  expect_timer_around_devices saver
}

# The start that ends at DirectSound (no sound device at all: see 60-sound.sh).
check_timer_failed_start() {
  local E2E_WINEDEBUG=$E2E_WINEDEBUG
  local WINE_ENV=("${WINE_ENV[@]}" WINEDLLOVERRIDES="$NO_SOUND_DLLS")
  timer_relay
  start_saver saver 60 /s
  wait_window saver 'class="#32770"' || return
  local box text
  box=$(field "$WINDOW" hwnd)
  text=$(grep -F "parent=$box " "$CHECK_DIR/saver.launch" | grep -F 'class="Static"' |
    grep -vF 'title=""' | head -n1)
  expect_eq "box text" "$(cp932_escaped "DirectSoundの構築に失敗しました。")" "$(field "$text" title)"
  sleep 1
  screenshot box
  expect_eq "timer calls while the box is up" 'timeGetDevCaps(8)=0 timeBeginPeriod(1)=0' \
    "$(timer_summary saver)"
  dismiss_box "メッセージ" || return
  wait_exit saver || return
  expect_eq "exit code after the box" 0 "$RUN_EXIT"
  expect_eq "timer calls" "$TIMER_HELD" "$(timer_summary saver)"
  expect_timer_around_devices saver
}

check_timer_preview() {
  local E2E_WINEDEBUG=$E2E_WINEDEBUG
  timer_relay
  start_parent parent 333 222 || return
  start_saver saver 60 /p "$PARENT_HWND"
  wait_window saver 'class="Class Korvane"' || return
  sleep 1
  stop_parent parent
  wait_exit saver || return
  expect_eq "exit code after the parent went" 0 "$RUN_EXIT"
  expect_eq "timer calls" "" "$(timer_summary saver)"
  expect_eq "relay trace on" 1 "$(grep -c -m1 ':Call PE DLL' "$CHECK_DIR/saver.err")"
}
