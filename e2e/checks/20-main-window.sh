# The screen saver proper: /s or -S shows the main window, Escape ends it, and a second
# instance ends at once.

MAIN_CLASS='class="Class Korvane"'

e2e_check main.slash_s check_main_window /s
e2e_check main.dash_upper_s check_main_window -S
e2e_check main.single_instance check_single_instance

# expect_main_window LINE: the borderless 640x480 popup "Untitled", centred on the screen.
expect_main_window() {
  local sw=${E2E_SCREEN%x*} sh=${E2E_SCREEN#*x}
  expect_eq "title" "Untitled" "$(field "$1" title)"
  expect_bits "style" "$(field "$1" style)" $((WS_POPUP | WS_VISIBLE)) $((WS_CHILD | WS_FRAMES))
  expect_bits "extended style" "$(field "$1" exstyle)" "$WS_EX_APPWINDOW" 0
  expect_eq "rectangle" "$(((sw - 640) / 2)),$(((sh - 480) / 2)),$(((sw + 640) / 2)),$(((sh + 480) / 2))" \
    "$(field "$1" rect)"
}

# check_main_window ARG: started with ARG it shows the main window until Escape, then exits with 0.
check_main_window() {
  start_saver saver 60 "$1"
  wait_window saver "$MAIN_CLASS" || return
  expect_main_window "$WINDOW"
  expect_eq "X window title" "Untitled" "$(x_window_names "${E2E_SAVER##*/}")"
  sleep 1
  screenshot running
  wait_foreground saver "$MAIN_CLASS" || return
  send_keys "${E2E_SAVER##*/}" Escape
  wait_exit saver || return
  expect_eq "exit code after Escape" 0 "$RUN_EXIT"
  expect_windows_of_class saver "Class Korvane" # no message box: the sound device was made
}

check_single_instance() {
  start_saver first 60 /s
  wait_window first "$MAIN_CLASS" || return
  start_saver second 10 /s
  if wait_exit second; then
    expect_eq "second exit code" 0 "$RUN_EXIT"
    expect_no_window second
  fi
  expect_running first
  wait_foreground first "$MAIN_CLASS" || return
  send_keys "${E2E_SAVER##*/}" Escape
  wait_exit first || return
  expect_eq "first exit code after Escape" 0 "$RUN_EXIT"
}
